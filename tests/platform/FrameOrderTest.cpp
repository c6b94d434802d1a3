/*
 * Steps a context by hand and compares the order of the calls its behaviours receive with an
 * expected list. Behaviours write each call into a shared recorder, most of them with the frame
 * number, so one list shows both order and timing. Within a frame, posted callbacks come first,
 * then starts, then as many fixed steps as the gathered time allows, then the frame pass. Creation
 * and destruction are reported at once, outside that sequence, while memory is freed at the end of
 * a frame. The later tests change the set of behaviours, by hiding, switching, adding or
 * destroying, and check that the order still holds.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::Recorder;

/// Reports every lifecycle call with the frame it happened in.
struct Lifecycle : Engine::Behaviour {
    Lifecycle(Recorder& recorder, std::string name) : recorder(recorder), name(std::move(name)) {}

    void Report(const std::string& what) {
        // Gives entries such as "a.start@1". The frame is read at the time of the call, so
        // anything before the first step is marked 0.
        recorder.Add(name + "." + what + "@" + std::to_string(GetContext().Time().frame));
    }
    void OnCreate() override { Report("create"); }
    void OnStart() override { Report("start"); }
    void OnFixedStep(float) override { Report("fixed"); }
    void OnFrame(float) override { Report("frame"); }
    void OnDestroy() override { Report("destroy"); }

    // Held by reference, so the recorder must outlive the behaviour.
    Recorder& recorder;
    std::string name;
};

class FrameOrderTest : public ::testing::Test {
protected:
    Recorder recorder;  // outlives the context, whose teardown still reports
    // Fixed steps of 0.02 s, and at most 0.333 s of a frame's time is passed on to them. The
    // expected counts below depend on both.
    Engine::Context context{Engine::EngineSettings{0.02f, 0.333f, 0}};

    // The same name goes to the node and to the reports. The create call is already recorded when
    // this returns.
    Lifecycle& Make(const std::string& name, Engine::Node* parent = nullptr) {
        return context.CreateNode(name, parent).AddBehaviour<Lifecycle>(recorder, name);
    }
};

TEST_F(FrameOrderTest, FirstFrameRunsStartThenFixedStepsThenFrame) {
    Make("a");
    Make("b");
    context.Step(0.05f);  // two fixed steps of 0.02 fit, 0.01 carries over
    // Both behaviours take the first fixed step before either takes the second, so it is a, b, a,
    // b and not a, a, b, b.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"a.create@0", "b.create@0", "a.start@1", "b.start@1", "a.fixed@1",
                                        "b.fixed@1", "a.fixed@1", "b.fixed@1", "a.frame@1", "b.frame@1"}));
}

TEST_F(FrameOrderTest, AccumulatorCarriesLeftoverTimeAndIsCappedByTheMaximumStep) {
    Lifecycle& a = Make("a");
    (void)a;
    auto countFixed = [&] {
        return std::count_if(recorder.events.begin(), recorder.events.end(),
                             [](const std::string& e) { return e.find(".fixed@") != std::string::npos; });
    };
    // Less than one fixed step of 0.02, so it is all carried over.
    context.Step(0.015f);
    EXPECT_EQ(countFixed(), 0);
    // One step of 0.02 is taken out, which leaves 0.01 for the next frame.
    context.Step(0.015f);  // 0.03 accumulated
    EXPECT_EQ(countFixed(), 1);
    recorder.Clear();
    context.Step(10.0f);  // capped to 0.333 (+0.01 carried): 17 steps, not 500
    // 0.333 + 0.01 = 0.343, and 0.343 / 0.02 = 17.15, so 17 whole steps.
    EXPECT_EQ(countFixed(), 17);
    // The clock still moves by the full 0.015 + 0.015 + 10: the cap limits the fixed steps, not
    // the time.
    EXPECT_NEAR(context.Time().time, 10.03, 1e-6);
}

TEST_F(FrameOrderTest, AFrameRunsAtMostAThousandFixedStepsWhateverTheStep) {
    Make("a");
    // A step this small would fit into the frame so many times that the loop would practically
    // never end without a limit on the count.
    context.SetFixedStep(1e-30f);
    context.Step(0.02f);
    const auto fixed =
        std::count_if(recorder.events.begin(), recorder.events.end(),
                      [](const std::string& e) { return e.find(".fixed@") != std::string::npos; });
    EXPECT_EQ(fixed, Engine::Context::kMaxFixedSteps);
    recorder.Clear();
    context.SetFixedStep(0.02f);
    // Half a fixed step, so one would run here only if time had been left over from the capped
    // frame.
    context.Step(0.01f);
    EXPECT_TRUE(std::none_of(recorder.events.begin(), recorder.events.end(), [](const std::string& e) {
        return e.find(".fixed@") != std::string::npos;
    })) << "the time the cap dropped is not run later";
}

TEST_F(FrameOrderTest, BehaviourCreatedDuringAPhaseStartsBeforeTheNextPhase) {
    struct Spawner : Engine::Behaviour {
        Spawner(Recorder& r) : recorder(r) {}
        // Adds its behaviour in the middle of the fixed-step pass, and only once, as this is
        // called on every fixed step.
        void OnFixedStep(float) override {
            if (!spawned) {
                spawned = true;
                GetContext().CreateNode("late").AddBehaviour<Lifecycle>(recorder, "late");
            }
        }
        Recorder& recorder;
        bool spawned = false;
    };
    context.CreateNode("spawner").AddBehaviour<Spawner>(recorder);
    // Two fixed steps: the first creates the late one, the second already ticks it.
    context.Step(0.04f);
    // It starts in the frame that made it, before the second fixed step, and so gets one fixed
    // call and not two.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"late.create@1", "late.start@1", "late.fixed@1", "late.frame@1"}));
}

TEST_F(FrameOrderTest, HiddenBehaviourStartsWhenFirstShownAndSkipsTicksWhileHidden) {
    Lifecycle& a = Make("a");
    a.GetNode().Hide();
    context.Step(0.02f);
    // Creation does not wait for the node to be shown, but start does.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"a.create@0"}));
    // The start comes in frame 2, the first one stepped while shown, ahead of that frame's ticks.
    a.GetNode().Show();
    context.Step(0.02f);
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"a.create@0", "a.start@2", "a.fixed@2", "a.frame@2"}));
    recorder.Clear();
    // Switching off the behaviour stops its ticks just as hiding its node does.
    a.SetEnabled(false);
    context.Step(0.02f);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(FrameOrderTest, DestroyedBehaviourIsToldOnceAndNeverTickedAgain) {
    Lifecycle& a = Make("a");
    Engine::Node& node = a.GetNode();
    context.Step(0.02f);
    recorder.Clear();
    node.Destroy();
    // The second call must not report again.
    node.Destroy();
    context.Step(0.02f);
    // Marked frame 1, so the report came from Destroy itself and not from the step after it.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"a.destroy@1"}));
}

/// Destroys another node when its memory goes, as the end of a frame frees it.
struct TakesAlongOnTheWayOut : Engine::Behaviour {
    // A NodeRef, not a plain reference, because the other node may be gone by the time the
    // destructor asks for it.
    explicit TakesAlongOnTheWayOut(Engine::NodeRef other) : other(other) {}
    // Runs while the engine is freeing memory, so it destroys a node in the middle of that
    // clean-up.
    ~TakesAlongOnTheWayOut() override {
        if (Engine::Node* node = other.Get()) {
            node->Destroy();
        }
    }
    Engine::NodeRef other;
};

TEST_F(FrameOrderTest, TheEndOfAFrameLetsGoOfEveryDestroyedBehaviourEvenOnesADestructorDestroys) {
    Lifecycle& stays = Make("stays");
    Lifecycle& second = Make("second");
    Engine::Node& first = context.CreateNode("first");
    first.AddBehaviour<TakesAlongOnTheWayOut>(Engine::NodeRef(&second.GetNode()));
    context.Step(0.02f);
    // Two that report and the one that takes another along.
    ASSERT_EQ(context.Behaviours().size(), 3u);

    first.Destroy();
    context.Step(0.02f);  // frees the first, whose destructor destroys the second
    // The second was destroyed while the first was being freed, and the same step must drop it
    // from the list too.
    EXPECT_EQ(context.Behaviours().size(), 1u);
    EXPECT_EQ(context.Behaviours().front().Get(), &stays);
    recorder.Clear();
    context.Step(0.02f);
    // After the list has shrunk, the one left is still ticked once per pass.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"stays.fixed@3", "stays.frame@3"}));

    context.Step(0.02f);  // a frame that destroys nothing keeps the list as it is
    EXPECT_EQ(context.Behaviours().size(), 1u);
}

TEST_F(FrameOrderTest, TemplateTreeIsCompleteWhenItsBehavioursAreCreated) {
    struct SeesSibling : Engine::Behaviour {
        // Looks for a sibling that the factory below adds only after this behaviour.
        void OnCreate() override { sawChild = GetNode().FindChild("child") != nullptr; }
        bool sawChild = false;
    };
    Engine::FactoryTemplate tmpl("thing", [](Engine::Context& c, Engine::Node* parent) -> Engine::Node& {
        Engine::Node& root = c.CreateNode("root", parent);
        // Added before the child exists. Were OnCreate called right here, it would not find the
        // child, so Instantiate has to hold it back until the factory has returned.
        root.AddBehaviour<SeesSibling>();
        c.CreateNode("child", &root);
        return root;
    });
    Engine::Node& holder = context.CreateNode("holder");
    holder.SetPosition({1, 0, 0});
    Engine::Node& made = context.Instantiate(tmpl, {5, 0, 2}, glm::quat(1, 0, 0, 0), &holder);
    EXPECT_TRUE(made.GetBehaviour<SeesSibling>()->sawChild);
    EXPECT_EQ(made.Parent(), &holder);
    // The position passed in is a world position. With the holder at x = 1, the local x comes to 5
    // - 1 = 4.
    EXPECT_FLOAT_EQ(made.Position().x, 5.0f);
    EXPECT_FLOAT_EQ(made.LocalPosition().x, 4.0f);
}

TEST_F(FrameOrderTest, PostedCallbacksRunFirstInPostingOrder) {
    Make("a");
    context.Post([&] { recorder.Add("posted1"); });
    context.Post([&] { recorder.Add("posted2"); });
    context.Step(0.02f);
    ASSERT_GE(recorder.events.size(), 4u);
    // Entry 0 is the creation, recorded before the step, so the posted callbacks take 1 and 2 and
    // the start follows them.
    EXPECT_EQ(recorder.events[1], "posted1");
    EXPECT_EQ(recorder.events[2], "posted2");
    EXPECT_EQ(recorder.events[3], "a.start@1");
}

TEST_F(FrameOrderTest, FixedStepSystemsRunAfterTheBehavioursOfEachStep) {
    Make("a");
    // std::to_string writes 0.02 as "0.020000", and the first four characters keep the entry
    // short.
    context.AddFixedStepSystem([&](float dt) { recorder.Add("physics " + std::to_string(dt).substr(0, 4)); });
    context.Step(0.04f);
    // The system runs once after each fixed step, not once after all of them.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"a.create@0", "a.start@1", "a.fixed@1", "physics 0.02", "a.fixed@1",
                                        "physics 0.02", "a.frame@1"}));
}

TEST_F(FrameOrderTest, FindFirstActiveSkipsHiddenOnesInCreationOrder) {
    Lifecycle& a = Make("a");
    Lifecycle& b = Make("b");
    // The first one made is hidden, so the search must go on to the next.
    a.GetNode().Hide();
    EXPECT_EQ(context.FindFirstActive<Lifecycle>(), &b);
}

TEST_F(FrameOrderTest, FindFirstActiveFollowsEveryChangeOfWhatIsShownAndWhatExists) {
    Lifecycle& a = Make("a");
    Lifecycle& b = Make("b");
    Engine::Node& holder = context.CreateNode("holder");
    // Asked again after each change below, so an answer remembered from an earlier call would be
    // found out.
    EXPECT_EQ(context.FindFirstActive<Lifecycle>(), &a);
    a.SetEnabled(false);
    EXPECT_EQ(context.FindFirstActive<Lifecycle>(), &b);
    a.SetEnabled(true);
    EXPECT_EQ(context.FindFirstActive<Lifecycle>(), &a);
    holder.Hide();
    a.GetNode().SetParent(&holder);  // shown or not now follows the hidden holder
    EXPECT_EQ(context.FindFirstActive<Lifecycle>(), &b);
    // No step follows before the next search: a destroyed behaviour must not be found even while
    // its memory is still held.
    b.GetNode().Destroy();
    // The one is destroyed and the other sits under a hidden parent, so nothing is active.
    EXPECT_EQ(context.FindFirstActive<Lifecycle>(), nullptr);
    Lifecycle& c = Make("c");
    EXPECT_EQ(context.FindFirstActive<Lifecycle>(), &c);
    context.Step(0.02f);  // b is freed
    holder.Show();
    // Shown again, the first one wins over the third because it was created earlier.
    EXPECT_EQ(context.FindFirstActive<Lifecycle>(), &a);
}

// Idle behaviours (no per-step work) among ones that tick in one phase only: the engine stops
// calling the idle ones' empty hooks, and the rest keep ticking in creation order, frame after frame.
TEST_F(FrameOrderTest, BehavioursTickInCreationOrderAmongIdleOnes) {
    // Overrides no hook at all, so it leaves no trace in the recorder. It is there to be skipped
    // between the others.
    struct Idle : Engine::Behaviour {};
    struct FrameOnly : Engine::Behaviour {
        FrameOnly(Recorder& r, std::string n) : recorder(r), name(std::move(n)) {}
        void OnFrame(float) override { recorder.Add(name + ".frame"); }
        Recorder& recorder;
        std::string name;
    };
    struct FixedOnly : Engine::Behaviour {
        FixedOnly(Recorder& r, std::string n) : recorder(r), name(std::move(n)) {}
        void OnFixedStep(float) override { recorder.Add(name + ".fixed"); }
        Recorder& recorder;
        std::string name;
    };
    Engine::Node& node = context.CreateNode("node");
    node.AddBehaviour<Idle>();
    node.AddBehaviour<FrameOnly>(recorder, "f1");
    node.AddBehaviour<Idle>();
    node.AddBehaviour<FixedOnly>(recorder, "x1");
    auto& f2 = node.AddBehaviour<FrameOnly>(recorder, "f2");
    node.AddBehaviour<FixedOnly>(recorder, "x2");
    // Each pass goes by creation order on its own, and the fixed pass comes first although f1 was
    // added before x1.
    const std::vector<std::string> oneFrame{"x1.fixed", "x2.fixed", "f1.frame", "f2.frame"};
    // Several frames, because the engine may stop calling an idle one only after it has seen its
    // empty hooks run.
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        recorder.Clear();
        context.Step(0.02f);
        EXPECT_EQ(recorder.events, oneFrame);
    }
    // Switched off and on again, a ticking one is still ticked; one made later ticks after the rest.
    f2.SetEnabled(false);
    // Lists change here while f2 is off: the new ones must not take its place in the order.
    node.AddBehaviour<Idle>();
    node.AddBehaviour<FrameOnly>(recorder, "f3");
    recorder.Clear();
    context.Step(0.02f);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"x1.fixed", "x2.fixed", "f1.frame", "f3.frame"}));
    f2.SetEnabled(true);
    recorder.Clear();
    context.Step(0.02f);
    // Back on, f2 is ticked between f1 and f3 again, at its place by creation and not at the end.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"x1.fixed", "x2.fixed", "f1.frame", "f2.frame", "f3.frame"}));
    // Destroys this one behaviour; the node and the others on it go on.
    f2.Destroy();
    recorder.Clear();
    context.Step(0.02f);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"x1.fixed", "x2.fixed", "f1.frame", "f3.frame"}));
}

TEST_F(FrameOrderTest, ABehaviourSwitchedOnDuringAFrameStartsInTheFirstPassOfTheNext) {
    struct Switcher : Engine::Behaviour {
        explicit Switcher(Engine::Behaviour& other) : other(other) {}
        // Switches the other one on in the frame pass of frame 2, after that frame's fixed steps
        // are over.
        void OnFrame(float) override {
            if (GetContext().Time().frame == 2) {
                other.SetEnabled(true);
            }
        }
        Engine::Behaviour& other;
    };
    Lifecycle& late = Make("late");
    late.SetEnabled(false);
    context.CreateNode("switcher").AddBehaviour<Switcher>(late);
    // Made last, so its ticks mark where the passes of each frame fall in the list.
    Make("other");
    for (int frame = 1; frame <= 4; ++frame) {
        context.Step(0.02f);
    }
    // Position of an event in the list, or the list's size if it never happened.
    const auto at = [&](const std::string& event) {
        return std::find(recorder.events.begin(), recorder.events.end(), event) - recorder.events.begin();
    };
    const auto end = static_cast<std::ptrdiff_t>(recorder.events.size());
    // Equal to the end means no start in frame 2, although the behaviour was switched on within
    // it.
    EXPECT_EQ(at("late.start@2"), end);
    ASSERT_LT(at("late.start@3"), end);
    EXPECT_LT(at("other.frame@2"), at("late.start@3"));
    // The start belongs to the beginning of frame 3, before anyone's fixed step.
    EXPECT_LT(at("late.start@3"), at("other.fixed@3"));
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "late.start@3"), 1);
}

TEST(Teardown, BehaviourAddedToANodeBeingDestroyedNeverRuns) {
    struct Adder : Engine::Behaviour {
        TestSupport::Recorder* recorder = nullptr;
        // A reference that can be empty, so the test can tell whether the added behaviour was
        // taken.
        Engine::Ref<Lifecycle> added;
        // Adds to the node while that node is already being torn down.
        void OnDestroy() override { added = &GetNode().AddBehaviour<Lifecycle>(*recorder, "late"); }
    };
    TestSupport::Recorder recorder;
    Engine::Context context;
    auto& adder = context.CreateNode("n").AddBehaviour<Adder>();
    // Set after creation, and in time, since only OnDestroy uses it.
    adder.recorder = &recorder;
    adder.GetNode().Destroy();
    // Read before the next step, while the adder's memory is still held. The new behaviour was
    // refused, so the reference is empty.
    EXPECT_FALSE(adder.added);
    context.Step(0.02f);
    context.Step(0.02f);
    // Not even a create call was recorded, in the destruction or in the two frames after it.
    EXPECT_TRUE(recorder.events.empty());
    ASSERT_FALSE(context.GetLog().Lines().empty());
    // The refusal is not silent: the first line of the log names the reason.
    EXPECT_NE(context.GetLog().Lines()[0].text.find("being destroyed"), std::string::npos);
}

TEST(Teardown, ContextsMayEndOutOfOrder) {
    auto first = std::make_unique<Engine::Context>();
    auto second = std::make_unique<Engine::Context>();
    // The context made last is the current one.
    EXPECT_EQ(Engine::Context::CurrentOrNull(), second.get());
    Engine::Context* survivor = second.get();
    // Ends the older context first. The current one must stay the survivor and not be cleared or
    // fall back to a context that is gone.
    first.reset();
    EXPECT_EQ(Engine::Context::CurrentOrNull(), survivor);
    second.reset();
    // With the last context gone there is none to fall back to, so the answer is null.
    EXPECT_EQ(Engine::Context::CurrentOrNull(), nullptr);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
