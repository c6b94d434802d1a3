/*
 * Builds a model around its view's components and passes each engine call on to them. The
 * constructor enters the registry and the destructor leaves it, while Construct fills the
 * component list and the lookup table that TryGet searches. Init and the ticks first ask
 * ShouldSkip, then run the components in order and the model's own hook last.
 */
#include "framework/Model.h"

#include <algorithm>

#include "framework/ObjectView.h"
#include "platform/core/Context.h"

namespace TheGame::Models {

Model::Model(Engine::Context& owner) : context(&owner), registry(&owner.Service<ModelRegistry>()) {
    // Other models can meet this one from here on; until Construct has run, their TryGet on it
    // finds nothing.
    registry->Add(*this);
}

Model::~Model() {
    registry->Remove(*this);
}

void Model::Construct(Components::ComponentList list, Engine::Ref<Objects::ObjectView> owner) {
    components = std::move(list);
    // Nulls go before the table is built, since it stores positions in this list.
    std::erase(components, nullptr);
    view = owner;
    firstOfType.clear();
    for (std::size_t i = 0; i < components.size(); ++i) {
        const Components::TypeKey type = Components::KeyOfType(typeid(*components[i]));
        // Inserting at the lower bound keeps the table sorted for the binary search in FindShared.
        // Components with keys 4, 2, 4 give the entries (2, 1) and (4, 0).
        auto at = std::lower_bound(firstOfType.begin(), firstOfType.end(), type,
                                   [](const auto& entry, Components::TypeKey t) { return entry.first < t; });
        if (at == firstOfType.end() || at->first != type) {
            firstOfType.emplace(at, type, i);  // a later one of the same type is never found
        }
    }
}

Components::Component* Model::Find(Components::TypeKey type) const {
    return FindShared(type).get();
}

const std::shared_ptr<Components::Component>& Model::FindShared(Components::TypeKey type) const {
    // A static empty pointer, so that a miss can also be returned by reference.
    static const std::shared_ptr<Components::Component> none;
    auto at = std::lower_bound(firstOfType.begin(), firstOfType.end(), type,
                               [](const auto& entry, Components::TypeKey t) { return entry.first < t; });
    return at != firstOfType.end() && at->first == type ? components[at->second] : none;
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
    // There is no ShouldSkip here, so OnReady can reach components whose Init was skipped; for
    // them GetModel is null and GetContext aborts.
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

}  // namespace TheGame::Models
