#pragma once

#include <memory>
#include <vector>

namespace Engine {
class Node;
}

namespace TheGame::Models {
class Model;
}

namespace TheGame::Components {

class Component;
/// A view's components in the order the designer listed them; shared by the view and its model.
using ComponentList = std::vector<std::shared_ptr<Component>>;

/// One small behaviour of an entity (movement, health, a trigger ...). Components are plain objects
/// made with their view from scene data; the view's model initialises and ticks them.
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

    /// Sets the owning model, then runs OnInit.
    void Init(Models::Model& owner);
    void Update(float deltaTime) { OnUpdate(deltaTime); }
    void FixedUpdate(float deltaTime) { OnFixedUpdate(deltaTime); }
    void DrawGizmos(Engine::Node& viewNode) { OnDrawGizmos(viewNode); }

    /// A flag for other components to read; it switches no hook off.
    bool IsActive() const { return isActive; }
    void Enable() { isActive = true; }
    void Disable() { isActive = false; }

    /// The owning model: null until its Init reaches this component, or once the model is gone.
    Models::Model* GetModel() const { return model.lock().get(); }

protected:
    virtual void OnInit() = 0;
    virtual void OnUpdate(float deltaTime) { (void)deltaTime; }
    virtual void OnFixedUpdate(float deltaTime) { (void)deltaTime; }
    virtual void OnDrawGizmos(Engine::Node& viewNode) { (void)viewNode; }

    /// The scene node of the model's view, or null when the view or the model is gone.
    Engine::Node* ViewNode() const;

    std::weak_ptr<Models::Model> model;

private:
    bool isActive = true;
};

}  // namespace TheGame::Components
