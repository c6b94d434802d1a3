#pragma once

// Takes the hero up the skyscraper once the boss is opened: as soon as he comes to the skyscraper
// he is stopped, the hook shoots straight up to the roof's height and, when it arrives, pulls him
// up to it. Once per climb: a hero beaten on the roof may climb again after his revive while the boss
// lives.
#include <glm/vec3.hpp>
#include <memory>

#include "framework/Component.h"
#include "platform/reactive/Signal.h"
#include "platform/routines/Routine.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Models {
class Model;
}

namespace TheGame::Components {

class Building;
class Control;
class Movement;
class UnitAnimation;
class UnitDetector;
class UnitHook;

/// Armed by every OpenBossRequest. Each fixed step while armed, if the hero's detector has a unit
/// whose Mask is Skyscraper around, the skyscraper's building is looked up (the first other model
/// with a Skyscraper mask and no Target; kept as it was when there is none) and the hook is shot,
/// unless it has been shot before:
/// - in the shot's frame, in this order: the trigger is disarmed, the hook aims at (x, `height`, z)
///   above the hero for 0.5 s of frame time, "Hook" is set true, the hero is stopped and the
///   joystick blocked, and the building's Activate runs;
/// - in the step that finds the shot's time over, the climb starts: the hero's view is set, not
///   through his body, straight up from where the shot began to `height`, linearly, one fixed step
///   length of progress per rendered frame over a duration of 1 (51 frames of movement with steps of
///   0.02 s), and the movement's position follows; he ends at the last interpolated point;
/// - on the frame after the last movement, in this order: "Hook" false, "HookDrop", the joystick
///   free again, the hook line hidden, the building's Deactivate.
/// A later OpenBossRequest arms the trigger again, but nothing more happens: the climb is once,
/// with one exception. A hero beaten after his climb while the boss lives (no BossDieMessage heard)
/// revives on the ground with the boss still on the roof; the trigger is armed again at his revive
/// (his health back above 0), without a further delivery, so that a lost fight is not the end of the
/// stage. The hero's Health is optional; without one there is no such second chance.
class SkyscraperTrigger : public Component {
public:
    /// Seconds the hook's line end takes to reach the roof's height.
    static constexpr float kShotDuration = 0.5f;
    /// The climb's duration, in fixed step lengths of progress per rendered frame.
    static constexpr float kClimbDuration = 1.0f;

    /// Told the aim at the end of the shot's frame; tools observe it.
    Engine::Signal<glm::vec3> HookShot;
    /// Told where the hero stands as the climb starts, and where he is once it has ended.
    Engine::Signal<glm::vec3> ClimbStarted;
    Engine::Signal<glm::vec3> ClimbEnded;

    SkyscraperTrigger() = default;
    explicit SkyscraperTrigger(float height) : height(height) {}

    /// The skyscraper's building model among the others of `self`: the first, in registry order, with
    /// a Mask that is Skyscraper and no Target (the trigger unit has one, so that detectors see it).
    static Models::Model* FindSkyscraper(const Models::Model& self);

    bool IsUsable() const { return usable; }
    /// Whether the hook has been shot (it stays so for the life of the model, unless a beating after
    /// the climb, with the boss alive, gave him another).
    bool IsActive() const { return active; }
    float Height() const { return height; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnFixedUpdate(float deltaTime) override;

private:
    void OnHasTarget();
    /// The hero's health changed: a beating after the climb while the boss lives, and the revive
    /// that follows it, give him his climb back.
    void OnHealthChanged(int value);
    void OnShootComplete();
    Engine::Routine MoveUp(float duration);

    float height = 0.0f;
    bool usable = false;
    bool active = false;
    bool bossBeaten = false;
    /// Beaten after his climb while the boss lived; his revive arms the trigger again.
    bool beatenOnTheRoof = false;
    /// Empty when the skyscraper has no building, or once it is gone.
    std::weak_ptr<Building> buildingComp;
    // Siblings: they live exactly as long as this component.
    UnitDetector* detector = nullptr;
    UnitHook* hook = nullptr;
    Control* control = nullptr;
    Movement* movement = nullptr;
    UnitAnimation* animation = nullptr;
};

}  // namespace TheGame::Components
