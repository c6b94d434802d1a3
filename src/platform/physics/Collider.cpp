/*
 * Ties a collider's lifetime and changes to the physics world, which rebuilds shapes later, at its
 * next update.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Context.h"
#include "platform/physics/PhysicsWorld.h"

namespace Engine {

void Collider::OnCreate() {
    world = &GetContext().Service<PhysicsWorld>();
    world->AddCollider(*this);
}

void Collider::OnDestroy() {
    if (world != nullptr) {
        world->RemoveCollider(*this);
    }
}

void Collider::SetLayer(int value) {
    // Keeps LayerBit's shift within 32 bits; a larger one would be undefined.
    layer = value >= 0 && value < kLayerCount ? value : 0;
    ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& value) {
    center = value;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    // Null before OnCreate: values set earlier are just stored.
    if (world != nullptr) {
        world->ColliderChanged(*this);
    }
}

}  // namespace Engine
