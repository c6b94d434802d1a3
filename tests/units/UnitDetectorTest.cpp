/*
 * Runs a UnitDetector in a small level and checks which units it lists, in what order, and which
 * one it names as closest. Around walks the registered units on each read and gives those in
 * reach, nearest first, while ClosestTarget is settled by the tick and then held until nothing is
 * detected. A new unit therefore needs a Frame before it can be seen, but moving a known one shows
 * in Around at once. The helpers turn both results into plain names for comparison.
 */
#include <string>
#include <vector>

#include "units/Mask.h"
#include "units/Target.h"
#include "units/UnitDetector.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::Mask;
using TheGame::Components::MaskType;
using TheGame::Components::Target;
using TheGame::Components::UnitDetector;
using UnitTests::Make;

/// A detector at the origin that sees bots within 2 units of their contact bound.
class UnitDetectorTest : public UnitTests::UnitScene {
protected:
    // The false makes height count towards the distance; the roof test builds a second detector
    // with true. This member has to precede self, whose component list uses it.
    std::shared_ptr<UnitDetector> detector =
        Make<UnitDetector>(false, std::vector<MaskType>{MaskType::Bot}, 2.0f);
    // The detector's own unit meets all of its conditions, a Bot mask and a target at distance 0,
    // so a detector in another unit can list it.
    TheGame::Objects::UnitView& self =
        MakeUnit("self", {0, 0, 0}, {detector, Make<Mask>(MaskType::Bot), Make<Target>(1.0f)});

    /// A bot with contact bound 1 at `position`.
    TheGame::Objects::UnitView& Bot(const std::string& name, const glm::vec3& position,
                                    MaskType kind = MaskType::Bot, float bound = 1.0f) {
        return MakeUnit(name, position, {Make<Mask>(kind), Make<Target>(bound)});
    }

    /// Names of the models Around yields, nearest first; "absent" before the first tick.
    std::string AroundNames() {
        // An absent result means no tick has happened yet, whereas an empty list gives an empty
        // string. The tests rely on telling the two apart.
        auto around = detector->Around();
        if (!around) {
            return "absent";
        }
        std::string names;
        for (const auto& ref : *around) {
            if (!names.empty()) {
                names += ",";
            }
            names += ref.Get()->ViewNode()->Name();
        }
        return names;
    }

    // Separates three states: "none" when no target is held, "gone" when the model is still held
    // but its node was destroyed, and otherwise the node's name.
    std::string ClosestName() const {
        const auto* unit = detector->ClosestTarget.Value().Get();
        if (unit == nullptr) {
            return "none";
        }
        const Engine::Node* node = unit->ViewNode();
        return node != nullptr ? node->Name() : "gone";
    }

    /// Every value ClosestTarget told its subscribers, by name.
    std::vector<std::string> told;
    void Listen() {
        // Subscribing reports the current value at once, so a test that listens before its first
        // frame finds "none" at the front of told. The subscription is tied to the controllers
        // node, not to self, which one test destroys.
        detector->ClosestTarget.Subscribe(&controllers, [this](const UnitDetector::UnitRef& ref) {
            const auto* unit = ref.Get();
            told.push_back(unit == nullptr ? "none" : unit->ViewNode()->Name());
        });
    }
};

/// Reads the detector in the first frame's fixed step, before the detector has ticked.
class EarlyReader : public TheGame::Components::Component {
public:
    explicit EarlyReader(std::shared_ptr<UnitDetector> detector) : detector(std::move(detector)) {}
    // Both flags start as true, so the test's EXPECT_FALSE can only pass if the fixed step really
    // ran and overwrote them.
    bool sawAround = true;
    bool sawTarget = true;
    int reads = 0;

protected:
    void OnInit() override {}
    void OnFixedUpdate(float) override {
        // Only the first fixed step is recorded; later ones, which come after the detector has
        // ticked, must not replace it.
        if (reads++ == 0) {
            sawAround = detector->Around().has_value();
            sawTarget = static_cast<bool>(detector->ClosestTarget.Value());
        }
    }

private:
    std::shared_ptr<UnitDetector> detector;
};

TEST_F(UnitDetectorTest, ReportsNothingBeforeItsFirstTick) {
    Bot("a", {1, 0, 0});
    auto reader = Make<EarlyReader>(detector);
    MakeUnit("reader", {0, 0, 0}, {reader});
    Frame();
    // A frame lasts exactly one fixed step, hence one read.
    EXPECT_EQ(reader->reads, 1);
    EXPECT_FALSE(reader->sawAround);
    EXPECT_FALSE(reader->sawTarget);
    EXPECT_EQ(AroundNames(), "a");
    EXPECT_EQ(ClosestName(), "a");
}

