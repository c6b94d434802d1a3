// The upgrade point, the guide arrow and the carried stack as a level designer writes them: the
// shipped panel and row templates, and the faults of such scene data, each a clear error naming the
// file and the JSON pointer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "game/RegisterGameTypes.h"
#include "platform/Engine.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextLabel.h"
#include "progress/DataManager.h"
#include "support/GameSceneData.h"
#include "support/InMemoryProgress.h"
#include "ui/UI_UpgradeElement.h"

namespace {
namespace THEGAME_FILE_ID {

/// Two levels in each table; the next power level costs 15.
TheGame::Configurations::GameConfig TwoLevels() {
    TheGame::Configurations::GameConfig config;
    config.LevelProgression.resize(1);
    config.UpgradesLevel.resize(2);
    // Entry 0 is the level a fresh player stands on, shown as LV0, so entry 1 is the next to buy
    // and the POWER row must show its price as 15$.
    config.UpgradesLevel[1].Price = 15;
    config.UpgradesSpeed.resize(2);
    config.UpgradesStack.resize(2);
    config.UpgradesIncome.resize(2);
    return config;
}

/// The controllers and whatever the test adds.
std::string Scene(const std::string& nodes) {
    // The added text goes in right behind the controllers' object, so it must open with a comma
    // and close its own brackets. The controllers are node 0, which makes the first added node
    // /nodes/1 in the error pointers.
    return R"({"nodes": [{"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]})" +
           nodes + "]}";
}

class UpgradeSceneDataTest : public testing::Test {
protected:
    // A panel names its row file through elementTemplate, so both templates are put in place
    // before a test loads its scene.
    void SetUp() override { sceneData.Ship({"templates/upgrade_panel.json", "templates/upgrade_row.json"}); }

    Engine::SceneManager::LoadResult Load(const std::string& text) { return sceneData.Load(text); }

    // The order of these members matters: the scene data is built on the context, and assets and
    // scenes point into the scene data. Destruction runs the other way, so the context outlives
    // the scene data.
    Engine::Context context{Engine::EngineSettings{0.02f, 0.333f, 0}};
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress(TwoLevels());
    TestSupport::GameSceneData sceneData{context};
    TestSupport::SceneAssets& assets = sceneData.assets;
    Engine::SceneManager* scenes = &sceneData.scenes;
};

TEST_F(UpgradeSceneDataTest, TheShippedPanelMakesItsFourRowsHiddenUntilTheHeroComes) {
    const auto result = Load(Scene(R"(, {"id": "panel", "template": "templates/upgrade_panel.json"})"));
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    context.Step(0.02f);
    Engine::Node* rows = scenes->FindNode("upgrade_panel_rows");
    ASSERT_NE(rows, nullptr);
    // Only the container is switched off. The rows below are active in themselves, so showing this
    // one node brings up all four.
    EXPECT_FALSE(rows->ActiveSelf());
    const char* titles[] = {"POWER", "SPEED", "STACK", "INCOME"};
    for (int i = 0; i < 4; ++i) {
        const std::string row = "upgrade_row#" + std::to_string(i + 1);
        SCOPED_TRACE(row);
        Engine::Node* node = scenes->FindNode(row);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Parent(), rows);
        EXPECT_TRUE(node->ActiveSelf());
        EXPECT_EQ(scenes->FindNode(row + "/upgrade_row_title")->GetBehaviour<Engine::TextLabel>()->Text(),
                  titles[i]);
        EXPECT_EQ(scenes->FindNode(row + "/upgrade_row_level")->GetBehaviour<Engine::TextLabel>()->Text(),
                  "LV0");
        EXPECT_EQ(node->GetBehaviour<UI_UpgradeElement>()->Points.size(), 5u);
    }
    EXPECT_EQ(scenes->FindNode("upgrade_row#1/upgrade_row_price")->GetBehaviour<Engine::TextLabel>()->Text(),
              "15$");
    // A fresh player's 20 coins buy the power level; the other rows' next levels are free here.
    EXPECT_TRUE(
        scenes->FindNode("upgrade_row#1/upgrade_row_buy")->GetBehaviour<Engine::Button>()->Interactable());
    // 14 is one coin short of the price of 15. No step runs before the check, so the button has to
    // follow the value itself, not the next frame.
    TheGame::Data::DataManager::Current(context).currentCoins.SetValue(14);
    EXPECT_FALSE(
        scenes->FindNode("upgrade_row#1/upgrade_row_buy")->GetBehaviour<Engine::Button>()->Interactable());
}

// One faulty scene and the single error it must give. The pointer is compared whole, while the
// message need only occur within the error's text, so a case can give just the telling part, such
// as "at least 4".
struct BadData {
    std::string name;
    std::string nodes;
    std::string pointer;
    std::string message;
};

