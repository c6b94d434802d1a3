/*
 * Runs an entity's components. Construct takes the list and builds from it the lookup table and
 * the two tick lists; Init then gives each component its model, and Update and FixedUpdate walk
 * the tick lists, which shrink as empty hooks show themselves. Construct must come first, since
 * the other steps work on what it stores. Init, the ticks and gizmo drawing ask ShouldSkip before
 * touching a component, while MarkReady does not.
 */
#include "framework/Model.h"

#include <algorithm>

#include "framework/ObjectView.h"
#include "platform/core/Context.h"

namespace TheGame::Models {

namespace {

constexpr std::size_t kCacheLine = 64;

}  // namespace

// The registry holds a bare pointer to this model and the model one to the registry, so the
// registry must outlive the model for the destructor to take it out again.
Model::Model(Engine::Context& owner) : context(&owner), registry(&owner.Service<ModelRegistry>()) {
    registry->Add(*this);
}

Model::~Model() {
    registry->Remove(*this);
}

void Model::Construct(Components::ComponentList list, Engine::Ref<Objects::ObjectView> owner) {
    components = std::move(list);
    // Nulls must go before the loops below: typeid on a dereferenced null entry would throw.
    std::erase(components, nullptr);
    view = owner;
    Objects::ObjectView* shown = owner.Get();
    viewNode = shown != nullptr ? &shown->GetNode() : nullptr;
    // An answer kept for an earlier view must not serve the new one; this value makes ShouldSkip
    // ask afresh.
    skipKnownAt = ~std::uint64_t{0};
    updating.clear();
    fixedUpdating.clear();
    for (const auto& component : components) {
        updating.push_back(component.get());
        fixedUpdating.push_back(component.get());
    }
    firstOfType.clear();
    for (const auto& component : components) {
        const Components::TypeKey type = Components::KeyOfType(typeid(*component));
        // Key 5 arriving at an empty table grows it to 6 slots; slots 0 to 4 stay null, which Find
        // reports as absent.
        if (type >= firstOfType.size()) {
            firstOfType.resize(std::size_t{type} + 1, nullptr);
        }
        if (firstOfType[type] == nullptr) {
            firstOfType[type] = component.get();  // a later one of the same type is never found
        }
    }
    firstOfType.shrink_to_fit();
}

const std::shared_ptr<Components::Component>& Model::FindShared(Components::TypeKey type) const {
    // The result is a reference, so the empty answer needs an object that outlives the call.
    static const std::shared_ptr<Components::Component> none;
    const Components::Component* first = Find(type);
    if (first != nullptr) {
        for (const auto& component : components) {
            if (component.get() == first) {
                return component;
            }
        }
    }
    return none;
}

bool Model::ShouldSkip() const {
    const std::uint64_t activity = context->ActivityVersion();
    if (skipKnownAt != activity) {
        const Objects::ObjectView* v = view.Get();
        skipKnown = v != nullptr && !v->IsActiveAndEnabled();
        skipKnownAt = activity;
    }
    return skipKnown;
}

template <bool Fixed>
void Model::Tick(std::vector<Components::Component*>& ticking, float deltaTime) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ticking.size(); ++i) {
        Components::Component* component = ticking[i];
        if constexpr (Fixed) {
            component->FixedUpdate(deltaTime);
        } else {
            component->Update(deltaTime);
        }
        if (Fixed ? component->TicksEveryStep() : component->TicksEveryFrame()) {
            // Compacts the list in place: kept never passes i, so no unread entry is overwritten.
            // With A, B and C, where B's hook is empty, A stays in slot 0, C moves to slot 1 and
            // the resize leaves two.
            ticking[kept++] = component;
        }
    }
    ticking.resize(kept);
}

void Model::Prefetch() const {
    const char* start = reinterpret_cast<const char*>(this);
    __builtin_prefetch(start);
    __builtin_prefetch(start + kCacheLine);
}

void Model::PrefetchTickList(bool fixed) const {
    __builtin_prefetch((fixed ? fixedUpdating : updating).data());
}

void Model::PrefetchTicking(bool fixed) const {
    // The first two cache lines: the component's own part and the start of what its hook reads.
    for (const Components::Component* component : fixed ? fixedUpdating : updating) {
        const char* start = reinterpret_cast<const char*>(component);
        __builtin_prefetch(start);
        __builtin_prefetch(start + kCacheLine);
    }
}

void Model::Init() {
    // Returning here leaves the components without model or context until Init is called again.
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
    Tick<false>(updating, deltaTime);
    OnUpdate(deltaTime);
}

void Model::FixedUpdate(float deltaTime) {
    if (ShouldSkip()) {
        return;
    }
    Tick<true>(fixedUpdating, deltaTime);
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
    return view.Alive() ? viewNode : nullptr;
}

}  // namespace TheGame::Models
