// The fighting as a level designer writes it: the shipped bandit and unit bar templates, and the
// faults of fighting scene data, each a clear error naming the file and the JSON pointer.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "combat/AIMovement.h"
#include "combat/CombatScene.h"
#include "combat/Spawn.h"
#include "game/RegisterGameTypes.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/GameSceneData.h"

namespace {
namespace THEGAME_FILE_ID {

/// A yard with a navigation surface, a hero to be chased and a spawn point of the test's making;
/// the shipped bandit and unit bar templates are in the assets folder.
std::string Yard(const std::string& units, bool withGround = true) {
    // The nodes stand in a fixed order: controllers 0, ground 1, navigation 2, camera 3, bars 4,
    // hero 5. What a test adds therefore starts at index 6, which is where the "/nodes/6" pointers
    // of the bad data cases come from. Without ground an empty "no_ground" node takes its place,
    // so the indices do not shift. The units text must begin with a comma, because the hero's node
    // closes without one, and an empty text leaves valid JSON too.
    return std::string(R"({"nodes": [
  {"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]},)") +
           (withGround ? R"(
  {"id": "ground", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [40, 1, 40]}]},)"
                       : R"(
  {"id": "no_ground"},)") +
           R"(
  {"id": "navigation", "behaviours": [{"type": "NavigationSurface"}]},
  {"id": "camera", "position": [0, 10, -10], "rotation": [45, 0, 0], "behaviours": [{"type": "Camera"}]},
  {"id": "bars", "behaviours": [{"type": "UIView", "components": [
      {"type": "UI_UnitBars", "testBar": "templates/unit_bar.json", "mainCamera": "camera", "barOffset": 50}]}]},
  {"id": "hero", "position": [0, 0, 0], "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [
      {"type": "UnitAnimation", "animator": "hero"}, {"type": "Mask", "mask": 0}, {"type": "Target", "contactBound": 0.5},
      {"type": "Health", "InitialHealth": 50}]}]})" +
           units + "]}";
}

// Loads scenes from text instead of building fighters by hand. It keeps the base's context,
// progress and configuration, while the nodes come from the scene data, so the base's MakeFighter
// helpers are not used here.
class CombatSceneDataTest : public CombatTests::CombatScene {
protected:
    TestSupport::GameSceneData sceneData{context};
    // This reference and the pointer below reach into sceneData, so they stay declared after it:
    // members are constructed in the order of their declaration.
    TestSupport::SceneAssets& assets = sceneData.assets;
    Engine::SceneManager* scenes = &sceneData.scenes;

    void SetUp() override {
        // The base's unitController and uiController references belong to this node, so no test of
        // this fixture may use them once it is gone.
        controllers.Destroy();  // the scene brings its own
        sceneData.Ship({"templates/bandit.json", "templates/unit_bar.json"});
    }

    Engine::SceneManager::LoadResult Load(const std::string& text) { return sceneData.Load(text); }
};

TEST_F(CombatSceneDataTest, TheShippedBanditComesFromItsSpawnPointAndChasesTheHero) {
    Progress().firstArrested.SetValue(true);
    // The disc of radius 1 around x = 8 puts each bandit between 7 and 9 units from the hero, who
    // stands at the origin.
    const auto result =
        Load(Yard(R"(, {"id": "spawn", "position": [8, 0, 0], "behaviours": [{"type": "UnitView",
        "components": [{"type": "Spawn", "radius": 1, "count": 2, "unitTemplate": "templates/bandit.json"}]}]})"));
    // The text after << is evaluated only when the assertion fails, so front() is not called on an
    // empty error list.
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    Frame();
    // Copies of a template are numbered from 1, so "#2" is the last of the two the spawn point
    // makes. Nodes inside a copy are found by a path that starts with the copy's name.
    Engine::Node* bandit = scenes->FindNode("bandit#2");
    ASSERT_NE(bandit, nullptr);
    EXPECT_EQ(bandit->Parent(), scenes->FindNode("spawn"));
    ASSERT_NE(bandit->GetBehaviour<Engine::NavigationAgent>(), nullptr) << "its legs added the agent";
    EXPECT_NE(scenes->FindNode("bandit#2/bandit_hips"), nullptr);
    EXPECT_NE(scenes->FindNode("unit_bar#3"), nullptr) << "a bar over the hero and each bandit";

    // The hero is at the origin, so the length of the bandit's position is its distance from him.
    // Sixteen frames are two seconds, in which it has to come more than 3 units closer.
    const float before = glm::length(bandit->Position());
    Frame(16);
    EXPECT_LT(glm::length(bandit->Position()), before - 3.0f) << "running to the hero";
}

