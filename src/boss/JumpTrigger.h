#pragma once

// Brings the hero back down from the skyscraper after the boss is beaten: a jump point carries him
// straight down to the ground while his joystick is blocked.
#include <glm/vec3.hpp>
#include <memory>

#include "framework/Component.h"
#include "platform/reactive/Signal.h"
#include "platform/routines/Routine.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

class Building;
class Control;
class Movement;
class UnitAnimation;
class UnitDetector;

/// Idle until a BossDieMessage arms it. Each fixed step while armed: with a unit whose Mask is
/// JumpPoint around the hero's detector, a jump starts unless one has started and the hero has not
/// left every jump point since; without one, that hold is released.
///
/// The jump, started with a duration of 1: in its first step "Hook" is set true, the building's
/// Activate runs and the joystick is blocked (his velocity is left as it is); then the hero's view
/// is set, not through his body, straight down from where the jump began to height 0 (up, when he
/// stood below it), linearly, one fixed step length of progress per rendered frame (51 frames of
/// movement with steps of 0.02 s), and the movement's position follows; he ends at the last
/// interpolated point. On the frame after the last movement, in this order: "Hook" false, the
/// joystick free again, the building's Deactivate.
///
/// The building is the skyscraper's: the first other model with a Skyscraper mask and no Target,
/// chosen once, in the ready pass.
class JumpTrigger : public Component {
public:
    /// The jump's duration, in fixed step lengths of progress per rendered frame.
    static constexpr float kJumpDuration = 1.0f;

    /// Told where the hero stands as the jump starts, and where he is once it has ended; tools
    /// observe them.
    Engine::Signal<glm::vec3> JumpStarted;
    Engine::Signal<glm::vec3> JumpEnded;

    JumpTrigger() = default;

    bool IsUsable() const { return usable; }
    bool IsActive() const { return active; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnReady() override;
    void OnFixedUpdate(float deltaTime) override;

private:
    void OnHasTarget();
    void OnHasNoTarget();
    Engine::Routine Move(float duration);

    bool active = false;
    bool usable = false;
    /// Chosen in the ready pass; empty without a skyscraper building, or once it is gone.
    std::weak_ptr<Building> buildingComp;
    // Siblings: they live exactly as long as this component.
    UnitDetector* detector = nullptr;
    Movement* movement = nullptr;
    UnitAnimation* animation = nullptr;
    Control* control = nullptr;
};

}  // namespace TheGame::Components
