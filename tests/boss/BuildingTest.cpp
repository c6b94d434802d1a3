// Buildings that react to units coming near: the swapped look, the roof's two slides and how they
// cut each other short, the slide's target in the building's own frame, the hooks, and the scene
// data that sets them up.

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "boss/Building.h"
#include "game/RegisterGameTypes.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/SceneAssets.h"
#include "units/Mask.h"
#include "units/Target.h"
#include "units/UnitDetector.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::Building;
using TheGame::Components::Mask;
using TheGame::Components::MaskType;
using TheGame::Components::Target;
using TheGame::Components::UnitDetector;
using UnitTests::Make;

// Away from the origin, so a roof sent to a point in the building's own frame and one sent to the
// same numbers in the world end up in different places.
constexpr glm::vec3 kHome{10.0f, 0.0f, 0.0f};
// 1 away from the building, inside the detector's reach of 2; kFar, 30 away, is well outside it.
constexpr glm::vec3 kNear = kHome + glm::vec3(1.0f, 0.0f, 0.0f);
constexpr glm::vec3 kFar = kHome + glm::vec3(30.0f, 0.0f, 0.0f);

/// A building at kHome whose detector reaches 2 around it and sees the player's kind, and one
/// visitor of that kind who starts far away.
class BuildingTest : public UnitTests::UnitScene {
protected:
    // Created with the fixture, so in each test the visitor exists before the building and starts
    // out of its reach.
    Engine::Node* visitor =
        &MakeUnit("visitor", kFar, {Make<Mask>(MaskType::Player), Make<Target>(0.5f)}).GetNode();

    // The detector belongs to the unit because a Building cannot do without one, as the scene data
    // test below shows. A test that wants to call the building later passes a copy of its pointer
    // and keeps its own.
    Engine::Node& MakeBuilding(std::shared_ptr<Building> building, Engine::Node* parent = nullptr) {
        return MakeUnit("building", kHome,
                        {Make<Mask>(MaskType::Building),
                         Make<UnitDetector>(false, std::vector<MaskType>{MaskType::Player}, 2.0f),
                         std::move(building)},
                        parent)
            .GetNode();
    }

    // Arrive and Leave just move the visitor. The building reacts in the frame that follows, so
    // each call needs a Frame before anything is checked.
    void Arrive() { visitor->SetPosition(kNear); }
    void Leave() { visitor->SetPosition(kFar); }
};

TEST_F(BuildingTest, SwapModeShowsMainAtStartWhateverTheSceneShowedThenFollowsWhoIsNear) {
    Engine::Node& main = context.CreateNode("main");
    Engine::Node& secondary = context.CreateNode("secondary");
    // Hidden beforehand, so that main can be visible after the first frame only if the building
    // itself showed it.
    main.Hide();
    MakeBuilding(Building::Swapping(main.Handle(), secondary.Handle()));
    Frame();
    EXPECT_TRUE(main.ActiveSelf());
    EXPECT_FALSE(secondary.ActiveSelf());

    Arrive();
    Frame();
    EXPECT_FALSE(main.ActiveSelf());
    EXPECT_TRUE(secondary.ActiveSelf());

    Leave();
    Frame();
    EXPECT_TRUE(main.ActiveSelf());
    EXPECT_FALSE(secondary.ActiveSelf());
}

