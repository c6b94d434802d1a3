/*
 * Loads units from scene text and checks them as a whole, from the parsed settings to the walking,
 * sensing and dressed hero. The text goes through the scene manager, which builds nodes,
 * behaviours and components and links them by id; frames then run as in the other unit tests, and
 * results are read from nodes looked up by id. The second test feeds in faulty components and
 * expects an error that names the place or the key, with no unit left behind.
 */
#include <string>

#include "game/RegisterGameTypes.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Joystick.h"
#include "support/GameSceneData.h"
#include "units/Control.h"
#include "units/Mask.h"
#include "units/Movement.h"
#include "units/Ragdoll.h"
#include "units/Target.h"
#include "units/UnitDetector.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using namespace TheGame::Components;

// A hero as a level designer writes him, with every unit component and the engine parts they use.
const char* kHero = R"({"nodes": [
  {"id": "controllers", "behaviours": [{"type": "UnitController"},
      {"type": "PhysicsSettings", "ignoredLayerPairs": [{"a": 8, "b": 9}]}]},
  {"id": "stick", "behaviours": [{"type": "Joystick"}]},
  {"id": "wall", "position": [0, 1, 6], "behaviours": [{"type": "BoxCollider", "size": [4, 2, 1]}]},
  {"id": "bandit", "position": [0, 0, 3], "behaviours": [{"type": "UnitView", "components": [
      {"type": "Mask", "mask": 1}, {"type": "Target", "contactBound": 0.5}]}]},
  {"id": "hero", "behaviours": [
      {"type": "CapsuleCollider", "center": [0, 1.05, 0], "radius": 0.4, "height": 2, "layer": 8},
      {"type": "Animator"},
      {"type": "UnitView", "components": [
          {"type": "Movement"},
          {"type": "Control", "joystick": "stick"},
          {"type": "UnitAnimation", "animator": "hero"},
          {"type": "Mask", "mask": 0},
          {"type": "Target", "contactBound": 0.5},
          {"type": "UnitDetector", "detectionMasks": [1, 3], "detectionRadius": 1.5, "ignoreHeight": true},
          {"type": "Ragdoll", "hips": "hips", "freezable": ["spine"]},
          {"type": "UnitSkinChanger", "renderer": "body", "rendererOutline": "body",
           "rendererCloak": "cloak", "rendererCloakOutline": "cloak"}]}],
   "children": [
      {"id": "body", "behaviours": [{"type": "SkinnedMeshRenderer"}]},
      {"id": "cloak", "behaviours": [{"type": "SkinnedMeshRenderer", "mesh": "old"}]},
      {"id": "hips", "position": [0, 1, 0], "behaviours": [
          {"type": "SphereCollider", "radius": 0.2, "layer": 9}, {"type": "RigidBody", "mass": 8}],
       "children": [{"id": "spine", "position": [0, 0.5, 0], "behaviours": [
          {"type": "CapsuleCollider", "radius": 0.15, "height": 0.6, "layer": 9},
          {"type": "RigidBody", "mass": 5, "angularDrag": 2},
          {"type": "BoneJoint", "connectedBody": "hips", "anchor": [0, -0.25, 0], "swingLimit": 30}]}]}]}]})";

class UnitSceneDataTest : public UnitTests::UnitScene {
protected:
    // The two members below point into this one, so it has to be declared first. It loads into the
    // fixture's context, which is why Frame also drives the loaded scene.
    TestSupport::GameSceneData sceneData{context};
    TestSupport::SceneAssets& assets = sceneData.assets;
    Engine::SceneManager* scenes = &sceneData.scenes;

    // Afterwards the inherited controllers and unitController refer to something destroyed, so
    // tests in this class must not use them.
    void SetUp() override {
        // The fixture's own controller is not wanted here: the scene brings one.
        controllers.Destroy();
    }

    Engine::SceneManager::LoadResult Load(const std::string& text) { return sceneData.Load(text); }

    // Gives null both for an unknown id and for a node without a T. Most callers use the result
    // unchecked, which relies on the load having succeeded with all parts present.
    template <typename T>
    T* Behaviour(const char* id) {
        Engine::Node* node = scenes->FindNode(id);
        return node != nullptr ? node->GetBehaviour<T>() : nullptr;
    }
};

