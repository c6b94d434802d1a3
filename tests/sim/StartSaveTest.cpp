// thegame-sim --start-save FILE: the run starts from the progress record in FILE, stored in the data
// directory first; a file that is not a whole record is refused, and the progress already stored
// there stays exactly as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/JsonDocument.h"
#include "sim/SimRunner.h"
#include "support/RunnerReplay.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"
#include "support/TextEdit.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

using TestSupport::kAssets;
// The first test compares this asset with kMidTutorialText byte for byte, so an edit to either
// needs the same edit to the other.
const std::filesystem::path kMidTutorial = kAssets / "saves/mid_tutorial.json";

// Compact form with no newline at its end. It is compared as text, so the order of its members
// counts, and the broken cases cut or replace literal pieces of it; changing a value here means
// changing those pieces too.
const std::string kMidTutorialText =
    R"({"currentPass":0,"currentLevel":1,"currentStage":0,"tutorialCompleted":{"value":false},)"
    R"("firstArrested":{"value":true},"firstUpgraded":{"value":true},"currentCoins":{"value":5},)"
    R"("currentUpgradeLevel":{"value":2},"currentUpgradeSpeed":{"value":0},"currentUpgradeStack":{"value":0},)"
    R"("currentUpgradeIncome":{"value":0}})";

/// What a player had stored before: a different record, and a key of its own beside it.
const std::string kPlayersPrefs =
    R"({"DATA":"{\"currentPass\":3,\"currentLevel\":2,\"currentStage\":1,\"tutorialCompleted\":{\"value\":true},)"
    R"(\"firstArrested\":{\"value\":true},\"firstUpgraded\":{\"value\":true},\"currentCoins\":{\"value\":77},)"
    R"(\"currentUpgradeLevel\":{\"value\":1},\"currentUpgradeSpeed\":{\"value\":1},\"currentUpgradeStack\":{\"value\":1},)"
    R"(\"currentUpgradeIncome\":{\"value\":1}}","volume":"7"})";

using RunResult = TestSupport::RunnerResult;

// Two directories per test: data is handed to the program as its data directory, files holds what
// the test itself writes or collects. Keeping them apart lets the broken cases demand that data
// holds nothing but prefs.json.
class StartSave : public testing::Test {
protected:
    RunResult Run(std::vector<std::string> args) {
        std::vector<std::string> all{"--assets", kAssets.string(), "--data-dir", data.Path().string()};
        all.insert(all.end(), args.begin(), args.end());
        return TestSupport::RunRunner(all);
    }

    // Gives just the path. A test that wants earlier progress writes the file itself; the one
    // about a huge file leaves it absent on purpose.
    std::filesystem::path Prefs() const { return data.Path() / "prefs.json"; }

    TempDirectory data;
    TempDirectory files;
};

TEST_F(StartSave, TheShippedMidTutorialRecordIsStoredAndPlayedFrom) {
    EXPECT_EQ(TempDirectory::ReadFile(kMidTutorial), kMidTutorialText + "\n");
    TempDirectory::WriteFile(Prefs(), kPlayersPrefs);
    // With --frames 0 no frame is played, so what --print-save gives is the record as it was taken
    // in. The trace goes to files, which keeps it out of the data directory.
    const RunResult result = Run({"--start-save", kMidTutorial.string(), "--frames", "0", "--print-save",
                                  "--trace", (files.Path() / "trace.jsonl").string()});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kMidTutorialText + "\n");
    // It replaced the record in the run's data directory, and only the record.
    const Engine::JsonDocument prefs = Engine::JsonDocument::ReadFile(Prefs());
    // Stops here on an unreadable file, because the next lines dereference what Member finds.
    ASSERT_TRUE(prefs.Ok());
    // DATA holds the record as a JSON string, not as an object, which is why one GetString can be
    // compared with the whole compact text.
    EXPECT_EQ(prefs.Root().Member("DATA")->GetString(), kMidTutorialText);
    EXPECT_EQ(prefs.Root().Member("volume")->GetString(), "7");
}

TEST_F(StartSave, ARecordWrittenWithSpacesIsStoredInItsCompactForm) {
    // Puts a line break and two spaces after each comma and colon. No key or value of the record
    // contains either character, so the spaces fall between tokens and the JSON means the same.
    std::string spaced;
    for (char c : kMidTutorialText) {
        spaced += c;
        if (c == ',' || c == ':') {
            spaced += "\n  ";
        }
    }
    const std::filesystem::path file = files.Path() / "spaced.json";
    TempDirectory::WriteFile(file, spaced);
    const RunResult result = Run({"--start-save", file.string(), "--frames", "0", "--print-save", "--trace",
                                  (files.Path() / "trace.jsonl").string()});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, kMidTutorialText + "\n");
}

// One edit of an otherwise whole record, so that a refusal can be put down to that edit alone.
std::string With(const std::string& from, const std::string& to) {
    return TestSupport::ReplaceOnce(kMidTutorialText, from, to);
}

