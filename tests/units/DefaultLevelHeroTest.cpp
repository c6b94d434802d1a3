/*
 * Plays the shipped city scene and checks its hero: walking under the joystick, wearing his mesh,
 * and falling as a ragdoll that settles and stays put. Each test gets a fresh context, into which
 * the set-up registers the types, sets the asset roots, loads the scene and plays one step, in
 * that order. The tests then reach the hero's components through his UnitView's model and advance
 * time in steps of 1/60 second, so 60 steps make one second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "framework/Model.h"
#include "framework/UnitView.h"
#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Joystick.h"
#include "support/InMemoryProgress.h"
#include "units/Movement.h"
#include "units/Ragdoll.h"

namespace {
namespace THEGAME_FILE_ID {

using namespace TheGame::Components;

/// The hero of the shipped city level, loaded as the runner loads it.
class DefaultLevelHeroTest : public ::testing::Test {
protected:
    Engine::Context context;

    void SetUp() override {
        TestSupport::UseInMemoryProgress();
        // The scene file names behaviours by type, so the types and the asset roots must be in
        // place before it is loaded.
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        const std::filesystem::path assets = std::filesystem::path(THEGAME_SOURCE_DIR) / "assets";
        TheGame::Configurations::GameConfigLoader::SetAssetRoot(context, assets);
        scenes.SetAssetRoot(assets);
        const auto result =
            scenes.LoadSceneFile(scenes.AssetRoot() / "scenes/city.json", Engine::LoadSceneMode::Single);
        ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
        hero = scenes.FindNode("hero");
        ASSERT_NE(hero, nullptr);
        context.Step(1.0f / 60.0f);
        ASSERT_NE(hero->GetBehaviour<TheGame::Objects::UnitView>()->GetModel(), nullptr);
    }

    template <typename T>
    T* Component() {
        // Starts as null so that a component the model lacks can be told from one it has. The
        // model itself is checked in SetUp.
        T* found = nullptr;
        hero->GetBehaviour<TheGame::Objects::UnitView>()->GetModel()->TryGet(found);
        return found;
    }

    // Taken from the context's services, so the context must stay declared above it.
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    Engine::Node* hero = nullptr;
};

TEST_F(DefaultLevelHeroTest, WalksUnderTheJoystickAndWearsHisOutfit) {
    scenes.FindNode("joystick")->GetBehaviour<Engine::Joystick>()->SetAxes(1, 0);
    for (int i = 0; i < 60; ++i) {
        context.Step(1.0f / 60.0f);
    }
    EXPECT_GT(hero->Position().x, 0.0f);
    EXPECT_EQ(hero->Position().y, 0.0f);
    EXPECT_EQ(&Component<Movement>()->Body()->GetNode(), hero);
    EXPECT_EQ(scenes.FindNode("hero_body")->GetBehaviour<Engine::SkinnedMeshRenderer>()->SharedMesh(),
              "hero_body_0");
}

TEST_F(DefaultLevelHeroTest, GoesLimpOntoTheGroundInOnePiece) {
    Ragdoll* ragdoll = Component<Ragdoll>();
    ASSERT_NE(ragdoll, nullptr);
    ASSERT_GE(ragdoll->Bodies().size(), 5u);
    for (const auto& body : ragdoll->Bodies()) {
        EXPECT_TRUE(body->IsKinematic());
    }
    Engine::PhysicsWorld& physics = context.Service<Engine::PhysicsWorld>();
    EXPECT_EQ(physics.SolvedJointCount(), 0);  // a skeleton that follows its animation needs none
    ragdoll->Activate();
    // Three seconds, to let the fall end before the pose is judged.
    for (int i = 0; i < 180; ++i) {
        context.Step(1.0f / 60.0f);
    }
    EXPECT_EQ(physics.SolvedJointCount(), 6);
    const glm::vec3 hips = ragdoll->Hips()->Position();
    EXPECT_TRUE(std::isfinite(hips.x) && std::isfinite(hips.y) && std::isfinite(hips.z));
    EXPECT_LT(hips.y, 0.6f);    // fallen
    EXPECT_GT(hips.y, -0.05f);  // onto the ground, not through it
    // A part 1.2 or more away from the hips would mean the skeleton had come apart.
    for (const auto& body : ragdoll->Bodies()) {
        EXPECT_LT(glm::length(body->Position() - hips), 1.2f) << body->GetNode().Name();
    }
}

TEST_F(DefaultLevelHeroTest, AFallenBodyComesToRestAndSleeps) {
    Ragdoll* ragdoll = Component<Ragdoll>();
    ragdoll->Activate();
    for (int i = 0; i < 720; ++i) {  // twelve seconds
        context.Step(1.0f / 60.0f);
    }
    for (const auto& body : ragdoll->Bodies()) {
        EXPECT_TRUE(body->IsSleeping()) << body->GetNode().Name();
    }
    // Compared exactly after two more seconds: a sleeping body must not move at all, so no
    // tolerance is given.
    const glm::vec3 hips = ragdoll->Hips()->Position();
    for (int i = 0; i < 120; ++i) {
        context.Step(1.0f / 60.0f);
    }
    EXPECT_EQ(ragdoll->Hips()->Position(), hips);  // no creeping
}

}  // namespace THEGAME_FILE_ID
}  // namespace
