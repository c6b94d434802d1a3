#include "framework/Component.h"

#include "framework/Model.h"

namespace TheGame::Components {

void Component::Init(Models::Model& owner) {
    model = owner.weak_from_this();
    OnInit();
}

Engine::Node* Component::ViewNode() const {
    Models::Model* owner = GetModel();
    return owner != nullptr ? owner->ViewNode() : nullptr;
}

}  // namespace TheGame::Components
