/*
 * Checks how the game's configuration is read from JSON, how faults in it are reported, and which
 * configuration each engine context ends up using. Parsing tests hand text to ReadText and look at
 * the returned configuration or error list, mostly starting from one minimal valid text and
 * changing a small piece of it. The remaining tests work through a context: an asset root is set
 * first, the first Config call then reads the file, and Errors and UsesStandIn tell afterwards how
 * that went. Use replaces whatever the context had. The last tests hold the shipped asset itself
 * to a minimum of content and to prices that a player can reach.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/Context.h"
#include "progress/GameConfigLoader.h"
#include "support/TempDirectory.h"
#include "support/TextEdit.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::ReplaceOnce;
using TheGame::Configurations::GameConfig;
using TheGame::Configurations::GameConfigLoader;

// The smallest configuration the game runs on: every table with one row, one stage.
constexpr const char* kMinimal =
    R"({"LevelProgression":[{"Tile":"templates/t.json"}],)"
    R"("UpgradesLevel":[{"Price":0,"ModDamage":1,"ModHealth":10,"Skin":"b","SkinOutline":"bo","SkinCloak":"c","SkinCloakOutline":"co"}],)"
    R"("UpgradesSpeed":[{"Price":0,"ModSpeed":4.5}],)"
    R"("UpgradesStack":[{"Price":0,"ModStack":3}],)"
    R"("UpgradesIncome":[{"Price":0,"ModIncome":5}]})";

// Joins the errors in list order, one per line and each ended by a newline, so an exact comparison
// also fixes their order and number. With no errors the result is an empty string.
std::string Messages(const GameConfigLoader::Loaded& loaded) {
    std::string all;
    for (const Engine::JsonError& error : loaded.errors) {
        all += error.ToString() + "\n";
    }
    return all;
}

class GameConfigLoaderTest : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so a configuration put in use by one test
    // does not reach the next. Calls that name no context are expected to act on this one.
    Engine::Context context;

    void UseShippedAssets() {
        GameConfigLoader::SetAssetRoot(context, std::filesystem::path(THEGAME_SOURCE_DIR) / "assets");
    }
};

TEST_F(GameConfigLoaderTest, AbsentMembersTakeTheConstructorDefaults) {
    // The minimal text gives no Default member and no Position or EnemyGoal in its stage, so what
    // is compared below can only come from the defaults, apart from Tile.
    const GameConfigLoader::Loaded loaded = GameConfigLoader::ReadText(kMinimal, "min.json");
    ASSERT_TRUE(loaded.Ok()) << Messages(loaded);
    const GameConfig& config = *loaded.config;
    EXPECT_EQ(config.DefaultSceneIndex, 1);
    EXPECT_EQ(config.DefaultCameraSpeed, 5.0f);
    EXPECT_EQ(config.DefaultMoveSpeed, 5.0f);
    EXPECT_EQ(config.DefaultAttackRate, 1.0f);
    EXPECT_EQ(config.DefaultAttackPower, 1);
    // A fatal check, so that element 0 is not touched when the table is empty.
    ASSERT_EQ(config.LevelProgression.size(), 1u);
    EXPECT_EQ(config.LevelProgression[0].Position, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(config.LevelProgression[0].EnemyGoal, 1);
    EXPECT_EQ(config.LevelProgression[0].Tile, "templates/t.json");
}

TEST_F(GameConfigLoaderTest, NotesOfTheDesignerAreSkippedWhereverTheyStand) {
    // The replaced piece ends just inside the stage's brace, so one edit plants a note at the top
    // level and another in a stage. The values, a string and a number, show that a note's type
    // does not matter.
    std::string text = ReplaceOnce(kMinimal, R"({"LevelProgression":[{)",
                                   R"({"// about":"x","LevelProgression":[{"// goal":1,)");
    // The bare two slashes are a note as well, here between two members of an upgrade row.
    text = ReplaceOnce(text, R"({"Price":0,"ModStack":3})", R"({"Price":0,"//":"why","ModStack":3})");
    const GameConfigLoader::Loaded loaded = GameConfigLoader::ReadText(text, "notes.json");
    ASSERT_TRUE(loaded.Ok()) << Messages(loaded);
    EXPECT_EQ(loaded.config->UpgradesStack[0].ModStack, 3);
    // A note is named by its two slashes; one slash is a typo.
    const GameConfigLoader::Loaded typo =
        GameConfigLoader::ReadText(ReplaceOnce(kMinimal, "{\"Level", "{\"/ about\":1,\"Level"), "bad.json");
    // The path is a JSON Pointer, where a slash inside a member name is written ~1. The key "/
    // about" therefore appears as "/~1 about" in the path, but unescaped in the quoted name.
    EXPECT_EQ(Messages(typo), "bad.json: /~1 about: unknown member \"/ about\"\n");
}

TEST_F(GameConfigLoaderTest, EveryValueOfTheFileIsRead) {
    // The Default members and both goals differ from their defaults, so a member that was skipped
    // in reading would show up. The second stage leaves out Position, which is optional.
    const std::string text =
        R"({"DefaultSceneIndex":2,"LevelProgression":[{"Position":[1.5,-2],"Tile":"a","EnemyGoal":4},{"Tile":"b","EnemyGoal":6}],)"
        R"("DefaultCameraSpeed":3.5,"DefaultMoveSpeed":6,"DefaultAttackRate":0.75,"DefaultAttackPower":2,)"
        R"("UpgradesLevel":[{"Price":0,"ModDamage":1,"ModHealth":10,"Skin":"b0","SkinOutline":"bo0","SkinCloak":"c0","SkinCloakOutline":"co0"},)"
        R"({"Price":15,"ModDamage":2,"ModHealth":14,"Skin":"b1","SkinOutline":"bo1","SkinCloak":"c1","SkinCloakOutline":"co1"}],)"
        R"("UpgradesSpeed":[{"Price":0,"ModSpeed":4.5},{"Price":12,"ModSpeed":5.25}],)"
        R"("UpgradesStack":[{"Price":0,"ModStack":3}],)"
        R"("UpgradesIncome":[{"Price":0,"ModIncome":5},{"Price":30,"ModIncome":8}]})";
    const GameConfigLoader::Loaded loaded = GameConfigLoader::ReadText(text, "full.json");
    ASSERT_TRUE(loaded.Ok()) << Messages(loaded);
    const GameConfig& c = *loaded.config;
    EXPECT_EQ(c.DefaultSceneIndex, 2);
    ASSERT_EQ(c.LevelProgression.size(), 2u);
    // The fractions used in this text (1.5, 3.5, 0.75, 5.25) are exact in binary, which is why
    // plain equality works on floats here.
    EXPECT_EQ(c.LevelProgression[0].Position, glm::vec2(1.5f, -2.0f));
    EXPECT_EQ(c.LevelProgression[0].EnemyGoal, 4);
    EXPECT_EQ(c.LevelProgression[1].Tile, "b");
    EXPECT_EQ(c.LevelProgression[1].EnemyGoal, 6);
    EXPECT_EQ(c.DefaultCameraSpeed, 3.5f);
    EXPECT_EQ(c.DefaultMoveSpeed, 6.0f);
    EXPECT_EQ(c.DefaultAttackRate, 0.75f);
    EXPECT_EQ(c.DefaultAttackPower, 2);
    ASSERT_EQ(c.UpgradesLevel.size(), 2u);
    // Looks at the second row, whose values differ from the first, so rows that were swapped or
    // read twice would fail.
    EXPECT_EQ(c.UpgradesLevel[1].Price, 15);
    EXPECT_EQ(c.UpgradesLevel[1].ModDamage, 2);
    EXPECT_EQ(c.UpgradesLevel[1].ModHealth, 14);
    EXPECT_EQ(c.UpgradesLevel[1].Skin, "b1");
    EXPECT_EQ(c.UpgradesLevel[1].SkinOutline, "bo1");
    EXPECT_EQ(c.UpgradesLevel[1].SkinCloak, "c1");
    EXPECT_EQ(c.UpgradesLevel[1].SkinCloakOutline, "co1");
    ASSERT_EQ(c.UpgradesSpeed.size(), 2u);
    EXPECT_EQ(c.UpgradesSpeed[1].Price, 12);
    EXPECT_EQ(c.UpgradesSpeed[1].ModSpeed, 5.25f);
    EXPECT_EQ(c.UpgradesStack[0].ModStack, 3);
    EXPECT_EQ(c.UpgradesIncome[1].ModIncome, 8);
}

// One faulty text and the error it must give. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct BadFile {
    const char* name;
    // Owns its characters, since the edited texts are temporaries; the two pointers beside it
    // refer to literals.
    std::string text;
    const char* message;  // the whole first error
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of BadFile.
// It prints the short name in place of the struct's raw contents.
void PrintTo(const BadFile& c, std::ostream* out) {
    *out << c.name;
}

// Adds the parameter to the ordinary fixture, so each bad text also runs with a context of its
// own.
class GameConfigBadFileTest : public GameConfigLoaderTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(GameConfigBadFileTest, IsRefusedWithAMessageNamingTheFileAndTheMember) {
    const BadFile& bad = GetParam();
    const GameConfigLoader::Loaded loaded = GameConfigLoader::ReadText(bad.text, "bad.json");
    ASSERT_FALSE(loaded.Ok());
    // Must stop the test when the list is empty, as the next check reads its first entry.
    ASSERT_FALSE(loaded.errors.empty());
    // Compares the first error only, because one edit can cause several. Misspelling ModSpeed
    // makes a required member missing and adds an unknown one, and the missing member is reported
    // first.
    EXPECT_EQ(loaded.errors[0].ToString(), bad.message) << Messages(loaded);
}

// The edits below search for exact pieces of this text, so changing the spacing, member order or
// values of kMinimal means changing them too.
const std::string kMin = kMinimal;

// Apart from the bare array, each text is the minimal one with a single edit, so the first error
// can be traced to it. New members go in by rewriting an opening brace and the name after it.
// Paths count rows from 0: /UpgradesStack/0/ModStack is the first row. A suggestion is expected
// for DefaultMoveSped, one letter short of a real member, but none for Goal. The position 1e300
// fits a double but not a float, so the range must be checked before narrowing. The closing lambda
// turns each name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Files, GameConfigBadFileTest,
    ::testing::Values(
        BadFile{"NotAnObject", "[]", "bad.json: expected an object, found an array"},
        BadFile{
            "WrongTypeAtTheTop",
            ReplaceOnce(kMin, "{\"LevelProgression\"", "{\"DefaultMoveSpeed\":\"fast\",\"LevelProgression\""),
            "bad.json: /DefaultMoveSpeed: expected a number, found a string (\"fast\")"},
        BadFile{
            "AFractionForAnInteger",
            ReplaceOnce(kMin, "{\"LevelProgression\"", "{\"DefaultAttackPower\":1.5,\"LevelProgression\""),
            "bad.json: /DefaultAttackPower: expected an integer, found a number (1.5)"},
        BadFile{"WrongTypeInARow", ReplaceOnce(kMin, "\"ModStack\":3", "\"ModStack\":\"3\""),
                "bad.json: /UpgradesStack/0/ModStack: expected an integer, found a string (\"3\")"},
        BadFile{
            "ANegativePrice",
            ReplaceOnce(kMin, "{\"Price\":0,\"ModStack\":3}", "{\"Price\":-5,\"ModStack\":3}"),
            "bad.json: /UpgradesStack/0/Price: a price is never below 0 (0 for a level that costs nothing), "
            "found -5"},
        BadFile{"UnknownMemberAtTheTop",
                ReplaceOnce(kMin, "{\"LevelProgression\"", "{\"DefaultMoveSped\":5,\"LevelProgression\""),
                "bad.json: /DefaultMoveSped: unknown member \"DefaultMoveSped\"; did you mean "
                "\"DefaultMoveSpeed\"?"},
        BadFile{"AMisspeltRowField", ReplaceOnce(kMin, "\"ModSpeed\":4.5", "\"ModSped\":4.5"),
                "bad.json: /UpgradesSpeed/0: missing member \"ModSpeed\""},
        BadFile{"UnknownMemberInAStage", ReplaceOnce(kMin, "{\"Tile\"", "{\"Goal\":3,\"Tile\""),
                "bad.json: /LevelProgression/0/Goal: unknown member \"Goal\""},
        BadFile{"ARowFieldMissing", ReplaceOnce(kMin, "\"ModHealth\":10,", ""),
                "bad.json: /UpgradesLevel/0: missing member \"ModHealth\""},
        BadFile{"ATableMissing", ReplaceOnce(kMin, ",\"UpgradesIncome\":[{\"Price\":0,\"ModIncome\":5}]", ""),
                "bad.json: missing member \"UpgradesIncome\""},
        BadFile{"AnUpgradeTableWithNoRow", ReplaceOnce(kMin, "[{\"Price\":0,\"ModStack\":3}]", "[]"),
                "bad.json: /UpgradesStack: the stack table needs at least one row"},
        BadFile{"ATableThatIsNotAnArray",
                ReplaceOnce(kMin, "[{\"Price\":0,\"ModIncome\":5}]", "{\"Price\":0}"),
                "bad.json: /UpgradesIncome: expected an array, found an object"},
        BadFile{"AnEmptyLevelProgression", ReplaceOnce(kMin, "[{\"Tile\":\"templates/t.json\"}]", "[]"),
                "bad.json: /LevelProgression: a level needs at least one stage"},
        BadFile{"AnEnemyGoalBelowOne", ReplaceOnce(kMin, "{\"Tile\"", "{\"EnemyGoal\":0,\"Tile\""),
                "bad.json: /LevelProgression/0/EnemyGoal: must be at least 1 (deliveries that open the "
                "boss), found 0"},
        BadFile{"AStageWithoutATile", ReplaceOnce(kMin, "\"templates/t.json\"", "\"\""),
                "bad.json: /LevelProgression/0/Tile: must name the stage tile's template"},
        BadFile{"APositionThatIsNotTwoNumbers", ReplaceOnce(kMin, "{\"Tile\"", "{\"Position\":[1],\"Tile\""),
                "bad.json: /LevelProgression/0/Position: expected an array of two numbers [x, y], found [1]"},
        BadFile{"APositionBeyondAFloat", ReplaceOnce(kMin, "{\"Tile\"", "{\"Position\":[1e300,0],\"Tile\""),
                "bad.json: /LevelProgression/0/Position: the numbers [x, y] lie within ±3.4e38, found "
                "[1e+300,0]"}),
    [](const ::testing::TestParamInfo<BadFile>& param) { return std::string(param.param.name); });

// The only "]}" in the minimal text is at its end, so the edit drops the outer closing brace.
// Searching backwards from position 0 can match only at the start, which makes this a prefix test:
// the column and the parser's own wording after it stay free.
TEST_F(GameConfigLoaderTest, TextThatIsNotJsonIsRefusedNamingTheFile) {
    const GameConfigLoader::Loaded loaded =
        GameConfigLoader::ReadText(ReplaceOnce(kMin, "]}", "]"), "bad.json");
    ASSERT_FALSE(loaded.Ok());
    EXPECT_EQ(loaded.errors[0].ToString().rfind("bad.json: not JSON: parse error at line 1, column ", 0), 0u)
        << Messages(loaded);
}

TEST_F(GameConfigLoaderTest, EveryFaultOfAFileIsListed) {
    // Two edits give three errors, since renaming ModIncome leaves one member missing and one
    // unknown. The exact text fixes the order: stack table before income table, and within a row
    // the missing member before the unknown one.
    std::string text = ReplaceOnce(kMin, "\"ModStack\":3", "\"ModStack\":true");
    text = ReplaceOnce(text, "\"ModIncome\":5", "\"Income\":5");
    const GameConfigLoader::Loaded loaded = GameConfigLoader::ReadText(text, "bad.json");
    EXPECT_EQ(Messages(loaded),
              "bad.json: /UpgradesStack/0/ModStack: expected an integer, found a boolean (true)\n"
              "bad.json: /UpgradesIncome/0: missing member \"ModIncome\"\n"
              "bad.json: /UpgradesIncome/0/Income: unknown member \"Income\"\n");
}

TEST_F(GameConfigLoaderTest, AMissingFileIsNamed) {
    // LoadFile returns its errors, and an empty list means success. The end of the message is the
    // system's text for a file that does not exist.
    const std::vector<Engine::JsonError> errors = GameConfigLoader::LoadFile("assets/config/nope.json");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "assets/config/nope.json: cannot be read: No such file or directory");
}

TEST_F(GameConfigLoaderTest, ABadFileLeavesTheConfigurationInUseAsItWas) {
    GameConfig mine = *GameConfigLoader::ReadText(kMinimal, "min.json").config;
    // Differs from the default of 1, so finding 7 after the failed load shows that the
    // configuration was neither reset nor replaced.
    mine.DefaultAttackPower = 7;
    GameConfigLoader::Use(mine);
    EXPECT_FALSE(GameConfigLoader::LoadFile("assets/config/nope.json").empty());
    EXPECT_EQ(GameConfigLoader::Config().DefaultAttackPower, 7);
}

TEST_F(GameConfigLoaderTest, EachEngineContextHasItsOwnConfiguration) {
    UseShippedAssets();
    {
        // Lives only to the end of this block, so the last check runs after its destruction.
        Engine::Context inner;
        GameConfig mine = *GameConfigLoader::ReadText(kMinimal, "min.json").config;
        mine.DefaultAttackPower = 7;
        GameConfigLoader::Use(inner, mine);
        EXPECT_EQ(GameConfigLoader::Config(inner).DefaultAttackPower, 7);
        // This is the outer context's first read, made while the inner one exists. The number of
        // stages tells the sources apart: 3 in the shipped asset, 1 in the minimal text.
        EXPECT_EQ(GameConfigLoader::Config(context).LevelProgression.size(), 3u)
            << "the outer context reads the asset, while the inner one is alive";
    }
    // With the inner context gone, a call without a context must answer for the outer one again.
    EXPECT_EQ(GameConfigLoader::Config().LevelProgression.size(), 3u);
}

// The tests run in the project's root, where a relative "assets/config/..." would be found.
TEST_F(GameConfigLoaderTest, WithoutAnAssetsFolderTheFirstUseReadsNoFileAndAStandInServes) {
    // Without this the test would prove little: the file has to be within reach of a relative path
    // for its not being read to mean anything.
    ASSERT_TRUE(std::filesystem::exists("assets/config/game_config.json"));
    const GameConfig& config = GameConfigLoader::Config(context);
    EXPECT_TRUE(GameConfigLoader::UsesStandIn(context));
    ASSERT_EQ(GameConfigLoader::Errors(context).size(), 1u);
    EXPECT_EQ(GameConfigLoader::Errors(context)[0].ToString(),
              "config/game_config.json: no assets folder was named to read the configuration from");
    EXPECT_EQ(config.LevelProgression.size(), 1u);
    EXPECT_EQ(config.UpgradesSpeed.size(), 1u);
}

TEST_F(GameConfigLoaderTest, AnUnreadableAssetLeavesAStandInUntilAGoodOneIsPutInUse) {
    TestSupport::TempDirectory empty;
    // Here a root is named, unlike in the test above, but no configuration can be read from it.
    GameConfigLoader::SetAssetRoot(context, empty.Path());
    GameConfigLoader::Config(context);
    EXPECT_TRUE(GameConfigLoader::UsesStandIn(context));
    GameConfigLoader::Use(context, *GameConfigLoader::ReadText(kMinimal, "min.json").config);
    EXPECT_FALSE(GameConfigLoader::UsesStandIn(context));
    EXPECT_TRUE(GameConfigLoader::Errors(context).empty());
}

// The shipped configuration of the default city.
TEST_F(GameConfigLoaderTest, TheFirstUseReadsTheShippedAsset) {
    UseShippedAssets();
    const GameConfig& config = GameConfigLoader::Config();
    EXPECT_FALSE(GameConfigLoader::UsesStandIn(context));
    // The streamed message is evaluated only when the check fails, so element 0 is not read from
    // an empty list.
    ASSERT_TRUE(GameConfigLoader::Errors().empty()) << GameConfigLoader::Errors()[0].ToString();
    EXPECT_EQ(config.LevelProgression.size(), 3u);
    // Lower bounds let the upgrade tables grow without a change here, while the number of stages
    // is fixed.
    EXPECT_GE(config.UpgradesLevel.size(), 6u);
    EXPECT_GE(config.UpgradesSpeed.size(), 5u);
    EXPECT_GE(config.UpgradesStack.size(), 5u);
    EXPECT_GE(config.UpgradesIncome.size(), 5u);
    for (const auto& stage : config.LevelProgression) {
        EXPECT_EQ(stage.Tile.rfind("templates/", 0), 0u) << stage.Tile;
    }
    for (const auto& row : config.UpgradesLevel) {
        EXPECT_FALSE(row.Skin.empty() || row.SkinOutline.empty() || row.SkinCloak.empty() ||
                     row.SkinCloakOutline.empty());
    }
}

// Requires row 1 to cost more than 0 and each later row more than the one before; equal prices
// fail. Prices of 0, 15, 40 pass: 40 is above 15, and 15 is above 0. Row 0 is not checked. A fatal
// failure leaves only this helper, so the caller goes on to the next table.
template <typename Row>
void ExpectPricesRise(const std::vector<Row>& table, const char* name) {
    // Starts at 2 because row 1 has its own check below; tables with fewer than three rows skip
    // the loop.
    for (std::size_t i = 2; i < table.size(); ++i) {
        EXPECT_GT(table[i].Price, table[i - 1].Price) << name << " row " << i;
    }
    ASSERT_GE(table.size(), 2u);
    EXPECT_GT(table[1].Price, 0) << name;
}

TEST_F(GameConfigLoaderTest, TheShippedPricesCanBeReachedByPlay) {
    UseShippedAssets();
    const GameConfig& config = GameConfigLoader::Config();
    // Written here and not read from the configuration, so it does not follow a change made
    // elsewhere. With an income of 5 in row 0, the first power upgrade may cost at most 25.
    constexpr int kFreshCoins = 20;
    EXPECT_LE(config.UpgradesLevel[1].Price, kFreshCoins + config.UpgradesIncome[0].ModIncome)
        << "the first power upgrade is affordable right after the first delivery";
    EXPECT_GT(config.UpgradesIncome[0].ModIncome, 0) << "every delivery pays";
    ExpectPricesRise(config.UpgradesLevel, "power");
    ExpectPricesRise(config.UpgradesSpeed, "speed");
    ExpectPricesRise(config.UpgradesStack, "stack");
    ExpectPricesRise(config.UpgradesIncome, "income");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
