#pragma once

// A small game on disk for the level tests: a build list of a base scene and level scenes (each with
// the two controllers, a Level and its environment, optionally a HUD), stage tile templates whose two
// looks are the nodes "open" and "closed", a configuration of the test's own and progress in memory.
// Scenes load through the scene manager as the game loads them.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "framework/messages/NavigateToSpawn.h"
#include "framework/messages/RecalculateNavigationRequest.h"
#include "game/RegisterGameTypes.h"
#include "platform/Engine.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/GameConfig.h"
#include "progress/Level.h"
#include "progress/LevelManager.h"
#include "progress/Tile.h"
#include "support/InMemoryProgress.h"
#include "support/SceneAssets.h"

namespace LevelTests {

using TheGame::Levels::Level;
using TheGame::Levels::LevelManager;

/// Eighths of a second: sums stay exact.
constexpr float kFrame = 0.125f;

/// A level scene: controllers, the level, its camera, its police point, its environment and its
/// HUD, in play only when asked for. Ids carry the
/// scene's name, so that a test can tell the nodes of two levels apart.
inline std::string LevelSceneText(const std::string& name, bool withHud,
                                  const std::string& levelSettings = "") {
    std::string hud;
    {
        hud = fmt::format(R"(,
        {{"id": "{0}_hud", "active": {1}, "behaviours": [{{"type": "UIView", "components": [{{"type": "UI_Gameplay",
            "enemyProgressFill": "{0}_fill", "moneyLabel": "{0}_coins", "loadingScreen": "{0}_loading",
            "loadingScreenFill": "{0}_loading_fill", "winScreen": "{0}_win", "winScreenNextButton": "{0}_next",
            "tutorText": "{0}_tutor"}}]}}],
         "children": [
            {{"id": "{0}_fill", "behaviours": [{{"type": "Image"}}]}},
            {{"id": "{0}_coins", "behaviours": [{{"type": "TextLabel"}}]}},
            {{"id": "{0}_loading", "children": [{{"id": "{0}_loading_fill", "behaviours": [{{"type": "Image"}}]}}]}},
            {{"id": "{0}_win", "active": false, "children": [
                {{"id": "{0}_next", "behaviours": [{{"type": "Image"}}, {{"type": "Button"}}]}}]}},
            {{"id": "{0}_tutor", "behaviours": [{{"type": "TextLabel", "text": "from the scene"}}]}}]}})",
                          name, withHud ? "true" : "false");
    }
    // Every level scene has a camera, a police point and a HUD; `withHud` leaves the HUD's view out of
    // play (its node hidden, so its model ticks nothing), for tests of the level alone.
    return fmt::format(R"({{"nodes": [
        {{"id": "{0}_controllers", "behaviours": [{{"type": "UnitController"}}, {{"type": "UIController"}}]}},
        {{"id": "{0}_level", "behaviours": [{{"type": "Level", "Environment": "{0}_environment"{2}}}]}},
        {{"id": "{0}_camera", "behaviours": [{{"type": "Camera"}}]}},
        {{"id": "{0}_police", "behaviours": [{{"type": "UnitView", "components": [{{"type": "UnstackCounter"}}]}}]}},
        {{"id": "{0}_environment"}}{1}]}})",
                       name, hud, levelSettings);
}

class LevelScene : public ::testing::Test {
protected:
    TestSupport::SceneAssets assets;  // outlives the context, which reads from it
    Engine::Context context{Engine::EngineSettings{0.02f, 0.333f, 0}};
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    std::shared_ptr<Engine::PreferenceStore> store;
    std::vector<std::string> saves;
    int navigationRequests = 0;
    int spawnGuides = 0;