TEST_F(BuildingTest, MoveModeAtStartSlidesBackOntoItsStartForTheWholeDurationAndEnds) {
    Engine::Node& roof = context.CreateNode("roof");
    roof.SetPosition(kHome + glm::vec3(0.0f, 4.0f, 0.0f));
    // With nobody near, the slide goes from the roof's start to that same start, and the move
    // point plays no part. The roof never seems to move, so the count of running routines is what
    // proves that a slide is under way.
    MakeBuilding(Building::Moving(roof.Handle(), glm::vec3(0.0f, 4.0f, 3.0f), 0.09f));
    Frame();
    // A frame is 0.02 s and the slide's first frame counts as 0, so the five checks fall at 0,
    // 0.02, 0.04, 0.06 and 0.08 s, all short of 0.09.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(roof.Position(), kHome + glm::vec3(0.0f, 4.0f, 0.0f)) << frame;
        EXPECT_EQ(context.Routines().RunningCount(), 1u) << "the slide back is still under way, " << frame;
        Frame();
    }
    // The last frame of the loop came to 0.10 s, past the duration; after one more the routine has
    // to be gone.
    Frame();
    EXPECT_EQ(context.Routines().RunningCount(), 0u);
    EXPECT_EQ(roof.Position(), kHome + glm::vec3(0.0f, 4.0f, 0.0f));
}

