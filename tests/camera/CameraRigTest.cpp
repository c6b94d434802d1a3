// The camera rig: the root dragged after the hero, the camera pulled in by the zoom (framing the boss
// beside the hero), a node kept upright, and the camera's projection following the rig.

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "camera/CameraTarget.h"
#include "camera/CameraZoom.h"
#include "camera/LookWorldUp.h"
#include "platform/render/Camera.h"
#include "progress/GameConfigLoader.h"
#include "units/Movement.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::CameraZoom;
using TheGame::Components::CameraTarget;
using TheGame::Components::Movement;
using UnitTests::Make;

// Neither identity nor a right angle, so a case that compares a rotation with it afterwards
// notices a reset as well as an added turn.
const glm::quat kTilt = glm::angleAxis(glm::radians(55.0f), glm::vec3(1.0f, 0.0f, 0.0f));

// The rig is a bare node. CameraTarget on a unit moves it, while CameraZoom and LookWorldUp sit on
// a child of it; a test adds just the parts it needs.
class CameraRigTest : public UnitTests::UnitScene {
protected:
    Engine::Node& rig = context.CreateNode("rig");

    // Installs the test configuration with one value changed. The callers do this before they make
    // the hero, so the speed is in place by the unit's first frame.
    void UseCameraSpeed(float speed) {
        TheGame::Configurations::GameConfig config = UnitTests::TestConfig();
        config.DefaultCameraSpeed = speed;
        TheGame::Configurations::GameConfigLoader::Use(std::move(config));
    }

    /// A hero whose movement says he stands at `at`.
    std::shared_ptr<Movement> MakeHero(const glm::vec3& at, bool withMovement = true) {
        auto movement = Make<Movement>();
        UnitTests::ComponentList components{Make<CameraTarget>(rig.Handle())};
        if (withMovement) {
            components.insert(components.begin(), movement);
        }
        MakeUnit("hero", at, std::move(components));
        return movement;
    }
};

// `share` is the expected result written out by hand: speed × 0.02, held to at most 1. Speed 5
// gives 0.1.
struct FollowCase {
    // Becomes part of the test's name, so it has to be unique in the suite and free of spaces and
    // punctuation.
    std::string name;
    float speed;
    /// The share of the way the root covers in each fixed step of 0.02 s.
    float share;

    // GoogleTest finds this by argument-dependent lookup when it prints the parameter; without it
    // the struct would show as raw bytes.
    friend void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }
};

class CameraFollow : public CameraRigTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(CameraFollow, TheRootCoversItsShareOfTheWayEachFixedStepAndKeepsItsRotation) {
    const FollowCase& c = GetParam();
    UseCameraSpeed(c.speed);
    rig.SetPosition(glm::vec3(0.0f, 0.0f, 0.0f));
    rig.SetRotation(kTilt);
    MakeHero(glm::vec3(10.0f, 0.0f, -20.0f));
    // Starts where the rig was put and closes in by the same rule, so the lag compounds: at a
    // share of 0.1, x runs 1, 1.9, 2.71.
    glm::vec3 expected(0.0f);
    for (int step = 0; step < 3; ++step) {
        Frame();  // one fixed step
        expected += (glm::vec3(10.0f, 0.0f, -20.0f) - expected) * c.share;
        // A full share must land on the hero exactly, hence equality; a partial one gathers
        // rounding and gets a tolerance.
        if (c.share >= 1.0f) {
            EXPECT_EQ(rig.Position(), glm::vec3(10.0f, 0.0f, -20.0f)) << "snaps, step " << step;
        } else {
            EXPECT_NEAR(glm::length(rig.Position() - expected), 0.0f, 1e-4f) << "step " << step;
        }
    }
    EXPECT_EQ(rig.Rotation(), kTilt);
}

