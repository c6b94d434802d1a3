/*
 * Projects world points through a camera placed on a node and compares the result with screen
 * positions worked out by hand. Screen x and y are in screen units with the origin at the bottom
 * left, and z is the depth along the camera's view, negative behind it. The fixture fixes the view
 * angle and screen size that the expected numbers rest on, and the table of cases varies only the
 * camera's pose and the point. The other tests move the node or its parents, or change the lens,
 * between projections, so a result left over from an earlier pose or lens would show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/Context.h"
#include "platform/render/Camera.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::Camera;

struct ProjectionCase {
    std::string name;
    glm::vec3 cameraPosition{0.0f};
    float cameraYaw = 0.0f;  // degrees about the up axis
    glm::vec3 world{0.0f};
    // Screen x, screen y and depth, in that order.
    glm::vec3 expected{0.0f};
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ProjectionCase& c, std::ostream* out) {
    *out << c.name;
}

// A 90° camera on a screen of 1000 × 500: at depth 10 the screen spans x in -20..20 and y in -10..10.
std::vector<ProjectionCase> Cases() {
    // With a 90° vertical view, half the height seen at depth 10 is 10 · tan 45° = 10, and the 2:1
    // screen doubles that to 20 across. A point at x = 10 thus lands at 500 + 10 / 20 · 500 = 750.
    // For the turned camera, (10, 0, -5) is 10 deep and 5 to the right: 500 + 5 / 20 · 500 = 625.
    // Behind the camera, x is scaled by the size of the depth, so a point on the right stays on
    // the right at 750 and is not mirrored.
    return {
        {"StraightAheadIsTheCentre", {}, 0.0f, {0, 0, 10}, {500, 250, 10}},
        {"TopRightCorner", {}, 0.0f, {20, 10, 10}, {1000, 500, 10}},
        {"BottomLeftCorner", {}, 0.0f, {-20, -10, 10}, {0, 0, 10}},
        {"HalfWayRight", {}, 0.0f, {10, 0, 10}, {750, 250, 10}},
        {"TwiceAsFarIsHalfAsFarFromTheCentre", {}, 0.0f, {20, 10, 20}, {750, 375, 20}},
        {"OffScreenPointsGoPastTheEdges", {}, 0.0f, {40, 0, 10}, {1500, 250, 10}},
        {"TheCameraPositionCounts", {5, 5, -10}, 0.0f, {5, 5, 0}, {500, 250, 10}},
        // Turned to look along +x, the camera's right is -z.
        {"TheCameraRotationCounts", {}, 90.0f, {10, 0, 0}, {500, 250, 10}},
        {"RightOfATurnedCamera", {}, 90.0f, {10, 0, -5}, {625, 250, 10}},
        {"BehindHasANegativeDepth", {}, 0.0f, {10, 0, -10}, {750, 250, -10}},
    };
}

class CameraTest : public testing::Test {
protected:
    CameraTest() {
        // The expected numbers in the table hold for this angle and this screen size only; change
        // them together.
        camera.SetFieldOfView(90.0f);
        camera.SetScreenSize({1000.0f, 500.0f});
    }

    // Declared first, because the node and the camera below are made from it.
    Engine::Context context;
    Engine::Node& node = context.CreateNode("camera");
    Camera& camera = node.AddBehaviour<Camera>();
};

class CameraProjection : public CameraTest, public testing::WithParamInterface<ProjectionCase> {};

TEST_P(CameraProjection, MapsWorldPointsToScreenUnitsAndDepth) {
    const ProjectionCase& c = GetParam();
    node.SetPosition(c.cameraPosition);
    // A positive turn about +y swings the forward axis from +z towards +x.
    node.SetRotation(glm::angleAxis(glm::radians(c.cameraYaw), glm::vec3(0, 1, 0)));
    const glm::vec3 screen = camera.WorldToScreenPoint(c.world);
    EXPECT_NEAR(screen.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(screen.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(screen.z, c.expected.z, 1e-4f);
    // Being in front must agree with the sign of the depth, and a depth of exactly zero does not
    // count as in front.
    EXPECT_EQ(camera.IsInFront(c.world), c.expected.z > 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraProjection, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ProjectionCase>& param) {
                             return param.param.name;
                         });

TEST_F(CameraTest, APointInTheCamerasPlaneIsBehindAndStaysFinite) {
    // The depth here is zero, so a plain division by it would give infinite coordinates.
    const glm::vec3 screen = camera.WorldToScreenPoint({3, 1, 0});
    EXPECT_FALSE(camera.IsInFront({3, 1, 0}));
    EXPECT_EQ(screen.z, 0.0f);
    EXPECT_TRUE(std::isfinite(screen.x) && std::isfinite(screen.y));
}

TEST_F(CameraTest, AScreenPointLeadsBackToItsWorldPoint) {
    node.SetPosition({3, 8, -12});
    node.LookAt({0, 0, 0});
    for (const glm::vec3 world : {glm::vec3(0, 0, 0), glm::vec3(2, -1, 4), glm::vec3(-6, 3, 1)}) {
        // The depth in z is what makes the way back possible: x and y alone would name a whole ray
        // of points.
        const glm::vec3 back = camera.ScreenToWorldPoint(camera.WorldToScreenPoint(world));
        EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
    }
    // The point looked at is on the screen's centre, as far away as the camera stands from it.
    const glm::vec3 centre = camera.WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 500.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 250.0f, 1e-2f);
    EXPECT_NEAR(centre.z, glm::length(glm::vec3(3, 8, -12)), 1e-3f);
}

TEST_F(CameraTest, ACameraOnAMovingRigProjectsFromWhereItStandsNow) {
    // The rig moves between projections, and moves again before the camera's place is read anew:
    // each projection sees the camera where it stands then.
    Engine::Node& rig = context.CreateNode("rig");
    Engine::Node& grandRig = context.CreateNode("grand rig");
    rig.SetParent(&grandRig);
    node.SetParent(&rig, false);
    EXPECT_EQ(camera.WorldToScreenPoint({0, 0, 10}), glm::vec3(500, 250, 10));
    rig.SetPosition({0, 0, -10});
    // The camera is now at z = -10, so the same point is 20 deep instead of 10.
    EXPECT_EQ(camera.WorldToScreenPoint({0, 0, 10}), glm::vec3(500, 250, 20));
    grandRig.SetPosition({5, 0, 0});
    grandRig.SetPosition({10, 0, 0});  // twice before a read
    // The rig's -10 in z and the grand rig's 10 in x add up: the camera stands at (10, 0, -10),
    // and the point lies 20 straight ahead.
    EXPECT_EQ(camera.WorldToScreenPoint({10, 0, 10}), glm::vec3(500, 250, 20));
    grandRig.SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    // The point is built from the node's present position and direction, so it is 10 deep and
    // centred only if the camera projects from that same pose.
    const glm::vec3 turned = camera.WorldToScreenPoint(node.Position() + node.Forward() * 10.0f);
    EXPECT_NEAR(turned.x, 500.0f, 1e-3f);
    EXPECT_NEAR(turned.z, 10.0f, 1e-4f);
    // Moves the camera's own node this time, after its parents were the ones to move.
    node.SetLocalPosition({0, 0, 5});
    EXPECT_NEAR(camera.WorldToScreenPoint(node.Position() + node.Forward() * 10.0f).z, 10.0f, 1e-4f);
}

TEST_F(CameraTest, ANarrowerViewSpreadsPointsFurther) {
    // 10 of the 20 units that half the screen spans at this depth gives 500 + 250 = 750.
    EXPECT_NEAR(camera.WorldToScreenPoint({10, 5, 10}).x, 750.0f, 1e-2f);  // projected at 90° first
    camera.SetFieldOfView(2.0f * glm::degrees(std::atan(0.5f)));           // half as high as at 90°
    // Half the height seen at depth 10 is now 10 · 0.5 = 5 and half the width 10, so (10, 5) falls
    // exactly on the top right corner.
    EXPECT_NEAR(camera.WorldToScreenPoint({10, 5, 10}).x, 1000.0f, 1e-2f);
    EXPECT_NEAR(camera.WorldToScreenPoint({10, 5, 10}).y, 500.0f, 1e-2f);
}

TEST_F(CameraTest, FieldOfViewAndScreenSizeStayUsable) {
    camera.SetFieldOfView(0.0f);
    EXPECT_EQ(camera.FieldOfView(), Camera::kMinFieldOfView);
    camera.SetFieldOfView(400.0f);
    EXPECT_EQ(camera.FieldOfView(), Camera::kMaxFieldOfView);
    camera.SetScreenSize({0.0f, -3.0f});
    // Each side is raised to at least 1 by itself, whether it was zero or negative.
    EXPECT_EQ(camera.ScreenSize(), glm::vec2(1.0f, 1.0f));
    // Projects with the widest view and the smallest screen still set from above.
    const glm::vec3 screen = camera.WorldToScreenPoint({1, 1, 5});
    EXPECT_TRUE(std::isfinite(screen.x) && std::isfinite(screen.y));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
