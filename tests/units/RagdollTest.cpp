/*
 * Builds skeletons of rigid bodies in code or from the shipped bandit template, lets them go limp,
 * and checks how they fall, rest and recover. RagdollTest wires four bones by hand and drives them
 * through the Ragdoll component, reading kinematic flags and the animator's state after each call.
 * LimpBodyTest releases the template's bones directly and steps its own context until the pile
 * sleeps. In both, the skeleton is set up while kinematic or before the first step, so nothing
 * falls until a test asks for it.
 */
#include <cmath>
#include <filesystem>

#include "game/RegisterGameTypes.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "units/Ragdoll.h"
#include "units/UnitAnimation.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::RigidBody;
using TheGame::Components::Ragdoll;
using TheGame::Components::UnitAnimation;
using UnitTests::Make;

/// A skeleton of hips, spine and a leg (joined), with a hidden cape bone, over a ground.
class RagdollTest : public UnitTests::UnitScene {
protected:
    // Members initialise from top to bottom, so a parent node must stand above its children, and a
    // node above the Bone call that puts components on it.
    Engine::Node& ground = context.CreateNode("ground");
    Engine::Node& root = context.CreateNode("unit");
    Engine::Node& hipsNode = context.CreateNode("hips", &root);
    Engine::Node& spineNode = context.CreateNode("spine", &hipsNode);
    Engine::Node& legNode = context.CreateNode("leg", &hipsNode);
    Engine::Node& capeNode = context.CreateNode("cape", &spineNode);
    // Positions are local to the parent and add up: with the root at the origin the hips start at
    // y = 1, the spine at 1.5 and the leg at 0.4.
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

    // Call once per test, before anything else uses the ragdoll. The cape gets a body but no
    // joint.
    void Spawn(bool withAnimation = true) {
        // A box 1 high centred at y = -0.5 has its top at y = 0, the level the fall checks measure
        // from.
        ground.SetPosition({0, -0.5f, 0});  // wide, as the yard's, the bodies well inside it
        ground.AddBehaviour<Engine::BoxCollider>().SetSize({80, 1, 80});
        for (RigidBody* bone : {&spine, &leg}) {
            auto& joint = bone->GetNode().AddBehaviour<Engine::BoneJoint>();
            joint.SetConnectedBody(&hips);
        }
        // Must come before the first frame, because the ragdoll picks its bodies at init and
        // leaves out hidden ones.
        capeNode.Hide();
        // The leg is not named here, yet init finds it under the hips. The listed spine is what
        // freezes and unfreezes together with the root.
        ragdoll = Make<Ragdoll>(&hips, std::vector<Engine::Ref<RigidBody>>{&spine});
        TheGame::Components::ComponentList components{ragdoll};
        if (withAnimation) {
            components.push_back(Make<UnitAnimation>(&animator));
        }
        auto& view = root.AddBehaviour<TheGame::Objects::UnitView>();
        view.components = components;
        // Runs the components' init, so Bodies() is filled when Spawn returns.
        Frame();
    }

    /// Which of hips, spine and leg are kinematic, as "hsl" letters (upper case: kinematic).
    std::string Flags() const {
        // For example "HSl" means hips and spine are held while the leg swings free. The cape has
        // no letter.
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
    // The rows run in order on one ragdoll, so each expectation starts from the state the row
    // before left. After "deactivate" the flags are HSL; unfreezing then frees hips and spine but
    // not the leg, giving hsL with the animator still on.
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
    // With no UnitAnimation on the unit, Activate leaves the animator running.
    Spawn(false);
    ragdoll->Activate();
    EXPECT_EQ(Flags(), "hsl");
    EXPECT_TRUE(animator.IsOn());
}

TEST_F(RagdollTest, AnActivatedSkeletonFallsAndItsJointsHoldItTogether) {
    Spawn();
    ragdoll->Activate();
    Frame(150);
    EXPECT_LT(hipsNode.Position().y, 0.5f);
    EXPECT_GT(hipsNode.Position().y, -0.1f);  // resting on the ground, not through it
    // The leg hangs 0.6 from the hips at rest, so the joint may give by less than 0.3.
    EXPECT_LT(glm::length(legNode.Position() - hipsNode.Position()), 0.9f);
}

TEST_F(RagdollTest, DeactivateStandsAFallenSkeletonUpInItsFirstPoseAndItFollowsTheUnitAgain) {
    Spawn();
    // Read before Activate, since the fall changes the local positions too.
    const glm::vec3 hipsRest = hipsNode.LocalPosition();
    const glm::vec3 legRest = legNode.LocalPosition();
    ragdoll->Activate();
    Frame(150);
    // Proves the fall really displaced the hips; otherwise the checks below would pass without any
    // pose being restored.
    ASSERT_GT(glm::length(hipsNode.LocalPosition() - hipsRest), 0.3f);

    ragdoll->Deactivate();
    Frame();
    EXPECT_LT(glm::length(hipsNode.LocalPosition() - hipsRest), 1e-4f);
    EXPECT_LT(glm::length(legNode.LocalPosition() - legRest), 1e-4f);
    root.SetPosition({3, 0, 0});
    Frame(30);
    // The hips rest at local (0, 1, 0), so moving the root to x = 3 must carry them to (3, 1, 0).
    EXPECT_LT(glm::length(hipsNode.Position() - (glm::vec3(3, 0, 0) + hipsRest)), 1e-4f);
}

TEST_F(RagdollTest, MoveRootBoneSetsTheHipsLocalPlacement) {
    Spawn();
    const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    root.SetPosition({5, 0, 0});
    // No frame runs before the checks: the node's placement has to change within the call.
    ragdoll->MoveRootBone({0, 2, 0}, turned);
    EXPECT_EQ(hipsNode.LocalPosition(), glm::vec3(0, 2, 0));
    EXPECT_EQ(hipsNode.LocalRotation(), turned);
    EXPECT_EQ(hipsNode.Position(), glm::vec3(5, 2, 0));
}

/// Beaten bandits (the shipped template's skeleton, every bone limp) dropped on flat ground, as
/// deliveries land at the police point: one over the other, each turned a little further.
struct Pile {
    const char* name;
    int bodies;
    float pitch;  // radians about x: 1.5 lands face down, -1.5 on the back
};

class LimpBodyTest : public ::testing::TestWithParam<Pile> {
protected:
    Engine::Context context;
    // Filled by GoLimp. The nodes in the context own these bodies, so the pointers hold only while
    // those nodes live.
    std::vector<Engine::RigidBody*> bones;

