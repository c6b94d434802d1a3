#include <memory>
#include <string>
#include <vector>

#include "framework/ModelRegistry.h"
#include "support/FrameworkFixture.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::FrameworkFixture;
using TestSupport::Recorder;

struct Shout {
    int loudness = 0;
};

/// Subscribes to a value and to a message, and starts a routine, the short way, from OnInit.
class Listener : public TheGame::Components::Component {
public:
    Listener(Recorder& recorder, Engine::Observable<int>& value) : recorder(&recorder), value(&value) {}

    /// Runs in a later OnUpdate: what a component gets when it asks after its view is gone.
    bool subscribeOnNextUpdate = false;
    bool startOnNextUpdate = false;
    Engine::RoutineHandle routine;
    Engine::Subscription valueLink;

protected:
    void OnInit() override {
        valueLink = Subscribe(*value, [this](const int& v) { recorder->Add("value=" + std::to_string(v)); });
        Subscribe<Shout>([this](const Shout& s) { recorder->Add("shout=" + std::to_string(s.loudness)); },
                         [](const Shout& s) { return s.loudness > 1; });
        routine = StartRoutine(Ticks());
    }
    void OnUpdate(float) override {
        if (std::exchange(subscribeOnNextUpdate, false)) {
            valueLink =
                Subscribe(*value, [this](const int& v) { recorder->Add("late=" + std::to_string(v)); });
        }
        if (std::exchange(startOnNextUpdate, false)) {
            routine = StartRoutine(Ticks());
        }
    }

private:
    Engine::Routine Ticks() {
        for (;;) {
            recorder->Add("tick@" + std::to_string(GetContext().Time().frame));
            co_await Engine::NextFrame();
        }
    }

    Recorder* recorder;
    Engine::Observable<int>* value;
};

class ComponentToolkitTest : public FrameworkFixture {
protected:
    Engine::Observable<int> value{1};  // outlives every component of the test
    std::shared_ptr<Listener> listener = std::make_shared<Listener>(recorder, value);
    TheGame::Objects::UnitView& view = AddView("v", {listener});

    void Publish(int loudness) { context.Bus().Publish(Shout{loudness}); }
};

TEST_F(ComponentToolkitTest, LinksHearTheirSourceFromInitUntilTheViewGoes) {
    context.Step(kFrame);
    value.SetValue(2);
    Publish(1);  // filtered out
    Publish(3);
    context.Step(kFrame);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"value=1", "tick@1", "value=2", "shout=3", "tick@2"}));
    EXPECT_TRUE(listener->valueLink.Active());

    recorder.Clear();
    view.GetNode().Destroy();
    EXPECT_FALSE(listener->valueLink.Active());
    EXPECT_FALSE(listener->routine.Running());
    value.SetValue(3);
    Publish(5);
    context.Step(kFrame);
    EXPECT_TRUE(recorder.events.empty()) << ::testing::PrintToString(recorder.events);
}

TEST_F(ComponentToolkitTest, ALinkHandedBackCanEndEarly) {
    context.Step(kFrame);
    listener->valueLink.End();
    value.SetValue(2);
    Publish(3);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"value=1", "tick@1", "shout=3"}));
}

// The view's node stays while the view, the controller and so the model and its components go:
// a link bound only to the node would call a component that is gone.
TEST_F(ComponentToolkitTest, LinksEndWithTheirComponentWhileTheViewsNodeLives) {
    context.Step(kFrame);
    std::weak_ptr<Listener> gone = listener;
    listener.reset();
    view.Destroy();
    controllers.Destroy();
    context.Step(kFrame);
    ASSERT_TRUE(gone.expired());
    recorder.Clear();
    value.SetValue(2);
    Publish(3);
    EXPECT_TRUE(recorder.events.empty()) << ::testing::PrintToString(recorder.events);
}

TEST_F(ComponentToolkitTest, WithoutAViewNothingIsLinkedOrStarted) {
    context.Step(kFrame);
    view.GetNode().Destroy();  // the model keeps ticking its components
    listener->subscribeOnNextUpdate = true;
    listener->startOnNextUpdate = true;
    recorder.Clear();
    context.Step(kFrame);
    EXPECT_FALSE(listener->valueLink.Active());
    EXPECT_FALSE(listener->routine.Running());
    value.SetValue(2);
    EXPECT_TRUE(recorder.events.empty()) << ::testing::PrintToString(recorder.events);
}

TEST_F(ComponentToolkitTest, AComponentKnowsTheContextOfItsController) {
    context.Step(kFrame);
    Engine::Context other;
    EXPECT_EQ(&listener->GetContext(), &context);
    EXPECT_EQ(&listener->GetModel()->GetContext(), &context);
}

// A second context made (and kept) while the first one runs: the models of the first still belong
// to the first. Both are destroyed, the inner one first.
TEST(ModelsOfNestedContexts, EachModelEntersTheRegistryOfItsControllersContext) {
    auto outer = std::make_unique<Engine::Context>();
    Engine::Node& controllers = outer->CreateNode("controllers");
    controllers.AddBehaviour<TheGame::Controllers::UnitController>();
    auto& view = outer->CreateNode("unit").AddBehaviour<TheGame::Objects::UnitView>();
    auto inner = std::make_unique<Engine::Context>();
    outer->Step(0.02f);
    ASSERT_NE(view.GetModel(), nullptr);
    EXPECT_EQ(outer->Service<TheGame::Models::ModelRegistry>().Count(), 1u);
    EXPECT_EQ(inner->Service<TheGame::Models::ModelRegistry>().Count(), 0u);
    inner.reset();
    outer.reset();  // the model leaves the registry it entered, which is still there
}

}  // namespace THEGAME_FILE_ID
}  // namespace
