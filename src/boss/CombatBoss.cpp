/*
 * Runs the boss's two attacks and his death. Each frame OnUpdate tries the punch, then the danger
 * zone; each counts its own cooldown, checks the detector's closest target and hands the slow part
 * to a coroutine. The coroutines outlive the frame that started them, so they hold the target by
 * references that can turn null or by shared pointers, and look up scene nodes again after a wait.
 * Death arrives through the health subscription, which stops whatever attack is still running
 * before it is announced.
 */
#include "boss/CombatBoss.h"

#include <glm/glm.hpp>
#include <memory>

#include "boss/BossRangedBullet.h"
#include "combat/Health.h"
#include "framework/Messages.h"
#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "platform/core/Context.h"
#include "platform/render/ParticleEffect.h"
#include "platform/routines/TimedMove.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "units/Control.h"
#include "units/Movement.h"
#include "units/Target.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

namespace {

/// Where a danger zone lies: a hair above the ground the target stands on.
constexpr float kZoneLift = 0.01f;

/// Gives a knock-back's unit its stick back however the push ends: run out, or cut short by the
/// boss's death (stopping a routine destroys its frame, and with it this guard).
struct KnockBackRelease {
    // Weak pointers, so that a push does not keep the unit's components alive; the destructor
    // skips those that have gone.
    explicit KnockBackRelease(const Models::Model& unit)
        : movement(unit.GetShared<Movement>()), control(unit.GetShared<Control>()) {}
    // A copy would give the stick back a second time for a single Take.
    KnockBackRelease(const KnockBackRelease&) = delete;
    KnockBackRelease& operator=(const KnockBackRelease&) = delete;

    std::weak_ptr<Movement> movement;
    std::weak_ptr<Control> control;
    bool holds = false;

    /// Takes the unit's stick for the push.
    void Hold() {
        // holds is set only after a Take, so a unit without a Control, or a guard that never held,
        // gives nothing back.
        if (const auto stick = control.lock()) {
            stick->BlockPosition.Take();
            holds = true;
        }
    }

    ~KnockBackRelease() {
        if (const auto moved = movement.lock()) {
            moved->ReapplyPosition();
        }
        // A unit that died meanwhile stays held by its death until the revive.
        if (const auto stick = control.lock(); stick && holds) {
            stick->BlockPosition.Give();
        }
    }
};

}  // namespace

// The ranges listed in Describe are not checked here, so the caller has to keep to them.
// projectile stays null.
CombatBoss::CombatBoss(const Settings& settings, Engine::Ref<Engine::Node> rangedIndicator,
                       Engine::Ref<Engine::Node> rangedFill, Engine::Ref<Engine::ParticleEffect> explode)
    : punchRadius(settings.punchRadius),
      punchCooldown(settings.punchCooldown),
      punchForce(settings.punchForce),
      punchDuration(settings.punchDuration),
      punchDamage(settings.punchDamage),
      rangedRadius(settings.rangedRadius),
      rangedDuration(settings.rangedDuration),
      rangedCooldown(settings.rangedCooldown),
      rangedDamage(settings.rangedDamage),
      rangedIndicator(rangedIndicator),
      rangedFill(rangedFill),
      explode(explode) {}

void CombatBoss::OnInit() {
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(detector);
        owner->TryGet(animator);
        owner->TryGet(health);
    }
    // Counters start full, so the first target in reach is attacked without a wait.
    currentCooldownPunch = punchCooldown;
    currentCooldownRanged = rangedCooldown;
    if (Engine::Node* indicator = rangedIndicator.Get()) {
        // The same rangedRadius is used for the overlap test at the blast. Change both together,
        // or the marker no longer shows the area that hurts.
        indicator->SetLocalScale(glm::vec3(rangedRadius));
        indicator->Hide();
        // From now on the zone stays where it is put and does not move with the boss.
        indicator->SetParent(nullptr, true);
    }
    if (health != nullptr) {
        // The value heard at once is no death: a Health listed after this one has not set its
        // health yet, and a boss that died while his scene loaded would open the jump points.
        Subscribe(
            health->CurrentHealth,
            [this](const int&) {
                if (listening) {
                    OnDead();
                }
            },
            [](const int& value) { return value == 0; });
        listening = true;
    }
}

// A dead boss, or one without Health, neither attacks nor counts his cooldowns.
void CombatBoss::OnUpdate(float deltaTime) {
    if (health == nullptr || health->Dead()) {
        return;
    }
    TryPunch(deltaTime);
    TryAttackRanged(deltaTime);
}