struct BrokenCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string text;
    /// A piece of the line that says what is wrong.
    const char* says;
};

// GoogleTest builds a fresh fixture for each case, so no case sees files that another one wrote.
class BrokenStartSave : public StartSave, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenStartSave, IsRefusedNamingTheFileAndTheFaultAndTouchesNothingStored) {
    TempDirectory::WriteFile(Prefs(), kPlayersPrefs);
    const std::filesystem::path file = files.Path() / "broken.json";
    TempDirectory::WriteFile(file, GetParam().text);
    // Five frames are asked for, unlike in the runs above, so that there is play for the refusal
    // to prevent.
    const RunResult result = Run({"--start-save", file.string(), "--frames", "5"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find(file.string()), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(GetParam().says), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was stored"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");  // not a frame played
    EXPECT_EQ(TempDirectory::ReadFile(Prefs()), kPlayersPrefs);
    // Listing the directory catches a leftover that comparing prefs.json would miss, such as a
    // half-written copy beside it. With one expected name, the unspecified order of
    // directory_iterator does not matter.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(data.Path())) {
        entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"prefs.json"}));
}

// Text that cannot be read as a record is reported as "saved progress"; a fault in one member is
// reported by that member's name. CutShort keeps 60 characters: the first three members take 51,
// so it ends inside a key, right after "tutorial. UnknownMember looks for "coins" in lower case,
// which "currentCoins" cannot satisfy.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStartSave,
    testing::Values(
        BrokenCase{"NotJson", "currentStage=2", "saved progress"}, BrokenCase{"Empty", "", "saved progress"},
        BrokenCase{"NotARecord", "[1, 2, 3]", "saved progress"},
        BrokenCase{"CutShort", kMidTutorialText.substr(0, 60), "saved progress"},
        BrokenCase{"MemberMissing", With(R"("currentCoins":{"value":5},)", ""), "currentCoins"},
        BrokenCase{"WrongType", With(R"("currentCoins":{"value":5})", R"("currentCoins":{"value":"5"})"),
                   "currentCoins"},
        BrokenCase{"UnknownMember", With(R"("currentPass":0,)", R"("currentPass":0,"coins":9,)"), "coins"},
        BrokenCase{"PowerLevelOutsideTheTable",
                   With(R"("currentUpgradeLevel":{"value":2})", R"("currentUpgradeLevel":{"value":40})"),
                   "currentUpgradeLevel 40"},
        BrokenCase{"StageOutsideTheLevel", With(R"("currentStage":0)", R"("currentStage":-1)"),
                   "currentStage -1"},
        // Values of the right type that no play ever saves.
        BrokenCase{"CoinsBelowZero", With(R"("currentCoins":{"value":5})", R"("currentCoins":{"value":-5})"),
                   "currentCoins -5 is below 0"},
        BrokenCase{"PassBelowZero", With(R"("currentPass":0)", R"("currentPass":-1)"), "currentPass -1"},
        BrokenCase{"LevelBelowZero", With(R"("currentLevel":1)", R"("currentLevel":-2)"), "currentLevel -2"},
        BrokenCase{"LevelBeyondTheBuildList", With(R"("currentLevel":1)", R"("currentLevel":40)"),
                   "currentLevel 40 is beyond the build list"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) { return std::string(param.param.name); });

TEST_F(StartSave, AMissingFileOrOneTogetherWithResetIsABadFlag) {
    TempDirectory::WriteFile(Prefs(), kPlayersPrefs);
    const RunResult missing =
        Run({"--start-save", (files.Path() / "nowhere.json").string(), "--frames", "1"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("--start-save"), std::string::npos) << missing.err;
    // The shipped record is whole, so the refusal can come only from the two flags being given
    // together.
    const RunResult both = Run({"--start-save", kMidTutorial.string(), "--reset", "--frames", "1"});
    EXPECT_EQ(both.code, 2);
    EXPECT_NE(both.err.find("--reset"), std::string::npos) << both.err;
    // Checked once for both runs, since neither may alter it.
    EXPECT_EQ(TempDirectory::ReadFile(Prefs()), kPlayersPrefs);
}

TEST_F(StartSave, AFileFarTooLargeForARecordIsRefused) {
    const std::filesystem::path file = files.Path() / "huge.json";
    // 1 << 20 is 1048576 spaces. JSON allows spaces before a value, so the text would still parse
    // as the record and its size is the one thing to refuse.
    TempDirectory::WriteFile(file, std::string(1 << 20, ' ') + kMidTutorialText);
    const RunResult result = Run({"--start-save", file.string(), "--frames", "1"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find(file.string()), std::string::npos) << result.err;
    // No progress was written beforehand, so this shows that a refusal creates no prefs.json
    // either.
    EXPECT_FALSE(std::filesystem::exists(Prefs()));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
