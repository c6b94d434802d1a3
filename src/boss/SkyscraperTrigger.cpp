/*
 * Runs the climb in two stages that span several frames: a fixed step that finds a skyscraper unit
 * nearby shoots the hook, and the hook's completion callback starts the routine that lifts the
 * hero. The two flags split the work: usable decides whether the detector is read at all, active
 * whether a shot may still be made. The joystick block and the building's activation begin with
 * the shot and end after the lift, so they cross from OnHasTarget into MoveUp. Health changes can
 * reset both flags for another climb.
 */
#include "boss/SkyscraperTrigger.h"

#include "boss/Building.h"
#include "boss/CarryStraight.h"
#include "boss/UnitHook.h"
#include "combat/Health.h"
#include "framework/Messages.h"
#include "framework/Model.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/Control.h"
#include "units/Mask.h"
#include "units/Movement.h"
#include "units/Target.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

namespace {

bool IsSkyscraper(const Models::Model& model) {
    Mask* mask = nullptr;
    return model.TryGet(mask) && mask->Is(MaskType::Skyscraper);
}

}  // namespace

Models::Model* SkyscraperTrigger::FindSkyscraper(const Models::Model& self) {
    for (Models::Model* other : self.Others()) {
        if (!other->HasComponent<Target>() && IsSkyscraper(*other)) {
            return other;
        }
    }
    return nullptr;
}

void SkyscraperTrigger::OnInit() {
    Models::Model* owner = GetModel();
    if (owner == nullptr) {
        return;
    }
    owner->TryGet(detector);
    owner->TryGet(hook);
    owner->TryGet(control);
    owner->TryGet(movement);
    owner->TryGet(animation);
    Subscribe<Messages::OpenBossRequest>([this](const Messages::OpenBossRequest&) { usable = true; });
    Subscribe<Messages::BossDieMessage>([this](const Messages::BossDieMessage&) { bossBeaten = true; });
    Health* health = nullptr;
    if (owner->TryGet(health)) {
        Subscribe(health->CurrentHealth, [this](const int& value) { OnHealthChanged(value); });
    }
}

void SkyscraperTrigger::OnHealthChanged(int value) {
    if (value == 0) {
        beatenOnTheRoof = active && !bossBeaten;
        return;
    }
    // Clearing active matters as much as setting usable, since OnHasTarget returns at once while
    // active is set. For example, health going 0 then 30 after a climb rearms the trigger at 30; a
    // later drop to 29 finds beatenOnTheRoof already false and changes nothing. The boss is
    // checked again because he may die between the hero's fall and his revive.
    if (beatenOnTheRoof && !bossBeaten) {
        active = false;
        usable = true;
    }
    beatenOnTheRoof = false;
}

void SkyscraperTrigger::OnFixedUpdate(float deltaTime) {
    (void)deltaTime;
    if (!usable || detector == nullptr) {
        return;
    }
    const std::optional<UnitDetector::ModelList> around = detector->Around();
    if (!around) {
        return;  // not computed yet
    }
    bool near = false;
    for (const auto& ref : *around) {
        // Tested by mask alone, because the unit that detectors see carries a Target, which
        // FindSkyscraper would skip.
        if (const Models::Model* unit = ref.Get(); unit != nullptr && IsSkyscraper(*unit)) {
            near = true;
            break;
        }
    }
    if (!near) {
        return;
    }
    if (const Models::Model* self = GetModel()) {
        if (const Models::Model* skyscraper = FindSkyscraper(*self)) {
            // Stored before OnHasTarget runs, because that method locks buildingComp to activate
            // the building.
            buildingComp = skyscraper->GetShared<Building>();
        }
    }
    OnHasTarget();
}

void SkyscraperTrigger::OnHasTarget() {
    if (active) {
        return;
    }
    usable = false;
    const Engine::Node* view = ViewNode();
    if (view == nullptr || hook == nullptr) {
        return;
    }
    const glm::vec3 p = view->Position();
    const glm::vec3 aim(p.x, height, p.z);
    hook->Shoot(aim, kShotDuration, [this] { OnShootComplete(); });
    if (animation != nullptr) {
        animation->SetBool("Hook", true);
    }
    if (movement != nullptr) {
        movement->StopNow();
    }
    if (control != nullptr) {
        control->BlockPosition.Take();  // given back when the climb ends
    }
    active = true;
    if (const std::shared_ptr<Building> building = buildingComp.lock()) {
        building->Activate();
    }
    HookShot.Emit(aim);
}

void SkyscraperTrigger::OnShootComplete() {
    StartRoutine(MoveUp(kClimbDuration));
}

Engine::Routine SkyscraperTrigger::MoveUp(float duration) {
    const Engine::Node* view = ViewNode();
    if (view == nullptr) {
        co_return;
    }
    // Read afresh rather than taken from the shot, which ended some frames after its aim was set.
    // The height replaces y and is not added to it: from (4, 2, -3) with a height of 20 the target
    // is (4, 20, -3).
    const glm::vec3 start = view->Position();
    const glm::vec3 target(start.x, height, start.z);
    ClimbStarted.Emit(start);
    co_await CarryStraight(ViewNode(), movement, start, target, duration);
    if (animation != nullptr) {
        animation->SetBool("Hook", false);
        animation->SetTrigger("HookDrop");
    }
    if (control != nullptr) {
        // Pairs with the Take in OnHasTarget, made before the shot's frames and the whole lift.
        control->BlockPosition.Give();
    }
    if (hook != nullptr) {
        // The end of the shot leaves the line drawn, so it stays visible during the lift and has
        // to be taken away here.
        hook->Hide();
    }
    if (const std::shared_ptr<Building> building = buildingComp.lock()) {
        building->Deactivate();
    }
    if (const Engine::Node* node = ViewNode()) {
        ClimbEnded.Emit(node->Position());
    }
}

void SkyscraperTrigger::Describe(Engine::TypeRegistry& registry) {
    registry.Component<SkyscraperTrigger>("SkyscraperTrigger")
        .Field("height", &SkyscraperTrigger::height)
        .Doc("The roof's height the hook lifts the hero to.")
        .Required()  // a trigger without its roof's height would pull the hero nowhere
        .Needs<UnitDetector>()
        .Needs<UnitHook>()
        .Needs<Control>()
        .Needs<Movement>()
        .Needs<UnitAnimation>();
}

}  // namespace TheGame::Components