TEST_F(CombatSceneDataTest, ANavigationSurfaceWithNothingWalkableSaysSoOnceAndTheBanditsStand) {
    Progress().firstArrested.SetValue(true);
    const auto result =
        Load(Yard(R"(, {"id": "spawn", "position": [8, 0, 0], "behaviours": [{"type": "UnitView",
        "components": [{"type": "Spawn", "radius": 1, "count": 2, "unitTemplate": "templates/bandit.json"}]}]})",
                  false));
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    Frame();
    Engine::Node* bandit = scenes->FindNode("bandit#1");
    ASSERT_NE(bandit, nullptr);
    // Taken after the first frame, when the bandit has been spawned, so that only movement during
    // the next two seconds counts.
    const glm::vec3 start = bandit->Position();
    Frame(16);
    // The surface says it has nothing walkable, and the spawn point that its disc is off the ground.
    ASSERT_EQ(context.GetLog().Lines().size(), 2u);
    // The order matters here: the surface's line comes before the spawn point's. The count above,
    // taken after 17 frames, also shows that neither message is repeated every frame. It has to be
    // an ASSERT, since these lines index into the log.
    EXPECT_NE(context.GetLog().Lines()[0].text.find("walkable"), std::string::npos)
        << context.GetLog().Lines()[0].text;
    EXPECT_TRUE(
        context.GetLog().Lines()[1].text.starts_with("spawn point \"spawn\": its disc (radius 1) reaches off "
                                                     "the walkable ground"))
        << context.GetLog().Lines()[1].text;
    EXPECT_EQ(bandit->Position(), start) << "with no ground to walk, it stands";
}

TEST_F(CombatSceneDataTest, ACivilianRouteOfOneCornerIsWalkedToAndStoodOn) {
    // Corners are offsets from worldCenter: [3, 0, 0] from [10, 0, 10] gives (13, 0, 10), the
    // position expected below. The node itself is given no position, so the route is what puts it
    // there.
    const auto result =
        Load(Yard(R"(, {"id": "walker", "behaviours": [{"type": "Animator"}, {"type": "UnitView",
        "components": [{"type": "UnitAnimation", "animator": "walker"},
        {"type": "AICivil", "corners": [[3, 0, 0]], "worldCenter": [10, 0, 10], "moveSpeed": 4}]}]})"));
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    Frame();
    Engine::Node* walker = scenes->FindNode("walker");
    ASSERT_NE(walker, nullptr);
    EXPECT_LT(glm::length(walker->Position() - glm::vec3(13, 0, 10)), 1e-4f) << "it starts on its one corner";
    // At a moveSpeed of 4 a walker that kept going would cover 20 units in this time, far beyond
    // the tolerance.
    Frame(40);  // five seconds
    EXPECT_LT(glm::length(walker->Position() - glm::vec3(13, 0, 10)), 1e-4f) << "and stands there";
}

struct BadData {
    // Becomes part of the test's name, so gtest needs it to be unique and made of letters, digits
    // and underscores only.
    std::string name;
    std::string units;                             // added to the yard
    // Path in the assets folder to the file's text.
    std::map<std::string, std::string> templates;  // more template files
    std::string file;                              // where the fault is
    // Compared as a whole, while the message below only has to occur somewhere in the reported
    // one.
    std::string pointer;
    std::string message;
};

// Left open inside the component list of the UnitView, which is behaviour 1 after the Animator.
// Each case adds its components and then closes the list, the view, the behaviours and the node
// with "]}]}".
const std::string kUnit =
    R"(, {"id": "unit", "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [)";

class CombatBadData : public CombatSceneDataTest, public testing::WithParamInterface<BadData> {};

