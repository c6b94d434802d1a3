// The shared detection index against the literal walk of the registry, which is the rule as
// written: on random layouts, at every moment something may change (units moving by code and by
// physics, groups of units moved through their parent, units hidden, shown, switched off,
// destroyed and spawned in the middle of a frame), both must give the same units in the same
// order and the same last distance, to the bit.

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "framework/UIController.h"
#include "framework/UIView.h"
#include "platform/physics/RigidBody.h"
#include "support/InMemoryProgress.h"
#include "units/DetectionIndex.h"
#include "units/Mask.h"
#include "units/Target.h"
#include "units/UnitDetector.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::Component;
using TheGame::Components::DetectionIndex;
using TheGame::Components::DetectionResult;
using TheGame::Components::Mask;
using TheGame::Components::MaskType;
using TheGame::Components::Target;
using TheGame::Components::UnitDetector;
using UnitTests::Make;

std::string Describe(const DetectionResult& result) {
    std::string text;
    for (const auto& ref : result.around) {
        const auto* model = ref.Get();
        const Engine::Node* node = model != nullptr ? model->ViewNode() : nullptr;
        text += node != nullptr ? node->Name() : std::string("?");
        text += ' ';
    }
    text += result.lastDistance ? std::to_string(*result.lastDistance) : std::string("-");
    return text;
}

bool Same(const DetectionResult& a, const DetectionResult& b) {
    if (!(a.around == b.around) || a.lastDistance.has_value() != b.lastDistance.has_value()) {
        return false;
    }
    return !a.lastDistance ||
           std::bit_cast<std::uint32_t>(*a.lastDistance) == std::bit_cast<std::uint32_t>(*b.lastDistance);
}

/// Every detector of the level, for the checks.
struct Detectors {
    std::vector<std::shared_ptr<UnitDetector>> all;
    int checks = 0;
    std::vector<std::string> mismatches;

    void CheckAll(const std::string& when) {
        for (const auto& detector : all) {
            Check(*detector, when);
        }
    }
    void Check(const UnitDetector& detector, const std::string& when) {
        ++checks;
        const DetectionResult indexed = detector.WalkIndexed();
        const DetectionResult literal = detector.WalkLiteral();
        if (!Same(indexed, literal) && mismatches.size() < 10) {
            mismatches.push_back(when + ": index [" + Describe(indexed) + "] literal [" + Describe(literal) +
                                 "]");
        }
    }
};

/// Placed just before a unit's detector in its array: compares the two walks in the fixed step and
/// right before the detector's own tick, so the check sees exactly what the tick will see.
class CheckBeforeTick : public Component {
public:
    CheckBeforeTick(Detectors& detectors, std::shared_ptr<UnitDetector> detector)
        : detectors(detectors), detector(std::move(detector)) {}

protected:
    void OnInit() override {}
    void OnFixedUpdate(float) override { detectors.Check(*detector, "fixed step"); }
    void OnUpdate(float) override { detectors.Check(*detector, "tick"); }

private:
    Detectors& detectors;
    std::shared_ptr<UnitDetector> detector;
};

/// First in a spawned unit's array: checks every detector while the unit registers, before its own
/// Target has been given its view.
class CheckOnInit : public Component {
public:
    explicit CheckOnInit(Detectors& detectors) : detectors(detectors) {}

protected:
    void OnInit() override { detectors.CheckAll("registering"); }

private:
    Detectors& detectors;
};

/// Changes the level in the middle of the frame's ticks, between detectors, and checks them all
/// after each change.
class Stir : public Component {
public:
    explicit Stir(std::function<void(const std::string&)> act) : act(std::move(act)) {}

protected:
    void OnInit() override {}
    void OnUpdate(float) override { act("in the frame"); }

private:
    std::function<void(const std::string&)> act;
};

/// What every detector held after each frame, by unit name, to compare a run through the index
/// with one through the literal walk.
struct Snapshot {
    std::vector<std::string> lines;
    bool operator==(const Snapshot&) const = default;
};

