// The boss sequence on the shipped level, played by the runner with the shipped input
// (assets/input/boss_sequence.json) from a player in the middle of the tutorial
// (assets/saves/mid_tutorial.json: first arrest and first upgrade done, power level 2): the stage's
// goal of bandits is beaten and delivered, the tutor text sends the hero to the skyscraper, the hook
// pulls him up onto the roof's ledge, he beats the boss, jumps down from a gap in the roof's parapet
// and carries the boss's body to the police, which completes the stage and the tutorial and opens
// the next tile. Wherever he stands, something is under his feet.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/RegisterGameTypes.h"
#include "platform/Engine.h"
#include "platform/data/JsonDocument.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/GameConfigLoader.h"
#include "sim/SimRunner.h"
#include "support/InMemoryProgress.h"
#include "support/RunnerReplay.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

using TestSupport::kAssets;

using BossRecord = TestSupport::TraceRecord;

/// What the step-by-step test compares: the type and the member that tells the step.
std::string Step(const BossRecord& record) {
    if (record.type == "message") {
        return "message " + record.Text("name");
    }
    if (record.type == "tutor") {
        return "tutor " + record.Text("text");
    }
    if (record.type == "delivery" || record.type == "hook" || record.type == "destroyed") {
        return record.type + " " + record.Text("node");
    }
    if (record.type == "climb" || record.type == "jump") {
        return record.type + " " + record.Text("phase");
    }
    if (record.type == "value") {
        return record.Text("field") + " " + record.Text("value");
    }
    if (record.type == "tile") {
        return "tile " + record.Text("node") + " " + record.Text("look");
    }
    return record.type;
}

class BossSequence : public testing::Test {
protected:
    static void SetUpTestSuite() {
        data = new TempDirectory();
        const std::string trace = (data->Path() / "trace.jsonl").string();
        const std::vector<std::string> args{"--assets",     kAssets.string(),
                                            "--data-dir",   data->Path().string(),
                                            "--start-save", (kAssets / "saves/mid_tutorial.json").string(),
                                            "--seconds",    "45",
                                            "--input",      (kAssets / "input/boss_sequence.json").string(),
                                            "--trace",      trace,
                                            "--watch",      "hero"};
        const TestSupport::RunnerResult run = TestSupport::RunRunner(args);
        ASSERT_EQ(run.code, 0) << run.err;
        ASSERT_EQ(run.err, "");
        records = new std::vector<BossRecord>(TestSupport::ParseTrace(TempDirectory::ReadFile(trace)));
    }
    static void TearDownTestSuite() {
        delete records;
        records = nullptr;
        delete data;
        data = nullptr;
    }

    static std::vector<const BossRecord*> Of(const std::string& type) {
        std::vector<const BossRecord*> found;
        for (const BossRecord& record : *records) {
            if (record.type == type) {
                found.push_back(&record);
            }
        }
        return found;
    }
    static const BossRecord* First(const std::string& step) {
        for (const BossRecord& record : *records) {
            if (Step(record) == step) {
                return &record;
            }
        }
        return nullptr;
    }

    static TempDirectory* data;
    static std::vector<BossRecord>* records;
};

TempDirectory* BossSequence::data = nullptr;
std::vector<BossRecord>* BossSequence::records = nullptr;

TEST_F(BossSequence, TheTraceShowsEachStepInOrder) {
    const std::vector<std::string> steps{"message OpenBossRequest",
                                         "message NavigateToBoss",
                                         "tutor Beat the Boss",
                                         "hook hero",
                                         "climb start",
                                         "climb end",
                                         "message BossDieMessage",
                                         "message NavigateToPolice",
                                         "tutor Bring to the police",
                                         "jump start",
                                         "jump end",
                                         "delivery boss",
                                         "tutorialCompleted true",
                                         "tutor ",
                                         "currentStage 1",
                                         "tile tile0#1 open"};
    std::vector<std::string> seen;
    std::size_t next = 0;
    for (const BossRecord& record : *records) {
        if (next < steps.size() && Step(record) == steps[next]) {
            seen.push_back(steps[next]);
            ++next;
        }
    }
    EXPECT_EQ(seen, steps);
}