TEST_P(CombatBadData, IsRefusedWithTheFileThePointerAndWhatIsWrong) {
    const BadData& c = GetParam();
    for (const auto& [path, text] : c.templates) {
        // Has to come before Load, which already reads the templates a spawn point names and
        // reports their faults.
        assets.Write(path, text);
    }
    const auto result = Load(Yard(c.units));
    // Exactly one error is allowed, so a fault must not set off others. If this fails with a list
    // that is not empty, it holds at least two errors, and printing errors[1] is in range.
    ASSERT_EQ(result.errors.size(), 1u) << (result.errors.empty() ? "no error" : result.errors[1].ToString());
    EXPECT_EQ(result.errors[0].source, assets.PathOf(c.file).string());
    EXPECT_EQ(result.errors[0].pointer, c.pointer);
    EXPECT_NE(result.errors[0].message.find(c.message), std::string::npos) << result.errors[0].ToString();
    // The one root allowed is the joystick node that the base fixture creates; the controllers
    // were destroyed in SetUp.
    EXPECT_TRUE(context.Roots().size() <= 1u) << "nothing is built";
}

// A missing field or a missing neighbour is reported at the component itself, a bad value at its
// field. A fault inside a template is counted from that template's own root: the thug's Combat is
// the third component of its second behaviour, so "/nodes/0/behaviours/1/components/2".
INSTANTIATE_TEST_SUITE_P(
    Cases, CombatBadData,
    testing::Values(
        BadData{
            "ASpawnPointWithoutATemplate",
            R"(, {"id": "spawn", "behaviours": [{"type": "UnitView", "components": [{"type": "Spawn", "count": 3}]}]})",
            {},
            "scene.json",
            "/nodes/6/behaviours/0/components/0",
            "missing required field \"unitTemplate\" of Spawn"},
        BadData{"ASpawnPointWhoseTemplateIsNotThere",
                R"(, {"id": "spawn", "behaviours": [{"type": "UnitView", "components": [{"type": "Spawn",
                    "unitTemplate": "templates/bandti.json"}]}]})",
                {},
                "scene.json",
                "/nodes/6/behaviours/0/components/0/unitTemplate",
                "no template file \"templates/bandti.json\""},
        BadData{"ABanditTemplateWithFistsButNoHealth",
                R"(, {"id": "spawn", "behaviours": [{"type": "UnitView", "components": [{"type": "Spawn",
                    "unitTemplate": "templates/thug.json"}]}]})",
                {{"templates/thug.json", R"({"nodes": [{"id": "thug", "behaviours": [{"type": "Animator"},
                    {"type": "UnitView", "components": [{"type": "UnitAnimation", "animator": "thug"},
                    {"type": "UnitDetector", "detectionMasks": [0]}, {"type": "Combat", "attackRadius": 1}]}]}]})"}},
                "templates/thug.json",
                "/nodes/0/behaviours/1/components/2",
                "Combat needs a Health beside it in this list, and there is none"},
        BadData{"LegsWithoutHealth",
                kUnit + R"({"type": "UnitAnimation", "animator": "unit"}, {"type": "AIMovement"}]}]})",
                {},
                "scene.json",
                "/nodes/6/behaviours/1/components/1",
                "AIMovement needs a Health"},
        BadData{"ACivilianRouteOfNoCorners",
                kUnit + R"({"type": "UnitAnimation", "animator": "unit"},
                    {"type": "AICivil", "corners": [], "moveSpeed": 1}]}]})",
                {},
                "scene.json",
                "/nodes/6/behaviours/1/components/1/corners",
                "holds 0 items; at least 1 is needed"},
        BadData{"UnitBarsWithoutACamera",
                R"(, {"id": "more_bars", "behaviours": [{"type": "UIView", "components": [
                    {"type": "UI_UnitBars", "testBar": "templates/unit_bar.json"}]}]})",
                {},
                "scene.json",
                "/nodes/6/behaviours/0/components/0",
                "missing required field \"mainCamera\" of UI_UnitBars"}),
    [](const testing::TestParamInfo<BadData>& param) { return param.param.name; });

}  // namespace THEGAME_FILE_ID
}  // namespace