/// A random level of one seed: units with and without masks, targets and detectors, some in groups
/// that move as a whole, some sliding under physics, a few that stir the level during the frame.
class RandomLevel {
public:
    RandomLevel(unsigned seed, bool indexed) : random(seed) {
        DetectionIndex& index = context.Service<DetectionIndex>();
        index.SetEnabled(indexed);
        // Small cells put more units near a cell's edge.
        index.SetCellSize(std::array{0.25, 1.0, 4.0}[seed % 3]);
    }

    /// Plays 25 frames, returning what the detectors held after each.
    std::vector<Snapshot> Play() {
        for (int i = Pick(3); i > 0; --i) {
            Engine::Node& group = context.CreateNode("group");
            group.SetPosition({Uniform(-2, 2), 0, Uniform(-2, 2)});
            groups.push_back(&group);
        }
        const int count = 5 + Pick(40);
        for (int i = 0; i < count; ++i) {
            AddUnit(i % 7 == 3);
            if (Chance(0.05)) {
                AddInterfaceModel();
            }
        }
        std::vector<Snapshot> frames;
        for (int frame = 0; frame < 25; ++frame) {
            context.Step(UnitTests::kFrame);
            detectors.CheckAll("between frames");
            if (Chance(0.5)) {
                StirOnce("between frames");
            }
            frames.push_back(Take());
        }
        return frames;
    }