TEST_F(BuildingTest, TheSlideOutStartsAtTheBuildingsOwnPositionAndItsLastFrameLandsExactly) {
    Engine::Node& roof = context.CreateNode("roof");
    roof.SetPosition(kHome + glm::vec3(0.0f, 4.0f, 0.0f));
    Engine::Node& building =
        MakeBuilding(Building::Moving(roof.Handle(), glm::vec3(0.0f, 5.0f, 0.0f), 0.05f));
    // Lets the slide back that runs at the start finish (0.05 s, so four frames), leaving the
    // slide out as the only one in what follows.
    Frame(10);
    Arrive();
    Frame();
    EXPECT_EQ(roof.Position(), kHome) << "the slide out begins at the building, not at the roof";
    // The target was fixed when the slide began.
    building.SetPosition(kHome + glm::vec3(0.0f, 0.0f, 7.0f));
    // The visitor moves along with the building and stays 1 away from it. Left behind he would be
    // about 7 away, out of reach, and the roof would turn back.
    visitor->SetPosition(kNear + glm::vec3(0.0f, 0.0f, 7.0f));
    Frame();
    // One frame after its start the slide is at 0.02 / 0.05 = 0.4 of the way, a height of 2; the
    // next frame makes it 0.8, a height of 4. Both are measured from the building's y of 0.
    EXPECT_NEAR(roof.Position().y, 5.0f * 0.4f, 1e-5f);
    Frame();
    EXPECT_NEAR(roof.Position().y, 5.0f * 0.8f, 1e-5f);
    // 0.06 s have passed of a 0.05 s slide: the roof is put on the point itself.
    Frame();
    EXPECT_EQ(roof.Position(), kHome + glm::vec3(0.0f, 5.0f, 0.0f));
    // The visitor is still near, yet no new slide may begin: a unit that stays must not set the
    // roof off again.
    Frame(3);
    EXPECT_EQ(roof.Position(), kHome + glm::vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(context.Routines().RunningCount(), 0u);
}

TEST_F(BuildingTest, LeavingDuringTheSlideOutTurnsTheRoofBackFromWhereItIs) {
    Engine::Node& roof = context.CreateNode("roof");
    const glm::vec3 start = kHome + glm::vec3(0.0f, 4.0f, 0.0f);
    roof.SetPosition(start);
    MakeBuilding(Building::Moving(roof.Handle(), glm::vec3(0.0f, 0.0f, 10.0f), 0.1f));
    Frame(10);
    Arrive();
    Frame(3);  // 0.04 s of 0.1 out: at (10, 0, 4)
    const glm::vec3 turned = roof.Position();
    // Guards the rest of the test: the roof has to be caught in the middle of its way out, or
    // there would be nothing to cut short.
    ASSERT_NEAR(turned.z, 4.0f, 1e-5f);

    Leave();
    Frame();
    EXPECT_EQ(roof.Position(), turned) << "the slide back begins where the roof stood";
    // One routine, not two: if the slide out still ran beside the slide back, both would set the
    // roof's position.
    EXPECT_EQ(context.Routines().RunningCount(), 1u) << "the slide out was stopped";
    Frame();
    // The way back takes the full 0.1 s, although it is shorter than the whole way out, so one
    // frame covers 0.02 / 0.1 = 0.2 of it. From (10, 0, 4) towards (10, 4, 0) that is (10, 0.8,
    // 3.2).
    EXPECT_NEAR(glm::length(roof.Position() - (turned + (start - turned) * 0.2f)), 0.0f, 1e-5f);
    // Five more frames bring the slide to 0.12 s, past its duration, and the roof lies on its
    // start exactly.
    Frame(5);
    EXPECT_EQ(roof.Position(), start);
    EXPECT_EQ(context.Routines().RunningCount(), 0u);
}

TEST_F(BuildingTest, ComingBackDuringTheSlideBackStartsTheSlideOutAtTheBuildingAgain) {
    Engine::Node& roof = context.CreateNode("roof");
    roof.SetPosition(kHome + glm::vec3(0.0f, 4.0f, 0.0f));
    MakeBuilding(Building::Moving(roof.Handle(), glm::vec3(0.0f, 0.0f, 10.0f), 0.1f));
    Frame(10);
    Arrive();
    Frame(8);  // out at (10, 0, 10)
    Leave();
    Frame(3);  // on the way back
    // Three frames are 0.04 s of 0.1, so the roof is near (10, 1.6, 6). With y and z both above
    // zero it is surely between the two ends, and the jump checked next cannot be mistaken for a
    // roof that was already there.
    ASSERT_GT(roof.Position().y, 0.0f);
    ASSERT_GT(roof.Position().z, 0.0f);

    Arrive();
    Frame();
    // Unlike the slide back, which starts where the roof is, the slide out begins at the
    // building's position each time, so the roof jumps there.
    EXPECT_EQ(roof.Position(), kHome);
    EXPECT_EQ(context.Routines().RunningCount(), 1u);
    Frame(6);
    EXPECT_EQ(roof.Position(), kHome + glm::vec3(0.0f, 0.0f, 10.0f));
}

TEST_F(BuildingTest, ActivateAndDeactivateFireTheirHooksAndNothingElse) {
    Engine::Node& roof = context.CreateNode("roof");
    Engine::Node& lights = context.CreateNode("lights");
    lights.Hide();
    auto building = Building::Moving(roof.Handle(), glm::vec3(0.0f, 3.0f, 0.0f), 0.1f);
    MakeBuilding(building);
    // The slide back of the start takes 0.1 s and is over after these frames. A count of zero
    // further down therefore means that Activate and Deactivate started no slide of their own.
    Frame(10);
    const glm::vec3 before = roof.Position();

    building->Activate();  // nothing bound yet
    building->Deactivate();
    EXPECT_FALSE(lights.ActiveSelf());
    EXPECT_EQ(roof.Position(), before);
    EXPECT_EQ(context.Routines().RunningCount(), 0u);

    Engine::SceneEvent::Action show;
    show.kind = Engine::SceneEvent::ActionKind::Show;
    show.node = lights.Handle();
    // Copied from `show` for its node handle; only the kind differs.
    Engine::SceneEvent::Action hide = show;
    hide.kind = Engine::SceneEvent::ActionKind::Hide;
    building->OnActivate.AddAction(show);
    building->OnDeactivate.AddAction(hide);
    building->Activate();
    EXPECT_TRUE(lights.ActiveSelf());
    building->Deactivate();
    EXPECT_FALSE(lights.ActiveSelf());
    // Even with hooks bound, the two calls leave the roof to the detector: it is arriving and
    // leaving that move it.
    EXPECT_EQ(roof.Position(), before);
}

/// Where the slide out goes: `movePoint` scaled by the view's local scale, turned by its world
/// rotation, moved to its world position.
struct FrameCase {
    std::string name;
    glm::vec3 movePoint;
    glm::quat rotation;
    glm::vec3 localScale;
    float parentScale;
    glm::vec3 expected;

    // GoogleTest finds this through the argument's type and prints the case's name; without it a
    // failure would show the struct as raw bytes.
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

class BuildingFrame : public BuildingTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(BuildingFrame, TheSlideOutEndsAtTheMovePointInTheBuildingsOwnFrame) {
    const FrameCase& c = GetParam();
    Engine::Node& parent = context.CreateNode("block");
    parent.SetLocalScale(glm::vec3(c.parentScale));
    Engine::Node& roof = context.CreateNode("roof");
    Engine::Node& building = MakeBuilding(Building::Moving(roof.Handle(), c.movePoint, 0.05f), &parent);
    // Position, rotation and local scale all enter the target, which is fixed when the slide out
    // begins, so they are set before the visitor arrives.
    building.SetPosition(kHome);
    building.SetRotation(c.rotation);
    building.SetLocalScale(c.localScale);
    // A single frame, so the arrival cuts the starting slide back short. That does not change
    // where the slide out ends.
    Frame();
    Arrive();
    // Five frames reach 0.08 s, past the 0.05 s of the slide, so the roof is at its target. The
    // tolerance below allows for rounding in the rotation.
    Frame(5);
    EXPECT_NEAR(roof.Position().x, c.expected.x, 1e-5f);
    EXPECT_NEAR(roof.Position().y, c.expected.y, 1e-5f);
    EXPECT_NEAR(roof.Position().z, c.expected.z, 1e-5f);
}

// GLM's constructor takes w first, so this is the identity.
const glm::quat kNoTurn(1.0f, 0.0f, 0.0f, 0.0f);
// Carries +x to -z and leaves y alone, which is why the "up" case below shows the scale only: 2 *
// 1.5 = 3.
const glm::quat kQuarterTurn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));