// At 50 the share is just 1. At 400 it would be 8 and throw the root to x = 80 for a hero at 10,
// if it were not limited.
INSTANTIATE_TEST_SUITE_P(Speeds, CameraFollow,
                         ::testing::Values(FollowCase{"SlowLag", 5.0f, 0.1f},
                                           FollowCase{"ExactlyOneStep", 50.0f, 1.0f},
                                           FollowCase{"FasterThanOneStepSnapsWithoutOvershoot", 400.0f, 1.0f},
                                           FollowCase{"StandsStillAtZero", 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<FollowCase>& param) { return param.param.name; });

TEST_F(CameraRigTest, TheRootFollowsTheHerosLastKnownPositionAndNothingWithoutMovement) {
    // One step covers the whole way at this speed, so a single frame is enough for an exact
    // comparison.
    UseCameraSpeed(50.0f);
    std::shared_ptr<Movement> movement = MakeHero(glm::vec3(3.0f, 0.0f, 4.0f));
    Frame();
    EXPECT_EQ(rig.Position(), glm::vec3(3.0f, 0.0f, 4.0f));
    movement->SetPosition(glm::vec3(-6.0f, 0.0f, 1.0f));
    Frame();
    EXPECT_EQ(rig.Position(), glm::vec3(-6.0f, 0.0f, 1.0f));

    Engine::Node& otherRig = context.CreateNode("other rig");
    otherRig.SetPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    // No Movement in this unit. At speed 50 one step would already carry the other rig to (9, 0,
    // 9), so its staying put shows that the node's own position is no substitute.
    MakeUnit("statue", glm::vec3(9.0f, 0.0f, 9.0f), {Make<CameraTarget>(otherRig.Handle())});
    Frame(3);
    EXPECT_EQ(otherRig.Position(), glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(CameraRigTest, SetZoomLevelKeepsTheLevelWithinZeroToOne) {
    auto& zoom = context.CreateNode("camera", &rig).AddBehaviour<CameraZoom>();
    EXPECT_EQ(zoom.Zoom(), 0.0f);
    // The order matters: the row before NaN leaves the level at 1, so the 0 after it is a result
    // and not a leftover. NaN needs its own row because comparisons with it are false, which lets
    // it slip through a plain clamp.
    for (const auto& [level, kept] :
         std::vector<std::pair<float, float>>{{2.0f, 1.0f},
                                              {-1.0f, 0.0f},
                                              {0.5f, 0.5f},
                                              {1.0f, 1.0f},
                                              {std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        zoom.SetZoomLevel(level);
        EXPECT_EQ(zoom.Zoom(), kept) << level;
    }
}

TEST_F(CameraRigTest, ZoomingInSlidesTheCameraTowardTheRootAndSettlesWithoutOvershoot) {
    const glm::vec3 offset(0.0f, 20.0f, -12.0f);
    Engine::Node& camera = context.CreateNode("camera", &rig);
    camera.SetLocalPosition(offset);
    camera.SetLocalRotation(kTilt);
    // Added after the offset is set, because the behaviour takes the node's local position as its
    // start, and zoom levels are measured from there.
    auto& zoom = camera.AddBehaviour<CameraZoom>();
    EXPECT_EQ(zoom.Start(), offset);
    Frame(5);
    EXPECT_EQ(camera.LocalPosition(), offset) << "zoom 0 keeps the camera where the scene put it";

    zoom.SetZoomLevel(0.5f);
    // The camera's place is offset × (1 − level): (0, 10, -6) at 0.5, and the root itself at 1.
    const glm::vec3 target = offset * 0.5f;
    float remaining = 1.0f;
    for (int step = 0; step < 200; ++step) {
        Frame();
        remaining *= 0.9f;  // 5 × 0.02 of the remaining way each step
        const glm::vec3 local = camera.LocalPosition();
        // From 20 toward 10, y goes 19, 18.1, 17.29 and so on.
        ASSERT_NEAR(local.y, target.y + (offset.y - target.y) * remaining, 1e-3f) << step;
        // The two bounds face opposite ways because y falls from 20 to 10 while z rises from -12
        // to -6.
        ASSERT_GE(local.y, target.y) << "overshot at step " << step;
        ASSERT_LE(local.z, target.z) << "overshot at step " << step;
        ASSERT_EQ(local.x, 0.0f);
    }
    EXPECT_NEAR(glm::length(camera.LocalPosition() - target), 0.0f, 1e-3f);
    EXPECT_EQ(camera.LocalRotation(), kTilt);

    zoom.SetZoomLevel(2.0f);  // acts as 1: toward the root itself
    Frame(400);
    EXPECT_NEAR(glm::length(camera.LocalPosition()), 0.0f, 1e-3f);
}

/// Where the boss stands from the hero, on the roof.
struct FramingCase {
    std::string name;
    // Relative to the hero; the test adds the hero's position to get the world position.
    glm::vec3 boss;
    /// Near enough for the zoom's own distance to hold them both.
    bool atTheLevelsDistance;

    friend void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }
};

// No hero unit exists here: `hero` is just the point where the rig is put. With the rig unmoved
// and unrotated, the camera's local position is also its world offset from the hero, which the
// checks on `aim` rely on.
class CameraFraming : public CameraRigTest, public ::testing::WithParamInterface<FramingCase> {
protected:
    /// The shipped rig on the hero: the camera 20 up and 12 behind the root, tilted down 55°, 60°
    /// high on an upright phone's screen.
    const glm::vec3 offset{0.0f, 20.0f, -12.0f};
    const glm::vec3 hero{21.35f, 12.0f, 7.31f};
    Engine::Node& cameraNode = context.CreateNode("camera", &rig);
    Engine::Camera* camera = nullptr;
    CameraZoom* zoom = nullptr;

    void SetUp() override {
        rig.SetPosition(hero);
        cameraNode.SetLocalPosition(offset);
        cameraNode.SetLocalRotation(kTilt);
        camera = &cameraNode.AddBehaviour<Engine::Camera>();
        zoom = &cameraNode.AddBehaviour<CameraZoom>();
    }

    /// How much of the framed share of the screen the people standing at `a` and `b` reach out to,
    /// feet and heads: 1 when one of them stands on its edge.
    float Filled(const glm::vec3& a, const glm::vec3& b) const {
        float reach = 0.0f;
        for (const glm::vec3& feet : {a, b}) {
            for (const float height : {0.0f, CameraZoom::kFramedHeight}) {
                const glm::vec3 at = camera->WorldToScreenPoint(feet + glm::vec3(0.0f, height, 0.0f));
                // Pixels become -1 to 1 from the screen's centre, so a point at three quarters of
                // the width has x = 0.5.
                const glm::vec2 ndc = glm::vec2(at) / camera->ScreenSize() * 2.0f - 1.0f;
                // The lower and upper parts of the screen have limits of their own, so the sign of
                // y picks the divisor. The largest ratio over both people's feet and heads is the
                // one that counts.
                reach = std::max(
                    {reach, std::abs(ndc.x) / CameraZoom::kFramedWidth,
                     ndc.y < 0.0f ? -ndc.y / CameraZoom::kFramedBelow : ndc.y / CameraZoom::kFramedAbove});
            }
        }
        return reach;
    }

    /// Whether a person standing at `feet` is whole on the screen, feet and head.
    bool OnScreen(const glm::vec3& feet) const {
        for (const float height : {0.0f, CameraZoom::kFramedHeight}) {
            const glm::vec3 at = camera->WorldToScreenPoint(feet + glm::vec3(0.0f, height, 0.0f));
            const glm::vec2 screen = camera->ScreenSize();
            // Depth has to be checked too, since a point behind the camera can still project to
            // coordinates within the screen.
            if (at.z <= 0.0f || at.x < 0.0f || at.y < 0.0f || at.x > screen.x || at.y > screen.y) {
                return false;
            }
        }
        return true;
    }
};

TEST_P(CameraFraming, TheZoomedCameraShowsTheBossBesideTheHeroAndTheHeroAloneOnceHeLeaves) {
    const FramingCase& c = GetParam();
    Engine::Node& boss = context.CreateNode("boss");
    boss.SetPosition(hero + c.boss);
    zoom->SetZoomLevel(0.5f);
    Frame(300);
    // Taken before the boss is framed, to record what the zoom level alone would show.
    const bool shownUnframed = OnScreen(hero + c.boss);

    zoom->Frame(boss.Handle());
    Frame(300);
    EXPECT_TRUE(OnScreen(hero)) << "the hero";
    EXPECT_TRUE(OnScreen(hero + c.boss)) << "the boss";
    EXPECT_EQ(zoom->Zoom(), 0.5f) << "the level stays what was set";
    // Half way from the root to the boss, in the rig's space.
    const glm::vec3 aim = c.boss * 0.5f;
    const glm::vec3 fromAim = cameraNode.LocalPosition() - aim;
    // A zero cross product means the camera lies along the offset's line from the aim, so with its
    // tilt unchanged it looks at the aim as it did at the root.
    EXPECT_NEAR(glm::length(glm::cross(fromAim, offset)), 0.0f, 1e-2f) << "aimed half way, as at the root";
    if (c.atTheLevelsDistance) {
        EXPECT_TRUE(shownUnframed);
        EXPECT_NEAR(glm::length(fromAim - offset * 0.5f), 0.0f, 1e-3f) << "in by the whole level";
    } else {
        EXPECT_FALSE(shownUnframed) << "zoomed in on the hero alone, the boss stands off the screen";
        // 0.5 is the distance the level asks for and 1 the scene's own. The camera must stand
        // between them, and the fill of 1 below shows that it went back no further than needed.
        const float share = glm::length(fromAim) / glm::length(offset);
        EXPECT_GT(share, 0.5f);
        EXPECT_LT(share, 0.9f) << "still in from the scene's offset";
        EXPECT_NEAR(Filled(hero, hero + c.boss), 1.0f, 0.01f) << "back only as far as they need";
    }
    EXPECT_EQ(cameraNode.LocalRotation(), kTilt);

    // An empty handle ends the framing, and the camera settles around the root again at the
    // unchanged level.
    zoom->Frame({});
    Frame(300);
    EXPECT_NEAR(glm::length(cameraNode.LocalPosition() - offset * 0.5f), 0.0f, 1e-3f);
}

// The bosses stand on different sides because width, top and bottom have separate limits. The far
// ones are about 9 away; the last, under 2 away, fits at the level's distance.
INSTANTIATE_TEST_SUITE_P(OnTheRoof, CameraFraming,
                         ::testing::Values(FramingCase{"WhereTheHeroLandsEast", {8.8f, 0.0f, 0.0f}, false},
                                           FramingCase{"AtTheZoomsReachWest", {-9.0f, 0.0f, 0.0f}, false},
                                           FramingCase{"AtTheZoomsReachSouth", {0.0f, 0.0f, -9.0f}, false},
                                           FramingCase{"AtTheZoomsReachNorthEast", {6.3f, 0.0f, 6.3f}, false},
                                           FramingCase{"InTheFight", {1.8f, 0.0f, 0.4f}, true}),
                         [](const ::testing::TestParamInfo<FramingCase>& param) { return param.param.name; });

TEST_F(CameraRigTest, AFramedNodeBeyondWhatTheStartOffsetHoldsIsAimedAtFromThatOffset) {
    const glm::vec3 offset(0.0f, 20.0f, -12.0f);
    Engine::Node& camera = context.CreateNode("camera", &rig);
    camera.SetLocalPosition(offset);
    camera.SetLocalRotation(kTilt);
    camera.AddBehaviour<Engine::Camera>();
    auto& zoom = camera.AddBehaviour<CameraZoom>();
    Engine::Node& far = context.CreateNode("far");
    far.SetPosition(glm::vec3(40.0f, 0.0f, 0.0f));
    zoom.SetZoomLevel(0.5f);
    zoom.Frame(far.Handle());
    Frame(300);
    // The aim is half way, at x = 20, and the distance stops at the full start offset, giving (20,
    // 20, -12) rather than backing off further.
    EXPECT_NEAR(glm::length(camera.LocalPosition() - (glm::vec3(20.0f, 0.0f, 0.0f) + offset)), 0.0f, 1e-3f);
    far.Destroy();
    Frame(300);
    EXPECT_NEAR(glm::length(camera.LocalPosition() - offset * 0.5f), 0.0f, 1e-3f)
        << "a node gone frames none";
}

TEST_F(CameraRigTest, AFixedStepOfAFifthOfASecondOrMoreLandsTheCameraAtOnce) {
    context.SetFixedStep(0.25f);
    Engine::Node& camera = context.CreateNode("camera", &rig);
    camera.SetLocalPosition(glm::vec3(0.0f, 8.0f, -6.0f));
    auto& zoom = camera.AddBehaviour<CameraZoom>();
    zoom.SetZoomLevel(0.5f);
    context.Step(0.25f);
    // 5 × 0.25 is 1.25 of the way, held to 1. Without that limit y would pass 4 and end at 3.
    EXPECT_EQ(camera.LocalPosition(), glm::vec3(0.0f, 4.0f, -3.0f));
}

TEST_F(CameraRigTest, LookWorldUpUndoesEveryTurnAndTiltItsParentGives) {
    rig.SetRotation(glm::angleAxis(glm::radians(70.0f), glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f))));
    Engine::Node& upright = context.CreateNode("upright", &rig);
    upright.SetLocalRotation(kTilt);
    upright.AddBehaviour<LookWorldUp>();
    Frame();
    const glm::quat world = upright.Rotation();
    // q and -q are the same rotation, so w may be 1 or -1.
    EXPECT_NEAR(std::abs(world.w), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(upright.Up() - glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
    // Up alone would leave a turn about the vertical unnoticed.
    EXPECT_NEAR(glm::length(upright.Forward() - glm::vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    // Turning the parent again is undone at the next step.
    rig.SetRotation(glm::angleAxis(glm::radians(-30.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    Frame();
    EXPECT_NEAR(glm::length(upright.Forward() - glm::vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
}

TEST_F(CameraRigTest, TheCamerasProjectionMovesWithTheRig) {
    // The rig reaches the hero within one frame, so the camera has the same offset from him at
    // both measurements.
    UseCameraSpeed(50.0f);
    Engine::Node& cameraNode = context.CreateNode("camera", &rig);
    cameraNode.SetLocalPosition(glm::vec3(0.0f, 20.0f, -12.0f));
    cameraNode.SetLocalRotation(kTilt);
    const auto& camera = cameraNode.AddBehaviour<Engine::Camera>();
    std::shared_ptr<Movement> movement = MakeHero(glm::vec3(0.0f));
    Frame();
    const glm::vec3 heroOnScreen = camera.WorldToScreenPoint(glm::vec3(0.0f));
    const glm::vec3 landmark(4.0f, 0.0f, 4.0f);
    const glm::vec3 landmarkOnScreen = camera.WorldToScreenPoint(landmark);

    movement->SetPosition(glm::vec3(8.0f, 0.0f, 6.0f));
    Frame();
    const glm::vec3 heroNow = camera.WorldToScreenPoint(glm::vec3(8.0f, 0.0f, 6.0f));
    EXPECT_NEAR(glm::length(heroNow - heroOnScreen), 0.0f, 1e-2f) << "the hero stays where he was on screen";
    // The landmark is fixed in the world, so its shift in pixels proves that the projection was
    // updated and not merely left as it was.
    EXPECT_GT(glm::length(camera.WorldToScreenPoint(landmark) - landmarkOnScreen), 100.0f)
        << "the world slides past";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