TEST_F(UnitDetectorTest, ClosestTargetSticksWhileAnythingIsDetected) {
    Listen();
    // Reach is 2 + 1 = 3, so a at 2.5 is detected and b at 10 is not.
    auto& a = Bot("a", {2.5f, 0, 0});
    auto& b = Bot("b", {0, 0, -10});
    Frame();
    EXPECT_EQ(ClosestName(), "a");

    b.GetNode().SetPosition({0, 0, 1});  // nearer than a
    Frame();
    EXPECT_EQ(AroundNames(), "b,a");
    EXPECT_EQ(ClosestName(), "a");

    a.GetNode().SetPosition({10, 0, 0});  // a leaves while b stays
    Frame();
    EXPECT_EQ(AroundNames(), "b");
    // The target is not chosen again while the list has an entry, even though a itself is now 10
    // away and no longer in it.
    EXPECT_EQ(ClosestName(), "a");

    b.GetNode().SetPosition({0, 0, 10});  // nothing is left
    Frame();
    EXPECT_EQ(ClosestName(), "none");
    Frame(3);
    // The values are the one reported on subscribing, the pick of a, and the loss of both.
    // Becoming nearer gave b no report, and the three idle frames added no second "none".
    EXPECT_EQ(told, (std::vector<std::string>{"none", "a", "none"}));

    b.GetNode().SetPosition({0, 0, 1});
    Frame();
    // With the old target cleared, the next unit to come into reach is picked.
    EXPECT_EQ(ClosestName(), "b");
}

TEST_F(UnitDetectorTest, ContactBoundIsStrict) {
    struct Case {
        float x;
        bool detected;
    };
    // Reach = detectionRadius 2 + contact bound 1.
    const Case cases[] = {{3.0f, false}, {2.999f, true}, {-3.0f, false}, {0.0f, true}};
    for (const Case& c : cases) {
        // Each case gets a level of its own, so a unit from the case before cannot be counted.
        Engine::Context local;
        TestSupport::UseInMemoryProgress(UnitTests::TestConfig());
        Engine::Node& root = local.CreateNode("controllers");
        root.AddBehaviour<TheGame::Controllers::UnitController>();
        auto seeing = Make<UnitDetector>(false, std::vector<MaskType>{MaskType::Bot}, 2.0f);
        local.CreateNode("self").AddBehaviour<TheGame::Objects::UnitView>().components = {seeing};
        Engine::Node& other = local.CreateNode("other");
        other.SetPosition({c.x, 0, 0});
        other.AddBehaviour<TheGame::Objects::UnitView>().components = {Make<Mask>(MaskType::Bot),
                                                                       Make<Target>(1.0f)};
        local.Step(UnitTests::kFrame);
        // Around has a value only after a tick, so the Step above must come before this
        // dereference. At x = 3 the test 3 < 3 fails, at 2.999 it holds, and distance 0 counts as
        // detected.
        EXPECT_EQ(seeing->Around()->size(), c.detected ? 1u : 0u) << "at x = " << c.x;
    }
}

// Three bots stand at distance 1.5 and must come out in the order they were created, so sorting by
// distance has to keep ties in place. The bot at 0.5 is created last and still comes first.
TEST_F(UnitDetectorTest, EqualDistancesKeepRegistryOrder) {
    Bot("first", {0, 0, 1.5f});
    Bot("second", {1.5f, 0, 0});
    Bot("third", {-1.5f, 0, 0});
    Bot("near", {0, 0, 0.5f});
    Frame();
    EXPECT_EQ(AroundNames(), "near,first,second,third");
    EXPECT_EQ(ClosestName(), "near");
}

