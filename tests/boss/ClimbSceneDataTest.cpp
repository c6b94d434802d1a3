// The hook, the skyscraper trigger and the jump trigger as a level designer writes them on the hero,
// and their faults, each a clear error naming the file and the JSON pointer.

#include <string>

#include "ClimbScene.h"
#include "game/RegisterGameTypes.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/GameSceneData.h"

namespace {
namespace THEGAME_FILE_ID {

using namespace ClimbTests;

/// A hero whose components end with `climbing` (the default: all three, well set), his joystick
/// control given by `control`, and `more` nodes after him.
std::string Scene(const std::string& climbing =
                      R"({"type": "UnitHook", "origin": "hand", "lineRenderer": "rope"},
                         {"type": "SkyscraperTrigger", "height": 12}, {"type": "JumpTrigger"})",
                  const std::string& control = R"({"type": "Control", "joystick": "stick"},)",
                  const std::string& more = "") {
    // Node and component order matter to the error cases below, whose pointers count from 0: the
    // hero is node 2, his UnitView is behaviour 1, and `climbing` starts at component 6, after six
    // others. `control` must end with its own comma, since an empty one drops out whole, while
    // `more` must begin with one.
    return R"({"nodes": [
  {"id": "controllers", "behaviours": [{"type": "UnitController"}]},
  {"id": "stick", "behaviours": [{"type": "Joystick"}]},
  {"id": "hero", "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [
      {"type": "Movement"}, )" +
           control + R"( {"type": "UnitAnimation", "animator": "hero"},
      {"type": "Mask", "mask": 0}, {"type": "Target", "contactBound": 0.5},
      {"type": "UnitDetector", "detectionMasks": [6, 7], "detectionRadius": 1.5}, )" +
           climbing + R"(]}],
   "children": [{"id": "hand", "position": [0, 1.5, 0]}, {"id": "rope", "behaviours": [{"type": "LineRenderer"}]}]})" +
           more + "]}";
}

class ClimbSceneDataTest : public UnitTests::UnitScene {
protected:
    // Must stay declared before the two members below, which are initialised from it in
    // declaration order.
    TestSupport::GameSceneData sceneData{context};
    TestSupport::SceneAssets& assets = sceneData.assets;
    Engine::SceneManager* scenes = &sceneData.scenes;

    void SetUp() override {
        controllers.Destroy();  // the scene brings its own
    }

    Engine::SceneManager::LoadResult Load(const std::string& text) { return sceneData.Load(text); }
};

TEST_F(ClimbSceneDataTest, AHeroWithTheHookAndBothTriggersClimbsWhenTheBossOpens) {
    // The first two arguments repeat the defaults so that the third can add the skyscraper unit.
    // Its mask 6 is among the hero's detectionMasks, and it stands 1.5 from him.
    const auto result = Load(Scene(R"({"type": "UnitHook", "origin": "hand", "lineRenderer": "rope"},
        {"type": "SkyscraperTrigger", "height": 12}, {"type": "JumpTrigger"})",
                                   R"({"type": "Control", "joystick": "stick"},)", R"(,
  {"id": "skyscraper", "position": [1.5, 0, 0], "behaviours": [{"type": "UnitView", "components": [
      {"type": "Mask", "mask": 6}, {"type": "Target", "contactBound": 1}]}]})"));
    // An assert, not an expectation, because the lines below dereference found nodes. The message
    // is evaluated just on failure, so front() is not called on a successful load.
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    Frame();
    const Engine::LineRenderer* rope = scenes->FindNode("rope")->GetBehaviour<Engine::LineRenderer>();
    EXPECT_EQ(rope->PositionCount(), 2u);
    context.Bus().Publish(TheGame::Messages::OpenBossRequest{});
    Frame(2);
    // The hand is the hero's child at height 1.5, so this start point also shows that he has not
    // yet risen two frames after the message.
    EXPECT_TRUE(Near(rope->GetPosition(0), {0, 1.5f, 0}));  // the line leaves from the hand
    Frame(100);
    // kHeight must match the "height" of 12 in the JSON: he has to be above 11.7 by now.
    EXPECT_GT(scenes->FindNode("hero")->Position().y, kHeight - 0.3f);
}

// One faulty scene: `pointer` must equal the error's pointer exactly, while `says` may be any part
// of its text. `name` becomes the test's suffix, so it must be unique and alphanumeric.
struct BadData {
    const char* name;
    std::string scene;
    const char* pointer;
    const char* says;
};

class BadClimbData : public ClimbSceneDataTest, public ::testing::WithParamInterface<BadData> {};

TEST_P(BadClimbData, IsRefusedNamingTheFileAndThePointer) {
    const auto result = Load(GetParam().scene);
    ASSERT_FALSE(result.Ok());
    bool found = false;
    for (const auto& error : result.errors) {
        const std::string text = error.ToString();
        // One single error must satisfy the three conditions together; further errors beside it do
        // no harm.
        found =
            found || (text.find("scene.json") != std::string::npos && error.pointer == GetParam().pointer &&
                      text.find(GetParam().says) != std::string::npos);
    }
    EXPECT_TRUE(found) << result.errors.front().ToString();
    EXPECT_EQ(scenes->FindNode("hero"), nullptr);  // nothing built
}

// A missing field or neighbour is reported at the component, a reference to an unsuitable node at
// the field itself. With the hook at 6, the trigger after it is 7; leaving out Control moves the
// jump trigger up to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadClimbData,
    ::testing::Values(
        BadData{
            "ATriggerWithoutItsHeight",
            Scene(
                R"({"type": "UnitHook", "origin": "hand", "lineRenderer": "rope"}, {"type": "SkyscraperTrigger"})"),
            "/nodes/2/behaviours/1/components/7", "missing required field \"height\" of SkyscraperTrigger"},
        BadData{"AHookWithoutItsOrigin", Scene(R"({"type": "UnitHook", "lineRenderer": "rope"})"),
                "/nodes/2/behaviours/1/components/6", "missing required field \"origin\" of UnitHook"},
        BadData{"ARopeThatIsNoLine",
                Scene(R"({"type": "UnitHook", "origin": "hand", "lineRenderer": "hand"})"),
                "/nodes/2/behaviours/1/components/6/lineRenderer", "LineRenderer"},
        BadData{"ATriggerWithoutAHook", Scene(R"({"type": "SkyscraperTrigger", "height": 12})"),
                "/nodes/2/behaviours/1/components/6", "SkyscraperTrigger needs a UnitHook beside it"},
        BadData{"AJumpWithoutTheJoystickControl", Scene(R"({"type": "JumpTrigger"})", ""),
                "/nodes/2/behaviours/1/components/5", "JumpTrigger needs a Control beside it"}),
    [](const ::testing::TestParamInfo<BadData>& param) { return std::string(param.param.name); });

}  // namespace THEGAME_FILE_ID
}  // namespace
