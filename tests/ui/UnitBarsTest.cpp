/*
 * Checks the health bars that UI_UnitBars keeps on a canvas, one for each unit's health model. A
 * bar comes from a template built in code, is asked for when the unit becomes ready and is moved
 * every frame to the unit's place on the screen. The tests make or change a unit, run frames, and
 * look its bar up through the model to read its position, fill, colour and visibility.
 */
#include <glm/gtc/epsilon.hpp>

#include "combat/CombatScene.h"
#include "platform/render/Camera.h"
#include "platform/scene/FactoryTemplate.h"
#include "platform/ui/Image.h"
#include "ui/UI_UnitBars.h"

namespace {
namespace THEGAME_FILE_ID {

using CombatTests::Fighter;
using CombatTests::FighterSetup;
using TheGame::Components::UI_UnitBars;

/// A camera ten units behind the origin looking along +z onto a 1080 x 1920 screen, and the bars
/// under a canvas; a bar is a back plate with a fill image on a child.
class UnitBarsTest : public CombatTests::CombatScene {
protected:
    // The camera is moved and the bars are handed to the canvas's view before any frame runs, so
    // units made by a test find both in place.
    UnitBarsTest() {
        cameraNode.SetPosition({0, 0, -10});
        canvas.AddBehaviour<TheGame::Objects::UIView>().components = {bars};
    }

    Engine::Node& cameraNode = context.CreateNode("camera");
    Engine::Camera& camera = cameraNode.AddBehaviour<Engine::Camera>();
    std::shared_ptr<Engine::FactoryTemplate> barTemplate = std::make_shared<Engine::FactoryTemplate>(
        "templates/unit_bar.json", [](Engine::Context& c, Engine::Node* parent) -> Engine::Node& {
            Engine::Node& root = c.CreateNode("Bar", parent);
            root.SetSceneId("unit_bar");
            root.AddBehaviour<Engine::Image>();
            Engine::Node& fill = c.CreateNode("Fill", &root);
            fill.SetSceneId("fill");
            fill.AddBehaviour<Engine::Image>();
            return root;
        });
    // The last argument is the bar's offset upwards in screen units, the 40 added to the expected
    // positions below.
    std::shared_ptr<UI_UnitBars> bars = std::make_shared<UI_UnitBars>(barTemplate, &camera, 40.0f);
    Engine::Node& canvas = context.CreateNode("canvas");

    Fighter Unit(const std::string& name, glm::vec3 position) {
        FighterSetup setup;
        setup.position = position;
        setup.withCombat = false;
        return MakeFighter(name, setup);
    }
    Engine::Node* BarOf(const Fighter& unit) const { return bars->BarOf(*unit.health->GetModel()); }
    // The unit must have a bar already: neither the bar nor its fill child is checked for null.
    float FillOf(const Fighter& unit) const {
        return BarOf(unit)->FindChild("Fill")->GetBehaviour<Engine::Image>()->FillAmount();
    }
};

// Compares each component on its own with a tolerance of 0.001, since projected positions are
// rounded.
bool Near(const glm::vec3& a, const glm::vec3& b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-3f));
}

TEST_F(UnitBarsTest, AUnitAtTheScreensCentreHasItsBarFortyScreenUnitsAbove) {
    Fighter unit = Unit("unit", {0, 0, 0});
    Frame();  // the bar is asked for in the ready pass at the end of the first frame
    ASSERT_NE(BarOf(unit), nullptr);
    EXPECT_EQ(BarOf(unit)->Parent(), &canvas);
    EXPECT_EQ(BarOf(unit)->SceneId(), "unit_bar#1");
    Frame();
    // The second frame places the bar. The unit projects to the middle of the screen, 1080 / 2 =
    // 540 and 1920 / 2 = 960; z is its distance of 10 from the camera.
    EXPECT_TRUE(Near(BarOf(unit)->Position(), glm::vec3(540, 960 + 40, 10)));
}