// With a cooldown of 1 and frames of 0.4 seconds, the counter goes 0.4, 0.8, 1.2 after a punch,
// and the fourth frame may punch. It then stays at 1.2 until a target comes within reach, so
// waiting saves up no extra punches.
void CombatBoss::TryPunch(float delta) {
    if (currentCooldownPunch < punchCooldown) {
        currentCooldownPunch += delta;
        return;
    }
    Models::Unit* target = detector != nullptr ? detector->ClosestTarget.Value().Get() : nullptr;
    // A target is only ever found through the detector, so the detector is not null once the first
    // test has passed.
    if (target == nullptr || detector->CurrentDistance() > punchRadius) {
        return;
    }
    Health* targetHealth = nullptr;
    if (target->TryGet(targetHealth)) {
        if (animator != nullptr) {
            animator->SetTrigger("Attack");
        }
        targetHealth->Punch(punchDamage);
        // The damage is dealt at once; only the push takes time. The routine gets a reference
        // rather than the raw pointer and checks it again when it starts.
        StartRoutine(PunchRoutine(Models::ModelRef<Models::Model>(target)));
    }
    currentCooldownPunch = 0.0f;
}

void CombatBoss::TryAttackRanged(float delta) {
    if (currentCooldownRanged < rangedCooldown) {
        currentCooldownRanged += delta;
        return;
    }
    Models::Unit* target = detector != nullptr ? detector->ClosestTarget.Value().Get() : nullptr;
    // The exact opposite of the punch's reach test. At a distance equal to punchRadius he punches;
    // anything beyond gets a zone. Changing one comparison alone would leave a gap or let both
    // attacks start in one frame.
    if (target == nullptr || detector->CurrentDistance() <= punchRadius) {
        return;
    }
    StartRoutine(RangedRoutine(Models::ModelRef<Models::Model>(target)));
    // Starts over even when RangedRoutine gives up for want of a component on the target.
    currentCooldownRanged = 0.0f;
}

Engine::Routine CombatBoss::PunchRoutine(Models::ModelRef<Models::Model> unit) {
    const Models::Model* hit = unit.Get();
    const Engine::Node* boss = ViewNode();
    const Engine::Node* unitNode = hit != nullptr ? hit->ViewNode() : nullptr;
    if (boss == nullptr || unitNode == nullptr) {
        co_return;
    }
    const glm::vec3 start = unitNode->Position();
    const glm::vec3 away = start - boss->Position();
    const float length = glm::length(away);
    // Two units on one spot have no direction between them: the punch lands, the push has no way.
    const glm::vec3 d = length > 0.0f ? away / length : glm::vec3(0.0f);
    // Only x and z move, though the direction is measured in all three axes. With the boss at the
    // origin and punchForce 5, a target at (3, 0, 4) has the direction (0.6, 0, 0.8) and ends at
    // (6, 0, 8). A target at (3, 4, 0) has (0.6, 0.8, 0) and ends at (6, 4, 0), only 3 further
    // out.
    const glm::vec3 destination(start.x + d.x * punchForce, start.y, start.z + d.z * punchForce);

    // Lives in the coroutine's frame, so the reference captured below stays valid for the whole
    // wait and the destructor runs however the routine ends.
    KnockBackRelease release(*hit);
    release.Hold();
    // Only trivially destructible captures: g++ 12 destroys a temporary in a co_await twice.
    co_await Engine::TimedMove(punchDuration, Engine::TimedMoveStep::FrameTime(),
                               [&release, start, destination](float t) {
                                   // Locked at every step: once the unit's movement has gone, the
                                   // push runs out without moving anything.
                                   if (const auto moved = release.movement.lock()) {
                                       moved->SetPosition(start + (destination - start) * t);
                                   }
                               });
}

Engine::Routine CombatBoss::RangedRoutine(Models::ModelRef<Models::Model> unit) {
    const Models::Model* aimed = unit.Get();
    if (aimed == nullptr) {
        co_return;
    }
    // Held while the zone fills: the unit's model may go meanwhile.
    const std::shared_ptr<Movement> movement = aimed->GetShared<Movement>();
    const std::shared_ptr<Target> keptTarget = aimed->GetShared<Target>();
    const std::shared_ptr<Health> keptHealth = aimed->GetShared<Health>();
    // All three are needed before anything is shown: movement to place the zone, target to test
    // the hit, health to take the damage.
    if (!movement || !keptTarget || !keptHealth) {
        co_return;
    }

    Engine::ParticleEffect* blast = explode.Get();
    if (blast != nullptr) {
        blast->GetNode().SetParent(nullptr, true);
    }
    // Taken once, so the zone does not follow the target, who can walk out of it while it fills. A
    // target at (2, 0, 5) gets a zone at (2, 0.01, 5).
    const glm::vec3 p = movement->CurrentPosition() + glm::vec3(0.0f, kZoneLift, 0.0f);
    if (blast != nullptr) {
        blast->GetNode().SetPosition(p);
    }
    if (Engine::Node* indicator = rangedIndicator.Get()) {
        indicator->SetPosition(p);
        indicator->Show();
    }
    // Emptied before the wait, or the fill left by the previous zone could show until the first
    // step.
    if (Engine::Node* fill = rangedFill.Get()) {
        fill->SetLocalScale(glm::vec3(0.0f));
    }
    Tell(ZoneShown, unit, p, false);

    // The scale follows the progress: with a rangedDuration of 2 the fill is at half size after
    // one second.
    co_await Engine::TimedMove(rangedDuration, Engine::TimedMoveStep::FrameTime(), [this](float t) {
        if (Engine::Node* fill = rangedFill.Get()) {
            fill->SetLocalScale(glm::vec3(t));
        }
    });

    // Looked up again, because the effect found before the wait may have gone meanwhile.
    if (Engine::ParticleEffect* effect = explode.Get()) {
        effect->Play();
    }
    Engine::Node* indicator = rangedIndicator.Get();
    // A newer zone may have moved the indicator meanwhile: the blast is where it is now.
    const glm::vec3 zone = indicator != nullptr ? indicator->Position() : p;
    // Only the unit the zone was aimed at is tested; others standing in it are not hurt.
    const bool hit = keptTarget->IsOverlap(zone, rangedRadius, false);
    if (hit) {
        keptHealth->Punch(rangedDamage);
    }
    if (indicator != nullptr) {
        indicator->Hide();
    }
    // Told last, after the damage and the hiding. The unit's reference may have turned null during
    // the wait.
    Tell(ZoneBlasted, unit, zone, hit);
}