    /// Writes `stageCount` stage tiles, a base scene and `levels` level scenes ("level1", ...) and
    /// puts a configuration of those stages in use, tile i at (10 i, 0, 20 i) with goal i + 1.
    /// `levelSettings` goes into each level's Level behaviour (", \"StageReloadDelay\": 1").
    void Prepare(int stageCount, int levels = 1, bool withHud = false, int defaultSceneIndex = 1,
                 const std::string& levelSettings = "") {
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        TheGame::Configurations::GameConfig config;
        config.DefaultSceneIndex = defaultSceneIndex;
        for (int i = 0; i < stageCount; ++i) {
            const std::string path = fmt::format("templates/tile{}.json", i);
            assets.Write(path, R"({"nodes": [{"id": "tile", "behaviours": [{"type": "UnitView",
                "components": [{"type": "Tile", "active": "open", "inactive": "closed"}]}],
                "children": [{"id": "open"}, {"id": "closed"}]}]})");
            TheGame::Configurations::LevelSpawnSetting stage;
            stage.Position = glm::vec2(10.0f * static_cast<float>(i), 20.0f * static_cast<float>(i));
            stage.Tile = path;
            stage.EnemyGoal = i + 1;
            config.LevelProgression.push_back(stage);
        }
        config.UpgradesLevel.resize(1);
        config.UpgradesSpeed.resize(1);
        config.UpgradesStack.resize(1);
        config.UpgradesIncome.resize(1);
        store = TestSupport::UseInMemoryProgress(config);

        std::string list = R"({"scenes": ["scenes/base.json")";
        assets.Write("scenes/base.json", R"({"nodes": [{"id": "base"}]})");
        for (int i = 1; i <= levels; ++i) {
            const std::string name = fmt::format("level{}", i);
            assets.Write("scenes/" + name + ".json", LevelSceneText(name, withHud, levelSettings));
            list += ", \"scenes/" + name + ".json\"";
        }
        assets.Write("build_list.json", list + "]}");
        scenes.SetAssetRoot(assets.Root());
        ASSERT_TRUE(scenes.LoadBuildList().empty());

        TheGame::Data::DataManager::SetSaveListener(
            context, [this](const std::string& text) { saves.push_back(text); });
        context.Bus().SubscribeUnbound<TheGame::Messages::RecalculateNavigationRequest>(
            [this](const auto&) { ++navigationRequests; });
        context.Bus().SubscribeUnbound<TheGame::Messages::NavigateToSpawn>(
            [this](const auto&) { ++spawnGuides; });
    }

    TheGame::Data::Data& Progress() { return TheGame::Data::DataManager::Current(context); }

    /// The base scene, then level `index` as the active scene, as the game starts.
    void Start(int index = 1) {
        ASSERT_TRUE(scenes.LoadScene(0, Engine::LoadSceneMode::Single).Ok());
        const auto loaded = scenes.LoadScene(index, Engine::LoadSceneMode::Additive, true);
        ASSERT_TRUE(loaded.Ok()) << (loaded.errors.empty() ? "" : loaded.errors.front().ToString());
    }

    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            context.Step(kFrame);
        }
    }

    /// The Tile of stage i, or null.
    TheGame::Components::Tile* TileOf(std::size_t stage) {
        const auto& stages = LevelManager::Stages(context);
        if (stage >= stages.size()) {
            return nullptr;
        }
        TheGame::Objects::ObjectView* view = stages[stage].Get();
        TheGame::Models::Model* model = view != nullptr ? view->GetModel() : nullptr;
        TheGame::Components::Tile* tile = nullptr;
        return model != nullptr && model->TryGet(tile) ? tile : nullptr;
    }

    /// Each stage tile's look as the player sees it: 'o' open, 'c' closed, '?' neither or both, '-' no tile.
    std::string Looks() {
        std::string looks;
        for (std::size_t i = 0; i < LevelManager::Stages(context).size(); ++i) {
            const TheGame::Components::Tile* tile = TileOf(i);
            if (tile == nullptr) {
                looks += '-';
                continue;
            }
            const bool open = tile->ActiveLook().Get()->ActiveSelf();
            const bool closed = tile->InactiveLook().Get()->ActiveSelf();
            looks += open && !closed ? 'o' : closed && !open ? 'c' : '?';
        }
        return looks;
    }
};

}  // namespace LevelTests
