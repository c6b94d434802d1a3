#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/storage/PreferenceStore.h"
#include "support/FailingFileSystem.h"
#include "support/TempDirectory.h"

namespace {

using Engine::PreferenceStore;
using TestSupport::FailingFileSystem;
using TestSupport::TempDirectory;

class PreferenceStoreTest : public ::testing::Test {
protected:
    TempDirectory directory;
    std::shared_ptr<FailingFileSystem> files = std::make_shared<FailingFileSystem>();

    std::filesystem::path File() const { return directory.Path() / "prefs.json"; }
    std::shared_ptr<PreferenceStore> Open() { return PreferenceStore::Open(directory.Path(), files); }
    std::string OnDisk() const { return TempDirectory::ReadFile(File()); }
    bool OnlyPrefsInDirectory() const {
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
            if (entry.path().filename() != "prefs.json") {
                return false;
            }
        }
        return true;
    }
};

TEST_F(PreferenceStoreTest, AMissingFileIsAnEmptyStoreWithoutProblems) {
    auto store = Open();
    EXPECT_FALSE(store->HasKey("DATA"));
    EXPECT_FALSE(store->GetString("DATA").has_value());
    EXPECT_TRUE(store->Problems().empty());
    EXPECT_FALSE(std::filesystem::exists(File())) << "opening writes nothing";
}

TEST_F(PreferenceStoreTest, EveryWriteReachesTheFileAndSurvivesReopening) {
    auto store = Open();
    EXPECT_FALSE(store->SetString("DATA", R"({"currentCoins":{"value":135}})").has_value());
    EXPECT_FALSE(store->SetString("volume", "0.5").has_value());
    EXPECT_FALSE(store->SetString("volume", "0.75").has_value());

    auto reopened = Open();
    EXPECT_TRUE(reopened->Problems().empty());
    EXPECT_EQ(reopened->GetString("DATA"), R"({"currentCoins":{"value":135}})");
    EXPECT_EQ(reopened->GetString("volume"), "0.75");
    EXPECT_EQ(reopened->Entries().size(), 2u);
    EXPECT_TRUE(OnlyPrefsInDirectory()) << "no temporary file is left behind";
}

TEST_F(PreferenceStoreTest, DeletingAKeyRemovesItFromTheFile) {
    auto store = Open();
    ASSERT_FALSE(store->SetString("a", "1").has_value());
    ASSERT_FALSE(store->SetString("b", "2").has_value());
    EXPECT_FALSE(store->DeleteKey("a").has_value());
    auto reopened = Open();
    EXPECT_FALSE(reopened->HasKey("a"));
    EXPECT_EQ(reopened->GetString("b"), "2");
}

TEST_F(PreferenceStoreTest, AWriteGoesThroughAFlushedTemporaryFileRenamedOverTheOldOne) {
    auto store = Open();
    ASSERT_FALSE(store->SetString("a", "1").has_value());
    EXPECT_EQ(files->writes, 1);
    EXPECT_EQ(files->renames, 1);
}

// A full disk, or a directory that became read-only: the old file stays whole, the caller hears of
// it, and the value waits in memory for the next write that succeeds.
TEST_F(PreferenceStoreTest, AFailedWriteOrRenameLeavesTheOldFileWholeAndIsReported) {
    for (const bool writeFails : {true, false}) {
        SCOPED_TRACE(writeFails ? "write fails" : "rename fails");
        std::filesystem::remove(File());
        auto store = Open();
        ASSERT_FALSE(store->SetString("DATA", "old").has_value());
        const std::string before = OnDisk();

        files->failWrites = writeFails;
        files->failRenames = !writeFails;
        const std::optional<Engine::FileError> error = store->SetString("DATA", "new");
        files->failWrites = false;
        files->failRenames = false;

        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->ToString().empty());
        EXPECT_EQ(OnDisk(), before);
        EXPECT_EQ(Open()->GetString("DATA"), "old");
        EXPECT_TRUE(OnlyPrefsInDirectory()) << "the torn temporary file is removed";
        EXPECT_EQ(store->GetString("DATA"), "new") << "the game goes on with the value in memory";

        ASSERT_FALSE(store->SetString("other", "x").has_value());
        EXPECT_EQ(Open()->GetString("DATA"), "new")
            << "the next write that succeeds brings the file up to date";
    }
}