TEST_F(UnitDetectorTest, CurrentDistanceHoldsTheLastPassingModelInRegistryOrder) {
    Bot("near", {1, 0, 0});
    auto& far = Bot("far", {0, 0, -2});
    // Last in the registry but out of reach at 9, so it must not write its distance.
    Bot("outside", {0, 0, 9});
    EXPECT_EQ(detector->CurrentDistance(), 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(detector->CurrentDistance(), 2.0f);  // "far" was created after "near"

    far.GetNode().SetPosition({0, 0, 20});
    // Called for its side effect: the walk stores the distance of each model that passes,
    // overwriting the one before. No tick is needed.
    detector->Around();
    EXPECT_FLOAT_EQ(detector->CurrentDistance(), 1.0f);  // now only "near" passes

    // The view of "near" was not kept, so its node is looked up by name.
    for (Engine::Node* node : context.Roots()) {
        if (node->Name() == "near") {
            node->SetPosition({20, 0, 0});
        }
    }
    detector->Around();
    EXPECT_FLOAT_EQ(detector->CurrentDistance(), 1.0f);  // nothing passed: unchanged
}

// Without height, "roof" is only 0.5 away and within the reach of 3, yet its full distance is
// about 30. Ordering by full distance thus puts "self" at 0 first, "beside" at 2.5 next and "roof"
// last.
TEST_F(UnitDetectorTest, IgnoringHeightSeesAUnitOnARoofAndOrdersByFullDistance) {
    auto roofDetector = Make<UnitDetector>(true, std::vector<MaskType>{MaskType::Bot}, 2.0f);
    // Carries neither mask nor target, so the plain detector does not list it.
    MakeUnit("ground", {0, 0, 0}, {roofDetector});
    Bot("roof", {0.5f, 30, 0});
    Bot("beside", {2.5f, 0, 0});
    Frame();
    // The plain detector misses the roof; the one ignoring height sees it, and orders it after
    // "beside", which is nearer in 3D (and after "self", the other detector's bot, at 0).
    EXPECT_EQ(AroundNames(), "beside");
    auto around = roofDetector->Around();
    ASSERT_EQ(around->size(), 3u);
    EXPECT_EQ((*around)[0].Get()->ViewNode()->Name(), "self");
    EXPECT_EQ((*around)[1].Get()->ViewNode()->Name(), "beside");
    EXPECT_EQ((*around)[2].Get()->ViewNode()->Name(), "roof");
}

TEST_F(UnitDetectorTest, SeesOnlyUnitsThatCarryAMaskOfItsKindsAndAnActiveTarget) {
    // The units here share one position, well within reach, so only their components can decide
    // who is listed.
    Bot("bot", {1, 0, 0});
    Bot("player", {1, 0, 0}, MaskType::Player);
    MakeUnit("no mask", {1, 0, 0}, {Make<Target>(1.0f)});
    MakeUnit("no target", {1, 0, 0}, {Make<Mask>(MaskType::Bot)});
    auto disabled = Make<Target>(1.0f);
    MakeUnit("disabled", {1, 0, 0}, {Make<Mask>(MaskType::Bot), disabled});
    // A user-interface model with a mask and a target, right beside the detector.
    Engine::Node& canvas = context.CreateNode("canvas");
    canvas.AddBehaviour<TheGame::Controllers::UIController>();
    Engine::Node& panel = context.CreateNode("panel", &canvas);
    panel.AddBehaviour<TheGame::Objects::UIView>().components = {Make<Mask>(MaskType::Bot),
                                                                 Make<Target>(1.0f)};
    Frame();
    EXPECT_EQ(AroundNames(), "bot,disabled");  // "disabled" is not disabled yet
    // Takes effect on the next read, without a frame in between.
    disabled->Disable();
    EXPECT_EQ(AroundNames(), "bot");
}

// Distance alone would let the own unit in, since 0 is less than 3 and another unit at distance 0
// is detected. It has to be left out by identity.
TEST_F(UnitDetectorTest, NeverDetectsItsOwnModel) {
    // The detector's own unit is a bot with a target, at distance 0.
    Frame();
    EXPECT_EQ(AroundNames(), "");
    EXPECT_EQ(ClosestName(), "none");
}

TEST_F(UnitDetectorTest, TargetsWhoseViewIsGoneAreSkippedButTheClosestTargetSticks) {
    auto& a = Bot("a", {1, 0, 0});
    Bot("b", {2, 0, 0});
    Frame();
    EXPECT_EQ(ClosestName(), "a");
    a.GetNode().Destroy();
    Frame();
    EXPECT_EQ(AroundNames(), "b");
    // Still named, since b is detected; its node reads as absent.
    EXPECT_EQ(ClosestName(), "gone");
}

TEST_F(UnitDetectorTest, ADetectorWhoseViewIsGoneStopsUpdating) {
    Listen();
    auto& a = Bot("a", {1, 0, 0});
    Frame();
    self.GetNode().Destroy();
    // A detector still ticking would find nothing in reach and report "none"; told must stay
    // without it.
    a.GetNode().SetPosition({50, 0, 0});
    Frame(2);
    EXPECT_EQ(told, (std::vector<std::string>{"none", "a"}));
    // The result is empty but present, not "absent", even after the view is gone.
    EXPECT_EQ(AroundNames(), "");
}

TEST_F(UnitDetectorTest, AroundIsWalkedAfreshOnEveryRead) {
    auto& a = Bot("a", {1, 0, 0});
    Frame();
    EXPECT_EQ(AroundNames(), "a");
    a.GetNode().SetPosition({9, 0, 0});
    EXPECT_EQ(AroundNames(), "");  // without another tick
    Bot("late", {0, 0, 1});
    // Unlike the move above, a new unit shows only after a frame has registered it.
    Frame();
    EXPECT_EQ(AroundNames(), "late");
}

// HasDetected fills the list with the components found on the detected units and returns whether
// there were any. The element type of the vector selects the component, and the order is nearest
// first: b at 1 comes before a at 1.5.
TEST_F(UnitDetectorTest, HasDetectedGivesTheComponentsOfExactlyTheAskedType) {
    std::vector<std::shared_ptr<Mask>> masks;
    EXPECT_FALSE(detector->HasDetected(masks));  // Around absent
    Bot("a", {1.5f, 0, 0});
    Bot("b", {0, 0, 1});
    Frame();
    ASSERT_TRUE(detector->HasDetected(masks));
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0]->GetModel()->ViewNode()->Name(), "b");
    std::vector<std::shared_ptr<UnitDetector>> detectors;
    // Neither a nor b carries a UnitDetector; self does, but is not among the detected.
    EXPECT_FALSE(detector->HasDetected(detectors));
    EXPECT_TRUE(detectors.empty());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
