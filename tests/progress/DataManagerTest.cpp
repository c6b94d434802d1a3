/*
 * Checks how the player's progress record is loaded, mended, saved and reset, first against a
 * preference store in memory and then against a real file whose writes can be made to fail. A test
 * usually puts text under the key "DATA", lets the first call to Current or an explicit Load turn
 * it into a record, and then looks at the record, the load warnings and the stored text. The
 * record belongs to an engine context, so each fixture builds its context before anything that
 * touches the store or the configuration. Save and Reset return an optional error, so an empty
 * result means success. Text that could not be taken over whole is expected under
 * "DATA.unreadable", so that a later save cannot destroy it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Context.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "support/FailingFileSystem.h"
#include "support/InMemoryProgress.h"
#include "support/TempDirectory.h"
#include "support/TextEdit.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::ReplaceOnce;
using TheGame::Configurations::GameConfig;
using TheGame::Data::Data;
using TheGame::Data::DataManager;

// Compared character for character with what Save stores, so member order and the absence of
// spaces matter: a change in how the record is written shows up here.
constexpr const char* kFreshText =
    R"({"currentPass":0,"currentLevel":0,"currentStage":0,"tutorialCompleted":{"value":false},)"
    R"("firstArrested":{"value":false},"firstUpgraded":{"value":false},"currentCoins":{"value":20},)"
    R"("currentUpgradeLevel":{"value":0},"currentUpgradeSpeed":{"value":0},"currentUpgradeStack":{"value":0},)"
    R"("currentUpgradeIncome":{"value":0}})";

// A played record: every field differs from a fresh one.
constexpr const char* kPlayedText =
    R"({"currentPass":2,"currentLevel":3,"currentStage":1,"tutorialCompleted":{"value":true},)"
    R"("firstArrested":{"value":true},"firstUpgraded":{"value":true},"currentCoins":{"value":135},)"
    R"("currentUpgradeLevel":{"value":2},"currentUpgradeSpeed":{"value":1},"currentUpgradeStack":{"value":3},)"
    R"("currentUpgradeIncome":{"value":4}})";

// Tables of 3 power, 5 speed, 5 stack and 5 income rows and 3 stages.
GameConfig SmallConfig() {
    // A table of n rows allows levels 0 to n - 1, so 3 power rows give 0 to 2 and 5 speed rows
    // give 0 to 4. Stages go one further: 3 stages allow 0 to 3. The upgrade levels and stage in
    // kPlayedText fit these ranges, so that record loads without warnings; shrinking a table would
    // break the tests that rely on it.
    GameConfig config;
    config.LevelProgression.resize(3);
    config.UpgradesLevel.resize(3);
    config.UpgradesSpeed.resize(5);
    config.UpgradesStack.resize(5);
    config.UpgradesIncome.resize(5);
    return config;
}

// Looks for a part of a line, so tests need not spell out whole warnings. An empty list gives
// false.
bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Uses EXPECT throughout, so one run reports each field that differs. Its signature also lets it
// serve directly as the check of a MendCase.
void ExpectFresh(const Data& data) {
    EXPECT_EQ(data.currentPass, 0);
    EXPECT_EQ(data.currentLevel, 0);
    EXPECT_EQ(data.currentStage, 0);
    EXPECT_FALSE(data.tutorialCompleted.Value());
    EXPECT_FALSE(data.firstArrested.Value());
    EXPECT_FALSE(data.firstUpgraded.Value());
    EXPECT_EQ(data.currentCoins.Value(), 20);
    EXPECT_EQ(data.currentUpgradeLevel.Value(), 0);
    EXPECT_EQ(data.currentUpgradeSpeed.Value(), 0);
    EXPECT_EQ(data.currentUpgradeStack.Value(), 0);
    EXPECT_EQ(data.currentUpgradeIncome.Value(), 0);
}

class DataManagerTest : public ::testing::Test {
protected:
    // Members are initialised in this order, and UseInMemoryProgress takes no context argument, so
    // the context has to exist before the store is set up.
    Engine::Context context;
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress(SmallConfig());

    std::string Stored() const { return store->GetString("DATA").value_or("<none>"); }
};

TEST_F(DataManagerTest, ADeviceWithoutSavedProgressStartsFreshAndStoresNothingUntilTheFirstSave) {
    ExpectFresh(DataManager::Current());
    // Checked after Current has run, which shows that loading a fresh record writes nothing by
    // itself.
    EXPECT_FALSE(store->HasKey("DATA"));
    EXPECT_TRUE(DataManager::LoadWarnings().empty());

    ASSERT_FALSE(DataManager::Save().has_value());
    EXPECT_EQ(Stored(), kFreshText);
}

TEST_F(DataManagerTest, TheFirstUseLoadsTheStoredRecord) {
    // Has to come before the first call to Current, because that call loads the record; text
    // stored later would need an explicit Load.
    ASSERT_FALSE(store->SetString("DATA", kPlayedText).has_value());
    const Data& data = DataManager::Current();
    EXPECT_EQ(data.currentPass, 2);
    EXPECT_EQ(data.currentLevel, 3);
    EXPECT_EQ(data.currentStage, 1);
    EXPECT_TRUE(data.tutorialCompleted.Value());
    EXPECT_TRUE(data.firstArrested.Value());
    EXPECT_TRUE(data.firstUpgraded.Value());
    EXPECT_EQ(data.currentCoins.Value(), 135);
    EXPECT_EQ(data.currentUpgradeLevel.Value(), 2);
    EXPECT_EQ(data.currentUpgradeSpeed.Value(), 1);
    EXPECT_EQ(data.currentUpgradeStack.Value(), 3);
    EXPECT_EQ(data.currentUpgradeIncome.Value(), 4);
    EXPECT_TRUE(DataManager::LoadWarnings().empty());
}

TEST_F(DataManagerTest, ASubscriberToTheLoadedCoinsReceivesTheBalanceAtOnce) {
    ASSERT_FALSE(store
                     ->SetString("DATA", ReplaceOnce(kFreshText, "\"currentCoins\":{\"value\":20}",
                                                     "\"currentCoins\":{\"value\":135}"))
                     .has_value());
    std::vector<int> seen;
    // No value is set after subscribing, so the single 135 can only come from the subscription
    // itself.
    DataManager::Current().currentCoins.SubscribeUnbound([&](const int& coins) { seen.push_back(coins); });
    EXPECT_EQ(seen, std::vector<int>{135});
}

TEST_F(DataManagerTest, LoadingAndSavingWithoutChangesGivesTheSameText) {
    for (const char* text : {kFreshText, kPlayedText}) {
        ASSERT_FALSE(store->SetString("DATA", text).has_value());
        // The second round needs an explicit Load, since the record from the first round is
        // already in use.
        DataManager::Load();
        ASSERT_FALSE(DataManager::Save().has_value());
        EXPECT_EQ(Stored(), text);
    }
}

TEST_F(DataManagerTest, SaveWritesTheChangedRecord) {
    Data& data = DataManager::Current();
    data.currentCoins.SetValue(7);
    // The stage is a plain field and is assigned directly, while the coins and flags are
    // observables set through SetValue. Both kinds have to reach the stored text.
    data.currentStage = 2;
    data.firstArrested.SetValue(true);
    ASSERT_FALSE(DataManager::Save().has_value());
    std::string expected =
        ReplaceOnce(kFreshText, "\"currentCoins\":{\"value\":20}", "\"currentCoins\":{\"value\":7}");
    expected = ReplaceOnce(expected, "\"currentStage\":0", "\"currentStage\":2");
    expected =
        ReplaceOnce(expected, "\"firstArrested\":{\"value\":false}", "\"firstArrested\":{\"value\":true}");
    EXPECT_EQ(Stored(), expected);
}

TEST_F(DataManagerTest, ResetStoresAFreshRecordAndLeavesOldSubscriptionsWithTheOldRecord) {
    ASSERT_FALSE(store->SetString("DATA", kPlayedText).has_value());
    Data& old = DataManager::Current();
    std::vector<int> seen;
    // Subscribing delivers 135 at once, which is the one value expected in the list at the end.
    old.currentCoins.SubscribeUnbound([&](const int& coins) { seen.push_back(coins); });

    ASSERT_FALSE(DataManager::Reset().has_value());
    EXPECT_EQ(Stored(), kFreshText);
    Data& fresh = DataManager::Current();
    // Reset puts a new object in place instead of clearing the old one. References taken earlier
    // still point at the old record, so code that wants the current values has to call Current
    // again.
    EXPECT_NE(&fresh, &old);
    ExpectFresh(fresh);
    fresh.currentCoins.SetValue(99);
    EXPECT_EQ(seen, std::vector<int>{135}) << "the old record's subscriber sees no later change";
    EXPECT_EQ(old.currentCoins.Value(), 135) << "the replaced record is still there to read";
}

TEST_F(DataManagerTest, EverySaveIsToldToTheListenerWithItsText) {
    std::vector<std::string> saved;
    DataManager::SetSaveListener([&](const std::string& text) { saved.push_back(text); });
    // Nothing was changed before this save, and the listener is still told.
    DataManager::Save();
    DataManager::Current().currentCoins.SetValue(21);
    DataManager::Save();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], kFreshText);
    // The listener gets the same text that ends up in the store, here with 21 coins.
    EXPECT_EQ(saved[1], Stored());
}

TEST(DataManager, EachEngineContextStartsWithItsOwnRecord) {
    {
        // The inner scope ends this context before the next one is made, so its 500 coins would
        // show up below only if the record outlived its context.
        Engine::Context first;
        TestSupport::UseInMemoryProgress(SmallConfig());
        DataManager::Current().currentCoins.SetValue(500);
    }
    Engine::Context second;
    TestSupport::UseInMemoryProgress(SmallConfig());
    EXPECT_EQ(DataManager::Current().currentCoins.Value(), 20);
}

// What is stored, what the record holds after loading it, and whether the stored text had to be
// kept aside because some of it did not make it into the record.
struct MendCase {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    std::string stored;
    // Looks at the record after loading, both at the damaged field and at fields that should have
    // survived.
    std::function<void(const Data&)> check;
    // True when the stored text held something the record does not, so that the next save would
    // lose it.
    bool keptAside;
    const char* warning;  // part of one load warning
};

// GoogleTest finds this through the type's namespace and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const MendCase& c, std::ostream* out) {
    *out << c.name;
}

// DataManagerTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DataManagerMendTest : public DataManagerTest, public ::testing::WithParamInterface<MendCase> {};

TEST_P(DataManagerMendTest, KeepsWhatItCanAndLosesNothing) {
    const MendCase& c = GetParam();
    ASSERT_FALSE(store->SetString("DATA", c.stored).has_value());

    // The first use of the record in this test, so the load happens here and the warnings below
    // belong to it.
    c.check(DataManager::Current());
    EXPECT_TRUE(AnyContains(DataManager::LoadWarnings(), c.warning))
        << "warnings: " << ::testing::PrintToString(DataManager::LoadWarnings());
    EXPECT_EQ(Stored(), c.stored) << "loading does not rewrite the stored record";
    if (c.keptAside) {
        // GetString gives an optional, and an empty one never equals a text, so a missing key
        // fails this check too.
        EXPECT_EQ(store->GetString("DATA.unreadable"), c.stored);
        EXPECT_TRUE(AnyContains(DataManager::LoadWarnings(), "kept as it was under \"DATA.unreadable\""));
    } else {
        EXPECT_FALSE(store->HasKey("DATA.unreadable"));
    }

    // This save replaces the damaged text under "DATA", which leaves the kept copy as the only
    // place that still has it.
    ASSERT_FALSE(DataManager::Save().has_value());
    if (c.keptAside) {
        EXPECT_EQ(store->GetString("DATA.unreadable"), c.stored)
            << "the next save leaves the kept text alone";
    }
}

// A std::string, so that the truncated case can cut it in half with substr.
const std::string kFresh = kFreshText;

// Text that is not a JSON object gives a wholly fresh record. Otherwise the damage stays with the
// member concerned and the rest is loaded. Levels and stages out of range move to the nearest
// allowed value: speed 9 becomes 4, power -1 becomes 0 and stage 7 becomes 3. Only the case with
// missing members expects no kept copy, because there the stored text holds nothing that the
// record lacks.
INSTANTIATE_TEST_SUITE_P(
    StoredTexts, DataManagerMendTest,
    ::testing::Values(
        MendCase{"NotJson", "coins=135", ExpectFresh, true, "saved progress: not JSON"},
        MendCase{"Truncated", kFresh.substr(0, kFresh.size() / 2), ExpectFresh, true,
                 "saved progress: not JSON"},
        // Read whole: what follows a NUL is not passed over.
        MendCase{"ARecordFollowedByANulAndMore",
                 kPlayedText + std::string(1, '\0') + "{\"currentCoins\":{\"value\":9}}", ExpectFresh, true,
                 "saved progress: not JSON: parse error at line 1, column"},
        MendCase{"NotAnObject", "[135]", ExpectFresh, true,
                 "saved progress: expected an object, found an array"},
        MendCase{"AMemberMissing",
                 ReplaceOnce(ReplaceOnce(kPlayedText, "\"currentCoins\":{\"value\":135},", ""),
                             "\"currentPass\":2,", ""),
                 [](const Data& d) {
                     // Both removed members take their fresh values, 20 coins and pass 0, while
                     // the members still in the text keep theirs.
                     EXPECT_EQ(d.currentCoins.Value(), 20);
                     EXPECT_EQ(d.currentPass, 0);
                     EXPECT_EQ(d.currentUpgradeLevel.Value(), 2);
                     EXPECT_TRUE(d.tutorialCompleted.Value());
                 },
                 false, "member \"currentCoins\" is missing; the fresh value is used"},
        MendCase{"AnObservableOfTheWrongType",
                 ReplaceOnce(kPlayedText, "\"currentCoins\":{\"value\":135}",
                             "\"currentCoins\":{\"value\":\"135\"}"),
                 [](const Data& d) {
                     // The string "135" is not converted to a number; the coins fall back to the
                     // fresh 20.
                     EXPECT_EQ(d.currentCoins.Value(), 20);
                     EXPECT_EQ(d.currentUpgradeLevel.Value(), 2);
                 },
                 true, "saved progress: /currentCoins/value: expected an integer, found a string"},
        MendCase{"AnObservableStoredBare",
                 ReplaceOnce(kPlayedText, "\"firstUpgraded\":{\"value\":true}", "\"firstUpgraded\":true"),
                 [](const Data& d) {
                     // The bare true is not accepted as the value, so the flag falls back to false
                     // although the text said true.
                     EXPECT_FALSE(d.firstUpgraded.Value());
                     EXPECT_TRUE(d.firstArrested.Value());
                 },
                 true, "saved progress: /firstUpgraded: expected an object, found a boolean"},
        MendCase{"APlainFieldOfTheWrongType",
                 ReplaceOnce(kPlayedText, "\"currentLevel\":3", "\"currentLevel\":3.5"),
                 [](const Data& d) {
                     // 3.5 is neither rounded nor cut to 3; the field takes its fresh value 0.
                     EXPECT_EQ(d.currentLevel, 0);
                     EXPECT_EQ(d.currentPass, 2);
                 },
                 true, "saved progress: /currentLevel: expected an integer, found a number"},
        MendCase{"AnUnknownMember",
                 ReplaceOnce(kPlayedText, "\"currentPass\":2,", "\"currentPass\":2,\"gems\":5,"),
                 [](const Data& d) { EXPECT_EQ(d.currentCoins.Value(), 135); }, true,
                 "saved progress: /gems: unknown member \"gems\""},
        MendCase{"ALevelBeyondItsTable",
                 ReplaceOnce(kPlayedText, "\"currentUpgradeSpeed\":{\"value\":1}",
                             "\"currentUpgradeSpeed\":{\"value\":9}"),
                 [](const Data& d) {
                     // Five speed rows make 4 the highest level, so 9 comes down to 4 and not to
                     // the fresh 0.
                     EXPECT_EQ(d.currentUpgradeSpeed.Value(), 4);
                     EXPECT_EQ(d.currentUpgradeLevel.Value(), 2);
                 },
                 true, "currentUpgradeSpeed 9 is outside the speed table (levels 0 to 4); it is now 4"},
        MendCase{"ANegativeLevel",
                 ReplaceOnce(kPlayedText, "\"currentUpgradeLevel\":{\"value\":2}",
                             "\"currentUpgradeLevel\":{\"value\":-1}"),
                 [](const Data& d) { EXPECT_EQ(d.currentUpgradeLevel.Value(), 0); }, true,
                 "currentUpgradeLevel -1 is outside the power table (levels 0 to 2); it is now 0"},
        MendCase{"AStageBeyondTheLevel", ReplaceOnce(kPlayedText, "\"currentStage\":1", "\"currentStage\":7"),
                 [](const Data& d) { EXPECT_EQ(d.currentStage, 3); }, true,
                 "currentStage 7 is outside the stages 0 to 3; it is now 3"}),
    [](const ::testing::TestParamInfo<MendCase>& param) { return std::string(param.param.name); });

TEST_F(DataManagerTest, AnEarlierKeptTextIsNotReplacedByALaterOne) {
    // Takes the first name in advance, so the text that fails to load next has to go under a
    // numbered one.
    ASSERT_FALSE(store->SetString("DATA.unreadable", "first").has_value());
    ASSERT_FALSE(store->SetString("DATA", "second").has_value());
    DataManager::Load();
    EXPECT_EQ(store->GetString("DATA.unreadable"), "first");
    EXPECT_EQ(store->GetString("DATA.unreadable.1"), "second");

    // Loading left "second" under "DATA", so this load meets the same unreadable text. It has to
    // recognise the copy under "DATA.unreadable.1"; otherwise each start of the game would add
    // another.
    DataManager::Load();  // the same text again: kept once
    EXPECT_FALSE(store->HasKey("DATA.unreadable.2"));
}

// The configuration asset cannot be read, so a stand-in with one row per table and one stage
// serves the game: against it every level the player has earned would look out of range.
class DataManagerWithoutConfigurationTest : public ::testing::Test {
protected:
    Engine::Context context;
    TestSupport::TempDirectory assetsWithoutConfiguration;
    // Called without a configuration, unlike in the other fixtures, so that the asset root set in
    // SetUp decides what is loaded.
    std::shared_ptr<Engine::PreferenceStore> store = TestSupport::UseInMemoryProgress();

    void SetUp() override {
        // The directory is empty, so no configuration can be found in it. This has to be set
        // before the first use of the record.
        TheGame::Configurations::GameConfigLoader::SetAssetRoot(context, assetsWithoutConfiguration.Path());
        ASSERT_FALSE(store->SetString("DATA", kPlayedText).has_value());
    }
};

TEST_F(DataManagerWithoutConfigurationTest, ThePlayersRecordIsUsedAsItIsAndNeverSaved) {
    Data& data = DataManager::Current(context);
    ASSERT_TRUE(TheGame::Configurations::GameConfigLoader::UsesStandIn(context));
    // If the one-row tables were applied, only level 0 would be allowed and these values would all
    // be cut to 0.
    EXPECT_EQ(data.currentUpgradeLevel.Value(), 2);
    EXPECT_EQ(data.currentUpgradeSpeed.Value(), 1);
    EXPECT_EQ(data.currentUpgradeStack.Value(), 3);
    EXPECT_EQ(data.currentUpgradeIncome.Value(), 4);
    EXPECT_EQ(data.currentStage, 1);
    EXPECT_TRUE(AnyContains(DataManager::LoadWarnings(context), "the game configuration could not be read"));
    EXPECT_FALSE(store->HasKey("DATA.unreadable")) << "nothing was mended, so nothing is kept aside";

    data.currentCoins.SetValue(7);
    // The change to 7 coins lives in memory only. Save has to refuse with an error, and Reset
    // below as well, so that the stored record stays as the player left it.
    const std::optional<Engine::FileError> error = DataManager::Save(context);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->ToString().find("configuration could not be read"), std::string::npos);
    EXPECT_TRUE(DataManager::LastSaveError(context).has_value());
    EXPECT_TRUE(DataManager::Reset(context).has_value());
    EXPECT_EQ(store->GetString("DATA"), kPlayedText);
}

TEST_F(DataManagerWithoutConfigurationTest, SavesGoOnOnceARealConfigurationIsInUse) {
    DataManager::Current(context).currentCoins.SetValue(7);
    EXPECT_TRUE(DataManager::Save(context).has_value());
    TheGame::Configurations::GameConfigLoader::Use(context, SmallConfig());
    ASSERT_FALSE(DataManager::Save(context).has_value());
    // Dereferencing the optional relies on the save just above having succeeded.
    EXPECT_NE(store->GetString("DATA")->find("\"currentCoins\":{\"value\":7}"), std::string::npos);
}

// Through the real file: the store's problems reach the load warnings, a failed save is reported
// and the game goes on with its record in memory.
class DataManagerOnDiskTest : public ::testing::Test {
protected:
    // Made before the context, so that it goes after it: the context's store finishes its last
    // write into the directory before the directory is removed (else the write could land in it
    // while it is being removed, and leave it behind).
    TestSupport::TempDirectory directory;
    Engine::Context context;
    // Shared with the stores opened below, so a test can switch write failures on and off while a
    // store is in use.
    std::shared_ptr<TestSupport::FailingFileSystem> files =
        std::make_shared<TestSupport::FailingFileSystem>();

    void SetUp() override { TheGame::Configurations::GameConfigLoader::Use(SmallConfig()); }
    // Opens a new store that reads the file again, as a new start of the game would. When a record
    // has already been loaded, the tests follow this with Load to replace it by what is on disk.
    void Open() { DataManager::UseStore(Engine::PreferenceStore::Open(directory.Path(), files)); }
    std::filesystem::path File() const { return directory.Path() / "prefs.json"; }
};

TEST_F(DataManagerOnDiskTest, AFailedSaveIsReportedAndTheRecordStaysInMemory) {
    Open();
    // Gives the file a good state first, so there are contents to compare after the failed save.
    ASSERT_FALSE(DataManager::Save().has_value());
    const std::string before = TestSupport::TempDirectory::ReadFile(File());

    DataManager::Current().currentCoins.SetValue(45);
    files->failWrites = true;
    const std::optional<Engine::FileError> error = DataManager::Save();
    ASSERT_TRUE(error.has_value());
    // The error is also remembered after Save has returned it, and the next successful save clears
    // it.
    EXPECT_TRUE(DataManager::LastSaveError().has_value());
    EXPECT_EQ(TestSupport::TempDirectory::ReadFile(File()), before);
    EXPECT_EQ(DataManager::Current().currentCoins.Value(), 45);

    files->failWrites = false;
    ASSERT_FALSE(DataManager::Save().has_value());
    EXPECT_FALSE(DataManager::LastSaveError().has_value());
    // Reads back from disk, since the 45 coins in memory would pass the check even if nothing had
    // been written.
    Open();
    DataManager::Load();
    EXPECT_EQ(DataManager::Current().currentCoins.Value(), 45);
}

TEST_F(DataManagerOnDiskTest, AnUnreadablePreferenceFileIsAWarningAndIsKept) {
    TestSupport::TempDirectory::WriteFile(File(), "{broken");
    Open();
    ExpectFresh(DataManager::Current());
    // The warning comes from the store, not from the record, and names the file.
    EXPECT_TRUE(AnyContains(DataManager::LoadWarnings(), File().string() + ": not JSON"));
    ASSERT_FALSE(DataManager::Save().has_value());
    // The broken contents are checked after a save, the point at which prefs.json itself gets new
    // contents.
    EXPECT_EQ(TestSupport::TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable"), "{broken");
}

// A preference file with one member the store cannot read still holds the player's progress: a
// full disk at the first save must not cost it.
TEST_F(DataManagerOnDiskTest, AFullDiskAtTheFirstSaveAfterAnUnreadableFileLosesNothing) {
    const std::string played =
        ReplaceOnce(kFreshText, "\"currentCoins\":{\"value\":20}", "\"currentCoins\":{\"value\":777}");
    std::string escaped;
    // The record is stored as a JSON string inside the JSON file, so each quote in it needs a
    // backslash: "value" becomes \"value\". The record has no other characters that need escaping.
    for (char c : played) {
        escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    }
    // The number under "volume" is the member the store cannot read; "DATA" beside it is still
    // usable.
    TestSupport::TempDirectory::WriteFile(File(), "{\"DATA\":\"" + escaped + "\",\"volume\":5}");
    Open();
    ASSERT_EQ(DataManager::Current().currentCoins.Value(), 777);

    files->failWrites = true;
    // Makes the record in memory differ from the file, so the final check can tell the old 777
    // from the unsaved 778.
    DataManager::Current().currentCoins.SetValue(778);
    EXPECT_TRUE(DataManager::Save().has_value());
    files->failWrites = false;

    Open();
    DataManager::Load();
    EXPECT_EQ(DataManager::Current().currentCoins.Value(), 777) << "the next start still has the saved coins";
}

TEST_F(DataManagerOnDiskTest, TheUnreadableTextReachesTheDiskEvenWhenKeepingItFirstFailed) {
    auto seed = Engine::PreferenceStore::Open(directory.Path(), files);
    // Written while writes still work, so the unreadable text is on disk before the failure
    // begins.
    ASSERT_FALSE(seed->SetString("DATA", "garbage").has_value());
    Open();
    files->failWrites = true;
    // The record is fresh now, but the copy of "garbage" cannot be written. The text has to be
    // held until a save gets through.
    DataManager::Load();
    EXPECT_TRUE(AnyContains(DataManager::LoadWarnings(), "every later save tries again to write it"));
    files->failWrites = false;
    ASSERT_FALSE(DataManager::Save().has_value());
    // A separate store opened from the file shows what reached the disk: one save wrote both the
    // kept text and the fresh record.
    auto reopened = Engine::PreferenceStore::Open(directory.Path(), files);
    EXPECT_EQ(reopened->GetString("DATA.unreadable"), "garbage");
    EXPECT_EQ(reopened->GetString("DATA"), kFreshText);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
