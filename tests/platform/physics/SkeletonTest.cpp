#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/PhysicsScene.h"

// Bones joined into skeletons: joints that hold, limbs that hang, skeletons that pass through one
// another.

namespace PhysicsTests {
namespace {
namespace THEGAME_FILE_ID {

struct SkeletonCase {
    const char* name;
    int ballLayer;
    bool skeletonsApart;
    bool landsOnTheShelf;
};

class SkeletonLayerTest : public PhysicsTest, public ::testing::WithParamInterface<SkeletonCase> {};

TEST_P(SkeletonLayerTest, ABallDroppedOnAnotherSkeletonsBone) {
    const SkeletonCase& c = GetParam();
    Ground(0.0f);
    // The shelf: a kinematic bone on layer 9 with a limp one hanging from it, off to the side.
    Engine::Node& shelf = context.CreateNode("shelf");
    shelf.SetPosition({0, 1, 0});
    auto& board = shelf.AddBehaviour<Engine::BoxCollider>();
    board.SetSize({2, 0.2f, 2});
    board.SetLayer(9);
    Engine::RigidBody& shelfBody = shelf.AddBehaviour<Engine::RigidBody>();
    shelfBody.SetKinematic(true);
    Bone(context, {3, 1, 0}, &shelfBody);
    World().SetSkeletonsCollide(9, !c.skeletonsApart);
    EXPECT_EQ(World().SkeletonsCollide(9), !c.skeletonsApart);

    Engine::RigidBody& ball = Ball({0, 3, 0}, 0.3f);
    ball.GetNode().GetBehaviour<Engine::SphereCollider>()->SetLayer(c.ballLayer);
    StepTimes(150);
    EXPECT_NEAR(ball.Position().y, c.landsOnTheShelf ? 1.4f : 0.3f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    PhysicsTest, SkeletonLayerTest,
    ::testing::Values(SkeletonCase{"BonePassesThroughWhereSkeletonsAreApart", 9, true, false},
                      SkeletonCase{"BoneLandsWhereSkeletonsMeet", 9, false, true},
                      SkeletonCase{"BodyOnAnotherLayerLands", 4, true, true}),
    [](const ::testing::TestParamInfo<SkeletonCase>& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, BonesOfOneSkeletonStillMeetWhereSkeletonsAreApart) {
    World().SetSkeletonsCollide(9, false);
    Engine::Node& root = context.CreateNode("root");
    root.SetPosition({0, 1, 0});
    root.AddBehaviour<Engine::SphereCollider>().SetLayer(9);
    Engine::RigidBody& rootBody = root.AddBehaviour<Engine::RigidBody>();
    rootBody.SetKinematic(true);
    // Two bones of the root's skeleton that overlap each other, and a stranger overlapping both.
    Engine::RigidBody& left = Bone(context, {-0.1f, 3, 0}, &rootBody);
    Engine::RigidBody& right = Bone(context, {0.1f, 3, 0}, &rootBody);
    Engine::RigidBody& stranger = Bone(context, {0, 3.1f, 0}, nullptr);
    for (Engine::RigidBody* body : {&left, &right, &stranger}) {
        body->SetUseGravity(false);
    }
    StepOnce();
    EXPECT_EQ(World().PairCount(), 1);  // the two bones; the root is far below, the stranger apart
    World().SetSkeletonsCollide(9, true);
    StepOnce();
    EXPECT_EQ(World().PairCount(), 3);

    // A joint made once the bodies are simulated makes the stranger one of the skeleton too.
    World().SetSkeletonsCollide(9, false);
    StepOnce();
    EXPECT_EQ(World().PairCount(), 1);
    stranger.GetNode().AddBehaviour<Engine::BoneJoint>().SetConnectedBody(&rootBody);
    StepOnce();
    EXPECT_EQ(World().PairCount(), 3);
}

struct AnimatedBoneCase {
    const char* name;
    bool sameSkeleton;
    bool pushes;
};

class AnimatedBoneTest : public PhysicsTest, public ::testing::WithParamInterface<AnimatedBoneCase> {};

// Where skeletons pass through one another, an animated (kinematic) bone still meets the limp bones
// of its own skeleton, even one that no joint ties to a limp bone: the step must carry it along.
TEST_P(AnimatedBoneTest, SwungIntoALimpArm) {
    const AnimatedBoneCase& c = GetParam();
    World().SetSkeletonsCollide(9, false);
    Engine::RigidBody& hip = Bone(context, {0, 5, 0}, nullptr);
    hip.SetKinematic(true);
    // The arm floats from a joint at its shoulder end, so a push swings it.
    Engine::RigidBody& arm = Bone(context, {1, 5, 0}, &hip);
    arm.SetUseGravity(false);
    arm.GetNode().GetBehaviour<Engine::BoneJoint>()->SetAnchor({-0.5f, 0, 0});
    // A joint between two kinematic bones holds nothing, but makes them one skeleton.
    Engine::RigidBody& hand = Bone(context, {1, 5, -1.5f}, c.sameSkeleton ? &hip : nullptr);
    hand.SetKinematic(true);
    StepTimes(5);
    const glm::vec3 before = arm.Position();
    for (int i = 0; i < 30; ++i) {
        hand.GetNode().SetPosition(hand.GetNode().Position() + glm::vec3(0, 0, 0.05f));
        StepOnce();
    }
    const float moved = glm::distance(arm.Position(), before);
    if (c.pushes) {
        EXPECT_GT(moved, 0.1f);
    } else {
        EXPECT_LT(moved, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(PhysicsTest, AnimatedBoneTest,
                         ::testing::Values(AnimatedBoneCase{"OfItsOwnSkeletonPushesIt", true, true},
                                           AnimatedBoneCase{"OfAnotherSkeletonPassesThrough", false, false}),
                         [](const ::testing::TestParamInfo<AnimatedBoneCase>& param) {
                             return std::string(param.param.name);
                         });

/// A kinematic upper bone at height 5 and, a unit below it as its child, a lower bone that a joint
/// holds half a unit above its origin.
struct HangingPair {
    Engine::Node& upper;
    Engine::Node& lower;
    Engine::RigidBody& lowerBody;
    Engine::BoneJoint& joint;
};

HangingPair HangPair(Engine::Context& context) {
    Engine::Node& upper = context.CreateNode("upper");
    upper.SetPosition({0, 5, 0});
    upper.AddBehaviour<Engine::CapsuleCollider>().SetRadius(0.1f);
    Engine::RigidBody& upperBody = upper.AddBehaviour<Engine::RigidBody>();
    upperBody.SetKinematic(true);
    Engine::Node& lower = context.CreateNode("lower", &upper);
    lower.SetLocalPosition({0, -1, 0});
    lower.AddBehaviour<Engine::CapsuleCollider>().SetRadius(0.1f);
    Engine::RigidBody& lowerBody = lower.AddBehaviour<Engine::RigidBody>();
    auto& joint = lower.AddBehaviour<Engine::BoneJoint>();
    joint.SetConnectedBody(&upperBody);
    joint.SetAnchor({0, 0.5f, 0});
    return {upper, lower, lowerBody, joint};
}

TEST_F(PhysicsTest, JointHoldsAHangingBoneAtItsAnchor) {
    auto [upper, lower, lowerBody, joint] = HangPair(context);
    joint.SetAxis({0, 1, 0});

    StepTimes(100);
    // The anchor (half a unit above the lower bone's origin) stays at 4.5 under the upper bone.
    const glm::vec3 anchor = glm::vec3(lower.WorldMatrix() * glm::vec4(0, 0.5f, 0, 1));
    EXPECT_TRUE(Near(anchor, {0, 4.5f, 0}, 0.02f));

    // Without the joint the bone falls.
    joint.Destroy();
    StepTimes(50);
    EXPECT_LT(lower.Position().y, 3.0f);
}

/// A limb held out level from its joint, which is its node's origin (as the characters' bones are
/// made), its colliders all on one side of the joint.
struct Limb {
    const char* name;
    std::vector<glm::vec3> colliders;  // centres of spheres of radius 0.1 in the limb's frame
};

class HangingLimbTest : public PhysicsTest, public ::testing::WithParamInterface<Limb> {};

TEST_P(HangingLimbTest, TurnsAboutTheMiddleOfItsCollidersAndHangsFromItsJoint) {
    Engine::Node& shoulder = context.CreateNode("shoulder");
    shoulder.SetPosition({0, 5, 0});
    shoulder.AddBehaviour<Engine::SphereCollider>().SetRadius(0.1f);
    Engine::RigidBody& shoulderBody = shoulder.AddBehaviour<Engine::RigidBody>();
    shoulderBody.SetKinematic(true);

    Engine::Node& limb = context.CreateNode("limb", &shoulder);
    limb.SetLocalPosition({0.2f, 0, 0});
    for (const glm::vec3& centre : GetParam().colliders) {
        auto& sphere = limb.AddBehaviour<Engine::SphereCollider>();
        sphere.SetRadius(0.1f);
        sphere.SetCenter(centre);
    }
    limb.AddBehaviour<Engine::RigidBody>().SetAngularDrag(2.0f);
    auto& joint = limb.AddBehaviour<Engine::BoneJoint>();
    joint.SetConnectedBody(&shoulderBody);
    joint.SetAxis({1, 0, 0});
    joint.SetSwingLimit(120.0f);

    StepTimes(250);
    // The node stays at the joint; the limb's own x axis, along which its colliders lie, points down.
    EXPECT_TRUE(Near(limb.Position(), {0.2f, 5, 0}, 0.02f));
    const glm::vec3 along = limb.Rotation() * glm::vec3(1, 0, 0);
    EXPECT_LT(along.y, -0.8f);
}

INSTANTIATE_TEST_SUITE_P(Limbs, HangingLimbTest,
                         ::testing::Values(Limb{"OneCollider", {{0.4f, 0, 0}}},
                                           Limb{"TwoColliders", {{0.2f, 0, 0}, {0.6f, 0, 0}}}),
                         [](const ::testing::TestParamInfo<Limb>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PhysicsTest, JointsBetweenKinematicBonesStayOutOfTheSolver) {
    auto [upper, lower, lowerBody, joint] = HangPair(context);
    lowerBody.SetKinematic(true);

    StepTimes(3);
    EXPECT_EQ(World().SolvedJointCount(), 0);
    upper.SetPosition({2, 5, 0});  // the frames were fixed when both were first simulated
    StepTimes(3);
    lowerBody.SetKinematic(false);  // the lower bone goes limp: the joint holds it
    StepTimes(100);
    EXPECT_EQ(World().SolvedJointCount(), 1);
    const glm::vec3 anchor = glm::vec3(lower.WorldMatrix() * glm::vec4(0, 0.5f, 0, 1));
    EXPECT_TRUE(Near(anchor, {2, 4.5f, 0}, 0.02f));
    lowerBody.SetKinematic(true);
    StepOnce();
    EXPECT_EQ(World().SolvedJointCount(), 0);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace PhysicsTests
