// The window holds the camera's fade of the city's footbridge while the bridge still hides the hero's
// head, after the game's line to his feet has run clear of it and the game shows it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "camera/ObstacleHider.h"
#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "platform/core/Context.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "play/ObstacleFade.h"
#include "play/PlaySession.h"
#include "play/ScreenView.h"
#include "play/WorldScene.h"
#include "support/TempDirectory.h"
#include "units/Movement.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Play::ObstacleFade;

class ObstacleFadeOnTheFootbridge : public ::testing::Test {
protected:
    void SetUp() override {
        TheGame::Play::PlayOptions options;
        options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
        options.dataDir = data.Path().string();
        std::ostringstream err;
        session = TheGame::Play::PlaySession::Open(options, err);
        ASSERT_NE(session, nullptr) << err.str();
        session->Frame(1.0f / 60);
        Engine::Context& context = session->GetContext();
        for (TheGame::Models::Model* model : context.Service<TheGame::Models::ModelRegistry>().All()) {
            if (model->TryGet(hider)) {
                model->TryGet(movement);
                break;
            }
        }
        ASSERT_NE(hider, nullptr);
        ASSERT_NE(movement, nullptr);
        bridge = context.Service<Engine::SceneManager>().FindNode("footbridge");
        ASSERT_NE(bridge, nullptr);
    }

    /// Puts the hero at `where` and plays on, the fade looking at each frame as the window's does,
    /// until the camera has caught up with him.
    void StandAt(const glm::vec3& where) {
        movement->Teleport(where);
        for (int frame = 0; frame < 180; ++frame) {
            session->Frame(1.0f / 60);
            fade.Update(session->GetContext(), Eye());
        }
        ASSERT_LT(glm::distance(session->Hero()->Position(), where), 0.5f);
    }

    glm::vec3 Eye() {
        return TheGame::Play::ScreenView::Of(session->GetContext(), session->Hero(), glm::vec2(450, 800))
            .world.eye;
    }

    /// The alpha of the bridge as the window draws it: the obstacle placed where the bridge is.
    float DrawnAlpha() {
        TheGame::Play::WorldScene world;
        for (const TheGame::Play::Primitive& shape : world.Collect(session->GetContext(), fade.Held())) {
            if (shape.role == TheGame::Play::Primitive::Role::Obstacle &&
                glm::distance(glm::vec3(shape.transform[3]), bridge->Position()) < 1e-3f) {
                return shape.color.a;
            }
        }
        ADD_FAILURE() << "the bridge is not drawn";
        return -1.0f;
    }

    bool HeadCovered() {
        const std::vector<glm::vec3> points = ObstacleFade::SightPoints(session->GetContext());
        return !points.empty() && ObstacleFade::Covers(*bridge, Eye(), points.front());
    }

    TestSupport::TempDirectory data;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    TheGame::Components::ObstacleHider* hider = nullptr;
    TheGame::Components::Movement* movement = nullptr;
    Engine::Node* bridge = nullptr;
    ObstacleFade fade;
};

TEST_F(ObstacleFadeOnTheFootbridge, HeldWhileTheBridgeHidesTheHerosHeadAndLetGoOnceItDoesNot) {
    // Just past the bridge the camera's line to his feet crosses it: the game fades it itself.
    StandAt(glm::vec3(-4.0f, 0.0f, 1.0f));
    ASSERT_EQ(hider->LastSelected().Get(), bridge);
    EXPECT_EQ(fade.Held(), nullptr);
    EXPECT_NEAR(DrawnAlpha(), TheGame::Components::ObstacleHider::kFaded, 1e-4f);

    // Under it the line to his feet runs clear and the game shows it again, while it hides his head.
    StandAt(glm::vec3(-4.0f, 0.0f, -1.0f));
    ASSERT_EQ(hider->LastSelected().Get(), nullptr);
    ASSERT_TRUE(HeadCovered());
    EXPECT_EQ(fade.Held(), bridge);
    EXPECT_NEAR(DrawnAlpha(), TheGame::Components::ObstacleHider::kFaded, 1e-4f);

    // Well clear of it on the far side, it shows whole.
    StandAt(glm::vec3(-4.0f, 0.0f, -7.0f));
    EXPECT_EQ(hider->LastSelected().Get(), nullptr);
    EXPECT_FALSE(HeadCovered());
    EXPECT_EQ(fade.Held(), nullptr);
    EXPECT_NEAR(DrawnAlpha(), 1.0f, 1e-4f);
}

TEST(ObstacleFadeCovers, ALineThroughTheBoundsOfAScaledBoxAndNotPastThem) {
    Engine::Context context;
    Engine::Node& node = context.CreateNode("gantry");
    node.SetPosition(glm::vec3(0.0f, 5.0f, 0.0f));
    node.SetLocalScale(glm::vec3(2.0f, 1.0f, 1.0f));
    node.AddBehaviour<Engine::BoxCollider>().SetSize(glm::vec3(4.0f, 1.0f, 1.0f));
    // 8 wide along x once scaled, 1 high, 1 deep.
    struct Case {
        const char* what;
        glm::vec3 from;
        glm::vec3 to;
        bool covers;
    };
    const Case cases[] = {
        {"straight down through the middle", {0, 10, 0}, {0, 0, 0}, true},
        {"down through the scaled end", {3.8f, 10, 0}, {3.8f, 0, 0}, true},
        {"down past the scaled end", {4.2f, 10, 0}, {4.2f, 0, 0}, false},
        {"slanting under it", {0, 10, -6}, {0, 0, 2}, false},
        {"stopping short of it", {0, 10, 0}, {0, 6, 0}, false},
        {"slanting through it", {0, 10, -3}, {0, 0, 3}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObstacleFade::Covers(node, c.from, c.to), c.covers) << c.what;
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
