#pragma once

// A scene event hook: callbacks a level designer binds in scene data (show a node, hide a node, play
// a particle effect, fire an animation trigger), which the game's code invokes at its moment
// (a unit got damage, a unit died, a building woke up).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/render/ParticleEffect.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Node.h"

namespace Engine {

/// The designer's actions, run in the order bound; then the listeners code added. An action whose
/// target is gone is skipped. Scene data writes a hook as a list of one-key objects:
///
///     "OnDie": [{"hide": "body"}, {"show": "ragdoll"}, {"play": "dust"}, {"trigger": "Die", "on": "model"}]
class SceneEvent {
public:
    enum class ActionKind { Show, Hide, PlayEffect, FireTrigger };
    /// Fires a named trigger on the receiving behaviour (an animation controller).
    using TriggerFunction = std::function<void(Behaviour& receiver, const std::string& trigger)>;

    struct Action {
        ActionKind kind = ActionKind::Show;
        /// Show and Hide.
        NodeRef node;
        /// PlayEffect.
        Ref<ParticleEffect> effect;
        /// FireTrigger: the receiver, the trigger's name and how the receiver's type takes it.
        Ref<Behaviour> receiver;
        std::string trigger;
        TriggerFunction fire;
    };

    void AddAction(Action action) { actions.push_back(std::move(action)); }
    /// A callback of code's own, run after the designer's actions.
    void AddListener(std::function<void()> listener) { listeners.push_back(std::move(listener)); }

    void Invoke() const {
        for (const Action& action : actions) {
            Run(action);
        }
        // A listener may add listeners; those run on the next invoke.
        const std::size_t count = listeners.size();
        for (std::size_t i = 0; i < count; ++i) {
            std::function<void()> listener = listeners[i];
            listener();
        }
    }

    const std::vector<Action>& Actions() const { return actions; }
    bool Empty() const { return actions.empty() && listeners.empty(); }

private:
    static void Run(const Action& action) {
        switch (action.kind) {
            case ActionKind::Show:
                if (Node* node = action.node.Get()) {
                    node->Show();
                }
                break;
            case ActionKind::Hide:
                if (Node* node = action.node.Get()) {
                    node->Hide();
                }
                break;
            case ActionKind::PlayEffect:
                if (ParticleEffect* effect = action.effect.Get()) {
                    effect->Play();
                }
                break;
            case ActionKind::FireTrigger:
                if (Behaviour* receiver = action.receiver.Get(); receiver != nullptr && action.fire) {
                    action.fire(*receiver, action.trigger);
                }
                break;
        }
    }

    std::vector<Action> actions;
    std::vector<std::function<void()>> listeners;
};

}  // namespace Engine
