/*
 * Builds a small jointed skeleton over a ground box and checks how Ragdoll switches its bodies
 * between kinematic and simulated. The fixture's member initialisers create nodes and bodies;
 * Spawn, which must come first in a test, adds the joints, registers the components and runs one
 * frame. The tests then call the ragdoll directly, step frames where physics has to act, and read
 * back kinematic flags, the animator's switch and node positions.
 */
#include "platform/animation/Animator.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/RigidBody.h"
#include "units/Ragdoll.h"
#include "units/UnitAnimation.h"
#include "units/UnitScene.h"

namespace {

using Engine::RigidBody;
using TheGame::Components::Ragdoll;
using TheGame::Components::UnitAnimation;
using UnitTests::Make;

/// A skeleton of hips, spine and a leg (joined), with a hidden cape bone, over a ground.
class RagdollTest : public UnitTests::UnitScene {
protected:
    Engine::Node& ground = context.CreateNode("ground");
    Engine::Node& root = context.CreateNode("unit");
    Engine::Node& hipsNode = context.CreateNode("hips", &root);
    Engine::Node& spineNode = context.CreateNode("spine", &hipsNode);
    Engine::Node& legNode = context.CreateNode("leg", &hipsNode);
    Engine::Node& capeNode = context.CreateNode("cape", &spineNode);
    // These positions are local to the parent node: the spine starts at world height 1 + 0.5 = 1.5
    // and the leg at 1 - 0.6 = 0.4. Members initialise in declaration order, so the nodes must
    // stay declared above the bodies.
    RigidBody& hips = Bone(hipsNode, {0, 1, 0});
    RigidBody& spine = Bone(spineNode, {0, 0.5f, 0});
    RigidBody& leg = Bone(legNode, {0, -0.6f, 0});
    RigidBody& cape = Bone(capeNode, {0, 0, -0.2f});
    Engine::Animator& animator = root.AddBehaviour<Engine::Animator>();

    RigidBody& Bone(Engine::Node& node, const glm::vec3& local) {
        node.SetLocalPosition(local);
        auto& shape = node.AddBehaviour<Engine::CapsuleCollider>();
        shape.SetRadius(0.1f);
        shape.SetHeight(0.4f);
        return node.AddBehaviour<RigidBody>();
    }

    std::shared_ptr<Ragdoll> ragdoll;

    void Spawn(bool withAnimation = true) {
        // A box 1 high centred at -0.5 has its top face at y = 0, the level the falling tests
        // measure against.
        ground.SetPosition({0, -0.5f, 0});
        ground.AddBehaviour<Engine::BoxCollider>().SetSize({20, 1, 20});
        for (RigidBody* bone : {&spine, &leg}) {
            auto& joint = bone->GetNode().AddBehaviour<Engine::BoneJoint>();
            joint.SetConnectedBody(&hips);
        }
        // Must happen before the frame below, because the ragdoll leaves out bones that are hidden
        // when it initialises.
        capeNode.Hide();
        // The spine is the sole listed extra body, which is why a freeze holds hips and spine but
        // not the leg.
        ragdoll = Make<Ragdoll>(&hips, std::vector<Engine::Ref<RigidBody>>{&spine});
        TheGame::Components::ComponentList components{ragdoll};
        if (withAnimation) {
            components.push_back(Make<UnitAnimation>(&animator));
        }
        auto& view = root.AddBehaviour<TheGame::Objects::UnitView>();
        view.components = components;
        Frame();
    }

