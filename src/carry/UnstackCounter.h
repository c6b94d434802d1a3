#pragma once

// The police point's count of delivered bodies: it keeps the HUD's progress bar up to date and,
// once the stage's goal is reached, asks for the way to the boss to open.
#include <memory>

#include "framework/Component.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

class UI_Gameplay;

/// Sits on the unit with mask UnstackPoint. The goal is the EnemyGoal of the configuration's stage
/// clamp(currentStage - 1, 0, 100), looked up afresh on every use, so a stage change inside the
/// level moves the goal but not the count.
///
/// OnReady finds the HUD (the first other model with a UI_Gameplay) and shows 0 of the goal.
/// Count, once per body landing here: the count rises, the HUD shows it; from the delivery that
/// reaches the goal on, every delivery publishes OpenBossRequest and, while the tutorial is not
/// completed, NavigateToBoss, but for the boss's own body: he is beaten, and the tutorial ends with
/// his delivery rather than sending the hero back to him. Without a HUD the counting and the
/// messages work unchanged.
class UnstackCounter : public Component {
public:
    /// Row indices past this are never read, whatever the saved stage.
    static constexpr int kHighestStageRow = 100;

    void OnReady() override;
    /// One delivery, called by the carried stack when a body lands on this unit; `bossesBody` when it
    /// is the boss's.
    void Count(bool bossesBody = false);

    /// Bodies delivered here since the level was loaded; never reset, never saved.
    int Collected() const { return collected; }
    /// The delivery goal of the current stage.
    int Goal() const;

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override {}

private:
    void ShowProgress();

    int collected = 0;
    std::weak_ptr<UI_Gameplay> gameUI;
};

}  // namespace TheGame::Components
