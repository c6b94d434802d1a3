/*
 * Checks models as the controllers build them from views: component look-up, the walk over other
 * models, ticking while a view is hidden, disabled or gone, and references that outlive their
 * model. Tests add views through the fixture and then Step, since a view has no model before its
 * first frame. The probes write their hooks to the shared recorder as name.hook@frame, and
 * clearing it after the first step leaves the events under test.
 */
#include "framework/ModelRef.h"
#include "framework/Unit.h"
#include "support/FrameworkFixture.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::DerivedProbe;
using TestSupport::FrameworkFixture;
using TestSupport::ProbeComponent;
using TheGame::Models::Model;

class ModelTest : public FrameworkFixture {};

TEST_F(ModelTest, TryGetFindsTheFirstComponentOfExactlyThatType) {
    // Comes first in the list, so a look-up that accepted derived classes would return this one
    // for ProbeComponent.
    auto derived = std::make_shared<DerivedProbe>(recorder, "derived");
    auto first = Probe("first");
    auto second = Probe("second");
    auto& view = AddView("v", {derived, first, second});
    context.Step(kFrame);
    Model& model = *view.GetModel();

    ProbeComponent* found = nullptr;
    ASSERT_TRUE(model.TryGet(found));
    EXPECT_EQ(found, first.get()) << "a component of a derived class is not a match";
    DerivedProbe* exact = nullptr;
    ASSERT_TRUE(model.TryGet(exact));
    EXPECT_EQ(exact, derived.get());
    EXPECT_TRUE(model.HasComponent<ProbeComponent>());
    EXPECT_TRUE(model.ContainsComponentOfType(typeid(DerivedProbe)));
    EXPECT_EQ(model.GetShared<ProbeComponent>(), first) << "the shared look-up finds the same first one";
    EXPECT_EQ(model.GetShared<DerivedProbe>(), derived);
}

TEST_F(ModelTest, ANullEntryOfAComponentArrayMadeInCodeIsLeftOut) {
    auto& view = AddView("v", {Probe("a"), nullptr, Probe("b")});
    context.Step(kFrame);
    ASSERT_NE(view.GetModel(), nullptr);
    EXPECT_EQ(view.GetModel()->GetComponents().size(), 2u);
    // Each phase runs through the components before the next begins: init, fixed, update, then
    // ready at the end of the frame.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"a.init@1", "b.init@1", "a.fixed@1", "b.fixed@1", "a.update@1",
                                        "b.update@1", "a.ready@1", "b.ready@1"}));
}

TEST_F(ModelTest, TryGetOnAModelWithoutTheTypeGivesNothing) {
    auto& view = AddView("v", {Probe("p")});
    context.Step(kFrame);
    DerivedProbe* found = reinterpret_cast<DerivedProbe*>(&view);  // must be overwritten
    EXPECT_FALSE(view.GetModel()->TryGet(found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(view.GetModel()->HasComponent<DerivedProbe>());
    EXPECT_FALSE(view.GetModel()->ContainsComponentOfType(typeid(int)));
    EXPECT_EQ(view.GetModel()->GetShared<DerivedProbe>(), nullptr);
}

// Turns the range of Others() into a vector that can be compared. The pointers do not own their
// models, so they hold only while the controllers keep them.
std::vector<Model*> Walk(const Model& model) {
    std::vector<Model*> seen;
    for (Model* other : model.Others()) {
        seen.push_back(other);
    }
    return seen;
}

TEST_F(ModelTest, OthersWalksTheRegistryInCreationOrderWithoutItself) {
    auto& a = AddView("a");
    context.Step(kFrame);
    EXPECT_TRUE(Walk(*a.GetModel()).empty()) << "the only model has no others";

    auto& b = AddView("b");
    auto& hud = AddView<TheGame::Objects::UIView>("hud");
    auto& c = AddView("c");
    context.Step(kFrame);
    // The walk begins at the front of the registry, not behind b, and it mixes unit and UI models,
    // since both controllers enter theirs in the same registry.
    EXPECT_EQ(Walk(*b.GetModel()), (std::vector<Model*>{a.GetModel(), hud.GetModel(), c.GetModel()}));
}

TEST_F(ModelTest, OthersIsALiveWalkNotACopy) {
    auto& a = AddView("a");
    context.Step(kFrame);
    // Taken while a is the only model. A copy made here would leave the loop below with nothing;
    // the live walk finds b.
    auto others = a.GetModel()->Others();
    auto& b = AddView("b");
    context.Step(kFrame);
    std::vector<Model*> seen;
    for (Model* m : others) {
        seen.push_back(m);
    }
    EXPECT_EQ(seen, (std::vector<Model*>{b.GetModel()}));
}

TEST_F(ModelTest, HiddenViewSkipsTicksAndResumesWithoutReplay) {
    auto& view = AddView("v", {Probe("p")});
    context.Step(kFrame);
    recorder.Clear();
    view.GetNode().Hide();
    context.Step(kFrame);
    context.Step(kFrame);
    EXPECT_TRUE(recorder.events.empty());
    view.GetNode().Show();
    // Frames 2 and 3 passed while hidden. Frame 4 brings one fixed and one plain update, not three
    // of each.
    context.Step(kFrame);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"p.fixed@4", "p.update@4"}));
}