TEST_F(UnitBarsTest, TheHerosBarIsLargerAndInThePlayersColourTheOthersKeepTheTemplates) {
    FighterSetup heroSetup;
    heroSetup.mask = CombatTests::MaskType::Player;
    heroSetup.withCombat = false;
    Fighter hero = MakeFighter("hero", heroSetup);
    Fighter bandit = Unit("bandit", {2, 0, 0});
    Frame();
    const auto image = [](const Engine::Node* node) { return node->GetBehaviour<Engine::Image>(); };
    const auto fill = [&](const Fighter& unit) { return image(BarOf(unit)->FindChild("Fill")); };
    EXPECT_EQ(fill(hero)->GetColor(), (Engine::Color{0.25f, 0.85f, 0.35f, 1.0f}));
    EXPECT_EQ(fill(bandit)->GetColor(), Engine::Color{});
    // Sizes are compared as a ratio to the bandit's bar, so the test does not depend on the
    // template's own size.
    EXPECT_EQ(image(BarOf(hero))->Size(), image(BarOf(bandit))->Size() * 1.4f);
    EXPECT_EQ(fill(hero)->Size(), fill(bandit)->Size() * 1.4f);
}

TEST_F(UnitBarsTest, EachUnitWithHealthHasOneBarThatFollowsIt) {
    Fighter a = Unit("a", {0, 0, 0});
    Fighter b = Unit("b", {2, 1, 0});
    Frame(2);
    ASSERT_EQ(bars->BarCount(), 2u);
    bars->CreateBar(*a.health->GetModel());  // a model asks once; a second ask makes nothing
    EXPECT_EQ(bars->BarCount(), 2u);

    // Moved in depth as well as sideways, so the expected place is taken from the camera's
    // projection. The other bar has to stay where it was.
    b.node->SetPosition({-2, 0, 10});
    Frame();
    const glm::vec3 expected = camera.WorldToScreenPoint({-2, 0, 10}) + glm::vec3(0, 40, 0);
    EXPECT_TRUE(Near(BarOf(b)->Position(), expected));
    EXPECT_TRUE(Near(BarOf(a)->Position(), glm::vec3(540, 1000, 10)));

    Fighter late = Unit("late", {0, 0, 0});  // made while the level runs: ready as it registers
    Frame();
    EXPECT_NE(BarOf(late), nullptr);
    EXPECT_EQ(bars->BarCount(), 3u);
}

TEST_F(UnitBarsTest, ABarShowsTheHealthShareHidesWhileItsUnitIsDeadAndGoesWithItsView) {
    Fighter unit = Unit("unit", {0, 0, 0});
    Frame(2);
    EXPECT_EQ(FillOf(unit), 1.0f);
    unit.health->Punch(2);  // 3 of 5 left
    Frame();
    EXPECT_FLOAT_EQ(FillOf(unit), 0.6f);
    EXPECT_TRUE(BarOf(unit)->ActiveSelf());
    // The blow is larger than the 3 points left, so the share has to stop at 0 and not go
    // negative.
    unit.health->Punch(5);
    Frame();
    EXPECT_EQ(FillOf(unit), 0.0f);
    EXPECT_FALSE(BarOf(unit)->ActiveSelf());

    // A reference that can be asked whether its node still lives, taken while the unit exists;
    // afterwards there is no unit to look the bar up by.
    const Engine::NodeRef bar(BarOf(unit));
    unit.node->Destroy();
    Frame();
    EXPECT_FALSE(bar.Alive());
    EXPECT_EQ(bars->BarCount(), 0u);
}

TEST_F(UnitBarsTest, WithoutUnitBarsAUnitHasNoBarAndNothingFails) {
    // The view goes before the unit is made, so there is nobody to make a bar. Health still works
    // without one: 5 - 1 = 4.
    canvas.Destroy();
    Fighter unit = Unit("unit", {0, 0, 0});
    Frame(2);
    EXPECT_EQ(bars->BarCount(), 0u);
    unit.health->Punch(1);
    EXPECT_EQ(unit.health->CurrentHealth.Value(), 4);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
