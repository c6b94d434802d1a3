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

/// Other parts take the hero over for a while by holding the stick's effects (his death until the
/// revive, a jump, the hook climb, the boss's knock-back, the melee fight's facing). Each mechanic
/// takes its hold and gives it back; the stick is blocked while any hold is taken, so no mechanic
/// needs to know whether another holds the hero too.
class Control : public Component {
public:
    /// A counted hold on one of the stick's effects.
    class Hold {
    public:
        void Take() { ++holders; }
        /// Gives back a hold taken before.
        void Give() {
            if (holders > 0) {
                --holders;
            }
        }
        bool Held() const { return holders > 0; }

    private:
        int holders = 0;
    };

    Control() = default;
    explicit Control(Engine::Ref<Engine::Joystick> joystick) : joystick(joystick) {}

    /// Held: the stick is neither read nor applied to the velocity; the body keeps whatever
    /// velocity it has until something stops it.
    Hold BlockPosition;
    /// Held: the stick does not turn the unit.
    Hold BlockRotation;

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
