#include "progress/Level.h"

#include "carry/UnstackCounter.h"
#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "framework/messages/NavigateToSpawn.h"
#include "platform/core/Context.h"
#include "platform/render/Camera.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "progress/LevelManager.h"
#include "ui/UI_Gameplay.h"

namespace TheGame::Levels {

namespace {

// The HUD: the first model that holds a UI_Gameplay.
Components::UI_Gameplay* FindHud(Engine::Context& context) {
    for (Models::Model* model : context.Service<Models::ModelRegistry>().All()) {
        Components::UI_Gameplay* hud = nullptr;
        if (model->TryGet(hud)) {
            return hud;
        }
    }
    return nullptr;
}

}  // namespace

// Looked up on each call, so an Environment node that is gone falls back to the level's own node.
Engine::Node& Level::StageParent() const {
    Engine::Node* environment = Environment.Get();
    return environment != nullptr ? *environment : GetNode();
}

void Level::OnCreate() {
    LevelManager::LoadStages(GetContext(), *this);
}

void Level::OnStart() {
    StartRoutine(ActivateStages());
}

Engine::Routine Level::ActivateStages() {
    // The stage tiles made with the level register before the end of its first frame.
    co_await Engine::EndOfFrame();
    Engine::Context& context = GetContext();
    context.GetLog().Write("St");
    if (!Data::DataManager::Current(context).tutorialCompleted.Value()) {
        context.Bus().Publish(Messages::NavigateToSpawn{});
    }
    LevelManager::ActivateStages(context);
}

void Level::Complete() {
    Engine::Context& context = GetContext();
    Data::Data& progress = Data::DataManager::Current(context);
    if (!progress.tutorialCompleted.Value()) {
        progress.tutorialCompleted.SetValue(true);
    }
    // The counter has to rise first, because ActivateStages opens tiles up to the saved count.
    LevelManager::CompleteCurrentStage(context);
    LevelManager::ActivateStages(context);

    // With 3 stages, a count of 2 after the rise leads to a reload and a count of 3 to the win
    // screen.
    const auto stageCount = Configurations::GameConfigLoader::Config(context).LevelProgression.size();
    if (progress.currentStage < 0 || static_cast<std::size_t>(progress.currentStage) < stageCount) {
        if (!reload.Running()) {
            reload = StartRoutine(ReloadForNextStage(StageReloadDelay));
        }
        return;
    }
    reload.Stop();
    if (Components::UI_Gameplay* hud = FindHud(context)) {
        hud->ShowWinScreen();
    }
}

Engine::Routine Level::ReloadForNextStage(float delay) {
    co_await Engine::WaitSeconds(delay);
    Engine::Context& context = GetContext();
    if (Components::UI_Gameplay* hud = FindHud(context)) {
        hud->ShowLoadingScreen();
    }
    // The last step, since it sets off the unload of the scene this level belongs to.
    LevelManager::ReloadCurrent(context);
}

void Level::Describe(Engine::TypeRegistry& registry) {
    // A level is played through its camera, its HUD (the tutor text, the progress, the win screen)
    // and its police point (where every stage's goal is delivered); a level scene without one is a
    // fault of its file.
    registry.Behaviour<Level>("Level")
        .SceneNeeds<Engine::Camera>()
        .SceneNeeds<Components::UI_Gameplay>()
        .SceneNeeds<Components::UnstackCounter>()
        .Field("Environment", &Level::Environment)
        .Doc("Where the stage tiles are made.")
        .Required()
        .Field("StageReloadDelay", &Level::StageReloadDelay)
        .Doc("Seconds from a completed stage to the level loading again for the next.")
        .Range(0.0, 600.0);
}

}  // namespace TheGame::Levels