    Engine::Context context;
    std::shared_ptr<Engine::PreferenceStore> store =
        TestSupport::UseInMemoryProgress(UnitTests::TestConfig());
    Engine::Node& controllers = context.CreateNode("controllers");
    TheGame::Controllers::UnitController& unitController =
        controllers.AddBehaviour<TheGame::Controllers::UnitController>();
    TheGame::Controllers::UIController& uiController =
        controllers.AddBehaviour<TheGame::Controllers::UIController>();
    Detectors detectors;

private:
    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random); }
    template <typename T>
    T& AnyOf(std::vector<T>& items) {
        return items[static_cast<std::size_t>(Pick(static_cast<int>(items.size())))];
    }

    /// A place near the others: small whole steps make equal distances and exact touches common.
    glm::vec3 Place() {
        if (Chance(0.5)) {
            return {static_cast<float>(Pick(9) - 4),
                    Chance(0.3) ? static_cast<float>(Pick(3) - 1) * 2.0f : 0.0f,
                    static_cast<float>(Pick(9) - 4)};
        }
        return {Uniform(-5, 5), Chance(0.6) ? 0.0f : Uniform(-3, 3), Uniform(-5, 5)};
    }

    MaskType AnyMask() { return static_cast<MaskType>(Pick(9)); }

    void AddUnit(bool withStir, bool checkOnInit = false) {
        TheGame::Components::ComponentList components;
        if (checkOnInit) {
            components.push_back(std::make_shared<CheckOnInit>(detectors));
        }
        if (!Chance(0.08)) {
            components.push_back(Make<Mask>(Chance(0.6) ? MaskType::Bot : AnyMask()));
        }
        std::shared_ptr<Target> target;
        if (!Chance(0.08)) {
            const float bound =
                Chance(0.2) ? 0.0f : static_cast<float>(Pick(5)) * 0.5f + (Chance(0.3) ? 0.25f : 0.0f);
            target = Make<Target>(bound);
            components.push_back(target);
        }
        if (Chance(0.5)) {
            std::vector<MaskType> masks{MaskType::Bot};
            for (int i = Pick(3); i > 0; --i) {
                masks.push_back(AnyMask());
            }
            const float radius =
                Chance(0.1) ? 30.0f : static_cast<float>(Pick(8)) * 0.5f + (Chance(0.2) ? 0.1f : 0.0f);
            auto detector = Make<UnitDetector>(Chance(0.4), masks, radius);
            components.push_back(std::make_shared<CheckBeforeTick>(detectors, detector));
            components.push_back(detector);
            detectors.all.push_back(detector);
        }
        if (withStir) {
            components.push_back(std::make_shared<Stir>([this](const std::string& when) { StirOnce(when); }));
        }
        Engine::Node* parent = !groups.empty() && Chance(0.3) ? AnyOf(groups) : nullptr;
        Engine::Node& node = context.CreateNode("u" + std::to_string(units.size()), parent);
        node.SetPosition(Place());
        node.AddBehaviour<TheGame::Objects::UnitView>().components = std::move(components);
        if (Chance(0.15)) {
            // Some slide under physics, so that the physics step moves them too.
            auto& body = node.AddBehaviour<Engine::RigidBody>();
            body.SetUseGravity(false);
            body.SetVelocity({Uniform(-2, 2), 0, Uniform(-2, 2)});
        }
        units.emplace_back(&node);
        targets.push_back(target);
    }

    /// A user-interface model with a mask and a target: never detected.
    void AddInterfaceModel() {
        Engine::Node& node = context.CreateNode("ui");
        node.SetPosition(Place());
        node.AddBehaviour<TheGame::Objects::UIView>().components = {Make<Mask>(MaskType::Bot),
                                                                    Make<Target>(2.0f)};
    }

    Engine::Node* LiveUnit() { return AnyOf(units).Get(); }

    void StirOnce(const std::string& when) {
        switch (Pick(8)) {
            case 0:
            case 1:
                if (Engine::Node* node = LiveUnit()) {
                    node->SetPosition(Chance(0.5)
                                          ? Place()
                                          : node->Position() + glm::vec3(Uniform(-1, 1), 0, Uniform(-1, 1)));
                }
                break;
            case 2:
                if (!groups.empty()) {
                    Engine::Node* group = AnyOf(groups);
                    group->SetPosition(group->Position() +
                                       glm::vec3(Uniform(-1, 1), Uniform(-0.5f, 0.5f), Uniform(-1, 1)));
                    group->SetRotation(glm::angleAxis(Uniform(0, 6.28f), glm::vec3(0, 1, 0)));
                }
                break;
            case 3:
                if (Engine::Node* node = LiveUnit()) {
                    node->SetActive(!node->ActiveSelf());
                }
                break;
            case 4:
                if (const std::shared_ptr<Target>& target = AnyOf(targets)) {
                    if (target->IsActive()) {
                        target->Disable();
                    } else {
                        target->Enable();
                    }
                }
                break;
            case 5:
                if (Engine::Node* node = LiveUnit(); node != nullptr && Chance(0.3)) {
                    node->Destroy();
                }
                break;
            case 6:
                if (spawned < 10) {
                    ++spawned;
                    AddUnit(false, true);  // registers before the next phase of the frame
                }
                break;
            default:
                if (Engine::Node* node = LiveUnit(); node != nullptr && !groups.empty()) {
                    node->SetParent(node->Parent() == nullptr ? groups[0] : nullptr);  // keeps its place
                }
                break;
        }
        detectors.CheckAll(when);
    }

    Snapshot Take() {
        Snapshot snapshot;
        for (std::size_t i = 0; i < detectors.all.size(); ++i) {
            const UnitDetector& detector = *detectors.all[i];
            const auto* closest = detector.ClosestTarget.Value().Get();
            const Engine::Node* node = closest != nullptr ? closest->ViewNode() : nullptr;
            snapshot.lines.push_back(
                std::to_string(i) + " closest " +
                (closest == nullptr ? "none"
                 : node != nullptr  ? node->Name()
                                    : "gone") +
                " distance " + std::to_string(std::bit_cast<std::uint32_t>(detector.CurrentDistance())));
        }
        return snapshot;
    }

    std::mt19937 random;
    std::vector<Engine::NodeRef> units;
    std::vector<std::shared_ptr<Target>> targets;
    std::vector<Engine::Node*> groups;
    int spawned = 0;
};

class DetectionIndexOracleTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(DetectionIndexOracleTest, GivesExactlyWhatTheLiteralWalkGivesAtEveryMoment) {
    RandomLevel level(GetParam(), true);
    level.Play();
    EXPECT_GT(level.detectors.checks, 100);
    for (const std::string& mismatch : level.detectors.mismatches) {
        ADD_FAILURE() << mismatch;
    }
}