// The order of the steps shows in "ScaledThenTurned": turning first would give (0, 0, -1), whose z
// is then scaled by 1, and the roof would stop at half the expected distance. In the last case a
// parent's scale that counted would put the roof at a height of 3, not 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildingFrame,
    ::testing::Values(FrameCase{"ZeroIsTheBuildingsPosition", glm::vec3(0.0f), kQuarterTurn, glm::vec3(2.0f),
                                1.0f, kHome},
                      FrameCase{"UpIsScaledNotTurned", glm::vec3(0.0f, 2.0f, 0.0f), kQuarterTurn,
                                glm::vec3(1.0f, 1.5f, 1.0f), 1.0f, kHome + glm::vec3(0.0f, 3.0f, 0.0f)},
                      // Scaled first, then turned: (1, 0, 0) becomes (2, 0, 0), which the quarter turn
                      // carries to (0, 0, -2).
                      FrameCase{"ScaledThenTurned", glm::vec3(1.0f, 0.0f, 0.0f), kQuarterTurn,
                                glm::vec3(2.0f, 1.0f, 1.0f), 1.0f, kHome + glm::vec3(0.0f, 0.0f, -2.0f)},
                      // Only the view's own scale counts, not the parent's.
                      FrameCase{"OnlyTheLocalScaleCounts", glm::vec3(0.0f, 1.0f, 0.0f), kNoTurn,
                                glm::vec3(1.0f), 3.0f, kHome + glm::vec3(0.0f, 1.0f, 0.0f)}),
    [](const ::testing::TestParamInfo<FrameCase>& param) { return param.param.name; });

class BuildingSceneData : public UnitTests::UnitScene {
protected:
    TestSupport::SceneAssets assets;
    Engine::SceneManager* scenes = nullptr;

    void SetUp() override {
        controllers.Destroy();  // the scene brings its own
        // The scene text names its behaviours and components by type, so the types are registered
        // before anything is loaded.
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        scenes = &context.Service<Engine::SceneManager>();
        scenes->SetAssetRoot(assets.Root());
    }

