#include "framework/Model.h"

#include "framework/ObjectView.h"
#include "platform/core/Context.h"

namespace TheGame::Models {

Model::Model() : registry(&Engine::Context::Current().Service<ModelRegistry>()) {
    registry->Add(*this);
}

Model::~Model() {
    registry->Remove(*this);
}

void Model::Construct(Components::ComponentList list, Engine::Ref<Objects::ObjectView> owner) {
    components = std::move(list);
    view = owner;
}

bool Model::ShouldSkip() const {
    const Objects::ObjectView* v = view.Get();
    return v != nullptr && !v->IsActiveAndEnabled();
}

void Model::Init() {
    if (ShouldSkip()) {
        return;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        components[i]->Init(*this);
    }
    OnInit();
}

void Model::MarkReady() {
    for (std::size_t i = 0; i < components.size(); ++i) {
        components[i]->OnReady();
    }
}

void Model::Update(float deltaTime) {
    if (ShouldSkip()) {
        return;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        components[i]->Update(deltaTime);
    }
    OnUpdate(deltaTime);
}

void Model::FixedUpdate(float deltaTime) {
    if (ShouldSkip()) {
        return;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        components[i]->FixedUpdate(deltaTime);
    }
    OnFixedUpdate(deltaTime);
}

void Model::DrawGizmos(Engine::Node& viewNode) {
    if (ShouldSkip()) {
        return;
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        components[i]->DrawGizmos(viewNode);
    }
    OnDrawGizmos();
}

Objects::ObjectView* Model::View() const {
    return view.Get();
}

Engine::Node* Model::ViewNode() const {
    Objects::ObjectView* v = view.Get();
    return v != nullptr ? &v->GetNode() : nullptr;
}

bool Model::ContainsComponentOfType(std::type_index type) const {
    for (const auto& c : components) {
        if (std::type_index(typeid(*c)) == type) {
            return true;
        }
    }
    return false;
}

}  // namespace TheGame::Models