TEST_P(DetectionIndexOracleTest, ARunThroughTheIndexEndsAsARunThroughTheLiteralWalk) {
    std::vector<Snapshot> indexed;
    {
        RandomLevel level(GetParam(), true);
        indexed = level.Play();
    }
    std::vector<Snapshot> literal;
    {
        RandomLevel level(GetParam(), false);
        literal = level.Play();
    }
    ASSERT_EQ(indexed.size(), literal.size());
    for (std::size_t frame = 0; frame < indexed.size(); ++frame) {
        EXPECT_EQ(indexed[frame].lines, literal[frame].lines) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(RandomLayouts, DetectionIndexOracleTest, ::testing::Range(1u, 31u));

/// A few units and detectors on fixed places, for what random layouts rarely reach.
class DetectionIndexTest : public UnitTests::UnitScene {
protected:
    DetectionIndex& index = context.Service<DetectionIndex>();
    Detectors detectors;

    std::shared_ptr<UnitDetector> Detector(const glm::vec3& position, float radius,
                                           bool ignoreHeight = false) {
        auto detector = Make<UnitDetector>(ignoreHeight, std::vector<MaskType>{MaskType::Bot}, radius);
        MakeUnit("detector", position, {detector, Make<Mask>(MaskType::Bot), Make<Target>(0.5f)});
        detectors.all.push_back(detector);
        return detector;
    }
    Engine::Node& Bot(const std::string& name, const glm::vec3& position, float bound = 0.5f) {
        return MakeUnit(name, position, {Make<Mask>(MaskType::Bot), Make<Target>(bound)}).GetNode();
    }
};

TEST_F(DetectionIndexTest, OneBuildServesEveryDetectorOfAFrameWhileNothingMoves) {
    for (int i = 0; i < 20; ++i) {
        Detector({static_cast<float>(i), 0, 0}, 1.5f);
    }
    Frame();
    const std::uint64_t built = index.BuildCount();
    Frame(5);  // twenty detectors tick in each frame
    EXPECT_EQ(index.BuildCount(), built);

    Bot("walker", {3, 0, 1});
    Frame();  // a new unit registers: one build for the frame's ticks
    EXPECT_EQ(index.BuildCount(), built + 1);
    detectors.all.front()->Around();
    EXPECT_EQ(index.BuildCount(), built + 1);
}

// Units that walk, inside their cells or out of them, even off the ground of the build, are followed
// where they go; only when many have left their cells are the buckets filled anew.
TEST_F(DetectionIndexTest, UnitsLeavingTheirCellsAreFollowedAndOnlyManyCostABuild) {
    auto near = Detector({0, 0, 0}, 1.0f);
    Engine::Node& bot = Bot("bot", {0.5f, 0, 0});
    Bot("far", {40, 0, 0});  // the ground spans many cells
    Frame();
    const std::uint64_t built = index.BuildCount();
    const auto seen = [&](std::size_t count, float distance, const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(near->Around()->size(), count);
        if (count > 0) {
            EXPECT_EQ(near->CurrentDistance(), distance);
        }
        detectors.Check(*near, when);
    };
    bot.SetPosition({0.75f, 0, 0});
    seen(1, 0.75f, "inside its cell");
    bot.SetPosition({9, 0, 0});
    seen(0, 0.0f, "two cells on: out of reach");
    bot.SetPosition({-0.5f, 0, 0});
    seen(1, 0.5f, "off the built ground, back in reach");
    bot.SetPosition({0.25f, 0, 0});
    seen(1, 0.25f, "back in its own cell");
    EXPECT_EQ(index.BuildCount(), built);

    // Forty units that each cross a cell's edge again and again.
    std::vector<Engine::Node*> walkers;
    for (int i = 0; i < 40; ++i) {
        walkers.push_back(&Bot("walker", {static_cast<float>(i % 8) - 4.0f, 0, static_cast<float>(i / 8)}));
    }
    Frame();
    const std::uint64_t rebuilt = index.BuildCount();
    for (int step = 1; step <= 12; ++step) {
        for (Engine::Node* walker : walkers) {
            walker->SetPosition(walker->Position() + glm::vec3(0.5f, 0, step % 3 == 0 ? -0.75f : 0.25f));
            near->Around();
            detectors.Check(*near, "a walker moved");
        }
    }
    EXPECT_GT(index.BuildCount(), rebuilt) << "so many strays are walked no longer";
    EXPECT_LT(index.BuildCount(), rebuilt + 40) << "not a build for every one that left its cell";
    EXPECT_TRUE(detectors.mismatches.empty()) << detectors.mismatches.front();
}

// A kind of only a few units (the hero in a crowd of bandits) is tested unit by unit wherever its
// units stand, those that left their cells too, while the crowd's own strays are many.
TEST_F(DetectionIndexTest, AUnitOfAKindOfFewIsSeenWhereverItStrays) {
    auto watcher = Make<UnitDetector>(false, std::vector<MaskType>{MaskType::Player}, 2.0f);
    MakeUnit("watcher", {0, 0, 0}, {watcher, Make<Mask>(MaskType::Bot), Make<Target>(0.5f)});
    detectors.all.push_back(watcher);
    Engine::Node& hero =
        MakeUnit("hero", {20, 0, 20}, {Make<Mask>(MaskType::Player), Make<Target>(0.5f)}).GetNode();
    std::vector<Engine::Node*> crowd;
    for (int i = 0; i < 200; ++i) {
        crowd.push_back(&Bot(
            "bandit", {static_cast<float>(i % 20) * 2.0f - 20.0f, 0, static_cast<float>(i / 20) * 2.0f}));
    }
    Frame();
    const std::uint64_t built = index.BuildCount();
    for (int i = 0; i < 10; ++i) {
        crowd[static_cast<std::size_t>(i)]->SetPosition(crowd[static_cast<std::size_t>(i)]->Position() +
                                                        glm::vec3(4.0f, 0, 0));  // a whole cell on
    }
    struct Move {
        glm::vec3 to;
        std::size_t seen;
    };
    for (const Move& move :
         {Move{{1.5f, 0, 0}, 1}, Move{{9, 0, 0}, 0}, Move{{0.5f, 0, 0.5f}, 1}, Move{{-19, 0, 17}, 0}}) {
        hero.SetPosition(move.to);
        const std::string where =
            "the hero at (" + std::to_string(move.to.x) + ", " + std::to_string(move.to.z) + ")";
        EXPECT_EQ(watcher->Around()->size(), move.seen) << where;
        detectors.Check(*watcher, where);
    }
    EXPECT_EQ(index.BuildCount(), built) << "the moves are followed, not built anew";
    EXPECT_TRUE(detectors.mismatches.empty()) << detectors.mismatches.front();
}

// A detector that asks the same again takes its note of the last look at the cells only while no
// unit there is at another place; what does not depend on place is read afresh every time.
TEST_F(DetectionIndexTest, ADetectorsNoteOfItsLastLookServesOnlyWhileNoUnitMoved) {
    auto near = Detector({0, 0, 0}, 1.0f);
    auto target = Make<Target>(0.5f);
    Engine::Node& bot = MakeUnit("bot", {0.5f, 0, 0}, {Make<Mask>(MaskType::Bot), target}).GetNode();
    Bot("far", {40, 0, 0});  // the ground spans many cells
    Engine::Node& scenery = context.CreateNode("scenery");
    Frame();
    const std::uint64_t built = index.BuildCount();
    const auto seen = [&](std::size_t count, float distance, std::uint64_t looks, const char* when) {
        SCOPED_TRACE(when);
        const auto around = near->Around();
        ASSERT_TRUE(around.has_value());
        EXPECT_EQ(around->size(), count);
        EXPECT_EQ(near->CurrentDistance(), distance);
        EXPECT_EQ(index.LookCount(), looks);
        detectors.Check(*near, when);
    };
    const std::uint64_t looks = index.LookCount();
    seen(1, 0.5f, looks, "asked as the last tick asked: its note serves");
    seen(1, 0.5f, looks, "asked again");
    scenery.SetPosition({3, 0, 3});
    seen(1, 0.5f, looks, "a node that is no unit moved");
    bot.SetPosition({0.75f, 0, 0});
    seen(1, 0.75f, looks + 1, "the unit moved inside its cell");
    bot.SetPosition({1.75f, 0, 0});
    seen(0, 0.75f, looks + 2, "the unit left the reach, still in its cell");
    bot.SetPosition({0.5f, 0, 0});
    seen(1, 0.5f, looks + 3, "back in reach");
    target->Disable();
    seen(0, 0.5f, looks + 3, "its target switched off: the place is the same, the unit is not seen");
    target->Enable();
    seen(1, 0.5f, looks + 3, "switched on again");
    EXPECT_EQ(index.BuildCount(), built);
    bot.Destroy();
    seen(0, 0.5f, looks + 3, "its view destroyed: the unit is not seen");
    EXPECT_TRUE(detectors.mismatches.empty()) << detectors.mismatches.front();
}

// The models Around names, in its order, without the gone ones: what a caller that reads them at
// once sees through AroundNow, with the same last distance, through the index and without it.
TEST_F(DetectionIndexTest, AroundNowGivesTheModelsOfAroundInItsOrder) {
    auto near = Detector({0, 0, 0}, 3.0f);
    std::vector<TheGame::Models::Model*> models{nullptr};
    EXPECT_FALSE(near->AroundNow(models)) << "absent before the first tick";
    EXPECT_TRUE(models.empty());

    Bot("two", {2, 0, 0});
    Bot("one", {0, 0, -1});
    auto off = Make<Target>(0.5f);
    MakeUnit("off", {0.5f, 0, 0}, {Make<Mask>(MaskType::Bot), off});
    Engine::Node& gone = Bot("gone", {0, 0, 0.5f});
    Bot("far", {9, 0, 0});
    Bot("last", {0, 2.5f, 0});
    Frame();
    off->Disable();
    gone.Destroy();

    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "through the index" : "the literal walk");
        index.SetEnabled(indexed);
        const auto around = near->Around();
        ASSERT_TRUE(around.has_value());
        const float distance = near->CurrentDistance();
        std::vector<TheGame::Models::Model*> expected;
        for (const auto& ref : *around) {
            expected.push_back(ref.Get());
        }
        ASSERT_TRUE(near->AroundNow(models));
        EXPECT_EQ(models, expected);
        std::vector<std::string> names;
        for (const TheGame::Models::Model* model : models) {
            names.push_back(model->ViewNode()->Name());
        }
        EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "last"}));
        EXPECT_EQ(near->CurrentDistance(), distance);
        EXPECT_EQ(distance, 2.5f) << "the last passing unit in the registry";
    }
}

