/*
 * Builds small scenes of ground, walls and posts and checks the paths and nearest points a
 * navigation surface answers with. Colliders and settings must be in place before the first query
 * or frame, because that is when the surface builds its data. From then on a changed collider
 * counts only through UpdateNavMesh, which reads the colliders at once and lands the result
 * updateFrames frames later. The tests up to the failed build look at what one build makes of a
 * scene; those on UpdateTest start from a built surface and count frames, pending updates and data
 * versions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "platform/navigation/Navigation.h"
#include "platform/navigation/NavigationScene.h"
#include "platform/navigation/NearestNote.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace NavigationTests {
namespace {
namespace THEGAME_FILE_ID {

using Status = Engine::NavigationPath::Status;

// Adds nothing to the scene; it gives these tests their own suite name and is the base of the
// parameterized fixtures below.
class SurfaceTest : public NavigationScene {};

TEST_F(SurfaceTest, PathGoesAroundTheWallAndKeepsTheAgentRadiusFromIt) {
    Ground();
    // The wall covers x -0.5 to 0.5 and z -5 to 5, so the straight way along z 0 runs into its
    // middle.
    const Footprint wall = Wall({0, 0, 0}, {1, 0, 10});
    Engine::NavigationSurface& surface = Surface();

    const Engine::NavigationPath path = surface.CalculatePath({-5, 0, 0}, {5, 0, 0});

    ASSERT_EQ(path.status, Status::Complete);
    // Three is the least a detour can have: the start, one turn at an end of the wall, and the
    // goal.
    ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the wall";
    EXPECT_EQ(path.corners.front(), glm::vec3(-5, 0, 0));
    EXPECT_EQ(path.corners.back(), glm::vec3(5, 0, 0));
    // The two bounds work as a pair: the first fails if the path cuts into the agent's radius, the
    // second if it swings out wider than the surface needs to.
    EXPECT_GE(Clearance(path.corners, wall), kRadius - 0.05f);
    EXPECT_LE(Clearance(path.corners, wall), kKeptOff + 0.05f) << "it hugs the wall's end";
    EXPECT_NEAR(path.Length(), kWayAround, 0.3f);
    for (const glm::vec3& corner : path.corners) {
        EXPECT_EQ(corner.y, 0.0f) << "corners stand on the real ground, not on the mesh's cells";
    }
}

TEST_F(SurfaceTest, AnOpenGroundGivesTheStraightPath) {
    Ground();
    Engine::NavigationSurface& surface = Surface();
    const Engine::NavigationPath path = surface.CalculatePath({-5, 0, 1}, {5, 0, -1});
    ASSERT_EQ(path.status, Status::Complete);
    // Exactly the two points asked for: borders inside the mesh must not show up as extra corners,
    // and the ends must not snap to cells.
    EXPECT_EQ(path.corners, (std::vector<glm::vec3>{{-5, 0, 1}, {5, 0, -1}}));
}

// A destination the agent cannot stand on or get to. Complete is expected where the destination
// has no ground of its own but the walkable point nearest to it can be reached; Partial where it
// lies on walkable ground that is cut off.
struct Unreachable {
    std::string name;
    glm::vec3 destination;
    Status status;
    glm::vec3 end;  // where the path ends, within a cell or so
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then show the case's name instead of its raw bytes.
void PrintTo(const Unreachable& c, std::ostream* out) {
    *out << c.name;
}

// SurfaceTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UnreachableTest : public SurfaceTest, public ::testing::WithParamInterface<Unreachable> {};

TEST_P(UnreachableTest, PathEndsAtTheNearestReachablePoint) {
    const Unreachable& c = GetParam();
    Ground(30.0f);
    // A closed pen around (4, 0, 0): walls 0.4 thick, inside 3 by 3, walkable but cut off.
    Wall({4, 0, 1.7f}, {3.8f, 0, 0.4f}, "pen north");
    Wall({4, 0, -1.7f}, {3.8f, 0, 0.4f}, "pen south");
    // The north and south walls run from x 2.1 to 5.9 and so cover the ends of the east and west
    // walls, which reach z -1.5 to 1.5. That leaves no gap at the pen's corners.
    Wall({5.7f, 0, 0}, {0.4f, 0, 3.0f}, "pen east");
    Wall({2.3f, 0, 0}, {0.4f, 0, 3.0f}, "pen west");
    Engine::NavigationSurface& surface = Surface();

    const Engine::NavigationPath path = surface.CalculatePath({-5, 0, 0}, c.destination);

    ASSERT_EQ(path.status, c.status);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(path.corners.empty());
    EXPECT_LE(glm::distance(path.corners.back(), c.end), kCell + 0.1f)
        << Show(path.corners.back()) << " instead of " << Show(c.end);
}

// The ground is 30 wide, so it ends at x 15 and an agent's centre can get no nearer than its
// radius to that edge. The lambda turns each name into part of the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Destinations, UnreachableTest,
    ::testing::Values(
        // Inside the pen: the nearest point outside is east of it, off the east wall's outer face
        // (x 5.9).
        Unreachable{"InsideAClosedPen", {5.0f, 0, 0}, Status::Partial, {5.9f + kRadius, 0, 0}},
        Unreachable{"BeyondTheGroundsEdge", {40, 0, 2}, Status::Complete, {15.0f - kRadius, 0, 2}},
        Unreachable{"HighAboveTheGround", {-3, 20, 3}, Status::Complete, {-3, 0, 3}}),
    [](const ::testing::TestParamInfo<Unreachable>& param) { return param.param.name; });

TEST_F(SurfaceTest, NearestPointRespectsItsDistance) {
    Ground(10.0f);
    Engine::NavigationSurface& surface = Surface();
    const std::optional<glm::vec3> near = surface.NearestPoint({2, 1.5f, -1});
    ASSERT_TRUE(near.has_value());
    // Over walkable ground only the height changes: x and z come back exactly as asked.
    EXPECT_EQ(*near, glm::vec3(2, 0, -1));
    // The ground lies 1.5 below the point, outside a limit of 1.
    EXPECT_FALSE(surface.NearestPoint({2, 1.5f, -1}, 1.0f).has_value());
    EXPECT_FALSE(surface.NearestPoint({20, 0, 0}, 5.0f).has_value()) << "the ground ends at 5 - radius";
    // Without a limit the search still reaches the edge, about 15 away, which the limit of 5 above
    // ruled out.
    const std::optional<glm::vec3> far = surface.NearestPoint({20, 0, 0});
    ASSERT_TRUE(far.has_value());
    EXPECT_NEAR(far->x, 5.0f - kRadius, kCell);
    // Comparisons with NaN are false, so such a point can slip through an ordinary range check.
    // Both queries must find nothing, even when a single coordinate is NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(surface.NearestPoint({nan, 0, 0}).has_value());
    EXPECT_FALSE(surface.CalculatePath({0, 0, 0}, {0, nan, 0}).Found());
}

// The surface keeps its latest answers by what was asked; asked again, after thousands of other
// questions, in another order, it answers exactly as the first time, and a nearer limit is
// another question.
TEST_F(SurfaceTest, NearestPointsAskedAgainAreAnsweredAsAtFirst) {
    Ground(10.0f);
    Wall({0, 0, 0}, {1, 0, 6});
    Engine::NavigationSurface& surface = Surface();
    std::vector<glm::vec3> asked;
    // A grid of 60 by 50 different points, x from -9 to 8.7 and z from -8.75 to 8.4, at heights 0
    // to 1.5. It reaches past the ground, which ends at 5 on each side. For example, i 61 gives
    // (-8.7, 1.25, -8.4).
    for (int i = 0; i < 3000; ++i) {
        asked.push_back({static_cast<float>(i % 60) * 0.3f - 9.0f, static_cast<float>(i % 7) * 0.25f,
                         static_cast<float>(i / 60) * 0.35f - 8.75f});
    }
    std::vector<std::optional<glm::vec3>> first;
    for (const glm::vec3& point : asked) {
        first.push_back(surface.NearestPoint(point));
    }
    // Backwards, so the questions come in another order. The test runs before the decrement, so
    // the unsigned index goes from 2999 to 0 and the body never sees it wrap.
    for (std::size_t i = asked.size(); i-- > 0;) {
        ASSERT_EQ(surface.NearestPoint(asked[i]), first[i]) << Show(asked[i]);
        const std::optional<glm::vec3> near = surface.NearestPoint(asked[i], 0.5f);
        // If the nearest point of all is farther than 0.5, nothing else can lie within 0.5.
        // Otherwise the tighter limit must not change the answer, and a question that had no
        // answer still has none.
        if (first[i] && glm::distance(*first[i], asked[i]) > 0.5f) {
            EXPECT_FALSE(near.has_value()) << Show(asked[i]);
        } else {
            EXPECT_EQ(near, first[i]) << Show(asked[i]);
        }
    }
}

/// What a surface of layer 0 makes of a wall across the way, by what the wall is.
struct Obstacle {
    std::string name;
    int layer;
    // Whether the wall also carries a RigidBody, which takes it out of the static colliders even
    // if it never moves.
    bool onABody;
    bool hidden;
    // Whether the path has to bend around the wall.
    bool blocks;
};

void PrintTo(const Obstacle& c, std::ostream* out) {
    *out << c.name;
}

class ObstacleTest : public SurfaceTest, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(ObstacleTest, OnlyStaticCollidersOfTheSurfacesLayersAreObstacles) {
    const Obstacle& c = GetParam();
    Ground();
    // Stands on the ground from y 0 to 2 and spans z -5 to 5, right across the way.
    Engine::Node& wall = Box("wall", {0, 1, 0}, {1, 2, 10}, c.layer);
    if (c.onABody) {
        // A kinematic body is not moved by gravity, so the wall stays across the way and only its
        // having a body can make the difference.
        wall.AddBehaviour<Engine::RigidBody>().SetKinematic(true);
    }
    if (c.hidden) {
        wall.Hide();
    }
    Engine::NavigationSurface& surface = Surface();
    const Engine::NavigationPath path = surface.CalculatePath({-5, 0, 0}, {5, 0, 0});
    ASSERT_EQ(path.status, Status::Complete);
    // The path is complete in all four cases; a third corner is what tells a detour from the
    // straight line.
    EXPECT_EQ(path.corners.size() > 2, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Walls, ObstacleTest,
                         ::testing::Values(Obstacle{"StaticOnLayer0", 0, false, false, true},
                                           Obstacle{"OnAnotherLayer", 8, false, false, false},
                                           Obstacle{"OnABody", 0, true, false, false},
                                           Obstacle{"Hidden", 0, false, true, false}),
                         [](const ::testing::TestParamInfo<Obstacle>& param) { return param.param.name; });

TEST_F(SurfaceTest, RoundCollidersAreCutOutWholeAndTheLayerListIsObeyed) {
    Ground();
    Engine::Node& post = context.CreateNode("post");
    // The centre is 0.5 above the ground, so the ball is only about 0.87 in radius where it meets
    // the ground and its full 1 higher up. The corners below must keep clear of the full 1.
    post.SetPosition({0, 0.5f, 0});
    post.SetLocalScale({2, 2, 2});  // a ball of radius 1, as the physics world scales it
    auto& ball = post.AddBehaviour<Engine::SphereCollider>();
    ball.SetRadius(0.5f);
    ball.SetLayer(3);
    Engine::NavigationSurface& surface = Surface();
    // Set before the first query, so the first build already reads it. Without layer 3 in the list
    // the ball would be no obstacle.
    surface.settings.layers = {0, 3};
    const Engine::NavigationPath path = surface.CalculatePath({-5, 0, 0}, {5, 0, 0});
    ASSERT_EQ(path.status, Status::Complete);
    ASSERT_GT(path.corners.size(), 2u);
    for (const glm::vec3& corner : path.corners) {
        EXPECT_GE(glm::length(glm::vec2(corner.x, corner.z)), 1.0f + kRadius - 0.05f) << Show(corner);
    }
}

TEST_F(SurfaceTest, NothingWalkableIsSaidOnceAndAnswersNothing) {
    struct Case {
        std::string name;
        bool post;
        std::string says;
    };
    for (const Case& c : {Case{"NoColliderAtAll", false, "no static collider lies on its layers"},
                          Case{"OnlyAThinPost", true,
                               "its 1 static collider leaves no ground wide and high enough for an agent of "
                               "radius 0.5 and height 2"}}) {
        SCOPED_TRACE(c.name);
        // A context of its own for each case, so neither colliders nor log lines carry over from
        // the other.
        Engine::Context own;
        Engine::Node& node = own.CreateNode("navigation");
        auto& surface = node.AddBehaviour<Engine::NavigationSurface>();
        if (c.post) {
            Engine::Node& post = own.CreateNode("post");
            post.SetPosition({0, 1, 0});
            // Its top is 0.3 across, while an agent of radius 0.5 needs 1.
            post.AddBehaviour<Engine::BoxCollider>().SetSize({0.3f, 2, 0.3f});
        }
        own.Step(kFrame);
        EXPECT_FALSE(surface.IsWalkable());
        EXPECT_FALSE(surface.CalculatePath({0, 0, 0}, {1, 0, 1}).Found());
        EXPECT_FALSE(surface.NearestPoint({0, 0, 0}).has_value());
        surface.UpdateNavMesh();
        for (int i = 0; i < 5; ++i) {
            own.Step(kFrame);
        }
        ASSERT_EQ(own.GetLog().Lines().size(), 1u) << "a second empty build says nothing new";
        EXPECT_NE(own.GetLog().Lines()[0].text.find("surface \"navigation\" has nothing walkable: " + c.says),
                  std::string::npos)
            << own.GetLog().Lines()[0].text;
    }
}

TEST_F(SurfaceTest, AFailedBuildKeepsTheGroundAndSaysWhy) {
    Ground();
    Engine::NavigationSurface& surface = Surface();
    // Builds once with the good settings, so there is ground for the failed build to keep.
    Frame();
    ASSERT_TRUE(surface.IsWalkable());
    // A grid so fine that the ground would need more tiles than a surface holds.
    surface.settings.cellSize = 0.01f;
    // Counted in cells: a tile is 16 times 0.01, or 0.16, on a side, so 10 units of ground already
    // take 63 tiles in a row.
    surface.settings.tileSize = 16;
    surface.UpdateNavMesh();
    Frame(surface.updateFrames);
    EXPECT_TRUE(surface.IsWalkable());
    // A failed build still uses up its request; it does not stay pending or try again.
    EXPECT_EQ(surface.PendingUpdates(), 0);
    ASSERT_EQ(context.GetLog().Lines().size(), 1u);
    EXPECT_NE(
        context.GetLog().Lines()[0].text.find("could not be built and keeps its ground: the colliders span"),
        std::string::npos)
        << context.GetLog().Lines()[0].text;
}

// A ground cut by a wall, with the first build already done, so each test starts at data version
// 1. Both pointers are borrowed from the context's scene.
class UpdateTest : public NavigationScene {
protected:
    Engine::NavigationSurface* surface = nullptr;
    Engine::Node* wall = nullptr;

    void SetUp() override {
        Ground();
        Wall({0, 0, 0}, {1, 0, 10});
        // Wall() returns a footprint and not the node, so the node is taken as the newest root.
        // This has to come before Surface().
        wall = context.Roots().back();
        surface = &Surface();
        Frame();  // the surface starts and builds at once
    }

    // Only asks and never requests an update, so it shows the data in force at that moment.
    bool Blocked() { return surface->CalculatePath({-5, 0, 0}, {5, 0, 0}).corners.size() > 2; }
};

TEST_F(UpdateTest, TakesEffectExactlyUpdateFramesLater) {
    ASSERT_EQ(surface->DataVersion(), 1u);
    ASSERT_TRUE(Blocked());
    wall->Hide();
    EXPECT_TRUE(Blocked()) << "hiding a collider alone changes nothing";
    surface->UpdateNavMesh();
    EXPECT_EQ(surface->PendingUpdates(), 1);
    // Even a worker that is done long before changes nothing until the landing frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Runs one frame short of updateFrames; with 3, frames 1 and 2 still show the old data and the
    // Frame() after the loop lands the new.
    for (int i = 1; i < surface->updateFrames; ++i) {
        Frame();
        EXPECT_TRUE(Blocked()) << "frame " << i;
        EXPECT_EQ(surface->DataVersion(), 1u);
    }
    Frame();
    EXPECT_EQ(surface->DataVersion(), 2u);
    EXPECT_EQ(surface->PendingUpdates(), 0);
    EXPECT_FALSE(Blocked());
}

// An agent keeps a note of its last search for the ground under it and plans from that point:
// the note answers only the very same question, and only for the data that answered it.
TEST_F(UpdateTest, ANoteAnswersOnlyTheSameQuestionOfTheSameData) {
    const glm::vec3 start(-5, 0.05f, 0);
    const glm::vec3 goal(5, 0, 0);
    const float reach = surface->PlacementDistance();
    Engine::NearestNote note;
    // The first call fills the note; the second, without one, is the reference answer.
    ASSERT_EQ(surface->NearestPoint(start, reach, &note), surface->NearestPoint(start, reach));
    const Engine::NavigationPath noted = surface->CalculatePath(start, goal, &note);
    EXPECT_EQ(noted.corners, surface->CalculatePath(start, goal).corners);
    EXPECT_TRUE(Blocked());
    // Another place, or another distance, is another question.
    EXPECT_FALSE(surface->NearestPoint({20, 0, 0}, 5.0f, &note).has_value());
    EXPECT_TRUE(surface->NearestPoint({20, 0, 0}, 50.0f, &note).has_value());
    // The questions at x 20 took over the note, so the start is asked again. The note then holds
    // an answer of the old data when the new data lands.
    ASSERT_TRUE(surface->NearestPoint(start, reach, &note).has_value());

    // New data: the wall is gone, and the note of the old data is not taken for the new.
    wall->Hide();
    surface->UpdateNavMesh();
    for (int i = 0; i < surface->updateFrames; ++i) {
        Frame();
    }
    ASSERT_FALSE(Blocked());
    const Engine::NavigationPath after = surface->CalculatePath(start, goal, &note);
    EXPECT_EQ(after.corners, surface->CalculatePath(start, goal).corners);
    EXPECT_EQ(after.corners.size(), 2u) << "straight across where the wall stood";
}

TEST_F(UpdateTest, AnUpdateThatChangesNothingStillLandsOnItsFrame) {
    // The surface reuses the data of the build before, and still keeps to the frames of an update.
    surface->UpdateNavMesh();
    for (int i = 1; i < surface->updateFrames; ++i) {
        Frame();
        // The version must wait as well: it rises when the update lands, even if the ground comes
        // out the same.
        EXPECT_EQ(surface->DataVersion(), 1u) << "frame " << i;
        EXPECT_EQ(surface->PendingUpdates(), 1);
    }
    Frame();
    EXPECT_EQ(surface->DataVersion(), 2u);
    EXPECT_EQ(surface->PendingUpdates(), 0);
    EXPECT_TRUE(Blocked());
}

TEST_F(UpdateTest, EachRequestIsOneUpdateReadingTheCollidersAsTheyWereAtTheRequest) {
    surface->updateFrames = 2;
    wall->Hide();
    // The wall is hidden only while this request is made, which is enough, because the colliders
    // are read here and not when the update lands.
    surface->UpdateNavMesh();  // without the wall
    wall->Show();
    surface->UpdateNavMesh();  // with it again
    EXPECT_EQ(surface->PendingUpdates(), 2);
    Frame();
    surface->UpdateNavMesh();  // one frame later, also with it
    // Two frames after the first two requests and one after the third: versions 2 and 3 land here,
    // and version 4 on the next frame.
    Frame();
    // The first two land together, in the order asked: the wall is back.
    EXPECT_EQ(surface->DataVersion(), 3u);
    EXPECT_TRUE(Blocked());
    // No request follows, so this must not show in the update still under way.
    wall->Hide();
    Frame();
    EXPECT_EQ(surface->DataVersion(), 4u);
    EXPECT_TRUE(Blocked()) << "the third update read the wall when it was asked for";
    EXPECT_EQ(surface->PendingUpdates(), 0);
}

TEST_F(UpdateTest, AnUpdateOfADestroyedSurfaceLandsNowhere) {
    surface->UpdateNavMesh();
    surface->GetNode().Destroy();
    // One frame past the landing frame, so the update has had its moment to land on the destroyed
    // surface.
    Frame(surface->updateFrames + 1);
    EXPECT_TRUE(context.Service<Engine::Navigation>().Surfaces().empty());
    EXPECT_FALSE(context.Service<Engine::Navigation>().CalculatePath({-5, 0, 0}, {5, 0, 0}).Found());
}

TEST_F(UpdateTest, TheContextQueriesThroughTheSurfaceTheStartLiesOn) {
    Engine::Navigation& navigation = context.Service<Engine::Navigation>();
    EXPECT_EQ(navigation.SurfaceNear({-5, 0, 0}), surface);
    EXPECT_EQ(navigation.SurfaceNear({-5, 50, 0}), nullptr) << "too far above";
    EXPECT_GT(navigation.CalculatePath({-5, 0, 0}, {5, 0, 0}).corners.size(), 2u);
    // The start alone picks the surface, so a good goal does not help a start that is near none.
    EXPECT_FALSE(navigation.CalculatePath({-5, 50, 0}, {5, 0, 0}).Found());
    // Unlike hiding a wall, this takes effect at once, with no update and no frame.
    surface->GetNode().Hide();
    EXPECT_EQ(navigation.SurfaceNear({-5, 0, 0}), nullptr) << "a hidden surface is not walked";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace NavigationTests