// The boss's delivery reaches the stage's goal again, yet the tutorial ends there: neither the tutor
// text nor the guide arrow sends the hero back to the beaten boss, not even for a moment.
TEST_F(BossSequence, TheBossesDeliveryEndsTheTutorialWithoutSendingTheHeroBackToHim) {
    const BossRecord* delivered = First("delivery boss");
    ASSERT_NE(delivered, nullptr);
    std::vector<std::string> after;
    for (const BossRecord* record = delivered; record != records->data() + records->size(); ++record) {
        if (record->type == "tutor" || record->type == "guide" ||
            (record->type == "message" && record->Text("name").starts_with("Navigate"))) {
            after.push_back(record->type == "guide" ? "guide " + record->Text("goal") : Step(*record));
        }
    }
    EXPECT_EQ(after, std::vector<std::string>{"tutor "});  // emptied as the tutorial is completed
}

TEST_F(BossSequence, TheStagesGoalOfBanditsIsDeliveredBeforeTheBossOpens) {
    const BossRecord* open = First("message OpenBossRequest");
    ASSERT_NE(open, nullptr);
    int bandits = 0;
    for (const BossRecord* delivery : Of("delivery")) {
        if (delivery->frame <= open->frame) {
            // Spawned bandits, or the guard by the police point.
            const std::string node = delivery->Text("node");
            EXPECT_TRUE(node.rfind("bandit#", 0) == 0 || node == "guard") << node;
            ++bandits;
        }
    }
    EXPECT_EQ(bandits, 3);  // the first stage's EnemyGoal
    // The saved power level plays: level 2's health.
    const std::vector<const BossRecord*> health = Of("health");
    ASSERT_FALSE(health.empty());
    EXPECT_EQ(health[0]->Text("node"), "hero");
    EXPECT_EQ(health[0]->Int("value"), 18);
}