void CombatBoss::Tell(Engine::Signal<RangedAttack>& signal, const Models::ModelRef<Models::Model>& unit,
                      const glm::vec3& position, bool hit) {
    signal.Emit(RangedAttack{unit, position, hit});
}

// The routines are stopped first, so a zone still filling never blasts and sends no ZoneBlasted:
// listeners cannot count on one for each ZoneShown. The messages go out last, when the attacks
// have ended and the indicator is put away.
void CombatBoss::OnDead() {
    Models::Model* owner = GetModel();
    if (Objects::ObjectView* view = owner != nullptr ? owner->View() : nullptr) {
        view->StopAllRoutines();
    }
    if (Engine::Node* indicator = rangedIndicator.Get()) {
        indicator->Hide();
        indicator->SetParent(ViewNode(), true);
    }
    Engine::Context& context = GetContext();
    context.Bus().Publish(Messages::BossDieMessage{});
    // Read at the moment of death, so a tutorial completed during the fight counts.
    if (!Data::DataManager::Current(context).tutorialCompleted.Value()) {
        context.Bus().Publish(Messages::NavigateToPolice{});
    }
}

// A cooldown may be 0, which attacks in every frame with a target in reach, while both durations
// start at a thousandth of a second.
void CombatBoss::Describe(Engine::TypeRegistry& registry) {
    registry.Component<CombatBoss>("CombatBoss")
        .Needs<UnitDetector>()
        .Needs<UnitAnimation>()
        .Needs<Health>()
        .Field("punchRadius", &CombatBoss::punchRadius)
        .Doc("How near the hero must be to be punched.")
        .Required()
        .Range(0.0, 1e4)
        .Field("punchCooldown", &CombatBoss::punchCooldown)
        .Doc("Seconds between punches.")
        .Required()
        .Range(0.0, 1e4)
        .Field("punchForce", &CombatBoss::punchForce)
        .Doc("How far a punch throws the hero back.")
        .Required()
        .Range(0.0, 1e4)
        .Field("punchDuration", &CombatBoss::punchDuration)
        .Doc("Seconds a punch's throw lasts.")
        .Required()
        .Range(1e-3, 1e4)
        .Field("punchDamage", &CombatBoss::punchDamage)
        .Doc("Health a punch takes.")
        .Required()
        .Field("rangedRadius", &CombatBoss::rangedRadius)
        .Doc("How far he drops danger zones.")
        .Required()
        .Range(0.0, 1e4)
        .Field("rangedDuration", &CombatBoss::rangedDuration)
        .Doc("Seconds from a zone's warning to its blast.")
        .Required()
        .Range(1e-3, 1e4)
        .Field("rangedCooldown", &CombatBoss::rangedCooldown)
        .Doc("Seconds between zones.")
        .Required()
        .Range(0.0, 1e4)
        .Field("rangedDamage", &CombatBoss::rangedDamage)
        .Doc("Health a blast takes.")
        .Required()
        .Field("rangedIndicator", &CombatBoss::rangedIndicator)
        .Doc("The danger zone's marker on the ground.")
        .Required()
        .Field("rangedFill", &CombatBoss::rangedFill)
        .Doc("The marker's fill, growing until the blast.")
        .Required()
        .Field("projectile", &CombatBoss::projectile)
        .Doc("What flies to the zone.")
        .Field("explode", &CombatBoss::explode)
        .Doc("The blast's effect.")
        .Required();
}

}  // namespace TheGame::Components
