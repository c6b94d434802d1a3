#pragma once

// Steers the hero from the on-screen joystick: every fixed step the stick becomes a velocity and a
// facing. Stick right is world +x and stick up is world +z, wherever the camera looks.
#include <glm/vec3.hpp>

#include "framework/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class Joystick;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

class Movement;

/// Other parts take the hero over for a while by raising a block flag (a revive, a jump, the hook
/// climb, the boss's knock-back, the melee fight's facing). The flags are plain state: whoever
/// writes one last decides it.
class Control : public Component {
public:
    Control() = default;
    explicit Control(Engine::Ref<Engine::Joystick> joystick) : joystick(joystick) {}

    /// True: the stick is neither read nor applied to the velocity; the body keeps whatever
    /// velocity it has until something stops it.
    bool BlockPosition = false;
    /// True: the stick does not turn the unit.
    bool BlockRotation = false;

    /// The last stick direction: x horizontal, y always 0, z vertical.
    const glm::vec3& Direction() const { return direction; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnFixedUpdate(float deltaTime) override;

private:
    Engine::Ref<Engine::Joystick> joystick;
    Movement* movement = nullptr;  // a sibling: it lives exactly as long as this component
    glm::vec3 direction{0.0f};
};

}  // namespace TheGame::Components
