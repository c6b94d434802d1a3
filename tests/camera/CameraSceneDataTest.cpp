// The camera rig and the buildings as the shipped city sets them up, and the faults of camera scene
// data, each a clear error naming the JSON pointer.

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "boss/Building.h"
#include "camera/CameraTarget.h"
#include "camera/CameraZoom.h"
#include "camera/LookWorldUp.h"
#include "camera/ObstacleHider.h"
#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "game/RegisterGameTypes.h"
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scenedata/ProjectSettings.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Joystick.h"
#include "progress/GameConfigLoader.h"
#include "support/InMemoryProgress.h"
#include "support/SceneAssets.h"
#include "ui/UI_UnitBars.h"
#include "units/Movement.h"
#include "units/UnitDetector.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::Building;
using TheGame::Components::CameraTarget;
using TheGame::Components::ObstacleHider;

// The fixtures of the shipped scenes read settings, config and scenes from this one folder, so an
// edit to the game's own data can turn these tests red without any change in code.
const std::filesystem::path kAssets = std::filesystem::path(THEGAME_SOURCE_DIR) / "assets";

// Builds a new engine for each test and loads the shipped scenes 0 and 1 into it. A fatal failure
// in SetUp keeps the test body from running, so the tests can rely on a loaded city.
class ShippedCity : public testing::Test {
protected:
    void SetUp() override {
        Engine::ProjectSettings settings;
        ASSERT_TRUE(Engine::ProjectSettings::Load(kAssets, settings).empty());
        // The context can only be made once the settings are loaded, which is why it is held by
        // pointer and not as a plain member.
        context = std::make_unique<Engine::Context>(settings.ForEngine(0));
        // Registration has to come before the scene loads, because scene data names its behaviours
        // and components by type string and the registry is where those names are looked up.
        TheGame::RegisterGameTypes(context->Service<Engine::TypeRegistry>());
        TestSupport::UseInMemoryProgress();
        ASSERT_TRUE(
            TheGame::Configurations::GameConfigLoader::LoadFile(kAssets / "config" / "game_config.json")
                .empty());
        Scenes().SetAssetRoot(kAssets);
        ASSERT_TRUE(Scenes().LoadBuildList().empty());
        ASSERT_TRUE(Scenes().LoadScene(0, Engine::LoadSceneMode::Single).Ok());
        // Scene 1 is added beside scene 0, while the Single load before it replaces what was
        // loaded. Nodes of both can then be found by id.
        const auto loaded = Scenes().LoadScene(1, Engine::LoadSceneMode::Additive, true);
        ASSERT_TRUE(loaded.Ok()) << (loaded.errors.empty() ? "" : loaded.errors.front().ToString());
        context->Step(1.0f / 60.0f);  // the views register; no fixed step has run yet
    }
    void TearDown() override { context.reset(); }

    Engine::SceneManager& Scenes() { return context->Service<Engine::SceneManager>(); }
    // An unknown id records a failure but still gives back a real node, newly created, so a caller
    // can use the reference without a null check and the test runs on to report more.
    Engine::Node& Node(const std::string& id) {
        Engine::Node* node = Scenes().FindNode(id);
        EXPECT_NE(node, nullptr) << id;
        return node != nullptr ? *node : context->CreateNode("missing " + id);
    }
    // Goes from the node's ObjectView to its model and asks the model for the component. The
    // result is null when the view, the model or the component is absent, so tests assert on it
    // before use; an unknown id also fails through Node.
    template <typename T>
    T* ComponentOf(const std::string& id) {
        auto* view = Node(id).GetBehaviour<TheGame::Objects::ObjectView>();
        TheGame::Models::Model* model = view != nullptr ? view->GetModel() : nullptr;
        T* component = nullptr;
        if (model != nullptr) {
            model->TryGet(component);
        }
        return component;
    }

    std::unique_ptr<Engine::Context> context;
};

