// A new game's first round of the reward loop on the shipped level, as the runner plays it with the
// shipped input (assets/input/first_delivery.json) and as its trace tells it: the tutorial batch is
// beaten and stacked, both bodies are delivered at the police point for the income row's pay with one
// save each, the tutor text and the arrow lead to the upgrade point, and a power level is bought for
// its price; a second press, short of coins, is ignored.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/JsonDocument.h"
#include "sim/SimRunner.h"
#include "support/RunnerReplay.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

using TestSupport::kAssets;

using Record = TestSupport::TraceRecord;

/// A number the shipped configuration holds, by JSON pointer.
std::int64_t ConfigNumber(const std::string& pointer) {
    const Engine::JsonDocument config = Engine::JsonDocument::Parse(
        TempDirectory::ReadFile(kAssets / "config/game_config.json"), "game_config.json");
    std::optional<Engine::JsonValue> value = config.Root();
    std::istringstream parts(pointer);
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty() || !value) {
            continue;
        }
        value = std::isdigit(static_cast<unsigned char>(part[0])) ? value->At(std::stoul(part))
                                                                  : value->Member(part);
    }
    return value ? value->GetInt64().value_or(-1) : -1;
}

class DefaultLevelReward : public testing::Test {
protected:
    static void SetUpTestSuite() {
        TempDirectory data;
        const std::string trace = (data.Path() / "trace.jsonl").string();
        const std::vector<std::string> args{"--assets",
                                            kAssets.string(),
                                            "--data-dir",
                                            data.Path().string(),
                                            "--reset",
                                            "--seconds",
                                            "14",
                                            "--input",
                                            (kAssets / "input/first_delivery.json").string(),
                                            "--trace",
                                            trace};
        const TestSupport::RunnerResult run = TestSupport::RunRunner(args);
        ASSERT_EQ(run.code, 0) << run.err;
        ASSERT_EQ(run.err, "");
        records = new std::vector<Record>(TestSupport::ParseTrace(TempDirectory::ReadFile(trace)));
    }
    static void TearDownTestSuite() {
        delete records;
        records = nullptr;
    }

    static std::vector<const Record*> Of(const std::string& type) {
        std::vector<const Record*> found;
        for (const Record& record : *records) {
            if (record.type == type) {
                found.push_back(&record);
            }
        }
        return found;
    }
    static std::vector<const Record*> ValuesOf(const std::string& field) {
        std::vector<const Record*> found;
        for (const Record* record : Of("value")) {
            if (record->Text("field") == field) {
                found.push_back(record);
            }
        }
        return found;
    }

    static std::vector<Record>* records;
};

std::vector<Record>* DefaultLevelReward::records = nullptr;

TEST_F(DefaultLevelReward, TheTutorTextLeadsFromTheBanditsToThePoliceToTheUpgradeAndBack) {
    std::vector<std::string> texts;
    for (const Record* tutor : Of("tutor")) {
        texts.push_back(tutor->Text("text"));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Beat Bandits", "Bring to the police", "Upgrade the power",
                                               "Beat Bandits"}));
    std::vector<std::string> goals;
    for (const Record* guide : Of("guide")) {
        goals.push_back(guide->document.Root().Member("hidden") ? "hidden" : guide->Text("goal"));
    }
    // The arrow hides as the hero reaches the police point and the upgrade point; once the tutorial's
    // spawn point has done its work, "Beat Bandits" points at an ordinary one.
    EXPECT_EQ(goals, (std::vector<std::string>{"spawn_tutorial", "police", "hidden", "upgrade_point",
                                               "hidden", "spawn_north"}));
}