TEST_F(ModelTest, DisabledViewBehaviourAlsoPausesTicks) {
    auto& view = AddView("v", {Probe("p")});
    context.Step(kFrame);
    recorder.Clear();
    // The node itself stays visible; switching off the view behaviour is enough to stop the ticks.
    view.SetEnabled(false);
    context.Step(kFrame);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ModelTest, ModelOfADestroyedViewKeepsTickingAndFindsItsNodeAbsent) {
    struct NodeWatcher : TheGame::Components::Component {
        int ticksWithoutNode = 0;
        void OnInit() override {}
        void OnUpdate(float) override { ticksWithoutNode += ViewNode() == nullptr ? 1 : 0; }
    };
    auto watcher = std::make_shared<NodeWatcher>();
    auto& view = AddView("v", {watcher});
    context.Step(kFrame);
    // The plain pointer stays valid after the node is destroyed, because the controller keeps the
    // model and the view does not.
    Model* model = view.GetModel();
    view.GetNode().Destroy();
    context.Step(kFrame);
    context.Step(kFrame);
    // The node was still there in frame 1, so frames 2 and 3 are the ones counted.
    EXPECT_EQ(watcher->ticksWithoutNode, 2);
    EXPECT_EQ(model->View(), nullptr);
}

TEST_F(ModelTest, DisablingAComponentDoesNotStopItsTicks) {
    auto probe = Probe("p");
    AddView("v", {probe});
    context.Step(kFrame);
    // Disable changes what IsActive reports, but the ticks go on, so a component that should rest
    // while disabled has to check IsActive itself.
    probe->Disable();
    EXPECT_FALSE(probe->IsActive());
    recorder.Clear();
    context.Step(kFrame);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"p.fixed@2", "p.update@2"}));
}

TEST_F(ModelTest, MarkReadyOnAHiddenViewStillCallsEveryOnReady) {
    auto& view = AddView("v", {Probe("p1"), Probe("p2")});
    context.Step(kFrame);
    recorder.Clear();
    view.GetNode().Hide();
    // The ready hooks already ran in frame 1 and run again here: MarkReady neither stops at a
    // second call nor looks at whether the view is shown. No step lies between, so the frame is
    // still 1.
    view.GetModel()->MarkReady();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"p1.ready@1", "p2.ready@1"}));
}

TEST_F(ModelTest, ReadyPassFollowsRegistrationThenComponentOrder) {
    AddView("first", {Probe("f1"), Probe("f2")});
    AddView("second", {Probe("s1")});
    context.Step(kFrame);
    std::vector<std::string> ready;
    for (const auto& e : recorder.events) {
        if (e.find(".ready") != std::string::npos) {
            ready.push_back(e);
        }
    }
    EXPECT_EQ(ready, (std::vector<std::string>{"f1.ready@1", "f2.ready@1", "s1.ready@1"}));
}

TEST_F(ModelTest, ModelRefTellsWhenItsModelIsGone) {
    auto& view = AddView("v");
    context.Step(kFrame);
    TheGame::Models::ModelRef<Model> ref(view.GetModel());
    TheGame::Models::ModelRef<Model> same(view.GetModel());
    EXPECT_TRUE(ref);
    EXPECT_EQ(ref, same);
    EXPECT_FALSE(ref == TheGame::Models::ModelRef<Model>());
    controllers.Destroy();
    // Destroying the controllers' node does not free the models at once; they go at the end of a
    // frame, so the reference is checked after this step.
    context.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    // Equality cannot rest on Get() alone: it gives null for a gone model and for an empty
    // reference, yet those two differ.
    EXPECT_EQ(ref, same) << "still names the same (gone) model";
    EXPECT_FALSE(ref == TheGame::Models::ModelRef<Model>()) << "a gone model is not the empty reference";
}

TEST_F(ModelTest, ObservableUnitReferenceTellsOnlyRealChanges) {
    using UnitRef = TheGame::Models::ModelRef<TheGame::Models::Unit>;
    auto& a = AddView("a");
    auto& b = AddView("b");
    context.Step(kFrame);
    // The cast relies on the models of unit views being Units; a UI view's model must not be put
    // through it.
    UnitRef refA(static_cast<TheGame::Models::Unit*>(a.GetModel()));
    UnitRef refB(static_cast<TheGame::Models::Unit*>(b.GetModel()));

    Engine::Observable<UnitRef> closest;
    std::vector<TheGame::Models::Unit*> heard;
    // Subscribing calls the handler at once with the current value, here the empty reference,
    // which is the first nullptr in the list. Of the four values set below, the repeated one is
    // not reported, so there are 1 + 3 = 4 entries.
    closest.Subscribe(&controllers, [&](const UnitRef& r) { heard.push_back(r.Get()); });
    closest.SetValue(refA);
    closest.SetValue(UnitRef(static_cast<TheGame::Models::Unit*>(a.GetModel())));  // the same unit again
    closest.SetValue(refB);
    closest.SetValue(UnitRef());
    EXPECT_EQ(heard, (std::vector<TheGame::Models::Unit*>{nullptr, refA.Get(), refB.Get(), nullptr}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