    void Drop(const Pile& pile) {
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        TheGame::Data::DataManager::UseStore(context, Engine::PreferenceStore::InMemory());
        const std::filesystem::path assets = std::filesystem::path(THEGAME_SOURCE_DIR) / "assets";
        TheGame::Configurations::GameConfigLoader::SetAssetRoot(context, assets);
        auto& scenes = context.Service<Engine::SceneManager>();
        // Set before LoadTemplate, whose path is relative to this root.
        scenes.SetAssetRoot(assets);
        std::vector<Engine::JsonError> errors;
        const Engine::TemplateHandle bandit = scenes.LoadTemplate("templates/bandit.json", errors);
        // A failed ASSERT leaves Drop but not the calling test; the bone count checked right after
        // Drop then ends it.
        ASSERT_TRUE(bandit) << errors.front().ToString();

        Engine::Node& ground = context.CreateNode("ground");
        ground.SetPosition({0, -0.5f, 0});  // wide, as the yard's, the bodies well inside it
        ground.AddBehaviour<Engine::BoxCollider>().SetSize({80, 1, 80});
        for (int i = 0; i < pile.bodies; ++i) {
            // Body 0 lands at (-8, 0, -7.7); body 1, turned 2.4 radians, at about (-7.8, 0.4,
            // -8.2). The offset circles at radius 0.3, so the bodies overlap without lining up.
            const float turn = static_cast<float>(i) * 2.4f;
            Engine::Node& body = context.Instantiate(
                *bandit,
                {-8.0f + 0.3f * std::sin(turn), 0.4f * static_cast<float>(i), -8.0f + 0.3f * std::cos(turn)},
                glm::quat(glm::vec3(pile.pitch, turn, 0.0f)));
            Engine::Node* hips = body.FindChild("Hips");
            ASSERT_NE(hips, nullptr);
            GoLimp(*hips);
        }
    }

    // Walks depth first and goes on through nodes that have no body, so bones below them are
    // released as well.
    void GoLimp(Engine::Node& node) {
        if (auto* body = node.GetBehaviour<Engine::RigidBody>()) {
            body->SetKinematic(false);
            bones.push_back(body);
        }
        for (Engine::Node* child : node.Children()) {
            GoLimp(*child);
        }
    }
};

TEST_P(LimpBodyTest, ComesToRestAndEveryBoneSleeps) {
    Drop(GetParam());
    // Seven bodies per skeleton, so four bandits give 28.
    ASSERT_EQ(bones.size(), static_cast<std::size_t>(7 * GetParam().bodies));
    for (int step = 0; step < 600; ++step) {  // twelve seconds, the last body landing after the first
        context.Step(0.02f);
    }
    // Counts over the whole physics world; the loop below names the bone that failed.
    EXPECT_EQ(context.Service<Engine::PhysicsWorld>().AwakeBodyCount(), 0);
    for (const Engine::RigidBody* bone : bones) {
        EXPECT_TRUE(bone->IsSleeping()) << bone->GetNode().Name();
        EXPECT_GT(bone->GetNode().Position().y, -0.05f)
            << bone->GetNode().Name();  // on the ground, not in it
    }
}

INSTANTIATE_TEST_SUITE_P(Piles, LimpBodyTest,
                         ::testing::Values(Pile{"AloneFaceDown", 1, 1.5f}, Pile{"AloneOnItsBack", 1, -1.5f},
                                           Pile{"ThreePiled", 3, 1.5f}, Pile{"FourPiled", 4, 1.5f}),
                         [](const ::testing::TestParamInfo<Pile>& pile) {
                             // Becomes the test's suffix, so names must be unique and free of
                             // spaces.
                             return std::string(pile.param.name);
                         });

}  // namespace THEGAME_FILE_ID
}  // namespace
