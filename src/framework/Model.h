#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/Component.h"
#include "framework/ComponentTypeKey.h"
#include "framework/ModelRegistry.h"
#include "platform/core/Ref.h"

namespace Engine {
class Context;
class Node;
}  // namespace Engine

namespace TheGame::Objects {
class ObjectView;
}

namespace TheGame::Models {

/// The plain half of an entity, built by a controller around its view's components. All behaviour
/// lives in the components; the model initialises and ticks them and finds them by exact type.
class Model : public std::enable_shared_from_this<Model> {
public:
    /// Every other model of the registry, in registry order; evaluated as it is walked.
    class OthersRange {
    public:
        class Iterator {
        public:
            Iterator(const ModelRegistry* registry, const Model* self, std::size_t index)
                : registry(registry), self(self), index(index) {
                SkipSelf();
            }
            Model* operator*() const { return registry->All()[index]; }
            Iterator& operator++() {
                ++index;
                SkipSelf();
                return *this;
            }
            bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd(); }

        private:
            bool AtEnd() const { return index >= registry->All().size(); }
            void SkipSelf() {
                if (!AtEnd() && registry->All()[index] == self) {
                    ++index;
                }
            }
            const ModelRegistry* registry;
            const Model* self;
            std::size_t index;
        };

        OthersRange(const ModelRegistry& registry, const Model& self) : registry(&registry), self(&self) {}
        Iterator begin() const { return Iterator(registry, self, 0); }
        Iterator end() const { return Iterator(registry, self, registry->All().size()); }

    private:
        const ModelRegistry* registry;
        const Model* self;
    };

    /// Enters the registry of `context`, the context of the controller that makes it.
    explicit Model(Engine::Context& context);
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    virtual ~Model();

    /// Stores the components and the view, and notes the first component of each exact type for
    /// TryGet. Null entries (scene data refuses them) are left out.
    void Construct(Components::ComponentList components, Engine::Ref<Objects::ObjectView> view);
    /// Sets every component's model and runs its OnInit in array order, then the model's own;
    /// does nothing while the view exists but is not active and enabled.
    void Init();
    /// Every component's OnReady in array order, whether the view is shown or not.
    void MarkReady();
    /// One tick; skipped while the view exists but is not active and enabled. A model whose view is
    /// gone keeps ticking, and its components find their node absent.
    void Update(float deltaTime);
    void FixedUpdate(float deltaTime);
    /// Asks the memory for what a coming Update (or FixedUpdate, with `fixed`) reads, without
    /// waiting for it: Prefetch for the model itself, PrefetchTickList, once the model has had time
    /// to arrive, for its list of components that tick, and PrefetchTicking, once that list has,
    /// for the components. A walk over many models calls them a few models ahead, in that order,
    /// so that memory spread over the heap arrives while others tick.
    void Prefetch() const;
    void PrefetchTickList(bool fixed) const;
    void PrefetchTicking(bool fixed) const;
    void DrawGizmos(Engine::Node& viewNode);

    const Components::ComponentList& GetComponents() const { return components; }
    /// The view this model was built for; null before Construct and once the view is destroyed.
    Objects::ObjectView* View() const;
    Engine::Ref<Objects::ObjectView> ViewRef() const { return view; }
    /// The view's scene node; null once the view is gone. A view keeps its node for life and goes
    /// before it, so the node noted by Construct is the answer while the view's handle holds.
    Engine::Node* ViewNode() const;

    OthersRange Others() const { return OthersRange(*registry, *this); }
    /// The engine context this model lives in (its controller's).
    Engine::Context& GetContext() const { return *context; }

    /// The first component, in array order, whose type is exactly T (a class derived from T is not
    /// a T here). One read of a table made once by Construct, indexed by the type's key.
    template <typename T>
    bool TryGet(T*& component) const {
        component = static_cast<T*>(Find(Components::KeyOf<T>()));
        return component != nullptr;
    }
    /// The same, sharing ownership of the component.
    template <typename T>
    std::shared_ptr<T> GetShared() const {
        return std::static_pointer_cast<T>(FindShared(Components::KeyOf<T>()));
    }
    template <typename T>
    bool HasComponent() const {
        return Find(Components::KeyOf<T>()) != nullptr;
    }
    bool ContainsComponentOfType(std::type_index type) const {
        return Find(Components::KeyOfType(type)) != nullptr;
    }

protected:
    virtual void OnInit() = 0;
    virtual void OnUpdate(float deltaTime) = 0;
    virtual void OnFixedUpdate(float deltaTime) = 0;
    virtual void OnDrawGizmos() = 0;

private:
    bool ShouldSkip() const;
    Components::Component* Find(Components::TypeKey type) const {
        return type < firstOfType.size() ? firstOfType[type] : nullptr;
    }
    const std::shared_ptr<Components::Component>& FindShared(Components::TypeKey type) const;

    /// Runs the hook of each component in `ticking`, in array order, and drops those whose hook
    /// turned out to be the empty one.
    template <bool Fixed>
    void Tick(std::vector<Components::Component*>& ticking, float deltaTime);

    Engine::Context* context;
    ModelRegistry* registry;
    Components::ComponentList components;
    // The components that may have per-frame and per-step work, in array order: a unit's dozen
    // components are walked every frame, most of them with nothing to do.
    std::vector<Components::Component*> updating;
    std::vector<Components::Component*> fixedUpdating;
    // Whether the view was shown and enabled at the context's activity version `skipKnownAt`:
    // nothing can show, hide, switch or destroy it without moving that version.
    mutable std::uint64_t skipKnownAt = ~std::uint64_t{0};
    mutable bool skipKnown = false;
    /// The first component of each exact type, indexed by the type's key (null: none of that
    /// type). Keys are small numbers handed out in turn to the few component types a game has, so
    /// the table is short; it ends at the largest key present, and a key past it is absent.
    std::vector<Components::Component*> firstOfType;
    Engine::Ref<Objects::ObjectView> view;
    Engine::Node* viewNode = nullptr;
};

}  // namespace TheGame::Models