TEST_F(UnitSceneDataTest, AHeroFromSceneDataWalksSensesAndWearsHisOutfit) {
    const auto result = Load(kHero);
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty error list.
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    Behaviour<Engine::Joystick>("stick")->SetAxes(0, 1);
    Frame(50);  // one second: 2 units a second toward the wall

    Engine::Node* hero = scenes->FindNode("hero");
    // The tolerance of 0.05 is slightly more than one frame's walk, 2 * 0.02 = 0.04.
    EXPECT_NEAR(hero->Position().z, 2.0f, 0.05f);
    EXPECT_EQ(hero->Position().y, 0.0f);

    auto* spine = Behaviour<Engine::RigidBody>("spine");
    EXPECT_EQ(spine->Mass(), 5.0f);
    EXPECT_EQ(spine->AngularDrag(), 2.0f);
    EXPECT_TRUE(spine->IsKinematic());  // made so by the ragdoll
    EXPECT_EQ(Behaviour<Engine::BoneJoint>("spine")->SwingLimit(), 30.0f);
    EXPECT_EQ(Behaviour<Engine::CapsuleCollider>("hero")->Layer(), 8);
    // The hips and spine colliders on layer 9 lie inside the hero's own capsule on layer 8. The
    // ignored pair keeps the two from colliding with each other.
    EXPECT_FALSE(context.Service<Engine::PhysicsWorld>().LayersCollide(8, 9));

    // The scene gives the same renderer for the mesh and its outline, so the one assigned last
    // remains: the outline. The cloak likewise loses the "old" mesh it was loaded with. The suffix
    // 0 is the starting power level.
    EXPECT_EQ(Behaviour<Engine::SkinnedMeshRenderer>("body")->SharedMesh(), "body_outline_0");
    EXPECT_EQ(Behaviour<Engine::SkinnedMeshRenderer>("cloak")->SharedMesh(), "cloak_outline_0");

    // The bandit, 3 ahead, is in reach of 1.5 + 0.5 once the hero has come 1 unit or more.
    auto* view = Behaviour<TheGame::Objects::UnitView>("hero");
    UnitDetector* detector = nullptr;
    // TryGet finds the component by the pointer's type and fills it in. It has to be an ASSERT,
    // because the next lines dereference detector.
    ASSERT_TRUE(view->GetModel()->TryGet(detector));
    ASSERT_TRUE(detector->ClosestTarget.Value());
    EXPECT_EQ(detector->ClosestTarget.Value().Get()->ViewNode(), scenes->FindNode("bandit"));

    // Walking on, he stops at the wall (its face at z = 5.5, his radius 0.4).
    Frame(150);
    // Three more seconds at 2 units a second would take him to z = 8; the wall holds him at 5.5 -
    // 0.4 = 5.1. The bandit at z = 3 has no collider and does not stop him.
    EXPECT_NEAR(hero->Position().z, 5.1f, 0.05f);
    EXPECT_GT(Behaviour<Engine::Animator>("hero")->RequestCount(), 0u);
}

TEST_F(UnitSceneDataTest, BadUnitSettingsAreNamedWithTheirPlace) {
    struct Case {
        std::string component;
        std::string message;
    };
    // Each message is a piece of text that the first error must contain. In the paths, nodes/1 is
    // "unit" and components/0 the component under test; detectionMasks/1 points at the -1, as the
    // 1 before it is valid. The other cases cover a misspelt key, a missing one, and a reference
    // to a node that exists but carries only a Joystick.
    const Case cases[] = {
        {R"({"type": "Mask", "mask": 9})", "/nodes/1/behaviours/0/components/0/mask"},
        {R"({"type": "UnitDetector", "detectionMasks": [1, -1]})",
         "/nodes/1/behaviours/0/components/0/detectionMasks/1"},
        {R"({"type": "Target", "contactBond": 1})", "contactBond"},
        {R"({"type": "Control"})", "joystick"},
        {R"({"type": "Ragdoll", "hips": "stick"})", "/nodes/1/behaviours/0/components/0/hips"},
    };
    for (const Case& c : cases) {
        const std::string scene = R"({"nodes": [{"id": "stick", "behaviours": [{"type": "Joystick"}]},
            {"id": "unit", "behaviours": [{"type": "UnitView", "components": [)" +
                                  c.component + "]}]}]}";
        const auto result = Load(scene);
        ASSERT_FALSE(result.Ok()) << c.component;
        EXPECT_NE(result.errors.front().ToString().find(c.message), std::string::npos)
            << result.errors.front().ToString();
        // A failed load leaves no half-built unit, so the next case can load into the same
        // manager.
        EXPECT_EQ(scenes->FindNode("unit"), nullptr);
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
