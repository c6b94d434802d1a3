#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/reactive/MessageBus.h"
#include "platform/reactive/Observable.h"
#include "platform/reactive/Subscription.h"
#include "platform/routines/Routine.h"
#include "platform/routines/RoutineHandle.h"

namespace Engine {
class Button;
class Context;
class Node;
class Object;
}  // namespace Engine

namespace TheGame::Models {
class Model;
}

namespace TheGame::Components {

class Component;
/// A view's components in the order the designer listed them; shared by the view and its model.
using ComponentList = std::vector<std::shared_ptr<Component>>;

/// One small behaviour of an entity (movement, health, a trigger ...). Components are plain objects
/// made with their view from scene data; the view's model initialises and ticks them.
///
/// What a component subscribes to and the routines it starts go through the members below, which
/// bind them to the view's node and keep them inside the component: they end with the view or with
/// the component, whichever goes first, and no component writes a destructor to end them.
class Component {
public:
    /// What scene data holds components as (see Engine::TypeRegistry::Component).
    using SceneBase = Component;

    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    /// Runs once, in the unit controller's ready pass (never for user-interface models).
    virtual void OnReady() {}

    /// Sets the owning model and the engine context, then runs OnInit.
    void Init(Models::Model& owner);
    void Update(float deltaTime) {
        if (updateHook) {
            OnUpdate(deltaTime);
        }
    }
    void FixedUpdate(float deltaTime) {
        if (fixedUpdateHook) {
            OnFixedUpdate(deltaTime);
        }
    }
    void DrawGizmos(Engine::Node& viewNode) { OnDrawGizmos(viewNode); }
    /// False once the empty per-frame (or per-step) hook has run: the model need not call it again.
    bool TicksEveryFrame() const { return updateHook; }
    bool TicksEveryStep() const { return fixedUpdateHook; }

    /// A flag for other components to read; it switches no hook off. A component whose switch means
    /// something else (the animation's controller) overrides both.
    bool IsActive() const { return isActive; }
    virtual void Enable() { isActive = true; }
    virtual void Disable() { isActive = false; }

    /// The owning model: null until its Init reaches this component, or once the model is gone.
    Models::Model* GetModel() const { return model.expired() ? nullptr : modelObject; }
    /// The engine context of the owning model, set by Init; following it before Init is a fault.
    Engine::Context& GetContext() const;

protected:
    virtual void OnInit() = 0;
    virtual void OnDrawGizmos(Engine::Node& viewNode) { (void)viewNode; }

    /// The scene node of the model's view, or null when the view or the model is gone.
    Engine::Node* ViewNode() const;

    /// Links `handler` to `value` (it hears the current value at once, through `filter`) for as
    /// long as both this component and its view's node live. Without a view, nothing is linked.
    /// The handle returned can end the link early.
    template <typename T>
    Engine::Subscription Subscribe(Engine::Observable<T>& value,
                                   std::type_identity_t<std::function<void(const T&)>> handler,
                                   std::type_identity_t<std::function<bool(const T&)>> filter = {}) {
        return Keep(value.Subscribe(ViewNodeHandle(), std::move(handler), std::move(filter)));
    }
    /// Links `handler` to messages of type M on the context's message bus, on the same terms.
    template <typename M>
    Engine::Subscription Subscribe(std::type_identity_t<std::function<void(const M&)>> handler,
                                   std::type_identity_t<std::function<bool(const M&)>> filter = {}) {
        return Keep(Bus().Subscribe<M>(ViewNodeHandle(), std::move(handler), std::move(filter)));
    }

    /// Adds `listener` to `button`'s clicks on the same terms: it is told of presses for as long as
    /// both this component and its view's node live, and without a view nothing is added.
    Engine::Subscription AddClickListener(Engine::Button& button, std::function<void()> listener);

    /// Starts a routine on the view, which stops it when it goes; its first step runs before this
    /// returns. Once the view is gone (or going) nothing starts and the handle is empty.
    Engine::RoutineHandle StartRoutine(Engine::Routine routine);

    std::weak_ptr<Models::Model> model;

private:
    // The model `model` names, followed only while it has not expired: models live and go on the
    // main thread, and this spares every look-up two atomic updates of the share count.
    Models::Model* modelObject = nullptr;
    // Most components tick in only one of the two, or in neither. The empty hooks note so the
    // first time they run, and are not called again; they are private so that an override cannot
    // call them and be taken for empty.
    virtual void OnUpdate(float deltaTime) {
        (void)deltaTime;
        updateHook = false;
    }
    virtual void OnFixedUpdate(float deltaTime) {
        (void)deltaTime;
        fixedUpdateHook = false;
    }

    Engine::Ref<Engine::Object> ViewNodeHandle() const;
    Engine::MessageBus& Bus() const;
    Engine::Subscription Keep(Engine::Subscription link);

    Engine::Context* context = nullptr;
    std::vector<Engine::ScopedSubscription> subscriptions;
    bool isActive = true;
    bool updateHook = true;
    bool fixedUpdateHook = true;
};

}  // namespace TheGame::Components
