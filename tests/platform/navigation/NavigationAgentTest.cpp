/*
 * Walks agents over small levels of boxes and checks the paths, distances and end positions they
 * report. A test places its obstacles first, then the surface made from them, then an agent with a
 * destination, and steps the shared context through Frame or WalkOut in ticks of 0.02 s. That
 * fixed tick lets a check turn metres and speed into a number of frames. The closing test runs one
 * scripted crowd twice through RecordedRun and compares the recordings bit for bit.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/navigation/NavigationScene.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"

namespace NavigationTests {
namespace {
namespace THEGAME_FILE_ID {

/// How the walking unit is made.
enum class Body { None, Dynamic, Kinematic };

// One set-up of the walker. The name also ends the generated test's name, so it must be unique and
// free of spaces and punctuation.
struct Walker {
    std::string name;
    Body body;
    bool underAParent;
};

void PrintTo(const Walker& c, std::ostream* out) {
    *out << c.name;
}

class AroundTheWall : public NavigationScene, public ::testing::WithParamInterface<Walker> {};

TEST_P(AroundTheWall, AgentWalksAroundNotThroughAndArrives) {
    const Walker& c = GetParam();
    Ground();
    // The wall covers x -0.5 to 0.5 and z -5 to 5, so it cuts the straight line from start to goal
    // and leaves two equally long ways around.
    const Footprint wall = Wall({0, 0, 0}, {1, 0, 10});
    Surface();
    Engine::Node* parent = nullptr;
    if (c.underAParent) {
        // As bandits hang under their spawn point.
        parent = &context.CreateNode("spawn");
        parent->SetPosition({-2, 0, 3});
        parent->SetRotation(glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0)));
    }
    Engine::NavigationAgent& agent = Agent({-5, 0, 0}, 3.5f, parent);
    if (c.body != Body::None) {
        // A unit's body as movement makes it: upright, sliding on the ground's plane.
        Engine::Node& node = agent.GetNode();
        auto& capsule = node.AddBehaviour<Engine::CapsuleCollider>();
        capsule.SetCenter({0, 1.05f, 0});
        capsule.SetRadius(0.4f);
        capsule.SetLayer(8);
        auto& body = node.AddBehaviour<Engine::RigidBody>();
        body.SetKinematic(c.body == Body::Kinematic);
        body.SetConstraints(Engine::BodyConstraints::FreezePositionY |
                            Engine::BodyConstraints::FreezeRotationX |
                            Engine::BodyConstraints::FreezeRotationZ);
    }
    // No frame has run yet, so the surface must answer a path query from the moment it is added.
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));

    const std::vector<glm::vec3> track = WalkOut(agent);

    float closest = 1e9f;
    // Positions lie 0.07 m apart at 3.5 m/s, too close to step over a wall 1 m wide, and one
    // inside the wall measures 0.
    for (const glm::vec3& at : track) {
        closest = std::min(closest, wall.DistanceTo(at));
    }
    EXPECT_GE(closest, kRadius - 0.05f) << "the walker came within " << closest << " of the wall";
    EXPECT_LT(glm::distance(track.back(), glm::vec3(5, 0, 0)), 1e-4f) << Show(track.back());
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
    // With radius 0.5 and cells of 0.25, kWayAround is 2 * sqrt(4 * 4 + 5.5 * 5.5) + 2, about 15.6
    // m, which takes 4.46 s or 223 frames. The slack of 0.15 s also covers the extra standing
    // frame by which WalkOut sees the stop.
    EXPECT_NEAR(static_cast<float>(track.size()) * kFrame, kWayAround / 3.5f, 0.15f);
    // Turned to walk the last stretch: toward +x, and back from whichever end of the wall it took.
    const auto widest = std::max_element(
        track.begin(), track.end(),
        [](const glm::vec3& a, const glm::vec3& b) { return std::abs(a.z) < std::abs(b.z); });
    // From the corner at (1, 5.5) to the goal the heading is about (0.59, -0.81) in x and z.
    // Around the other end both z signs flip, so their product stays negative.
    const glm::vec3 forward = agent.GetNode().Forward();
    EXPECT_GT(forward.x, 0.5f);
    EXPECT_LT(forward.z * widest->z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Walkers, AroundTheWall,
                         ::testing::Values(Walker{"BareNode", Body::None, false},
                                           Walker{"DynamicBody", Body::Dynamic, false},
                                           Walker{"KinematicBody", Body::Kinematic, false},
                                           Walker{"UnderATurnedParent", Body::None, true},
                                           Walker{"DynamicBodyUnderAParent", Body::Dynamic, true}),
                         [](const ::testing::TestParamInfo<Walker>& param) { return param.param.name; });

// A walking agent holds its node's body still, so that the physics steps do not carry it off its
// path: a body given to the node while it walks, or one that takes a destroyed one's place.
TEST_F(NavigationScene, AWalkingAgentStopsTheBodyItsNodeHasNow) {
    Ground();
    Surface();
    Engine::NavigationAgent& agent = Agent({-6, 0, 2}, 2.0f);
    // The walk is 12 m at 0.04 m a frame and the test runs nine frames, so the agent is still on
    // its way at both checks.
    ASSERT_TRUE(agent.SetDestination({6, 0, 2}));
    Frame(3);
    Engine::Node& node = agent.GetNode();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "a body given while it walks" : "another in a destroyed one's place");
        auto& body = node.AddBehaviour<Engine::RigidBody>();
        body.SetUseGravity(false);
        Frame();
        // The push goes across the path, which runs along x; left alone it would carry the node
        // 0.06 m sideways in one step.
        body.SetVelocity({0, 0, 3});
        Frame();
        EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));
        // The agent walks a frame without a body before the next round adds one, so the second
        // round fails if it still holds on to the first body.
        body.Destroy();
        Frame();
    }
}

TEST_F(NavigationScene, RemainingDistanceShrinksBySpeedTimesFrameTime) {
    Ground();
    Surface();
    Engine::NavigationAgent& agent = Agent({-6, 0, 2}, 2.0f);
    ASSERT_TRUE(agent.SetDestination({6, 0, 2}));
    EXPECT_FLOAT_EQ(agent.RemainingDistance(), 12.0f) << "known as soon as the destination is set";
    float before = agent.RemainingDistance();
    int frames = 0;
    while (agent.RemainingDistance() > 0.0f && frames < 1000) {
        Frame();
        ++frames;
        const float step = before - agent.RemainingDistance();
        // The last frame is left out because it covers just the rest of the way, which may be less
        // than 0.04 m.
        if (agent.RemainingDistance() > 0.0f) {
            EXPECT_NEAR(step, 2.0f * kFrame, 1e-4f) << "frame " << frames;
        }
        before = agent.RemainingDistance();
    }
    EXPECT_NEAR(frames, 300, 1) << "12 m at 2 m/s, give or take the rounding of the last frame";
    EXPECT_EQ(agent.GetNode().Position(), glm::vec3(6, 0, 2));
}

TEST_F(NavigationScene, StopsAtTheStoppingDistanceAlongThePathAndStaysThere) {
    struct Case {
        float stopping;
        glm::vec3 start;
        float remainingAfter;  // what it reports once it stands
        float walked;          // how far it moved
    };
    Ground();
    Surface();
    Frame();
    // From x -5 to 5 is 10 m, so stopping 1.5 short leaves 8.5 walked. The last case starts 2 m
    // from the goal, already within its stopping distance of 3, so it stays put and reports those
    // 2 m.
    for (const Case& c : {Case{1.5f, {-5, 0, -8}, 1.5f, 8.5f}, Case{0.0f, {-5, 0, -8}, 0.0f, 10.0f},
                          Case{3.0f, {3, 0, -8}, 2.0f, 0.0f}}) {
        SCOPED_TRACE("stopping distance " + std::to_string(c.stopping));
        Engine::NavigationAgent& agent = Agent(c.start);
        agent.SetStoppingDistance(c.stopping);
        ASSERT_TRUE(agent.SetDestination({5, 0, -8}));
        const std::vector<glm::vec3> track = WalkOut(agent);
        EXPECT_EQ(agent.RemainingDistance(), c.remainingAfter);
        EXPECT_NEAR(glm::distance(track.back(), c.start), c.walked, 1e-3f);
        // Setting the same destination again, as a chase does every frame, keeps it standing.
        for (int i = 0; i < 10; ++i) {
            agent.SetDestination({5, 0, -8});
            Frame();
        }
        EXPECT_EQ(agent.RemainingDistance(), c.remainingAfter);
        EXPECT_EQ(agent.GetNode().Position(), track.back());
        agent.GetNode().Destroy();
    }
}

TEST_F(NavigationScene, AChasedGoalThatMovesIsFollowed) {
    Ground();
    Wall({0, 0, 0}, {1, 0, 10});
    Surface();
    Engine::NavigationAgent& agent = Agent({-5, 0, 0});
    agent.SetStoppingDistance(1.0f);
    // The quarry moves 4 m in 8 s, against 3.5 m/s for the agent. It starts nearer the wall's end
    // at z -5, which makes that way the shorter. The agent clears the wall after about 8.8 m or
    // 2.5 s, while the quarry is still near z -0.7, so the shorter way does not change sides under
    // it.
    glm::vec3 quarry(5, 0, -2);
    for (int i = 0; i < 400; ++i) {
        quarry.z = -2.0f + 4.0f * static_cast<float>(i) / 400.0f;  // walks slowly along the wall
        agent.SetDestination(quarry);
        Frame();
    }
    EXPECT_NEAR(glm::distance(agent.GetNode().Position(), quarry), 1.0f, 0.1f);
}

TEST_F(NavigationScene, ANodeMovedByOthersStartsAFreshPathFromWhereItIs) {
    Ground();
    const Footprint wall = Wall({0, 0, 0}, {1, 0, 10});
    Surface();
    Engine::NavigationAgent& agent = Agent({-5, 0, -8});
    ASSERT_TRUE(agent.SetDestination({5, 0, -8}));
    Frame(20);
    // Code puts the unit behind the wall, and a bit into it: it is pushed back onto the surface.
    agent.GetNode().SetPosition({-0.7f, 0, 2});
    // The agent reacts to the move when it is next stepped. At x -0.7 the node is 0.2 m from the
    // wall's face at -0.5, inside the 0.5 m an agent keeps off.
    Frame();
    EXPECT_GE(wall.DistanceTo(agent.GetNode().Position()), kRadius - 0.05f);
    const std::vector<glm::vec3> corners = agent.RemainingCorners();
    ASSERT_GE(corners.size(), 3u) << "around the wall's south end";
    // The first corner is where the agent stands, so index 1 is its first turn, and the size check
    // above keeps the index in range.
    EXPECT_LT(corners[1].z, -5.0f);
    WalkOut(agent);
    EXPECT_LT(glm::distance(agent.GetNode().Position(), glm::vec3(5, 0, -8)), 1e-4f);
}

TEST_F(NavigationScene, AnUnreachableDestinationLeadsToTheNearestReachablePoint) {
    Ground();
    Wall({4, 0, 1.7f}, {3.8f, 0, 0.4f}, "pen north");
    Wall({4, 0, -1.7f}, {3.8f, 0, 0.4f}, "pen south");
    Wall({5.7f, 0, 0}, {0.4f, 0, 3.0f}, "pen east");
    Wall({2.3f, 0, 0}, {0.4f, 0, 3.0f}, "pen west");
    Surface();
    Engine::NavigationAgent& agent = Agent({-5, 0, 0});
    // A path that ends short of the goal still counts as success here; IsPathPartial tells the two
    // apart.
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    EXPECT_TRUE(agent.IsPathPartial());
    WalkOut(agent);
    // The pen's outer faces are at x 2.1 and 5.9 and z -1.9 and 1.9. Adding the radius, the east
    // side is 1.4 m from the goal, the north and south 2.4 m and the west 3.4 m, so the agent
    // walks round to the far side.
    EXPECT_LT(glm::distance(agent.GetNode().Position(), glm::vec3(5.9f + kRadius, 0, 0)), kCell + 0.05f)
        << Show(agent.GetNode().Position());
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
}

TEST_F(NavigationScene, AnAgentOnNoSurfaceStandsAndReportsNoPath) {
    Ground();
    Surface();
    Engine::NavigationAgent& agent = Agent({0, 30, 0});  // far above the ground
    // The failed call still leaves the destination set, which the end of this test relies on.
    EXPECT_FALSE(agent.SetDestination({5, 0, 0}));
    Frame(10);
    EXPECT_EQ(agent.GetNode().Position(), glm::vec3(0, 30, 0));
    EXPECT_FALSE(agent.HasPath());
    EXPECT_FALSE(agent.IsOnSurface());
    // Without a path the distance is 0 as well, so 0 alone does not mean arrival; HasPath has to
    // be asked too.
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
    // Brought down onto the ground, it walks to the destination it was given.
    agent.GetNode().SetPosition({0, 0, 0});
    WalkOut(agent);
    EXPECT_LT(glm::distance(agent.GetNode().Position(), glm::vec3(5, 0, 0)), 1e-4f);
}

TEST_F(NavigationScene, AnUpdateThatOpensAWayIsWalkedFromTheFrameItLands) {
    Ground();
    Wall({0, 0, 0}, {1, 0, 10});
    // Wall returns a footprint, so its node is picked up as the newest root, before Surface adds a
    // root of its own.
    Engine::Node& wall = *context.Roots().back();
    Engine::NavigationSurface& surface = Surface();
    Engine::NavigationAgent& agent = Agent({-5, 0, 0});
    ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
    Frame();
    const float aroundTheWall = agent.RemainingDistance();
    wall.Hide();
    surface.UpdateNavMesh();
    // Stops one frame short of the landing, so that the single Frame after the loop is the one
    // that brings the new mesh.
    for (int i = 1; i < surface.updateFrames; ++i) {
        Frame();
        EXPECT_GT(agent.RemainingDistance(), 7.0f) << "still the way around, frame " << i;
    }
    const float before = agent.RemainingDistance();
    Frame();
    // The way around has about 14.9 m left and the straight line about 9.6 m, a drop far beyond
    // the 0.07 m of an ordinary frame.
    EXPECT_LT(agent.RemainingDistance(), before - 3.0f) << "straight across now";
    EXPECT_LT(agent.RemainingDistance(), aroundTheWall);
    EXPECT_EQ(agent.RemainingCorners().size(), 2u);
}

/// Every walker's position and rotation after every frame, as raw bits.
std::vector<std::uint32_t> RecordedRun(bool slowWorkerWait) {
    // The using declarations open the fixture's protected members to this function, and the empty
    // TestBody makes the class concrete, so a scene can be built by hand with a fresh context for
    // each run.
    struct Scene : NavigationScene {
        using NavigationScene::Agent;
        using NavigationScene::context;
        using NavigationScene::Frame;
        using NavigationScene::Ground;
        using NavigationScene::Surface;
        using NavigationScene::Wall;
        void TestBody() override {}
    } scene;
    scene.Ground();
    scene.Wall({0, 0, 0}, {1, 0, 10});
    scene.Wall({-4, 0, 6}, {4, 0, 1}, "crate");
    Engine::Node& wall = *scene.context.Roots()[1];
    Engine::NavigationSurface& surface = scene.Surface();
    std::vector<Engine::NavigationAgent*> agents;
    for (int i = 0; i < 6; ++i) {
        Engine::NavigationAgent& agent =
            scene.Agent({-6.0f + 0.7f * static_cast<float>(i), 0, -4.0f + 1.5f * static_cast<float>(i)},
                        2.0f + 0.3f * static_cast<float>(i));
        agent.SetStoppingDistance(0.25f * static_cast<float>(i % 3));
        agents.push_back(&agent);
    }
    std::vector<std::uint32_t> bits;
    // Bits are compared instead of floats so that even a difference in the last place, or between
    // 0 and -0, counts.
    auto keep = [&bits](float value) {
        std::uint32_t raw;
        std::memcpy(&raw, &value, sizeof raw);
        bits.push_back(raw);
    };
    for (int frame = 0; frame < 240; ++frame) {
        for (std::size_t i = 0; i < agents.size(); ++i) {
            // Time comes from the frame number and not from a clock, so both runs set the same
            // destinations.
            const float t = static_cast<float>(frame) * 0.01f;
            agents[i]->SetDestination(
                {6.0f - static_cast<float>(i), 0, 4.0f * std::sin(t + static_cast<float>(i))});
        }
        if (frame == 60) {
            wall.Hide();
            surface.UpdateNavMesh();
            // The wait gives a build running beside the frames time to finish before the next
            // step. Since an update lands after a counted number of frames, finishing early must
            // not change the recording.
            if (slowWorkerWait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        scene.Frame();
        for (Engine::NavigationAgent* agent : agents) {
            const glm::vec3 p = agent->GetNode().Position();
            const glm::quat q = agent->GetNode().Rotation();
            for (float v : {p.x, p.y, p.z, q.w, q.x, q.y, q.z, agent->RemainingDistance()}) {
                keep(v);
            }
        }
    }
    return bits;
}

TEST(NavigationDeterminism, TwoRunsAreIdenticalWhateverTheWorkersPace) {
    const std::vector<std::uint32_t> first = RecordedRun(false);
    const std::vector<std::uint32_t> second = RecordedRun(true);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_TRUE(first == second);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace NavigationTests