TEST_F(ShippedCity, TheCameraHangsBelowTheRigWhereItAlwaysStoodAndTheHeroDragsTheRig) {
    Engine::Node& camera = Node("main_camera");
    Engine::Node& rig = Node("camera_rig");
    // Being a child is what makes the camera travel with the rig: only the rig has to follow the
    // hero, and the camera keeps its own offset and tilt.
    EXPECT_EQ(camera.Parent(), &rig);
    EXPECT_NE(rig.GetBehaviour<LookWorldUp>(), nullptr);
    ASSERT_NE(camera.GetBehaviour<Engine::Camera>(), nullptr);
    auto* zoom = camera.GetBehaviour<TheGame::CameraZoom>();
    ASSERT_NE(zoom, nullptr);
    context->Step(1.0f / 60.0f);
    // At zoom 0 the player sees what he always saw: the joystick's screen directions stay.
    EXPECT_EQ(zoom->Zoom(), 0.0f);
    EXPECT_EQ(zoom->Start(), glm::vec3(0.0f, 20.0f, -12.0f));
    // This is a world position, so it equals the zoom's start offset only while the rig stands at
    // the origin, before the hero is moved further down.
    EXPECT_NEAR(glm::length(camera.Position() - glm::vec3(0.0f, 20.0f, -12.0f)), 0.0f, 1e-4f);
    const glm::quat tilt = glm::angleAxis(glm::radians(55.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1 instead of the components one by one.
    EXPECT_NEAR(std::abs(glm::dot(camera.Rotation(), tilt)), 1.0f, 1e-5f);

    EXPECT_NE(ComponentOf<CameraTarget>("hero"), nullptr);
    Engine::Node& hero = Node("hero");
    hero.SetPosition(glm::vec3(4.0f, 0.0f, 6.0f));
    ComponentOf<TheGame::Components::Movement>("hero")->ReapplyPosition();
    // The rig closes the distance over time and does not jump, so it gets 120 frames, two seconds,
    // before its position is compared with the hero's.
    for (int frame = 0; frame < 120; ++frame) {
        context->Step(1.0f / 60.0f);
    }
    EXPECT_NEAR(glm::length(rig.Position() - hero.Position()), 0.0f, 1e-2f);
    EXPECT_NEAR(std::abs(glm::dot(camera.Rotation(), tilt)), 1.0f, 1e-5f) << "the rig never turns the camera";
}

TEST_F(ShippedCity, TheHerosBarStaysOverHimOnScreenWhileTheRigFollowsHim) {
    auto* bars = ComponentOf<TheGame::Components::UI_UnitBars>("unit_bars");
    auto* heroView = Node("hero").GetBehaviour<TheGame::Objects::ObjectView>();
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(heroView->GetModel(), nullptr);
    context->Step(1.0f / 60.0f);  // the bars are asked for in the ready pass and placed a frame on
    context->Step(1.0f / 60.0f);
    const Engine::Node* bar = bars->BarOf(*heroView->GetModel());
    ASSERT_NE(bar, nullptr);
    // Taken while the hero stands at his start with the rig settled on him. Once both have moved
    // and settled again, the bar should be back at this same place.
    const glm::vec3 before = bar->Position();

    // The hero walks off to the east; the rig catches up with him once he stands.
    Engine::Joystick* stick = Node("joystick").GetBehaviour<Engine::Joystick>();
    stick->SetAxes(1.0f, 0.0f);
    for (int frame = 0; frame < 60; ++frame) {
        context->Step(1.0f / 60.0f);
    }
    stick->SetAxes(0.0f, 0.0f);
    // While the hero walks, the rig lags and the bar drifts on screen. Two seconds of standing let
    // the rig catch up before the comparison.
    for (int frame = 0; frame < 120; ++frame) {
        context->Step(1.0f / 60.0f);
    }
    // Without this check the test would pass for a hero who never moved, since his bar would then
    // trivially stay where it was.
    ASSERT_GT(Node("hero").Position().x, 3.0f);
    EXPECT_NEAR(glm::length(bar->Position() - before), 0.0f, 1.0f)
        << "the bar is projected through the camera the rig moved";
}

// SetUp's single frame holds no fixed step, so nothing is selected at first. The next frame brings
// the first fixed step, and that alone must find and fade the footbridge.
TEST_F(ShippedCity, TheFootbridgeOverTheHerosStartIsFadedFromTheFirstStep) {
    ObstacleHider* hider = ComponentOf<ObstacleHider>("hero");
    ASSERT_NE(hider, nullptr);
    EXPECT_EQ(hider->LastSelected().Get(), nullptr);
    context->Step(1.0f / 60.0f);  // the first fixed step
    Engine::Node& footbridge = Node("footbridge");
    EXPECT_EQ(hider->LastSelected().Get(), &footbridge);
    // Fading keeps the colour white and lowers alpha to 0.2. The parentheses around the colour are
    // needed because the macro would otherwise split its arguments at the commas inside the
    // braces.
    EXPECT_EQ(footbridge.GetBehaviour<Engine::MeshRenderer>()->PropertyBlock().GetColor("_BaseColor"),
              (Engine::Color{1.0f, 1.0f, 1.0f, 0.2f}));
    // The gantries stand on one layer, high above the heads, out of everyone's way.
    for (const char* id : {"footbridge", "police_gantry", "upgrade_gantry"}) {
        const Engine::Collider* collider = Node(id).GetBehaviour<Engine::Collider>();
        ASSERT_NE(collider, nullptr) << id;
        EXPECT_EQ(collider->Layer(), 10) << id;
        // Half the height below the node is the underside of the collider, taking the shape as
        // centred on the node: a centre at 6 with a height of 1 would give 5.5, which clears the
        // limit of 5.
        EXPECT_GT(Node(id).Position().y - collider->Shape().size.y * 0.5f, 5.0f) << id;
        EXPECT_TRUE(Node(id).GetBehaviour<Engine::MeshRenderer>()->HasMesh()) << id;
    }
}

TEST_F(ShippedCity, TheKioskSwapsItsLookAndTheGaragesRoofSlides) {
    Building* kiosk = ComponentOf<Building>("kiosk");
    Building* garage = ComponentOf<Building>("garage");
    ASSERT_NE(kiosk, nullptr);
    ASSERT_NE(garage, nullptr);
    EXPECT_NE(ComponentOf<TheGame::Components::UnitDetector>("kiosk"), nullptr);
    EXPECT_NE(ComponentOf<TheGame::Components::UnitDetector>("garage"), nullptr);
    // The two buildings react in different ways: the kiosk switches between a closed and an open
    // node, while the garage moves a roof node away from its start point.
    EXPECT_TRUE(kiosk->SwapMode());
    EXPECT_FALSE(garage->SwapMode());
    EXPECT_EQ(garage->Roof().Get(), &Node("garage_roof"));
    EXPECT_EQ(garage->StartPoint(), Node("garage").Position()) << "the roof rests where the slide out begins";
    EXPECT_TRUE(Node("kiosk_closed").ActiveSelf());
    EXPECT_FALSE(Node("kiosk_open").ActiveSelf());

    // The hero walks up to the kiosk, then to the garage.
    Engine::Joystick* stick = Node("joystick").GetBehaviour<Engine::Joystick>();
    Engine::Node& hero = Node("hero");
    // Steers straight at the goal, turning the stick anew each frame, until the hero is within 0.3
    // or 900 frames (15 s) have passed. Arrival is not asserted here; the checks after each walk
    // show it. The distance limit also keeps normalize away from a zero vector.
    const auto walkTo = [&](const glm::vec3& goal) {
        for (int frame = 0; frame < 900 && glm::length(goal - hero.Position()) > 0.3f; ++frame) {
            const glm::vec3 way = glm::normalize(goal - hero.Position());
            stick->SetAxes(way.x, way.z);
            context->Step(1.0f / 60.0f);
        }
        stick->SetAxes(0.0f, 0.0f);
        context->Step(1.0f / 60.0f);
    };
    walkTo(glm::vec3(-8.0f, 0.0f, -6.0f));
    EXPECT_FALSE(Node("kiosk_closed").ActiveSelf());
    EXPECT_TRUE(Node("kiosk_open").ActiveSelf());
    // Walking on to the garage takes the hero away from the kiosk, so this one walk covers both
    // the kiosk closing again and the garage noticing him.
    walkTo(glm::vec3(3.0f, 0.0f, -9.0f));
    EXPECT_TRUE(Node("kiosk_closed").ActiveSelf());
    // The roof slides over time, so it gets a second before its distance from the start point is
    // measured.
    for (int frame = 0; frame < 60; ++frame) {
        context->Step(1.0f / 60.0f);
    }
    EXPECT_GT(glm::length(Node("garage_roof").Position() - garage->StartPoint()), 3.0f);
}

// Loads a tiny scene written by the test itself, in which only the hero's component list changes,
// so that each fault stands alone.
class CameraSceneData : public testing::Test {
protected:
    Engine::Context context;
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress();
    TestSupport::SceneAssets assets;

    void SetUp() override {
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        context.Service<Engine::SceneManager>().SetAssetRoot(assets.Root());
    }

    // The argument is pasted into the components array as raw JSON and may hold several objects
    // parted by commas. The hero is the third node, which is why the expected pointers start with
    // /nodes/2/behaviours/0/components. Single mode replaces the scene of the call before.
    Engine::SceneManager::LoadResult Load(const std::string& hero) {
        return context.Service<Engine::SceneManager>().LoadSceneFile(assets.Write("scene.json", R"({"nodes": [
  {"id": "controllers", "behaviours": [{"type": "UnitController"}]},
  {"id": "rig", "children": [{"id": "camera", "behaviours": [{"type": "Camera"}, {"type": "CameraZoom"}]}]},
  {"id": "hero", "behaviours": [{"type": "UnitView", "components": [)" + hero + "]}]}]}"),
                                                                     Engine::LoadSceneMode::Single);
    }
};

