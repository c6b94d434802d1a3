#pragma once

#include <memory>

#include "framework/Component.h"
#include "platform/scene/Behaviour.h"

namespace TheGame::Models {
class Model;
}

namespace TheGame::Objects {

/// The scene half of an entity: a behaviour on a scene node carrying the designer's components.
/// Before its first active frame it asks, on the message bus, to be turned into a model.
class ObjectView : public Engine::Behaviour {
public:
    /// The entity's components with their designer-set values, in order.
    Components::ComponentList components;

    /// The model built for this view; null until a controller has registered it.
    Models::Model* GetModel() const { return model.expired() ? nullptr : modelObject; }
    void SetModel(const std::shared_ptr<Models::Model>& next) {
        model = next;
        modelObject = next.get();
    }

protected:
    ObjectView() = default;
    /// Publishes a RegisterViewRequest carrying this view and its components; when it returns the
    /// matching controller has built and initialised the model.
    void Register();

private:
    std::weak_ptr<Models::Model> model;
    Models::Model* modelObject = nullptr;  // followed only while `model` has not expired
};

}  // namespace TheGame::Objects
