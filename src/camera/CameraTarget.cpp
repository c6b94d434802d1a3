/*
 * Moves the rig's root a fraction of the remaining distance towards the hero on each fixed step,
 * so the gap shrinks quickly at first and then ever more slowly.
 */
#include "camera/CameraTarget.h"

#include <algorithm>

#include "framework/Model.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/GameConfigLoader.h"
#include "units/Movement.h"

namespace TheGame::Components {

void CameraTarget::OnInit() {
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(movement);
    }
}

void CameraTarget::OnFixedUpdate(float deltaTime) {
    Engine::Node* root = camera.Get();
    if (movement == nullptr || root == nullptr) {
        return;
    }
    const float speed = Configurations::GameConfigLoader::Config(GetContext()).DefaultCameraSpeed;
    // With a speed of 5 and a step of 0.02 s, t is 0.1: a rig 10 units behind a standing hero is 9
    // behind after one step and 8.1 after two. The upper limit prevents overshooting him.
    const float t = std::clamp(speed * deltaTime, 0.0f, 1.0f);
    const glm::vec3 position = root->Position();
    const glm::vec3& hero = movement->CurrentPosition();
    // A whole step lands on the hero himself, not a rounding away from him.
    root->SetPosition(t >= 1.0f ? hero : position + (hero - position) * t);
}

void CameraTarget::Describe(Engine::TypeRegistry& registry) {
    registry.Component<CameraTarget>("CameraTarget")
        .Field("camera", &CameraTarget::camera)
        .Doc("The camera rig's root, dragged after this unit every fixed step.")
        .Required();
}

}  // namespace TheGame::Components
