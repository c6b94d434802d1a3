#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <vector>

#include "platform/Engine.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

// A living unit's bones follow its animation as kinematic bodies on a layer the units' capsules pass
// through, and bones of different skeletons pass through each other: nothing dynamic can touch them,
// so the step leaves them where they were. Whatever looks at them must still find them where the
// animation put them, awake or asleep as a bone carried along every step would be.

namespace ParkedBoneTests {
namespace {
namespace THEGAME_FILE_ID {

constexpr float kStep = 0.02f;
constexpr int kBoneLayer = 9;
constexpr int kCapsuleLayer = 8;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    if (glm::all(glm::epsilonEqual(a, b, eps))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

/// A unit standing on the ground: a dynamic capsule on layer 8 and, under its node, a kinematic
/// bone on layer 9 that the test moves as an animation would. With `witness`, a dynamic ball far
/// away on a layer that meets the bone's keeps the bone from being parked: the same scene as a
/// world that carries every bone along each step.
struct UnitScene {
    Engine::Context context;
    Engine::RigidBody* capsule = nullptr;
    Engine::RigidBody* bone = nullptr;
    Engine::Node* shoulder = nullptr;

    explicit UnitScene(bool witness) {
        Engine::PhysicsWorld& world = World();
        world.SetLayersCollide(kCapsuleLayer, kBoneLayer, false);
        world.SetSkeletonsCollide(kBoneLayer, false);
        Engine::Node& ground = context.CreateNode("ground");
        ground.SetPosition({0, -0.5f, 0});
        ground.AddBehaviour<Engine::BoxCollider>().SetSize({100, 1, 100});

        Engine::Node& unit = context.CreateNode("unit");
        unit.SetPosition({0, 1, 0});
        auto& shape = unit.AddBehaviour<Engine::CapsuleCollider>();
        shape.SetRadius(0.4f);
        shape.SetHeight(2.0f);
        shape.SetLayer(kCapsuleLayer);
        capsule = &unit.AddBehaviour<Engine::RigidBody>();
        capsule->SetConstraints(Engine::BodyConstraints::FreezeRotation |
                                Engine::BodyConstraints::FreezePositionY);

        // The animation turns the shoulder; the bone comes along as its parent moves.
        shoulder = &context.CreateNode("shoulder", &unit);
        shoulder->SetLocalPosition({0.6f, 0.5f, 0});
        Engine::Node& arm = context.CreateNode("arm", shoulder);
        arm.AddBehaviour<Engine::SphereCollider>().SetRadius(0.2f);
        arm.GetBehaviour<Engine::SphereCollider>()->SetLayer(kBoneLayer);
        bone = &arm.AddBehaviour<Engine::RigidBody>();
        bone->SetKinematic(true);

        if (witness) {
            Engine::Node& ball = context.CreateNode("witness");
            ball.SetPosition({50, 5, 50});
            ball.AddBehaviour<Engine::SphereCollider>().SetRadius(0.5f);
            ball.AddBehaviour<Engine::RigidBody>().SetUseGravity(false);
        }
        Step(1);
    }

    Engine::PhysicsWorld& World() { return context.Service<Engine::PhysicsWorld>(); }
    Engine::Node& Arm() { return bone->GetNode(); }

    void Step(int count) {
        for (int i = 0; i < count; ++i) {
            context.Step(kStep);
        }
    }
    /// The animation swings the arm forward a little every step.
    void Swing(int count) {
        for (int i = 0; i < count; ++i) {
            shoulder->SetLocalPosition(shoulder->LocalPosition() + glm::vec3(0, 0, 0.01f));
            context.Step(kStep);
        }
    }
};

TEST(ParkedBoneTest, ALineCastFindsTheBoneWhereTheAnimationPutIt) {
    UnitScene scene(false);
    scene.Swing(60);  // 0.6 forward of where it was first simulated
    const glm::vec3 at = scene.Arm().Position();
    ASSERT_TRUE(Near(at, {0.6f, 1.5f, 0.6f}, 1e-4f));
    const Engine::LayerMask bones = Engine::LayerBit(kBoneLayer);
    auto hit = scene.World().LineCast(at + glm::vec3(0, 2, 0), at - glm::vec3(0, 2, 0), bones);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->node, scene.Arm().Handle());
    EXPECT_NEAR(hit->point.y, at.y + 0.2f, 1e-4f);
    EXPECT_FALSE(scene.World().LineCast({0.6f, 3.5f, 0}, {0.6f, -0.5f, 0}, bones).has_value())
        << "nothing is left where it was first simulated";
}

TEST(ParkedBoneTest, ANewBodyThatCanTouchTheBoneMeetsItWhereTheAnimationPutIt) {
    UnitScene scene(false);
    scene.Swing(60);
    const glm::vec3 at = scene.Arm().Position();
    Engine::Node& ball = scene.context.CreateNode("ball");
    ball.SetPosition(at + glm::vec3(0, 0.5f, 0));  // resting on it
    ball.AddBehaviour<Engine::SphereCollider>().SetRadius(0.3f);
    Engine::RigidBody& body = ball.AddBehaviour<Engine::RigidBody>();
    scene.Step(1);
    EXPECT_GT(body.Velocity().y, -0.05f) << "held up from its first step";
    scene.Step(30);
    EXPECT_NEAR(body.Position().y, at.y + 0.5f, 0.05f) << "it lands on the bone";
}

TEST(ParkedBoneTest, ALineCastKeepsTheNearestOfTheBoneAndWhatIsBehindIt) {
    UnitScene scene(false);
    Engine::Node& wall = scene.context.CreateNode("wall");
    wall.SetPosition({3, 1.5f, 0.6f});
    wall.AddBehaviour<Engine::BoxCollider>().SetSize({1, 1, 1});
    scene.Swing(60);
    const Engine::LayerMask mask = Engine::LayerBit(kBoneLayer) | Engine::LayerBit(0);
    struct Case {
        glm::vec3 from;
        glm::vec3 to;
        Engine::Node* hits;
        float x;
    };
    for (const Case& c : {Case{{-2, 1.5f, 0.6f}, {6, 1.5f, 0.6f}, &scene.Arm(), 0.4f},
                          Case{{6, 1.5f, 0.6f}, {-2, 1.5f, 0.6f}, &wall, 3.5f}}) {
        auto hit = scene.World().LineCast(c.from, c.to, mask);
        ASSERT_TRUE(hit.has_value()) << c.hits->Name();
        EXPECT_EQ(hit->node, c.hits->Handle()) << c.hits->Name();
        EXPECT_NEAR(hit->point.x, c.x, 1e-4f) << c.hits->Name();
    }
}

TEST(ParkedBoneTest, ABoneThatGoesLimpHangsFromItsParkedBoneWhereTheAnimationPutIt) {
    UnitScene scene(false);
    Engine::Node& hand = scene.context.CreateNode("hand", &scene.Arm());
    hand.SetLocalPosition({0, -0.4f, 0});
    auto& shape = hand.AddBehaviour<Engine::SphereCollider>();
    shape.SetRadius(0.1f);
    shape.SetLayer(kBoneLayer);
    Engine::RigidBody& body = hand.AddBehaviour<Engine::RigidBody>();
    body.SetKinematic(true);
    auto& joint = hand.AddBehaviour<Engine::BoneJoint>();
    joint.SetConnectedBody(Engine::Ref<Engine::RigidBody>(scene.bone));
    joint.SetAnchor({0, 0.3f, 0});
    scene.Step(1);
    EXPECT_EQ(scene.World().SolvedJointCount(), 0) << "between two kinematic bones";
    scene.Swing(60);  // both bones parked, 0.6 forward of where they were first simulated
    body.SetKinematic(false);
    scene.Step(50);
    EXPECT_EQ(scene.World().SolvedJointCount(), 1);
    EXPECT_TRUE(Near(scene.Arm().Position(), {0.6f, 1.5f, 0.6f}, 1e-4f)) << "the held bone stays put";
    EXPECT_TRUE(Near(hand.Position(), {0.6f, 1.1f, 0.6f}, 0.05f)) << "hanging from it where it is now";
}

/// What a run shows of the bone, sampled at a few moments only: reading it brings it up to date.
struct BoneSample {
    bool sleeping;
    glm::vec3 position;
    glm::vec3 velocity;
};

std::vector<BoneSample> RunAndSample(bool witness) {
    UnitScene scene(witness);
    std::vector<BoneSample> samples;
    const auto sample = [&] {
        samples.push_back({scene.bone->IsSleeping(), scene.Arm().Position(), scene.bone->Velocity()});
    };
    scene.Step(150);  // never moved since it was first simulated
    sample();
    scene.Swing(150);  // longer than it takes a body to fall asleep
    sample();
    scene.Step(50);
    sample();
    scene.Step(60);  // 110 steps still
    sample();
    scene.Swing(3);
    sample();
    scene.Step(120);
    // Released while it stands still, far from where it was last looked at.
    scene.Arm().SetLocalPosition(scene.Arm().LocalPosition() + glm::vec3(0, 0, 0.5f));
    scene.Step(1);
    scene.bone->SetKinematic(false);
    scene.Step(10);
    sample();
    return samples;
}

TEST(ParkedBoneTest, AParkedBoneAnswersAsABoneCarriedAlongEveryStep) {
    const std::vector<BoneSample> parked = RunAndSample(false);
    const std::vector<BoneSample> carried = RunAndSample(true);
    ASSERT_EQ(parked.size(), carried.size());
    const std::vector<bool> sleeping = {true, false, false, true, false, false};
    ASSERT_EQ(parked.size(), sleeping.size());
    for (std::size_t i = 0; i < parked.size(); ++i) {
        EXPECT_EQ(carried[i].sleeping, sleeping[i]) << "sample " << i;
        EXPECT_EQ(parked[i].sleeping, carried[i].sleeping) << "sample " << i;
        EXPECT_TRUE(Near(parked[i].position, carried[i].position, 1e-6f)) << "sample " << i;
        EXPECT_TRUE(Near(parked[i].velocity, carried[i].velocity, 1e-6f)) << "sample " << i;
    }
    // Limp, it fell from where the animation left it: 0.5 further forward, and down.
    EXPECT_NEAR(parked.back().position.z, 2.03f, 1e-4f);
    EXPECT_LT(parked.back().velocity.y, -0.5f);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace ParkedBoneTests
