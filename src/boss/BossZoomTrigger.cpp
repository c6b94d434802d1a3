#include "boss/BossZoomTrigger.h"

#include "boss/CombatBoss.h"
#include "camera/CameraZoom.h"
#include "framework/Model.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/Mask.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

namespace {
/// How far the camera comes in for the boss: half way to the rig's root.
constexpr float kBossZoom = 0.5f;
}  // namespace

void BossZoomTrigger::OnInit() {
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(detector);
    }
}

void BossZoomTrigger::OnFixedUpdate(float /*deltaTime*/) {
    if (const Models::Model* boss = BossAround()) {
        OnHasTarget(*boss);
    } else {
        OnHasNoTarget();
    }
}

const Models::Model* BossZoomTrigger::BossAround() {
    if (detector == nullptr) {
        return nullptr;
    }
    std::vector<Models::Model*> around;
    detector->AroundNow(around);
    for (const Models::Model* model : around) {
        Mask* mask = nullptr;
        if (model->HasComponent<CombatBoss>() && model->TryGet(mask) && mask->Is(MaskType::Bot)) {
            return model;
        }
    }
    return nullptr;
}

void BossZoomTrigger::OnHasTarget(const Models::Model& boss) {
    if (active) {
        return;
    }
    if (CameraZoom* zoom = cameraZoom.Get()) {
        zoom->SetZoomLevel(kBossZoom);
        // Zoomed in on the hero alone, the boss a few steps away would stand off the screen.
        zoom->Frame(boss.ViewNode());
    }
    active = true;
}

void BossZoomTrigger::OnHasNoTarget() {
    if (!active) {
        return;
    }
    if (CameraZoom* zoom = cameraZoom.Get()) {
        zoom->SetZoomLevel(0.0f);
        zoom->Frame({});
    }
    active = false;
}

void BossZoomTrigger::Describe(Engine::TypeRegistry& registry) {
    registry.Component<BossZoomTrigger>("BossZoomTrigger")
        .Needs<UnitDetector>()
        .Field("cameraZoom", &BossZoomTrigger::cameraZoom)
        .Doc("The camera zoomed in while the boss is near.")
        .Required();
}

}  // namespace TheGame::Components
