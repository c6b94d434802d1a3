#include "units/Movement.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "framework/Model.h"
#include "platform/physics/BodyConstraints.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "progress/Row.h"
#include "units/UnitAnimation.h"

namespace TheGame::Components {

namespace {

/// Normalised linear blend of two rotations along the shorter way. From the zero quaternion any
/// t above 0 gives `to` itself.
glm::quat Blend(const glm::quat& from, glm::quat to, float t) {
    if (glm::dot(from, to) < 0.0f) {
        to = -to;
    }
    const glm::quat mixed = from * (1.0f - t) + to * t;
    const float length = glm::length(mixed);
    return length > 0.0f ? mixed / length : mixed;
}

}  // namespace

void Movement::OnInit() {
    Engine::Node* node = ViewNode();
    if (node == nullptr) {
        return;
    }
    viewTransform = Engine::NodeRef(node);
    currentPosition = node->Position();

    Engine::RigidBody& body = node->AddBehaviour<Engine::RigidBody>();
    body.SetAngularDrag(100.0f);
    body.SetConstraints(Engine::BodyConstraints::FreezePositionY | Engine::BodyConstraints::FreezeRotationX |
                        Engine::BodyConstraints::FreezeRotationZ);
    rigidbody = Engine::Ref<Engine::RigidBody>(&body);

    Subscribe(Data::DataManager::Current(GetContext()).currentUpgradeSpeed,
              [this](const int& level) { ApplySpeed(level); });

    if (Models::Model* owner = GetModel()) {
        owner->TryGet(animation);
    }
}

void Movement::ApplySpeed(int level) {
    // The upgrade panel and the progress loader keep the level inside the table; a level outside
    // it keeps the speed there was.
    if (const auto* row = Configurations::Row(
            Configurations::GameConfigLoader::Config(GetContext()).UpgradesSpeed, level)) {
        currentSpeed = row->ModSpeed;
    }
}

void Movement::MoveDirection(const glm::vec3& localDirection, float deltaTime) {
    Engine::RigidBody* body = rigidbody.Get();
    if (body == nullptr) {
        return;
    }
    body->SetVelocity(localDirection * (currentSpeed * deltaTime));
    currentPosition = body->Position();
}

void Movement::UpdateLookDirection(const glm::vec3& localDirection, float deltaTime) {
    const glm::vec3 flat(localDirection.x, 0.0f, localDirection.z);
    const float flatLength = glm::length(flat);
    // A direction with no horizontal part turns toward the identity facing.
    const glm::quat target = flatLength > 0.0f ? glm::quatLookAtLH(flat / flatLength, glm::vec3(0, 1, 0))
                                               : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const float t = std::clamp(currentSpeed * deltaTime, 0.0f, 1.0f);
    currentRotation = Blend(currentRotation, target, t);
    // Before the first real turn (a speed of 0 blends the zero facing into itself) there is no
    // facing to give the body.
    if (glm::length(currentRotation) == 0.0f) {
        return;
    }
    if (Engine::RigidBody* body = rigidbody.Get()) {
        body->MoveRotation(currentRotation);
    }
}

void Movement::StopNow() {
    if (Engine::RigidBody* body = rigidbody.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
    }
}

void Movement::ReapplyPosition() {
    if (const Engine::Node* node = viewTransform.Get()) {
        currentPosition = node->Position();
    }
}

void Movement::SetPosition(const glm::vec3& pos) {
    currentPosition = pos;
    if (Engine::RigidBody* body = rigidbody.Get()) {
        body->SlideTo(pos);
    }
}

void Movement::Teleport(const glm::vec3& pos) {
    currentPosition = pos;
    if (Engine::RigidBody* body = rigidbody.Get()) {
        body->MovePosition(pos);
    }
}

void Movement::OnUpdate(float /*deltaTime*/) {
    const Engine::RigidBody* body = rigidbody.Get();
    if (animation == nullptr || body == nullptr) {
        return;
    }
    animation->SetMovementDirection(glm::vec3(0.0f, glm::length(body->Velocity()), 0.0f));
}

void Movement::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Movement>("Movement");
}

}  // namespace TheGame::Components