    // `components` is the inside of the list, separated by commas and without brackets. The shop
    // is node 4 and its UnitView behaviour 0, which the expected pointers spell out, so a node
    // added before it would shift them. The three nodes in between are there to be referred to.
    Engine::SceneManager::LoadResult Load(const std::string& components) {
        return scenes->LoadSceneFile(assets.Write("scene.json", R"({"nodes": [
  {"id": "controllers", "behaviours": [{"type": "UnitController"}]},
  {"id": "lights"},
  {"id": "closed"},
  {"id": "open"},
  {"id": "shop", "behaviours": [{"type": "UnitView", "components": [)" +
                                                                    components + "]}]}]}"),
                                     Engine::LoadSceneMode::Single);
    }
};

TEST_F(BuildingSceneData, ABuildingNeedsItsDetectorItsModeAndWhatItsModeUses) {
    struct Case {
        std::string components;
        std::string pointer;
        std::string words;
    };
    // The Building is the second component wherever a detector stands before it. The first case
    // has no detector, so there the Building is component 0.
    const std::string building = "/nodes/4/behaviours/0/components/1";
    // The pointer has to match exactly, while `words` need only occur in the message. A missing
    // field is reported at the component, a value out of range at the field itself. The last case
    // gives a roof, which does not make up for the missing secondary in swap mode.
    for (const Case& c : std::vector<Case>{
             {R"({"type": "Building", "swapMod": true, "main": "closed", "secondary": "open"})",
              "/nodes/4/behaviours/0/components/0", "UnitDetector"},
             {R"({"type": "UnitDetector"}, {"type": "Building", "main": "closed"})", building, "swapMod"},
             {R"({"type": "UnitDetector"}, {"type": "Building", "swapMod": false, "duration": -1})",
              building + "/duration", "out of range"},
             {R"({"type": "UnitDetector"}, {"type": "Building", "swapMod": false, "movePoint": [0, 1, 0],
                 "duration": 1})",
              building, R"(missing required field "roof" of Building (needed while "swapMod" is false))"},
             {R"({"type": "UnitDetector"}, {"type": "Building", "swapMod": true, "main": "closed",
                 "roof": "lights"})",
              building, R"(missing required field "secondary" of Building (needed while "swapMod" is true))"},
         }) {
        const auto result = Load(c.components);
        // ASSERT, since the lines below read the first error, and a load that succeeded has none.
        ASSERT_FALSE(result.Ok()) << c.components;
        EXPECT_EQ(result.errors.front().pointer, c.pointer) << result.errors.front().ToString();
        EXPECT_NE(result.errors.front().message.find(c.words), std::string::npos)
            << result.errors.front().ToString();
    }
    // Each mode asks only for its own settings.
    for (
        const char* sound :
        {R"({"type": "UnitDetector"}, {"type": "Building", "swapMod": true, "main": "closed", "secondary": "open"})",
         R"({"type": "UnitDetector"}, {"type": "Building", "swapMod": false, "roof": "lights",
              "movePoint": [0, 1, 0], "duration": 0.5})"}) {
        const auto result = Load(sound);
        EXPECT_TRUE(result.Ok()) << result.errors.front().ToString();
    }
}

TEST_F(BuildingSceneData, TheDesignersHooksRunOnActivateAndDeactivate) {
    const auto result = Load(R"({"type": "UnitDetector"}, {"type": "Building", "swapMod": true,
        "main": "closed", "secondary": "open",
        "OnActivate": [{"show": "lights"}], "OnDeactivate": [{"hide": "lights"}]})");
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    Frame();
    Engine::Node* lights = scenes->FindNode("lights");
    auto* view = scenes->FindNode("shop")->GetBehaviour<TheGame::Objects::ObjectView>();
    ASSERT_NE(view->GetModel(), nullptr);
    Building* building = nullptr;
    // TryGet fills in a plain pointer to the component inside the model; the test does not own it
    // and uses it only while the scene is loaded.
    ASSERT_TRUE(view->GetModel()->TryGet(building));
    // Hidden first, so that the lights can come on only through the hook.
    lights->Hide();
    building->Activate();
    EXPECT_TRUE(lights->ActiveSelf());
    building->Deactivate();
    EXPECT_FALSE(lights->ActiveSelf());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