TEST_F(DetectionIndexTest, AUnitMovedBetweenTwoTicksIsSeenWhereItIsNow) {
    auto near = Detector({0, 0, 0}, 1.0f);
    Engine::Node& bot = Bot("bot", {20, 0, 0});
    Frame();
    EXPECT_TRUE(near->Around()->empty());
    bot.SetPosition({1, 0, 0});
    ASSERT_EQ(near->Around()->size(), 1u);
    EXPECT_EQ(near->CurrentDistance(), 1.0f);
}

TEST_F(DetectionIndexTest, FarPlacesOddSizesAndReachesAgreeWithTheLiteralWalk) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bot("far east", {1e12f, 0, 0});
    Bot("far south", {0, 0, -3e9f});
    Bot("nowhere", {nan, 0, 0});
    Bot("unbounded", {1e6f, 0, 5}, inf);
    Bot("no size", {1, 0, 0}, nan);
    Bot("negative", {0.5f, 0, 0}, -0.25f);
    Bot("high up", {0, 1e30f, 0});
    Bot("touching", {2, 0, 0}, 1.0f);
    Bot("nan height", {0, nan, 0.5f});
    for (float radius : {0.0f, 1.0f, 1e13f, inf, nan, -1.0f}) {
        Detector({0, 0, 0}, radius, false);
        Detector({0, 0, 0}, radius, true);
        Detector({1e12f, 0, 0}, radius, true);
    }
    Frame();
    detectors.CheckAll("after the first frame");
    EXPECT_EQ(detectors.checks, 18);
    for (const std::string& mismatch : detectors.mismatches) {
        ADD_FAILURE() << mismatch;
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
