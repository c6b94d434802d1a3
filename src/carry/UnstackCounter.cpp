#include "carry/UnstackCounter.h"

#include <algorithm>

#include "framework/Model.h"
#include "framework/messages/NavigateToBoss.h"
#include "framework/messages/OpenBossRequest.h"
#include "platform/core/Context.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "ui/UI_Gameplay.h"

namespace TheGame::Components {

int UnstackCounter::Goal() const {
    Engine::Context& context = GetContext();
    const auto& progression = Configurations::GameConfigLoader::Config(context).LevelProgression;
    if (progression.empty()) {
        return 1;  // a loaded configuration always has a stage; this keeps a bare one from reading past it
    }
    // The progress loader keeps currentStage within the stages, so the row is always there; the
    // clamp to the last row only guards against a configuration changed under a running game.
    const int last = std::min(static_cast<int>(progression.size()) - 1, kHighestStageRow);
    const int row = std::clamp(Data::DataManager::Current(context).currentStage - 1, 0, last);
    return progression[static_cast<std::size_t>(row)].EnemyGoal;
}

void UnstackCounter::OnReady() {
    if (Models::Model* self = GetModel()) {
        for (Models::Model* other : self->Others()) {
            if (other->HasComponent<UI_Gameplay>()) {
                gameUI = other->GetShared<UI_Gameplay>();
                break;
            }
        }
    }
    ShowProgress();
}

void UnstackCounter::ShowProgress() {
    if (std::shared_ptr<UI_Gameplay> hud = gameUI.lock()) {
        hud->OnEnemySell(collected, Goal());
    }
}

void UnstackCounter::Count(bool bossesBody) {
    collected += 1;
    const int goal = Goal();
    if (std::shared_ptr<UI_Gameplay> hud = gameUI.lock()) {
        hud->OnEnemySell(collected, goal);
    }
    if (collected < goal) {
        return;
    }
    Engine::Context& context = GetContext();
    context.Bus().Publish(Messages::OpenBossRequest{});
    if (Data::DataManager::Current(context).tutorialCompleted.Value() || bossesBody) {
        return;
    }
    context.Bus().Publish(Messages::NavigateToBoss{});
}

void UnstackCounter::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UnstackCounter>("UnstackCounter");
}

}  // namespace TheGame::Components
