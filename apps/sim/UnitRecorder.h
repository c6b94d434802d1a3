#pragma once

// What the runner records of the units of a run: templates instanced while it runs, views whose node
// is destroyed, every change of a unit's health, deaths and revives, the animation triggers sent and
// each change of an animation bool, the corner a civilian walks to and where a look-only guard
// faces. It watches through the engine's and the game's public parts only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/reactive/Subscription.h"
#include "sim/RunEvent.h"

namespace Engine {
class Animator;
class Context;
class Node;
}  // namespace Engine

namespace TheGame::Objects {
class ObjectView;
}
namespace TheGame::Components {
class AICivil;
class AIMovement;
class Health;
class Ragdoll;
}  // namespace TheGame::Components

namespace TheGame::Sim {

class UnitRecorder {
public:
    using Emit = std::function<void(RunEvent event)>;

    /// The id the trace gives a node, which --watch and scripted input accept: its scene id; inside
    /// an instance made at run time, the instance's id, a '/' and its own ("bandit#3/bandit_hips").
    static std::string IdOf(const Engine::Node& node);

    /// Starts listening. Call before the scenes load, so that every view is heard as it registers.
    UnitRecorder(Engine::Context& context, Emit emit);
    UnitRecorder(const UnitRecorder&) = delete;
    UnitRecorder& operator=(const UnitRecorder&) = delete;

    /// Records what polling shows (deaths, revives, destroyed views, corners, facings); after every
    /// frame.
    void AfterFrame();

private:
    /// A component read every frame: followed while its view and model keep it, without taking a
    /// share of it each time (the recorder, like the game, runs on the main thread).
    template <typename T>
    struct Watched {
        Watched& operator=(const std::shared_ptr<T>& from) {
            owner = from;
            object = from.get();
            return *this;
        }
        T* Get() const { return owner.expired() ? nullptr : object; }
        bool Expired() const { return owner.expired(); }

    private:
        std::weak_ptr<T> owner;
        T* object = nullptr;
    };

    struct Unit {
        Engine::Ref<Objects::ObjectView> view;
        std::string id;
        Watched<Components::Health> health;
        Watched<Components::Ragdoll> ragdoll;
        Watched<Components::AICivil> civil;
        Watched<Components::AIMovement> guard;  // look-only legs only
        bool dead = false;
        /// Whether the ragdoll had let go when the unit's death handling ran; the carried stack may
        /// freeze the body again before the frame ends.
        std::shared_ptr<bool> limpAtDeath = std::make_shared<bool>(false);
        bool gone = false;
        /// The player's hero (mask Player): his deaths say so.
        bool hero = false;
        /// Whether the body hangs on someone's back (its hips under another unit).
        bool stacked = false;
        int corner = -1;
        float facing = 0.0f;
    };

    void Registered(const Objects::ObjectView& view);
    void Poll(Unit& unit);
    // The records polling makes, each when what it tells of changed.
    [[gnu::noinline]] void Destroyed(Unit& unit);
    [[gnu::noinline]] void DeadOrRevived(Unit& unit, const Components::Health& health);
    [[gnu::noinline]] void Stacked(const Unit& unit, const Engine::Node& carrier);
    [[gnu::noinline]] void Cornered(Unit& unit, int corner);
    /// A look-only guard's facing, recorded when it turned far enough.
    [[gnu::noinline]] void Faced(Unit& unit, const Objects::ObjectView& view);

    /// A guard's turn is recorded once it has turned this far (degrees) from the facing last recorded.
    static constexpr float kFacingStep = 15.0f;

    Engine::Context& context;
    Emit emit;
    std::vector<Unit> units;
    /// The id of the animator's node, kept while the context's structure stays as it was.
    const std::string& AnimatorId(const Engine::Animator& animator);

    /// The last value sent of each animator's bool, by "node id/name".
    std::map<std::string, bool> bools;
    std::string boolKey;  // the key being looked up, its memory kept from one request to the next
    std::unordered_map<const Engine::Animator*, std::string> animatorIds;
    std::uint64_t animatorIdsAt = ~std::uint64_t{0};
    Engine::Subscription registrations;
};

}  // namespace TheGame::Sim
