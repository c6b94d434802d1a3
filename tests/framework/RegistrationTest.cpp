/*
 * Checks how a view gets its model and in what order the hooks then run. A view registers in the
 * first frame in which it is shown; a controller of its kind builds the model, inits the
 * components and then hands the model to the view. Unit views present at the start become ready
 * together at the end of frame 1, while later ones become ready straight after init. The
 * recorder's name.hook@frame entries make that order visible.
 */
#include "support/FrameworkFixture.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::FrameworkFixture;
using TheGame::Models::Model;

class RegistrationTest : public FrameworkFixture {};

TEST_F(RegistrationTest, ViewPresentAtStartInitsThenTicksThenIsReadyAtTheEndOfTheFirstFrame) {
    AddView("a", {Probe("a1"), Probe("a2")});
    AddView("b", {Probe("b")});
    context.Step(kFrame);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"a1.init@1", "a2.init@1", "b.init@1", "a1.fixed@1", "a2.fixed@1",
                                        "b.fixed@1", "a1.update@1", "a2.update@1", "b.update@1", "a1.ready@1",
                                        "a2.ready@1", "b.ready@1"}));
    EXPECT_TRUE(units.Inited());
}

TEST_F(RegistrationTest, ViewCreatedLaterIsInitedAndReadyBackToBackBeforeItsFirstTick) {
    AddView("early", {Probe("early")});
    context.Step(kFrame);
    recorder.Clear();
    AddView("late", {Probe("late")});
    context.Step(kFrame);
    // The late view is through init and ready before the early one has its fixed tick; after that
    // both tick in the order they registered.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"late.init@2", "late.ready@2", "early.fixed@2",
                                                         "late.fixed@2", "early.update@2", "late.update@2"}));
}

TEST_F(RegistrationTest, InstanceMadeMidFrameHasRegisteredByTheEndOfThatFrame) {
    struct Maker : Engine::Behaviour {
        FrameworkFixture* fixture = nullptr;
        TheGame::Objects::UnitView* made = nullptr;
        std::function<TheGame::Objects::UnitView&()> make;
        void OnFrame(float) override {
            if (made == nullptr) {
                made = &make();
            }
        }
    };
    context.Step(kFrame);
    auto& maker = context.CreateNode("maker").AddBehaviour<Maker>();
    // Must be set before the next Step, because calling an empty std::function throws.
    maker.make = [&]() -> TheGame::Objects::UnitView& { return AddView("spawned", {Probe("spawned")}); };
    context.Step(kFrame);
    ASSERT_NE(maker.made, nullptr);
    EXPECT_NE(maker.made->GetModel(), nullptr);
    // No tick in frame 2: the view was made while that frame was already running, so it gets no
    // further than ready.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"spawned.init@2", "spawned.ready@2"}));
}

TEST_F(RegistrationTest, ViewHasNoModelDuringInitAndItsModelRightAfter) {
    auto probe = Probe("p");
    auto& view = AddView("v", {probe});
    context.Step(kFrame);
    // A component cannot reach its model through the view during OnInit, as the view is given the
    // model afterwards.
    EXPECT_FALSE(probe->sawModelOnView);
    ASSERT_NE(view.GetModel(), nullptr);
    EXPECT_EQ(view.GetModel()->View(), &view);
    EXPECT_EQ(probe->GetModel(), view.GetModel());
}

TEST_F(RegistrationTest, UIViewComponentsNeverGetReadyAndShareTheFixedStepLength) {
    auto unitProbe = Probe("unit");
    auto uiProbe = Probe("ui");
    AddView("unit", {unitProbe});
    AddView<TheGame::Objects::UIView>("hud", {uiProbe});
    context.Step(kFrame);
    context.Step(kFrame);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "ui.ready@1"), 0);
    // This count of 1 shows that the ready pass did run in frame 1, so the 0 for the UI view is
    // not a matter of timing.
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "unit.ready@1"), 1);
    context.Step(0.02f);  // exactly one fixed step, so the last delta each saw is the fixed step
    EXPECT_FLOAT_EQ(uiProbe->lastDelta, 0.02f);
    EXPECT_FLOAT_EQ(unitProbe->lastDelta, 0.02f);
    EXPECT_EQ(units.Units().size(), 1u);
    EXPECT_EQ(ui.Elements().size(), 1u);
}

TEST_F(RegistrationTest, ViewWithNoControllerOfItsKindGetsNoModel) {
    controllers.Destroy();
    // Lets the destroyed controllers go before the view is made, so that none is left to answer
    // it.
    context.Step(kFrame);
    auto& view = AddView("orphan", {Probe("orphan")});
    context.Step(kFrame);
    EXPECT_EQ(view.GetModel(), nullptr);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(RegistrationTest, TwoUnitControllersBuildTwoModelsForEachView) {
    auto& second = context.CreateNode("second").AddBehaviour<TheGame::Controllers::UnitController>();
    AddView("v", {Probe("p")});
    context.Step(kFrame);
    EXPECT_EQ(units.Units().size(), 1u);
    EXPECT_EQ(second.Units().size(), 1u);
    // Both controllers put the same probe into their own model, so its OnInit runs twice in one
    // frame. A component cannot count on a single init when two controllers take the same kind of
    // view.
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "p.init@1"), 2);
}

TEST_F(RegistrationTest, ViewWithNoComponentsRegistersAModelThatDoesNothing) {
    auto& view = AddView("empty");
    context.Step(kFrame);
    ASSERT_NE(view.GetModel(), nullptr);
    EXPECT_TRUE(view.GetModel()->GetComponents().empty());
}

TEST_F(RegistrationTest, HiddenViewRegistersWhenFirstShown) {
    auto& view = AddView("hidden", {Probe("h")});
    view.GetNode().Hide();
    context.Step(kFrame);
    EXPECT_EQ(view.GetModel(), nullptr);
    view.GetNode().Show();
    context.Step(kFrame);
    ASSERT_NE(view.GetModel(), nullptr);
    // Shown in frame 2, the view is treated as a late one: init and ready back to back, then the
    // ticks of that same frame.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"h.init@2", "h.ready@2", "h.fixed@2", "h.update@2"}));
}

TEST_F(RegistrationTest, ControllersModelsLeaveTheRegistryWhenTheControllerIsFreed) {
    AddView("a", {Probe("a")});
    context.Step(kFrame);
    // The registry belongs to the context, not to the controller, so it can still be asked after
    // the controller is gone.
    auto& registry = context.Service<TheGame::Models::ModelRegistry>();
    EXPECT_EQ(registry.Count(), 1u);
    controllers.Destroy();
    EXPECT_EQ(registry.Count(), 1u) << "models go at the end of the frame, never during a walk";
    context.Step(kFrame);
    EXPECT_EQ(registry.Count(), 0u);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
