#pragma once

// Drags the camera rig after the hero with a smoothed lag.

#include "framework/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

class Movement;

/// On the hero. Every fixed step the rig's root (`camera`) covers DefaultCameraSpeed × step of the
/// way to the hero's last known position (Movement::CurrentPosition), all of it when that is 1 or
/// more. Only the root's position changes, never its rotation. Without a Movement beside it, it
/// does nothing.
class CameraTarget : public Component {
public:
    CameraTarget() = default;
    explicit CameraTarget(Engine::Ref<Engine::Node> camera) : camera(camera) {}

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnFixedUpdate(float deltaTime) override;

private:
    Engine::Ref<Engine::Node> camera;
    Movement* movement = nullptr;  // a sibling: it lives exactly as long as this component
};

}  // namespace TheGame::Components