TEST_F(PreferenceStoreTest, AFailedFirstWriteLeavesNoFileAtAll) {
    auto store = Open();
    files->failWrites = true;
    EXPECT_TRUE(store->SetString("DATA", "x").has_value());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_TRUE(std::filesystem::is_empty(directory.Path()));
}

struct UnreadableCase {
    const char* name;
    const char* contents;
    const char* problem;  // part of the reported problem
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnreadablePrefsTest : public PreferenceStoreTest,
                            public ::testing::WithParamInterface<UnreadableCase> {};

// A file the store cannot read whole is never overwritten: it is reported, left alone while the
// store only reads, and moved aside, byte for byte, before the first write.
TEST_P(UnreadablePrefsTest, IsReportedKeptAndMovedAsideBeforeTheFirstWrite) {
    const UnreadableCase& c = GetParam();
    TempDirectory::WriteFile(File(), c.contents);

    auto store = Open();
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_NE(store->Problems()[0].find(File().string()), std::string::npos) << store->Problems()[0];
    EXPECT_NE(store->Problems()[0].find(c.problem), std::string::npos) << store->Problems()[0];
    EXPECT_NE(store->Problems()[0].find("prefs.json.unreadable"), std::string::npos) << store->Problems()[0];
    EXPECT_EQ(OnDisk(), c.contents) << "opening changes nothing";

    ASSERT_FALSE(store->SetString("DATA", "fresh").has_value());
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable"), c.contents);
    auto reopened = Open();
    EXPECT_TRUE(reopened->Problems().empty());
    EXPECT_EQ(reopened->GetString("DATA"), "fresh");
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadablePrefsTest,
                         ::testing::Values(UnreadableCase{"NotJson", "{\"DATA\": \"abc", "not JSON"},
                                           UnreadableCase{"Empty", "", "not JSON"},
                                           UnreadableCase{"AnArray", "[\"DATA\"]",
                                                          "expected an object of strings, found an array"},
                                           UnreadableCase{"ANumberMember", R"({"DATA":"x","volume":5})",
                                                          "/volume: expected a string, found an integer"}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PreferenceStoreTest, TheStringMembersOfAPartlyReadableFileAreKept) {
    TempDirectory::WriteFile(File(), R"({"DATA":"progress","volume":5})");
    auto store = Open();
    EXPECT_EQ(store->GetString("DATA"), "progress");
    EXPECT_FALSE(store->HasKey("volume"));
}

TEST_F(PreferenceStoreTest, AnEarlierUnreadableFileIsNotReplacedByALaterOne) {
    TempDirectory::WriteFile(directory.Path() / "prefs.json.unreadable", "first");
    TempDirectory::WriteFile(File(), "second");
    auto store = Open();
    ASSERT_FALSE(store->SetString("a", "1").has_value());
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable"), "first");
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable.1"), "second");
}

TEST_F(PreferenceStoreTest, AnUnreadableFileThatCannotBeMovedAsideIsNotOverwritten) {
    TempDirectory::WriteFile(File(), "not json");
    auto store = Open();
    files->failRenames = true;
    const std::optional<Engine::FileError> error = store->SetString("a", "1");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find("left as it is"), std::string::npos) << error->ToString();
    EXPECT_EQ(OnDisk(), "not json");
    EXPECT_EQ(files->writes, 0);
}

TEST(PreferenceStore, AnUnavailableStoreKeepsValuesInMemoryAndReportsEveryWrite) {
    auto store =
        PreferenceStore::Unavailable(Engine::FileError{"/nowhere", "cannot be created: Permission denied"});
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_NE(store->Problems()[0].find("/nowhere: cannot be created"), std::string::npos);
    const std::optional<Engine::FileError> error = store->SetString("DATA", "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->ToString(), "/nowhere: cannot be created: Permission denied");
    EXPECT_EQ(store->GetString("DATA"), "x");
}

TEST(PreferenceStore, TextThatIsNotUtf8IsRefusedAndNotSet) {
    auto store = PreferenceStore::InMemory();
    EXPECT_TRUE(store->SetString("DATA", std::string("\xff\xfe", 2)).has_value());
    EXPECT_FALSE(store->HasKey("DATA"));
}

}  // namespace