// GoogleTest finds this by the argument's type, so it has to stay in BadData's namespace; without
// it a case is printed as raw bytes.
void PrintTo(const BadData& c, std::ostream* os) {
    *os << c.name;
}

class UpgradeBadData : public UpgradeSceneDataTest, public testing::WithParamInterface<BadData> {};

TEST_P(UpgradeBadData, IsRefusedWithThePointerAndWhatIsWrong) {
    const BadData& c = GetParam();
    const auto result = Load(Scene(c.nodes));
    // The text is built only when the count is not 1. The list is then empty or holds at least two
    // errors, so index 1 exists and shows the surplus one.
    ASSERT_EQ(result.errors.size(), 1u) << (result.errors.empty() ? "no error" : result.errors[1].ToString());
    EXPECT_EQ(result.errors[0].source, assets.PathOf("scene.json").string());
    EXPECT_EQ(result.errors[0].pointer, c.pointer);
    EXPECT_NE(result.errors[0].message.find(c.message), std::string::npos) << result.errors[0].ToString();
    // Even the controllers, which are correct, must not be left behind by a refused scene.
    EXPECT_TRUE(context.Roots().empty()) << "nothing is built";
}

// Ends inside the hero's components array, after a comma: a case adds component 3, then closes the
// array, the UnitView, the behaviours and the node. The Animator is behaviour 0 and the UnitView
// 1, hence /nodes/1/behaviours/1/components/3.
const std::string kHero =
    R"(, {"id": "hero", "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [
        {"type": "UnitAnimation", "animator": "hero"}, {"type": "UnitDetector", "detectionMasks": [1, 3]},
        {"type": "Health", "InitialHealth": 5}, )";

// A missing field is reported at the object that lacks it, a bad value at the field itself, as in
// /dBone and /elementIcons. The stack without Health writes out its own hero, whose
// SpringBoneChain gives dBone a real chain and moves the UnitView to behaviour 2. In the panel
// case rows, close and tutor take nodes 1 to 3, so the panel is 4. The names become test names and
// must be unique, without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeBadData,
    testing::Values(
        BadData{"AStackWithoutItsSpringChain", kHero + R"({"type": "PickUp", "points": ["hero"]}]}]})",
                "/nodes/1/behaviours/1/components/3", "missing required field \"dBone\" of PickUp"},
        BadData{"AStackOnAUnitWithoutHealth",
                R"(, {"id": "hero", "behaviours": [{"type": "Animator"}, {"type": "SpringBoneChain"},
                    {"type": "UnitView", "components": [{"type": "UnitAnimation", "animator": "hero"},
                    {"type": "UnitDetector"}, {"type": "PickUp", "dBone": "hero"}]}]})",
                "/nodes/1/behaviours/2/components/2", "PickUp needs a Health beside it"},
        BadData{"AStackWhoseChainIsNotAChain", kHero + R"({"type": "PickUp", "dBone": "hero"}]}]})",
                "/nodes/1/behaviours/1/components/3/dBone", "SpringBoneChain"},
        BadData{"AnArrowThatIsNotSet", kHero + R"({"type": "Navigator"}]}]})",
                "/nodes/1/behaviours/1/components/3", "missing required field \"arrow\" of Navigator"},
        BadData{"APanelWithThreeIcons",
                R"(, {"id": "rows"}, {"id": "close", "behaviours": [{"type": "Button"}]}, {"id": "tutor"},
                    {"id": "panel", "behaviours": [{"type": "UIView", "components": [{"type": "UI_UpgradePanel",
                    "elementTemplate": "templates/upgrade_row.json", "elementIcons": ["a", "b", "c"],
                    "elementPanel": "rows", "closeButton": "close", "tutor": "tutor"}]}]})",
                "/nodes/4/behaviours/0/components/0/elementIcons", "at least 4"},
        BadData{"ARowWithoutItsBuyButton",
                R"(, {"id": "row", "behaviours": [{"type": "UI_UpgradeElement", "Icon": "row",
                    "PriceLabel": "row", "TitleLabel": "row", "LevelLabel": "row"}, {"type": "Image"},
                    {"type": "TextLabel"}]})",
                "/nodes/1/behaviours/0", "missing required field \"ActivationButton\" of UI_UpgradeElement"},
        BadData{"ARebuildWithoutItsSurface",
                R"(, {"id": "navigation", "behaviours": [{"type": "NavigationRequestHandler"}]})",
                "/nodes/1/behaviours/0",
                "missing required field \"navigation\" of NavigationRequestHandler"}),
    [](const testing::TestParamInfo<BadData>& param) { return param.param.name; });

}  // namespace THEGAME_FILE_ID
}  // namespace
