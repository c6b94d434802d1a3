/*
 * Moves the game through its stages and levels by changing the saved progress and then making the
 * scenes follow it. One manager per engine context, reached through Of, holds the level in play,
 * its tile references and the coins earned on it. A finished stage needs CompleteCurrentStage
 * before ActivateStages, since the second reads the counter the first has raised. A level switch
 * starts in UnloadCurrent, whose callback asks for the next scene, and ends in OnSceneLoaded,
 * which takes the new level as current.
 */
#include "progress/LevelManager.h"

#include <algorithm>

#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "progress/Level.h"
#include "progress/Tile.h"

namespace TheGame::Levels {

LevelManager::LevelManager(Engine::Context& owner) : context(owner) {
    // OnSceneLoaded skips a scene that is already the active one, so a level in it becomes current
    // only by this lookup or by LoadStages.
    current = Engine::Ref<Level>(context.FindFirstActive<Level>());
    sceneLoaded =
        Engine::ScopedSubscription(context.Service<Engine::SceneManager>().SubscribeSceneLoadedUnbound(
            [this](const Engine::SceneLoaded& loaded) { OnSceneLoaded(loaded); }));
}

LevelManager& LevelManager::Of(Engine::Context& context) {
    return context.Service<LevelManager>();
}

Level* LevelManager::Current(Engine::Context& context) {
    return Of(context).current.Get();
}

const std::vector<Engine::Ref<Objects::ObjectView>>& LevelManager::Stages(Engine::Context& context) {
    return Of(context).stages;
}

void LevelManager::LoadStages(Engine::Context& context, Level& level) {
    LevelManager& manager = Of(context);
    if (!manager.current.Alive()) {
        // No level in play (something asked before any level was made, or the last one is gone with
        // its scene): the one being made is the level in play, as the scene load will say.
        manager.current = Engine::Ref<Level>(&level);
    }
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    const std::vector<Configurations::LevelSpawnSetting>& progression =
        Configurations::GameConfigLoader::Config(context).LevelProgression;
    // Slots start empty and are filled by index, so a tile that fails to load leaves a gap instead
    // of shifting the later ones: if stage 1 of 3 fails, stage 2 still sits at index 2.
    manager.stages.assign(progression.size(), {});
    for (std::size_t i = 0; i < progression.size(); ++i) {
        const Configurations::LevelSpawnSetting& stage = progression[i];
        std::vector<Engine::JsonError> errors;
        Engine::TemplateHandle tile = scenes.LoadTemplate(stage.Tile, errors);
        if (!tile) {
            // The runner checks every stage's template when it reads the configuration; a game that
            // got here anyway plays on without this tile and says why.
            context.GetLog().Write("stage " + std::to_string(i) + " has no tile: \"" + stage.Tile +
                                   "\" cannot be loaded");
            for (const Engine::JsonError& error : errors) {
                context.GetLog().Write(error.ToString());
            }
            continue;
        }
        // Position is a pair on the ground plane, so its y becomes world z: (4, 7) lands at (4, 0,
        // 7).
        Engine::Node& root = context.Instantiate(*tile, glm::vec3(stage.Position.x, 0.0f, stage.Position.y),
                                                 glm::quat(1.0f, 0.0f, 0.0f, 0.0f), &level.StageParent());
        manager.stages[i] = Engine::Ref<Objects::ObjectView>(root.GetBehaviour<Objects::ObjectView>());
    }
}

Objects::ObjectView* LevelManager::ActivateStages(Engine::Context& context) {
    LevelManager& manager = Of(context);
    // The saved stage can exceed the tiles at hand, so the smaller number bounds the loop: stage 5
    // with 3 tiles opens indices 0 to 2 and returns the view at 2.
    const int open =
        std::min(Data::DataManager::Current(context).currentStage, static_cast<int>(manager.stages.size()));
    if (open <= 0) {
        return nullptr;
    }
    for (int i = 0; i < open; ++i) {
        Objects::ObjectView* view = manager.stages[static_cast<std::size_t>(i)].Get();
        Models::Model* model = view != nullptr ? view->GetModel() : nullptr;
        Components::Tile* tile = nullptr;
        if (model != nullptr && model->TryGet(tile)) {
            tile->Activate();
        }
    }
    return manager.stages[static_cast<std::size_t>(open - 1)].Get();
}

void LevelManager::CompleteCurrentStage(Engine::Context& context) {
    Data::Data& progress = Data::DataManager::Current(context);
    const int stageCount =
        static_cast<int>(Configurations::GameConfigLoader::Config(context).LevelProgression.size());
    // With 4 stages, 3 becomes 4 and a further completion stays at 4, the value at which every
    // stage is open.
    progress.currentStage = std::clamp(progress.currentStage + 1, 0, stageCount);
    Data::DataManager::Save(context);
}

int LevelManager::LevelCoins(Engine::Context& context) {
    return Of(context).levelCoins;
}

void LevelManager::EarnLevelCoins(Engine::Context& context, int coins) {
    Of(context).levelCoins += coins;
}

void LevelManager::MarkCurrentAsComplete(Engine::Context& context) {
    Of(context).levelCoins = 0;
    Data::Data& progress = Data::DataManager::Current(context);
    const int first = Configurations::GameConfigLoader::Config(context).DefaultSceneIndex;
    const int sceneCount = context.Service<Engine::SceneManager>().SceneCount();
    const int next = progress.currentLevel + 1;
    progress.currentPass += 1;
    // With first at 1 and 4 scenes in the list, level 2 leads to 3, while level 3 would lead to 4,
    // which is outside, so play wraps to 1. The pass counter rises either way.
    progress.currentLevel = next >= first && next < sceneCount ? next : first;
    Data::DataManager::Save(context);
}

void LevelManager::LoadNextOrReloadCurrent(Engine::Context& context) {
    const int sceneCount = context.Service<Engine::SceneManager>().SceneCount();
    // The callback can run after this function has returned, so the count is captured by value,
    // while the progress is read inside and gives the level saved at that moment. The context is
    // held by reference and must outlive the unload.
    Of(context).UnloadCurrent([&context, sceneCount] {
        Data::Data& progress = Data::DataManager::Current(context);
        if (progress.currentLevel >= sceneCount || progress.currentLevel <= 0) {
            progress.currentLevel = 1;
            Data::DataManager::Save(context);
        }
        context.Service<Engine::SceneManager>().LoadSceneAsync(progress.currentLevel,
                                                               Engine::LoadSceneMode::Additive);
    });
}

bool LevelManager::AdoptPlayedLevel(Engine::Context& context) {
    Data::Data& progress = Data::DataManager::Current(context);
    const Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    if (progress.currentLevel > 0 && progress.currentLevel < scenes.SceneCount()) {
        return false;
    }
    const Level* level = Current(context);
    const Engine::SceneInfo* played = level != nullptr ? scenes.Info(level->GetNode().Scene()) : nullptr;
    if (played == nullptr || played->buildIndex <= 0) {
        return false;
    }
    progress.currentLevel = played->buildIndex;
    return true;
}

void LevelManager::ReloadCurrent(Engine::Context& context) {
    // This must come before the unload: it reads the scene of the level in play, which the switch
    // takes away.
    if (AdoptPlayedLevel(context)) {
        Data::DataManager::Save(context);
    }
    LoadNextOrReloadCurrent(context);
}

void LevelManager::UnloadCurrent(std::function<void()> onComplete) {
    Level* level = current.Get();
    // With nothing to unload the callback runs at once, inside this call, so the next load is
    // still requested.
    if (level == nullptr) {
        onComplete();
        return;
    }
    context.Service<Engine::SceneManager>().UnloadSceneAsync(level->GetNode().Scene(), std::move(onComplete));
}

void LevelManager::OnSceneLoaded(const Engine::SceneLoaded& loaded) {
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    if (loaded.scene == scenes.ActiveScene()) {
        return;  // the scene loaded at start is the active one already
    }
    scenes.SetActiveScene(loaded.scene);
    // The search takes the first active level it finds, so it counts on the old level's scene
    // being gone; UnloadCurrent sees to that by leaving the load to its completion callback.
    current = Engine::Ref<Level>(context.FindFirstActive<Level>());
    if (Level* level = current.Get()) {
        level->Initialize(Data::DataManager::Current(context).currentLevel);
    }
}

Level* LevelManager::Current() {
    return Current(Engine::Context::Current());
}

void LevelManager::CompleteCurrentStage() {
    CompleteCurrentStage(Engine::Context::Current());
}

void LevelManager::MarkCurrentAsComplete() {
    MarkCurrentAsComplete(Engine::Context::Current());
}

void LevelManager::LoadNextOrReloadCurrent() {
    LoadNextOrReloadCurrent(Engine::Context::Current());
}

}  // namespace TheGame::Levels