TEST_F(DefaultLevelReward, BothBodiesAreDeliveredEachPayingTheIncomeRowWithOneSave) {
    const std::int64_t income = ConfigNumber("/UpgradesIncome/0/ModIncome");
    const std::vector<const Record*> deliveries = Of("delivery");
    ASSERT_EQ(deliveries.size(), 2u);
    std::int64_t coins = 20;  // a fresh player's
    for (const Record* delivery : deliveries) {
        SCOPED_TRACE(delivery->Text("node"));
        EXPECT_EQ(delivery->Text("node").rfind("bandit#", 0), 0u);
        EXPECT_EQ(delivery->Int("coins"), income);
        int saves = 0;
        bool paid = false;
        for (const Record& record : *records) {
            if (record.frame != delivery->frame) {
                continue;
            }
            saves += record.type == "save" ? 1 : 0;
            if (record.type == "value" && record.Text("field") == "currentCoins") {
                EXPECT_EQ(record.Int("previous"), coins);
                EXPECT_EQ(record.Int("value"), coins + income);
                paid = true;
            }
        }
        EXPECT_TRUE(paid);
        EXPECT_EQ(saves, 1);
        coins += income;
    }
    EXPECT_NE(deliveries[0]->Text("node"), deliveries[1]->Text("node"));
    // The first arrest of the new game is the first landing.
    const std::vector<const Record*> arrested = ValuesOf("firstArrested");
    ASSERT_EQ(arrested.size(), 1u);
    EXPECT_EQ(arrested[0]->frame, deliveries[0]->frame);
    // The stack was set down before the bodies landed: stacked once, emptied once.
    std::vector<std::string> stacked;
    for (const Record* animation : Of("animation")) {
        if (animation->Text("node") == "hero" && animation->Text("name") == "IsStacked") {
            stacked.push_back(animation->Text("value"));
        }
    }
    EXPECT_EQ(stacked, (std::vector<std::string>{"false", "true", "false"}));
}

TEST_F(DefaultLevelReward, APowerLevelIsBoughtAtTheUpgradePointForItsPriceAndASecondPressIsShortOfCoins) {
    const std::int64_t price = ConfigNumber("/UpgradesLevel/1/Price");
    const std::vector<const Record*> panel = Of("panel");
    ASSERT_FALSE(panel.empty());
    EXPECT_EQ(panel[0]->Text("open"), "true");
    const std::vector<const Record*> presses = Of("input");
    std::vector<const Record*> buys;
    for (const Record* input : presses) {
        if (input->Text("press") == "upgrade_row#1/upgrade_row_buy") {
            buys.push_back(input);
        }
    }
    ASSERT_EQ(buys.size(), 2u);
    EXPECT_GT(buys[0]->time, panel[0]->time);
    EXPECT_EQ(buys[0]->Text("taken"), "true");
    EXPECT_EQ(buys[1]->Text("taken"), "false");

    const std::vector<const Record*> power = ValuesOf("currentUpgradeLevel");
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power[0]->Int("value"), 1);
    EXPECT_EQ(power[0]->frame, buys[0]->frame);
    const std::vector<const Record*> coins = ValuesOf("currentCoins");
    ASSERT_EQ(coins.size(), 3u);
    EXPECT_EQ(coins[2]->frame, buys[0]->frame);
    EXPECT_EQ(coins[2]->Int("value"), coins[2]->Int("previous") - price);
}

TEST_F(DefaultLevelReward, TheCameraFadesOneGantryAtATimeAndTheBuildingsReactOnTheHerosWay) {
    // Each fade is followed by its own restore before the next one: never two faded at once.
    std::vector<std::string> faded;
    std::string current;
    for (const Record* obstacle : Of("obstacle")) {
        const std::string node = obstacle->Text("node");
        if (obstacle->Text("faded") == "true") {
            EXPECT_EQ(current, "") << node << " faded while " << current << " still was";
            current = node;
            if (std::find(faded.begin(), faded.end(), node) == faded.end()) {
                faded.push_back(node);
            }
        } else {
            EXPECT_EQ(node, current) << "restored what was not faded";
            current.clear();
        }
    }
    // The footbridge above the hero's start, then the gantries where he stands at the police and
    // the upgrade point, where he ends the run.
    EXPECT_EQ(faded, (std::vector<std::string>{"footbridge", "police_gantry", "upgrade_gantry"}));
    EXPECT_EQ(current, "upgrade_gantry");
    ASSERT_FALSE(Of("obstacle").empty());
    EXPECT_LE(Of("obstacle").front()->frame, 2) << "faded from the first steps";

    std::vector<std::string> buildings;
    for (const Record* building : Of("building")) {
        buildings.push_back(building->Text("node") + " " +
                            (building->document.Root().Member("look") ? building->Text("look")
                                                                      : "roof " + building->Text("roof")));
    }
    // The kiosk opens while the hero unloads at the police point and closes as he leaves; the
    // garage's roof slides out as he reaches the upgrade point.
    EXPECT_EQ(buildings, (std::vector<std::string>{"kiosk secondary", "kiosk main", "garage roof out"}));
    const std::vector<const Record*> deliveries = Of("delivery");
    ASSERT_FALSE(deliveries.empty());
    EXPECT_LT(Of("building").front()->frame, deliveries.front()->frame);
    EXPECT_TRUE(Of("zoom").empty()) << "nothing zooms before the boss";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
