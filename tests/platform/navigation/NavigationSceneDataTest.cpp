/*
 * Loads small scenes written as JSON and checks what the navigation behaviours make of their
 * settings. SceneWith puts a surface and an agent into a fixed level, and the fixture's Load
 * writes that text to scene.json and passes it to the SceneManager. Good scenes are then checked
 * through the loaded behaviours and a path query; faulty ones must yield one error that points at
 * the bad value, and leave the context empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Context.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/scenedata/RegisterEngineTypes.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/SceneAssets.h"

namespace {
namespace THEGAME_FILE_ID {

// Both texts are spliced in as they stand, so a test can pass broken settings. The order of the
// nodes matters: the surface is at index 2 and the agent at index 3, which kSurface and kAgent
// repeat.
std::string SceneWith(const std::string& surface,
                      const std::string& agent = R"({"type": "NavigationAgent"})") {
    return R"({"nodes": [
        {"id": "ground", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [30, 1, 30]}]},
        {"id": "wall", "position": [0, 1, 0], "behaviours": [{"type": "BoxCollider", "size": [1, 2, 10], "layer": 4}]},
        {"id": "navigation", "behaviours": [)" +
           surface + R"(]},
        {"id": "walker", "position": [-5, 0, 0], "behaviours": [)" +
           agent + R"(]}]})";
}

class NavigationSceneData : public ::testing::Test {
protected:
    TestSupport::SceneAssets assets;
    Engine::Context context;
    // Borrowed from the context, which owns the service; set in SetUp.
    Engine::SceneManager* scenes = nullptr;

    void SetUp() override {
        // The types are registered before a scene is loaded, so that names such as
        // NavigationSurface in its text can be resolved.
        Engine::RegisterEngineTypes(context.Service<Engine::TypeRegistry>());
        scenes = &context.Service<Engine::SceneManager>();
        scenes->SetAssetRoot(assets.Root());
    }

    Engine::SceneManager::LoadResult Load(const std::string& text) {
        return scenes->LoadSceneFile(assets.Write("scene.json", text), Engine::LoadSceneMode::Single);
    }
};

TEST_F(NavigationSceneData, SettingsOfSurfaceAndAgentAreRead) {
    const auto result = Load(SceneWith(
        R"({"type": "NavigationSurface", "agentRadius": 0.3, "agentHeight": 1.8, "agentClimb": 0.25,
            "agentSlope": 30, "cellSize": 0.1, "cellHeight": 0.05, "tileSize": 64, "minRegionArea": 1,
            "layers": [0, 4], "updateFrames": 5})",
        R"({"type": "NavigationAgent", "speed": 2.5, "angularSpeed": 720, "stoppingDistance": 1.25})"));
    // The message is evaluated just on failure, which matters because front() on an empty error
    // list is undefined.
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();

    auto* surface = scenes->FindNode("navigation")->GetBehaviour<Engine::NavigationSurface>();
    ASSERT_NE(surface, nullptr);
    const Engine::NavMeshSettings& s = surface->settings;
    EXPECT_FLOAT_EQ(s.agentRadius, 0.3f);
    EXPECT_FLOAT_EQ(s.agentHeight, 1.8f);
    EXPECT_FLOAT_EQ(s.agentClimb, 0.25f);
    EXPECT_FLOAT_EQ(s.agentSlope, 30.0f);
    EXPECT_FLOAT_EQ(s.cellSize, 0.1f);
    EXPECT_FLOAT_EQ(s.cellHeight, 0.05f);
    EXPECT_EQ(s.tileSize, 64);
    EXPECT_FLOAT_EQ(s.minRegionArea, 1.0f);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(s.layers, (std::vector<int>{0, 4}));
    EXPECT_EQ(surface->updateFrames, 5);

    auto* agent = scenes->FindNode("walker")->GetBehaviour<Engine::NavigationAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_FLOAT_EQ(agent->Speed(), 2.5f);
    EXPECT_FLOAT_EQ(agent->AngularSpeed(), 720.0f);
    EXPECT_FLOAT_EQ(agent->StoppingDistance(), 1.25f);

    // The wall on layer 4 is an obstacle because the surface lists that layer.
    context.Step(0.02f);
    // A straight path has two corners, start and end; more than two means that it bends around the
    // wall.
    EXPECT_GT(surface->CalculatePath({-5, 0, 0}, {5, 0, 0}).corners.size(), 2u);
}

TEST_F(NavigationSceneData, DefaultsTakeOnlyLayerZero) {
    const auto result = Load(SceneWith(R"({"type": "NavigationSurface"})"));
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    context.Step(0.02f);
    auto* surface = scenes->FindNode("navigation")->GetBehaviour<Engine::NavigationSurface>();
    // The straight line from x -5 to 5 runs right through the wall, so two corners show that the
    // wall was left out of the surface.
    EXPECT_EQ(surface->CalculatePath({-5, 0, 0}, {5, 0, 0}).corners.size(), 2u)
        << "the wall on layer 4 is not cut out";
    EXPECT_EQ(surface->updateFrames, 10);
}

// One faulty setting and the error it must give. An empty surface or agent text stands for a valid
// one with default settings, so that a case holds a single fault.
struct Fault {
    std::string name;
    std::string surface;
    std::string agent;
    std::string pointer;
    std::string message;
};

void PrintTo(const Fault& c, std::ostream* out) {
    *out << c.name;
}

class NavigationSceneFault : public NavigationSceneData, public ::testing::WithParamInterface<Fault> {};

TEST_P(NavigationSceneFault, NamesFileAndPointerAndBuildsNothing) {
    const Fault& c = GetParam();
    const auto result = Load(SceneWith(c.surface.empty() ? R"({"type": "NavigationSurface"})" : c.surface,
                                       c.agent.empty() ? R"({"type": "NavigationAgent"})" : c.agent));
    // One fault must give one error, with no follow-up errors; the assertion also guards front()
    // below.
    ASSERT_EQ(result.errors.size(), 1u);
    const Engine::JsonError& error = result.errors.front();
    EXPECT_EQ(error.source, assets.PathOf("scene.json").string());
    EXPECT_EQ(error.pointer, c.pointer);
    // The expected text may be a part of the message, so a case can leave out details such as the
    // upper limit of a range.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.ToString();
    // The ground and wall come earlier in the file and are valid, yet they must not appear either:
    // a scene loads whole or not at all.
    EXPECT_TRUE(context.Roots().empty());
}

// JSON pointers count from 0, so this is the first behaviour of the third node in SceneWith.
const std::string kSurface = "/nodes/2/behaviours/0";
const std::string kAgent = "/nodes/3/behaviours/0";

// The pointer goes down to the value at fault: in layers [0, 40] the 40 is the second element,
// hence /layers/1. For an unknown field it ends in the misspelt key itself.
INSTANTIATE_TEST_SUITE_P(
    Faults, NavigationSceneFault,
    ::testing::Values(
        Fault{"MisspeltSetting", R"({"type": "NavigationSurface", "agentRadus": 0.3})", "",
              kSurface + "/agentRadus",
              "unknown field \"agentRadus\" of NavigationSurface; did you mean \"agentRadius\"?"},
        Fault{"CellOfNoSize", R"({"type": "NavigationSurface", "cellSize": 0})", "", kSurface + "/cellSize",
              "0 is out of range (0.02 to 10)"},
        Fault{"LayerBeyond31", R"({"type": "NavigationSurface", "layers": [0, 40]})", "",
              kSurface + "/layers/1", "40 is out of range (0 to 31)"},
        Fault{"TinyTiles", R"({"type": "NavigationSurface", "tileSize": 8})", "", kSurface + "/tileSize",
              "8 is out of range (16 to 1024)"},
        Fault{"HeightAsText", R"({"type": "NavigationSurface", "agentHeight": "tall"})", "",
              kSurface + "/agentHeight", "expected a number, found a string"},
        Fault{"NoFramesToLand", R"({"type": "NavigationSurface", "updateFrames": 0})", "",
              kSurface + "/updateFrames", "0 is out of range (1 to 600)"},
        Fault{"BackwardSpeed", "", R"({"type": "NavigationAgent", "speed": -1})", kAgent + "/speed",
              "-1 is out of range"},
        Fault{"MisspeltAgentSetting", "", R"({"type": "NavigationAgent", "stopingDistance": 1})",
              kAgent + "/stopingDistance", "did you mean \"stoppingDistance\"?"}),
    [](const ::testing::TestParamInfo<Fault>& param) { return param.param.name; });

}  // namespace THEGAME_FILE_ID
}  // namespace