TEST_F(BossSequence, TheHookAimsStraightUpAndTheClimbAndTheJumpKeepXAndZ) {
    const std::vector<const BossRecord*> hooks = Of("hook");
    const std::vector<const BossRecord*> climbs = Of("climb");
    const std::vector<const BossRecord*> jumps = Of("jump");
    ASSERT_EQ(hooks.size(), 1u);
    ASSERT_EQ(climbs.size(), 2u);
    ASSERT_EQ(jumps.size(), 2u);
    const glm::vec3 aim = hooks[0]->Place("aim");
    const glm::vec3 bottom = climbs[0]->Place("position");
    const glm::vec3 top = climbs[1]->Place("position");
    EXPECT_FLOAT_EQ(aim.y, 12.0f);
    EXPECT_FLOAT_EQ(aim.x, bottom.x);
    EXPECT_FLOAT_EQ(aim.z, bottom.z);
    EXPECT_NEAR(bottom.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(top.x, bottom.x);
    EXPECT_FLOAT_EQ(top.z, bottom.z);
    EXPECT_LT(top.y, 12.0f);
    EXPECT_GT(top.y, 12.0f * 0.98f);
    // The hook shoots at the skyscraper's trigger unit against the west face, (23, 0, 8), within the
    // hero's reach of it (1.8): under the roof's ledge, which reaches out to 20.5.
    EXPECT_LE(glm::distance(bottom, glm::vec3(23, 0, 8)), 1.8f + 1e-4f);
    EXPECT_GT(bottom.x, 20.5f + 0.4f);
    // 0.5 s of frame time for the shot; then 51 frames of climb.
    EXPECT_EQ(climbs[0]->frame - hooks[0]->frame, 30);
    EXPECT_EQ(climbs[1]->frame - climbs[0]->frame, 51);

    // On the roof he walks at the height the climb left him at, and jumps from a jump point there.
    const glm::vec3 edge = jumps[0]->Place("position");
    const glm::vec3 ground = jumps[1]->Place("position");
    EXPECT_FLOAT_EQ(edge.y, top.y);
    // The jump keeps his velocity: in the landing frame's physics step, before the landing, it
    // moves him on by one step.
    EXPECT_NEAR(ground.x, edge.x, 0.15f);
    EXPECT_NEAR(ground.z, edge.z, 0.15f);
    EXPECT_GE(ground.y, 0.0f);
    EXPECT_LT(ground.y, 12.0f * 0.02f);
    EXPECT_EQ(jumps[1]->frame - jumps[0]->frame, 51);
    // From a gap in the parapet, down beside the west face, clear of the skyscraper's walls (its
    // footprint is x 23..33, z 3..13; the hero's capsule 0.4).
    EXPECT_LT(glm::min(glm::distance(edge, glm::vec3(20.65f, 12, 5)),
                       glm::distance(edge, glm::vec3(20.65f, 12, 11))),
              1.8f + 0.15f);
    EXPECT_FALSE(ground.x > 22.6f && ground.x < 33.4f && ground.z > 2.6f && ground.z < 13.4f);
}

TEST_F(BossSequence, TheBossesBodyCompletesTheStageAndTheTutorialWithOneSave) {
    const BossRecord* delivery = First("delivery boss");
    ASSERT_NE(delivery, nullptr);
    const BossRecord* died = First("message BossDieMessage");
    ASSERT_NE(died, nullptr);
    EXPECT_LT(died->frame, delivery->frame);
    int saves = 0;
    std::vector<std::string> changes;
    for (const BossRecord& record : *records) {
        if (record.frame != delivery->frame) {
            continue;
        }
        saves += record.type == "save" ? 1 : 0;
        if (record.type == "value" && record.Text("field") != "currentCoins") {
            changes.push_back(record.Text("field") + " " + record.Text("previous") + " -> " +
                              record.Text("value"));
        }
    }
    // Level.Complete saves once when it raises the stage, the landing once more.
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(changes, (std::vector<std::string>{"tutorialCompleted false -> true", "currentStage 0 -> 1"}));
    const Engine::JsonDocument prefs = Engine::JsonDocument::ReadFile(data->Path() / "prefs.json");
    ASSERT_TRUE(prefs.Ok());
    const std::string stored = prefs.Root().Member("DATA")->GetString().value_or("");
    EXPECT_NE(stored.find(R"("currentStage":1,"tutorialCompleted":{"value":true})"), std::string::npos)
        << stored;
}

// Wherever the hero stands above the ground (on the roof), a collider of the scenery is under his
// feet: the hook lands him on the roof, the parapet keeps him on it, and the jump takes him down
// from its edge. The climb and the jump carry him through the air, which is what they are for.
TEST_F(BossSequence, TheHeroNeverStandsAboveEmptyGround) {
    Engine::Context context;
    auto config = TheGame::Configurations::GameConfigLoader::ReadFile(kAssets / "config/game_config.json");
    ASSERT_TRUE(config.Ok());
    auto store = TestSupport::UseInMemoryProgress(*config.config);
    TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
    auto& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(kAssets);
    const auto loaded = scenes.LoadSceneFile(kAssets / "scenes/city.json", Engine::LoadSceneMode::Single);
    ASSERT_TRUE(loaded.Ok()) << loaded.errors.front().ToString();
    context.Step(1.0f / 60.0f);
    auto& physics = context.Service<Engine::PhysicsWorld>();

    bool carried = false;  // by the climb or the jump
    int onTheRoof = 0;
    for (const BossRecord& record : *records) {
        if (record.type == "climb" || record.type == "jump") {
            carried = record.Text("phase") == "start";
        }
        if (record.type != "position" || record.Text("node") != "hero" || carried) {
            continue;
        }
        const glm::vec3 feet = record.Place("value");
        if (feet.y <= 0.5f) {
            continue;
        }
        ++onTheRoof;
        const auto hit = physics.LineCast(feet + glm::vec3(0, 0.25f, 0), feet - glm::vec3(0, 0.3f, 0),
                                          Engine::LayerBit(0));
        ASSERT_TRUE(hit.has_value()) << "nothing under the hero at (" << feet.x << ", " << feet.y << ", "
                                     << feet.z << "), frame " << record.frame;
        EXPECT_NEAR(hit->point.y, feet.y, 0.3f) << "frame " << record.frame;
    }
    EXPECT_GT(onTheRoof, 60) << "the fight on the roof was watched";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