    /// Which of hips, spine and leg are kinematic, as "hsl" letters (upper case: kinematic).
    std::string Flags() const {
        std::string flags;
        flags += hips.IsKinematic() ? 'H' : 'h';
        flags += spine.IsKinematic() ? 'S' : 's';
        flags += leg.IsKinematic() ? 'L' : 'l';
        return flags;
    }
};

TEST_F(RagdollTest, InitCollectsTheShownSkeletonAndMakesItKinematic) {
    Spawn();
    ASSERT_EQ(ragdoll->Bodies().size(), 3u);
    EXPECT_EQ(ragdoll->Bodies()[0], Engine::Ref<RigidBody>(&hips));
    EXPECT_EQ(ragdoll->Bodies()[1], Engine::Ref<RigidBody>(&spine));
    EXPECT_EQ(ragdoll->Bodies()[2], Engine::Ref<RigidBody>(&leg));
    EXPECT_EQ(Flags(), "HSL");
    EXPECT_FALSE(cape.IsKinematic());  // hidden at init: not part of the skeleton
    // Read after Spawn, so a bone that sagged over the next 30 frames would differ from it.
    const float height = legNode.Position().y;
    Frame(30);
    EXPECT_EQ(legNode.Position().y, height);  // kinematic bones do not fall
}

TEST_F(RagdollTest, FlagsThroughActivateAndTheFreezes) {
    Spawn();
    struct Case {
        const char* step;
        void (Ragdoll::*call)();
        const char* flags;
        bool animatorOn;
    };
    // The steps run on one ragdoll and start from the state the step before left, so their order
    // matters. A freeze after activation gives "HSl": hips and the listed spine stop, the leg
    // stays loose. Unfreezing after Deactivate gives "hsL", and the animator stays on because the
    // freezes don't touch it.
    const Case cases[] = {
        {"activate", &Ragdoll::Activate, "hsl", false},
        {"activate again", &Ragdoll::Activate, "hsl", false},
        {"freeze", &Ragdoll::FreezeRootBone, "HSl", false},
        {"unfreeze", &Ragdoll::UnfreezeRootBone, "hsl", false},
        {"deactivate", &Ragdoll::Deactivate, "HSL", true},
        {"unfreeze without activate", &Ragdoll::UnfreezeRootBone, "hsL", true},
        {"freeze", &Ragdoll::FreezeRootBone, "HSL", true},
    };
    for (const Case& c : cases) {
        ((*ragdoll).*c.call)();
        EXPECT_EQ(Flags(), c.flags) << c.step;
        EXPECT_EQ(animator.IsOn(), c.animatorOn) << c.step;
    }
}

TEST_F(RagdollTest, ActivateWithoutAnimationOnlyReleasesTheBodies) {
    Spawn(false);
    ragdoll->Activate();
    EXPECT_EQ(Flags(), "hsl");
    EXPECT_TRUE(animator.IsOn());
}

TEST_F(RagdollTest, AnActivatedSkeletonFallsAndItsJointsHoldItTogether) {
    Spawn();
    ragdoll->Activate();
    // 150 frames of 0.02 s are 3 seconds, time for the hips to drop from height 1 and settle.
    Frame(150);
    EXPECT_LT(hipsNode.Position().y, 0.5f);
    EXPECT_GT(hipsNode.Position().y, -0.1f);  // resting on the ground, not through it
    // The leg starts 0.6 from the hips, so 0.9 allows some joint stretch but not a leg that has
    // come off.
    EXPECT_LT(glm::length(legNode.Position() - hipsNode.Position()), 0.9f);
}

TEST_F(RagdollTest, DeactivateStandsAFallenSkeletonUpInItsFirstPoseAndItFollowsTheUnitAgain) {
    Spawn();
    const glm::vec3 hipsRest = hipsNode.LocalPosition();
    const glm::vec3 legRest = legNode.LocalPosition();
    ragdoll->Activate();
    Frame(150);
    // Without a real fall first, the pose checks below would pass even if Deactivate restored
    // nothing.
    ASSERT_GT(glm::length(hipsNode.LocalPosition() - hipsRest), 0.3f);

    ragdoll->Deactivate();
    Frame();
    EXPECT_LT(glm::length(hipsNode.LocalPosition() - hipsRest), 1e-4f);
    EXPECT_LT(glm::length(legNode.LocalPosition() - legRest), 1e-4f);
    // The hips rest at local (0, 1, 0), so they must end at (3, 1, 0). The 30 frames would expose
    // bodies still left to physics.
    root.SetPosition({3, 0, 0});
    Frame(30);
    EXPECT_LT(glm::length(hipsNode.Position() - (glm::vec3(3, 0, 0) + hipsRest)), 1e-4f);
}

TEST_F(RagdollTest, MoveRootBoneSetsTheHipsLocalPlacement) {
    Spawn();
    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    // Moving the unit first makes local and world placement differ: local (0, 2, 0) under a root
    // at x = 5 reads as world (5, 2, 0).
    root.SetPosition({5, 0, 0});
    ragdoll->MoveRootBone({0, 2, 0}, turned);
    EXPECT_EQ(hipsNode.LocalPosition(), glm::vec3(0, 2, 0));
    EXPECT_EQ(hipsNode.LocalRotation(), turned);
    EXPECT_EQ(hipsNode.Position(), glm::vec3(5, 2, 0));
}

}  // namespace