TEST_F(CameraSceneData, TheRigsPartsNameWhatTheyNeed) {
    struct Case {
        std::string components;
        std::string pointer;
        std::string words;
    };
    // A field that is left out is reported at the component, as there is no value to point at; a
    // bad value is reported at the field, or at its element, as with layer 32 at
    // cameraObstacleMask/0. An id that names no node is reported at the field holding it.
    for (const Case& c : std::vector<Case>{
             {R"({"type": "CameraTarget"})", "/nodes/2/behaviours/0/components/0", "camera"},
             {R"({"type": "ObstacleHider", "cameraObstacleMask": [10]})",
              "/nodes/2/behaviours/0/components/0", "cameraRoot"},
             {R"({"type": "ObstacleHider", "cameraObstacleMask": [32], "cameraRoot": "camera"})",
              "/nodes/2/behaviours/0/components/0/cameraObstacleMask/0", "out of range"},
             {R"({"type": "ObstacleHider", "cameraObstacleMask": [], "cameraRoot": "camera"})",
              "/nodes/2/behaviours/0/components/0/cameraObstacleMask", "at least 1"},
             {R"({"type": "CameraTarget", "camera": "kamera"})", "/nodes/2/behaviours/0/components/0/camera",
              "kamera"},
         }) {
        const auto result = Load(c.components);
        // Has to be fatal: the lines below read the first error, which a successful load would not
        // provide.
        ASSERT_FALSE(result.Ok()) << c.components;
        EXPECT_EQ(result.errors.front().pointer, c.pointer) << result.errors.front().ToString();
        // Only a telling part of the message is looked for, so its wording may change as long as
        // it still names the field, the bad id or the broken limit.
        EXPECT_NE(result.errors.front().message.find(c.words), std::string::npos)
            << result.errors.front().ToString();
    }
    // The context that has just refused five scenes must still load a sound one. It also shows
    // that a mask may hold several layers and that ids resolve for a root node and for a child.
    const auto sound = Load(R"({"type": "Movement"}, {"type": "CameraTarget", "camera": "rig"},
        {"type": "ObstacleHider", "cameraObstacleMask": [10, 11], "cameraRoot": "camera"})");
    EXPECT_TRUE(sound.Ok()) << sound.errors.front().ToString();
}

}  // namespace THEGAME_FILE_ID
}  // namespace
