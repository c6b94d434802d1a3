/*
 * Turns a poll of the hero's detector into single Show and Hide calls on the upgrade panel. Each
 * fixed step boils the units around down to one yes or no, and `active` remembers the last answer,
 * so only a change gets through.
 */
#include "ui/UpgradeTrigger.h"

#include "framework/Model.h"
#include "platform/scenedata/TypeRegistry.h"
#include "ui/UI_UpgradePanel.h"
#include "units/Mask.h"
#include "units/UnitDetector.h"

namespace TheGame::Components {

namespace {

UI_UpgradePanel* FindPanel(const Models::Model& self) {
    for (Models::Model* other : self.Others()) {
        UI_UpgradePanel* panel = nullptr;
        if (other->TryGet(panel)) {
            return panel;
        }
    }
    return nullptr;
}

}  // namespace

void UpgradeTrigger::OnInit() {
    if (Models::Model* owner = GetModel()) {
        owner->TryGet(detector);
    }
}

void UpgradeTrigger::OnFixedUpdate(float deltaTime) {
    (void)deltaTime;
    bool atPoint = false;
    // With no detector `atPoint` stays false, which counts as standing away from every point.
    if (detector != nullptr) {
        std::vector<Models::Model*> around;
        detector->AroundNow(around);
        for (const Models::Model* unit : around) {
            Mask* mask = nullptr;
            // A unit without a Mask is passed over before `mask` is read; one match is enough, so
            // two overlapping points make one stay.
            if (unit->TryGet(mask) && mask->Is(MaskType::UpgradePoint)) {
                atPoint = true;
                break;
            }
        }
    }
    if (atPoint) {
        OnHasTarget();
    } else {
        OnHasNoTarget();
    }
}

void UpgradeTrigger::OnHasTarget() {
    // For steps away, at, at, away, Show runs on the second and Hide on the fourth.
    if (active) {
        return;
    }
    if (Models::Model* owner = GetModel()) {
        if (UI_UpgradePanel* panel = FindPanel(*owner)) {
            panel->Show();
        }
    }
    active = true;
}

void UpgradeTrigger::OnHasNoTarget() {
    if (!active) {
        return;
    }
    if (Models::Model* owner = GetModel()) {
        if (UI_UpgradePanel* panel = FindPanel(*owner)) {
            panel->Hide();
        }
    }
    active = false;
}

void UpgradeTrigger::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UpgradeTrigger>("UpgradeTrigger");
}

}  // namespace TheGame::Components
