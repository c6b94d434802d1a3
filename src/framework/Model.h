#pragma once

#include <cstddef>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "framework/Component.h"
#include "framework/ModelRegistry.h"
#include "platform/core/Ref.h"

namespace Engine {
class Node;
}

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

    /// Enters the registry of the current engine context.
    Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    virtual ~Model();

    /// Stores the components and the view. Nothing else.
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
    void DrawGizmos(Engine::Node& viewNode);

    const Components::ComponentList& GetComponents() const { return components; }
    /// The view this model was built for; null before Construct and once the view is destroyed.
    Objects::ObjectView* View() const;
    Engine::Ref<Objects::ObjectView> ViewRef() const { return view; }
    /// The view's scene node; null once the view is gone.
    Engine::Node* ViewNode() const;

    OthersRange Others() const { return OthersRange(*registry, *this); }

    /// The first component whose type is exactly T.
    template <typename T>
    bool TryGet(T*& component) const {
        for (const auto& c : components) {
            if (typeid(*c) == typeid(T)) {
                component = static_cast<T*>(c.get());
                return true;
            }
        }
        component = nullptr;
        return false;
    }
    template <typename T>
    bool HasComponent() const {
        return ContainsComponentOfType(typeid(T));
    }
    bool ContainsComponentOfType(std::type_index type) const;

protected:
    virtual void OnInit() = 0;
    virtual void OnUpdate(float deltaTime) = 0;
    virtual void OnFixedUpdate(float deltaTime) = 0;
    virtual void OnDrawGizmos() = 0;

private:
    bool ShouldSkip() const;

    ModelRegistry* registry;
    Components::ComponentList components;
    Engine::Ref<Objects::ObjectView> view;
};

}  // namespace TheGame::Models
