#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/PreferenceStore.h"
#include "support/EndedProcess.h"
#include "support/FailingFileSystem.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::PreferenceStore;
using TestSupport::EndedProcess;
using TestSupport::FailingFileSystem;
using TestSupport::TempDirectory;

class PreferenceStoreTest : public ::testing::Test {
protected:
    TempDirectory directory;
    // Shared with the stores, so a test can switch a failure on or off while a store is open.
    std::shared_ptr<FailingFileSystem> files = std::make_shared<FailingFileSystem>();

    // These helpers read the directory directly and not through `files`, so they keep working
    // while it is told to fail and do not add to its counts.
    std::filesystem::path File() const { return directory.Path() / "prefs.json"; }
    std::shared_ptr<PreferenceStore> Open() { return PreferenceStore::Open(directory.Path(), files); }
    std::string OnDisk() const { return TempDirectory::ReadFile(File()); }
    /// The journal of the store at work (empty when it has caught up); "<none>" without one.
    std::string Journal() const {
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
            if (entry.path().filename().string().starts_with("prefs.json.journal-")) {
                return TempDirectory::ReadFile(entry.path());
            }
        }
        return "<none>";
    }
    // Also true of an empty directory, so it shows that nothing is left over, not that prefs.json
    // exists.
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

    // The first store is still open and was not flushed: once SetString has returned without an
    // error, another store must find the value.
    auto reopened = Open();
    EXPECT_TRUE(reopened->Problems().empty());
    EXPECT_EQ(reopened->GetString("DATA"), R"({"currentCoins":{"value":135}})");
    EXPECT_EQ(reopened->GetString("volume"), "0.75");
    EXPECT_EQ(reopened->Entries().size(), 2u);
    // The journal lives as long as its store, so the store has to go first. The reopened one may
    // stay, as it has written nothing and so has no journal.
    store.reset();
    EXPECT_TRUE(OnlyPrefsInDirectory()) << "no temporary file or journal is left behind";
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
    ASSERT_FALSE(store->Flush().has_value());
    EXPECT_EQ(files->writes, 2) << "the journal, then the temporary file";
    // One write costs one flush to the disk and one rename. SetString itself does not wait for
    // them, so the counts are read after Flush.
    EXPECT_EQ(files->syncs, 1);
    EXPECT_EQ(files->renames, 1);
    EXPECT_EQ(Journal(), "") << "emptied once its text is in place";
    store.reset();
    EXPECT_TRUE(OnlyPrefsInDirectory());
}

// The frame never waits for the disk: a write returns while the flush to the disk is still held,
// and writes that come faster than the disk flushes share one flush instead of queueing.
TEST_F(PreferenceStoreTest, AWriteReturnsBeforeTheDiskFlushAndFastWritesShareOne) {
    auto store = Open();
    ASSERT_FALSE(store->SetString("DATA", "0").has_value());
    ASSERT_FALSE(store->Flush().has_value());
    // The first save has its own flush to the disk, so the count is taken here and only the
    // difference is checked below.
    const int syncsBefore = files->syncs;

    files->HoldSyncs();
    // All ten writes must return although no flush can finish; a store that waited for the disk in
    // SetString would hang here.
    for (int i = 1; i <= 10; ++i) {
        ASSERT_FALSE(store->SetString("DATA", std::to_string(i)).has_value());
    }
    // The quotes are part of the search: a bare 0 would also be found in "10", while "0" with its
    // quotes matches the first value alone.
    EXPECT_NE(OnDisk().find("\"0\""), std::string::npos) << "nothing is in place before its flush";
    EXPECT_NE(Journal().find("\"10\""), std::string::npos) << "the journal holds what is not in place";
    // Must come before Flush, which can report success only after the held flush has finished.
    files->Release();
    ASSERT_FALSE(store->Flush().has_value());

    EXPECT_NE(OnDisk().find("\"10\""), std::string::npos) << OnDisk();
    // Ten writes need at most two flushes: one for the text already on its way when the hold
    // began, and one for the newest, "10". The values between them are skipped.
    EXPECT_LE(files->syncs - syncsBefore, 2) << "the write being flushed, then the newest";
    store.reset();
    EXPECT_TRUE(OnlyPrefsInDirectory()) << "the writes it skipped leave no file";
}

// A full disk: the old file stays whole, the caller hears of it at once, and the value waits in
// memory for the next write that succeeds.
TEST_F(PreferenceStoreTest, AFailedWriteLeavesTheOldFileWholeAndIsReported) {
    auto store = Open();
    ASSERT_FALSE(store->SetString("DATA", "old").has_value());
    ASSERT_FALSE(store->Flush().has_value());
    const std::string before = OnDisk();

    // Refuses writes to the journal as well, which is why SetString itself returns the error here,
    // unlike a failed rename or flush.
    files->failWrites = true;
    const std::optional<Engine::FileError> error = store->SetString("DATA", "new");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->ToString().empty());
    EXPECT_TRUE(store->Flush().has_value()) << "what the disk refused is not on it";
    files->failWrites = false;

    EXPECT_EQ(OnDisk(), before);
    EXPECT_EQ(Journal(), "") << "the torn record is cut off again";
    EXPECT_EQ(store->GetString("DATA"), "new") << "the game goes on with the value in memory";
    // Sets another key on purpose: a write carries the entries in memory as a whole, so saving
    // "other" also brings the refused "new" to the disk.
    ASSERT_FALSE(store->SetString("other", "x").has_value());
    ASSERT_FALSE(store->Flush().has_value());
    EXPECT_EQ(Open()->GetString("DATA"), "new") << "the next write that succeeds brings the file up to date";
    store.reset();
    EXPECT_TRUE(OnlyPrefsInDirectory());
}

// A directory that became read-only, or a disk that fails to flush: the write was handed over, the
// old file stays whole, Flush says so, and tries again.
TEST_F(PreferenceStoreTest, AFailedInstallLeavesTheOldFileWholeAndFlushTriesAgain) {
    for (const bool renameFails : {true, false}) {
        SCOPED_TRACE(renameFails ? "rename fails" : "flush to disk fails");
        // Both rounds share one directory, so the file of the first must go before the second
        // starts.
        std::filesystem::remove(File());
        auto store = Open();
        ASSERT_FALSE(store->SetString("DATA", "old").has_value());
        ASSERT_FALSE(store->Flush().has_value());
        const std::string before = OnDisk();

        // One of the two fails per round, and in both the journal can still be written.
        files->failRenames = renameFails;
        files->failSyncs = !renameFails;
        // No error, because the journal took the record. Only the Flush below learns that the text
        // could not be put in place.
        EXPECT_FALSE(store->SetString("DATA", "new").has_value());
        EXPECT_TRUE(store->Flush().has_value());
        EXPECT_EQ(OnDisk(), before);
        files->failRenames = false;
        files->failSyncs = false;

        // Nothing is set between the failed Flush and this one, so Flush itself has to take up the
        // pending text again.
        ASSERT_FALSE(store->Flush().has_value());
        EXPECT_NE(OnDisk().find("new"), std::string::npos);
        store.reset();
        EXPECT_TRUE(OnlyPrefsInDirectory());
    }
}

// The rename is in place only once the directory is on the disk: until then a power loss may bring
// the old file back, so a directory that cannot be flushed fails the save, and the journal keeps it.
TEST_F(PreferenceStoreTest, ADirectoryThatCannotBeFlushedFailsTheSaveAndTheJournalKeepsIt) {
    auto store = Open();
    ASSERT_FALSE(store->SetString("DATA", "old").has_value());
    ASSERT_FALSE(store->Flush().has_value());

    files->failDirectorySyncs = true;
    EXPECT_FALSE(store->SetString("DATA", "new").has_value()) << "handed over: in the journal";
    const std::optional<Engine::FileError> failed = store->Flush();
    ASSERT_TRUE(failed.has_value()) << "a save that could not be made durable is reported";
    EXPECT_NE(failed->ToString().find("cannot be flushed to disk"), std::string::npos) << failed->ToString();
    EXPECT_NE(Journal().find("new"), std::string::npos) << "the journal is not emptied: " << Journal();

    files->failDirectorySyncs = false;
    ASSERT_FALSE(store->Flush().has_value()) << "tried again, from the text itself";
    EXPECT_EQ(Journal(), "");
    EXPECT_NE(OnDisk().find("new"), std::string::npos);
}

TEST_F(PreferenceStoreTest, AFailedFirstWriteLeavesNoFileAtAll) {
    auto store = Open();
    files->failWrites = true;
    EXPECT_TRUE(store->SetString("DATA", "x").has_value());
    EXPECT_FALSE(std::filesystem::exists(File()));
    // Stricter than the check for prefs.json: a journal that could not take its first record must
    // not stay behind either, even while the store is open.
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

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class UnreadablePrefsTest : public PreferenceStoreTest,
                            public ::testing::WithParamInterface<UnreadableCase> {};

// A file the store cannot read whole is never overwritten: it is reported, left alone while the
// store only reads, and moved aside, byte for byte, before the first write.
TEST_P(UnreadablePrefsTest, IsReportedKeptAndMovedAsideBeforeTheFirstWrite) {
    const UnreadableCase& c = GetParam();
    TempDirectory::WriteFile(File(), c.contents);

    auto store = Open();
    ASSERT_EQ(store->Problems().size(), 1u);
    // The message has to name the file, the reason and the place where the file will be kept, so
    // that a player can find the old data.
    EXPECT_NE(store->Problems()[0].find(File().string()), std::string::npos) << store->Problems()[0];
    EXPECT_NE(store->Problems()[0].find(c.problem), std::string::npos) << store->Problems()[0];
    EXPECT_NE(store->Problems()[0].find("prefs.json.unreadable"), std::string::npos) << store->Problems()[0];
    EXPECT_EQ(OnDisk(), c.contents) << "opening changes nothing";

    ASSERT_FALSE(store->SetString("DATA", "fresh").has_value());
    // Read without a Flush in between: the old bytes must be kept aside by the time the first
    // SetString returns.
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable"), c.contents);
    auto reopened = Open();
    EXPECT_TRUE(reopened->Problems().empty());
    EXPECT_EQ(reopened->GetString("DATA"), "fresh");
}

// An empty file counts as unreadable, unlike a missing one, which is an empty store without
// problems. In the last case the JSON is valid and one member is a string, yet the number at
// /volume is enough to make the file a problem.
INSTANTIATE_TEST_SUITE_P(Files, UnreadablePrefsTest,
                         ::testing::Values(UnreadableCase{"NotJson", "{\"DATA\": \"abc", "not JSON"},
                                           UnreadableCase{"Empty", "", "not JSON"},
                                           UnreadableCase{"AnArray", "[\"DATA\"]",
                                                          "expected an object of strings, found an array"},
                                           UnreadableCase{"ANumberMember", R"({"DATA":"x","volume":5})",
                                                          "/volume: expected a string, found an integer"}),
                         [](const ::testing::TestParamInfo<UnreadableCase>& param) {
                             // GoogleTest builds the test's name from this, so case names must be
                             // unique and made of letters, digits or underscores.
                             return std::string(param.param.name);
                         });

TEST_F(PreferenceStoreTest, APrefsFileThatIsANamedPipeIsAProblemNotAWait) {
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. A store that opened the path without care would hang the test instead of failing
    // it.
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    auto store = Open();
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_NE(store->Problems()[0].find("is a named pipe, not a regular file"), std::string::npos)
        << store->Problems()[0];
    // The pipe does not block saving: after the flush the value can be read back through a new
    // store.
    ASSERT_FALSE(store->SetString("DATA", "fresh").has_value());
    ASSERT_FALSE(store->Flush().has_value());
    EXPECT_EQ(Open()->GetString("DATA"), "fresh");
}

TEST_F(PreferenceStoreTest, TheStringMembersOfAPartlyReadableFileAreKept) {
    TempDirectory::WriteFile(File(), R"({"DATA":"progress","volume":5})");
    auto store = Open();
    EXPECT_EQ(store->GetString("DATA"), "progress");
    // The number is not turned into the string "5"; the key is simply absent.
    EXPECT_FALSE(store->HasKey("volume"));
}

TEST_F(PreferenceStoreTest, AnEarlierUnreadableFileIsNotReplacedByALaterOne) {
    TempDirectory::WriteFile(directory.Path() / "prefs.json.unreadable", "first");
    // Neither text is JSON. The name prefs.json.unreadable is taken, so this one has to go to the
    // next free name, ending in ".1".
    TempDirectory::WriteFile(File(), "second");
    auto store = Open();
    ASSERT_FALSE(store->SetString("a", "1").has_value());
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable"), "first");
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable.1"), "second");
}

TEST_F(PreferenceStoreTest, AnUnreadableFileIsKeptByACopyWhereHardLinksFail) {
    TempDirectory::WriteFile(File(), "not json");
    auto store = Open();
    // With hard links refused, keeping the file means copying its bytes under the new name.
    files->failLinks = true;
    ASSERT_FALSE(store->SetString("a", "1").has_value());
    ASSERT_FALSE(store->Flush().has_value());
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable"), "not json");
    EXPECT_EQ(Open()->GetString("a"), "1");
}

TEST_F(PreferenceStoreTest, AnUnreadableFileThatCannotBeKeptAsideIsNotOverwritten) {
    TempDirectory::WriteFile(File(), "not json");
    auto store = Open();
    files->failLinks = true;
    // Links and copies now both fail, so there is no way to keep the old bytes. The store must
    // then refuse the write instead of replacing the only copy.
    files->failWrites = true;
    const std::optional<Engine::FileError> error = store->SetString("a", "1");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find("left as it is"), std::string::npos) << error->ToString();
    EXPECT_EQ(OnDisk(), "not json");
    EXPECT_TRUE(OnlyPrefsInDirectory()) << "the torn copy is removed";
    // The value was not saved, and Flush must go on saying so.
    EXPECT_TRUE(store->Flush().has_value());
}

// Two runs sharing the data directory: the other takes the free name just before this one keeps its
// unreadable file under it, by a second name, by a copy where hard links fail, or by moving a file
// that cannot even be read. What the other kept stays as it is; this one's goes under the next name.
struct TakenNameCase {
    const char* name;
    bool failLinks;
    bool namedPipe;  // prefs.json cannot be read as bytes: it is moved
    int takenAt;     // the call of the file system, from 1, that finds the name taken
};

void PrintTo(const TakenNameCase& c, std::ostream* out) {
    *out << c.name;
}

class TakenNameTest : public PreferenceStoreTest, public ::testing::WithParamInterface<TakenNameCase> {};

TEST_P(TakenNameTest, TheNextFreeNameIsTakenAndNothingIsReplaced) {
    const TakenNameCase& c = GetParam();
    if (c.namedPipe) {
        ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    } else {
        TempDirectory::WriteFile(File(), "not json");
    }
    const std::filesystem::path first = directory.Path() / "prefs.json.unreadable";
    int calls = 0;
    files->beforeNewName = [&](const std::filesystem::path& name) {
        if (++calls == c.takenAt) {
            EXPECT_EQ(name, first);
            TempDirectory::WriteFile(name, "the other run's");
        }
    };
    files->failLinks = c.failLinks;
    auto store = Open();
    ASSERT_FALSE(store->SetString("DATA", "fresh").has_value());
    ASSERT_FALSE(store->Flush().has_value());
    EXPECT_GE(calls, c.takenAt);
    EXPECT_EQ(TempDirectory::ReadFile(first), "the other run's");
    const std::filesystem::path next = directory.Path() / "prefs.json.unreadable.1";
    if (c.namedPipe) {
        EXPECT_TRUE(std::filesystem::is_fifo(next));
    } else {
        EXPECT_EQ(TempDirectory::ReadFile(next), "not json");
    }
    EXPECT_EQ(Open()->GetString("DATA"), "fresh");
}

INSTANTIATE_TEST_SUITE_P(Ways, TakenNameTest,
                         ::testing::Values(TakenNameCase{"BySecondName", false, false, 1},
                                           TakenNameCase{"ByCopy", true, false, 2},
                                           TakenNameCase{"ByMove", true, true, 2}),
                         [](const ::testing::TestParamInfo<TakenNameCase>& param) {
                             return std::string(param.param.name);
                         });

// A partly readable file holds what the player saved: a write that fails after it was kept aside
// must not leave the directory without it.
TEST_F(PreferenceStoreTest, AnUnreadableFileStaysInPlaceUntilTheNewFileReplacesIt) {
    const std::string old = R"({"DATA":"777 coins","volume":5})";
    TempDirectory::WriteFile(File(), old);
    auto store = Open();
    // Links still work, so the old file can get its second name before the write fails. Moving it
    // there by a rename would leave no prefs.json at this point.
    files->failWrites = true;
    EXPECT_TRUE(store->SetString("DATA", "778 coins").has_value());
    files->failWrites = false;

    EXPECT_EQ(OnDisk(), old) << "prefs.json holds the old text while the new one could not be written";
    // A second store finds the old coins, since "778 coins" exists only in the memory of the
    // first.
    EXPECT_EQ(Open()->GetString("DATA"), "777 coins");
}

// Every entry of a directory, each as its kind and its bytes (a link as where it leads).
std::map<std::string, std::string> Snapshot(const std::filesystem::path& directory) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = "file: " + TempDirectory::ReadFile(entry.path());
        } else {
            entries[name] = "other";
        }
    }
    return entries;
}

struct LinkCase {
    const char* name;
    /// The link's name in the data directory.
    std::string link;
    /// Where it leads: "outside/..." a path in another directory, "inside/..." one in the data
    /// directory, "device" a device node.
    std::string target;
    /// A piece of the refusal.
    const char* says;
};

class LinkedPrefsTest : public PreferenceStoreTest, public ::testing::WithParamInterface<LinkCase> {
protected:
    TempDirectory elsewhere;
    std::filesystem::path device = elsewhere.Path() / "null";

    std::filesystem::path Target() const {
        const std::string& target = GetParam().target;
        if (target.starts_with("outside/")) {
            return elsewhere.Path() / target.substr(8);
        }
        if (target.starts_with("inside/")) {
            return directory.Path() / target.substr(7);
        }
        return device;
    }

    /// A null device of the test's own in the other directory, so that a store that wrote through
    /// the link would replace that one, never the machine's. Where this process may not make one
    /// (not root), the machine's /dev/null, which it may not replace either; false when neither is
    /// safe (root without the right to make devices).
    bool MakeDevice() {
        if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
            return true;
        }
        device = "/dev/null";
        return ::geteuid() != 0;
    }
};

// Whatever a link among the store's files leads to, the store follows none: it refuses the
// directory, saying what the link is, and renames, replaces or creates nothing, there or anywhere.
TEST_P(LinkedPrefsTest, IsRefusedAndNothingAnywhereChanges) {
    const std::string notes = R"({"DATA":"the user's own notes"})";
    TempDirectory::WriteFile(elsewhere.Path() / "notes.txt", notes);
    TempDirectory::WriteFile(directory.Path() / "real.json", notes);
    std::filesystem::create_directory(elsewhere.Path() / "folder");
    if (GetParam().link != "prefs.json") {
        TempDirectory::WriteFile(File(), R"({"DATA":"saved"})");
    }
    if (GetParam().target == "device" && !MakeDevice()) {
        GTEST_SKIP() << "no device of its own can be made here, and the machine's is not risked";
    }
    std::filesystem::create_symlink(Target(), directory.Path() / GetParam().link);
    struct stat deviceBefore {};
    ASSERT_EQ(::stat("/dev/null", &deviceBefore), 0);
    const auto outsideBefore = Snapshot(elsewhere.Path());
    const auto insideBefore = Snapshot(directory.Path());

    {
        auto store = Open();
        ASSERT_TRUE(store->Refused().has_value());
        const std::string refusal = store->Refused()->ToString();
        EXPECT_NE(refusal.find((directory.Path() / GetParam().link).string()), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("is a symbolic link to " + Target().string()), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(GetParam().says), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("nothing was read or changed"), std::string::npos) << refusal;
        EXPECT_EQ(store->Problems(), std::vector<std::string>{refusal});
        EXPECT_FALSE(store->HasKey("DATA")) << "nothing was read";
        EXPECT_TRUE(store->SetString("DATA", "new").has_value()) << "a save is refused too";
        EXPECT_TRUE(store->Flush().has_value());
    }

    EXPECT_EQ(Snapshot(elsewhere.Path()), outsideBefore);
    EXPECT_EQ(Snapshot(directory.Path()), insideBefore);
    struct stat deviceAfter {};
    ASSERT_EQ(::stat("/dev/null", &deviceAfter), 0);
    EXPECT_TRUE(S_ISCHR(deviceAfter.st_mode));
    EXPECT_EQ(deviceAfter.st_rdev, deviceBefore.st_rdev);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedPrefsTest,
    ::testing::Values(
        LinkCase{"ToAFileOutside", "prefs.json", "outside/notes.txt", "a file outside its directory"},
        LinkCase{"ToADevice", "prefs.json", "device", "which is a device"},
        LinkCase{"ToAFolder", "prefs.json", "outside/folder", "which is a directory"},
        LinkCase{"ThatLeadsNowhere", "prefs.json", "outside/missing.json", "which leads nowhere"},
        LinkCase{"ToAFileBesideIt", "prefs.json", "inside/real.json", "a file in the same directory"},
        LinkCase{"AsAKeptUnreadableFile", "prefs.json.unreadable", "outside/notes.txt",
                 "where the preferences keep a file of their own"},
        LinkCase{"AsAJournalOfAnEndedRun", "prefs.json.journal-1-1-1", "outside/notes.txt",
                 "where the preferences keep a file of their own"},
        LinkCase{"AsATemporaryFile", "prefs.json.tmp-1-1", "device", "which is a device"}),
    [](const ::testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.name); });

// A link that appears once the store is open is never written through either: each file the
// store makes is made anew, and a rename replaces a link, not what it leads to.
TEST_F(PreferenceStoreTest, ALinkMadeWhileTheStoreIsOpenIsReplacedNotFollowed) {
    TempDirectory elsewhere;
    const std::filesystem::path notes = elsewhere.Path() / "notes.txt";
    TempDirectory::WriteFile(notes, "the user's own notes");
    auto store = Open();
    ASSERT_FALSE(store->Refused().has_value());
    std::filesystem::create_symlink(notes, File());
    ASSERT_FALSE(store->SetString("DATA", "new").has_value());
    ASSERT_FALSE(store->Flush().has_value());
    EXPECT_EQ(TempDirectory::ReadFile(notes), "the user's own notes");
    EXPECT_FALSE(std::filesystem::is_symlink(File()));
    EXPECT_NE(OnDisk().find("new"), std::string::npos);
}

TEST_F(PreferenceStoreTest, TemporaryFilesOfRunsThatEndedAreRemovedAtOpen) {
    const std::filesystem::path stale =
        directory.Path() / ("prefs.json.tmp-" + std::to_string(EndedProcess()));
    TempDirectory::WriteFile(stale, R"({"DATA":"torn)");
    TempDirectory::WriteFile(File(), R"({"DATA":"kept"})");

    auto store = Open();
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(store->GetString("DATA"), "kept");
    EXPECT_TRUE(OnlyPrefsInDirectory());
}

// One record of a journal: the text's length on a line, the text, a line break.
std::string Record(const std::string& text) {
    // The length counts the text's bytes without the line break after it. For {"DATA":"one"} that
    // gives "14", a line break, the 14 bytes and another line break, 18 bytes in all. A reader can
    // thus tell a whole record from one that was cut short.
    return std::to_string(text.size()) + "\n" + text + "\n";
}

// What a run killed before it put its last saves in place leaves in the directory, and what the
// next run finds.
struct LeftoverCase {
    const char* name;
    const char* prefs;                                  // prefs.json, or null for none
    std::vector<std::pair<int, std::string>> journals;  // generation and contents of each journal
    const char* expected;                               // the DATA the store holds
};

void PrintTo(const LeftoverCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds the parameter to the store's fixture by WithParamInterface, as UnreadablePrefsTest does.
class LeftoverTest : public PreferenceStoreTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverTest, TheNewestWholeTextIsPutInPlaceAndTheRestRemoved) {
    const LeftoverCase& c = GetParam();
    if (c.prefs != nullptr) {
        TempDirectory::WriteFile(File(), c.prefs);
    }
    // Named as an instance of this process that no longer exists.
    const std::string run = "-" + std::to_string(::getpid()) + "-999999-";
    // The pid in these names belongs to this running process, so the pid alone cannot show that
    // they are stale; the instance number 999999 has to. The temporary file's name carries no
    // generation, so the last dash is dropped. Its torn text must be removed in each case.
    TempDirectory::WriteFile(directory.Path() / ("prefs.json.tmp" + run.substr(0, run.size() - 1)),
                             "{\"DATA\":");
    // Generations start at 1, and a higher one is newer. Their order in the directory is not
    // defined, so the store must go by the number.
    for (const auto& [generation, contents] : c.journals) {
        TempDirectory::WriteFile(directory.Path() / ("prefs.json.journal" + run + std::to_string(generation)),
                                 contents);
    }

    // Opening alone does the recovery; nothing is set or flushed in this test.
    auto store = Open();
    EXPECT_EQ(store->GetString("DATA").value_or("<none>"), c.expected);
    EXPECT_EQ(Open()->GetString("DATA").value_or("<none>"), c.expected) << "it is what prefs.json holds now";
    // The first store is still open, so an adopted journal must already be gone by now and not
    // wait for its end. The unreadable name is allowed for the case that starts from "garbage".
    for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "prefs.json" || name.starts_with("prefs.json.unreadable")) << name;
    }
}

// The three differ in their value, so the result shows which record was taken.
const std::string kOne = R"({"DATA":"one"})";
const std::string kTwo = R"({"DATA":"two"})";
const std::string kThree = R"({"DATA":"three"})";

// The last whole record of the newest journal that has one wins; without one, prefs.json stands.
// Cutting the second record to 9 bytes leaves its length line "14" and only 6 bytes of text, so
// "one" is taken. A record that claims 99 bytes but has 14 and a line break is treated as cut
// short too. With generation 2 cut to 5 bytes, the store goes back to generation 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, LeftoverTest,
    ::testing::Values(
        LeftoverCase{"AJournalsTextIsAdopted", R"({"DATA":"old"})", {{1, Record(kOne)}}, "one"},
        LeftoverCase{"WithoutAFileAtAll", nullptr, {{1, Record(kOne)}}, "one"},
        LeftoverCase{"TheLastRecordOfAJournal",
                     R"({"DATA":"old"})",
                     {{1, Record(kOne) + Record(kTwo) + Record(kThree)}},
                     "three"},
        LeftoverCase{"ARecordCutShortGivesTheOneBefore",
                     R"({"DATA":"old"})",
                     {{1, Record(kOne) + Record(kTwo).substr(0, 9)}},
                     "one"},
        LeftoverCase{"ARecordOfAnotherLengthIsCutShort",
                     R"({"DATA":"old"})",
                     {{1, Record(kOne) + "99\n" + kTwo + "\n"}},
                     "one"},
        LeftoverCase{
            "TheNewestJournalOfARun", R"({"DATA":"old"})", {{1, Record(kOne)}, {2, Record(kTwo)}}, "two"},
        LeftoverCase{"ANewJournalCutShortGivesTheOlderOne",
                     R"({"DATA":"old"})",
                     {{1, Record(kOne)}, {2, Record(kTwo).substr(0, 5)}},
                     "one"},
        LeftoverCase{"AnEmptyJournalKeepsTheFile", R"({"DATA":"old"})", {{1, ""}}, "old"},
        LeftoverCase{"NothingWholeKeepsTheFile", R"({"DATA":"old"})", {{1, "garbage"}}, "old"},
        LeftoverCase{"AnUnreadableFileIsKeptBeforeItIsReplaced", "garbage", {{1, Record(kOne)}}, "one"}),
    [](const ::testing::TestParamInfo<LeftoverCase>& param) { return std::string(param.param.name); });

TEST_F(PreferenceStoreTest, AnUnreadableFileReplacedByALeftoverIsKeptAside) {
    TempDirectory::WriteFile(File(), "garbage");
    TempDirectory::WriteFile(
        directory.Path() / ("prefs.json.journal-" + std::to_string(::getpid()) + "-999999-1"),
        Record(R"({"DATA":"new"})"));
    // Here the old bytes are kept aside by opening itself, since adopting the journal is what
    // replaces the file. Without a leftover, that waits for the first SetString.
    auto store = Open();
    EXPECT_EQ(store->GetString("DATA"), "new");
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "prefs.json.unreadable"), "garbage");
}

TEST(PreferenceStore, AnUnavailableStoreKeepsValuesInMemoryAndReportsEveryWrite) {
    auto store =
        PreferenceStore::Unavailable(Engine::FileError{"/nowhere", "cannot be created: Permission denied"});
    ASSERT_EQ(store->Problems().size(), 1u);
    EXPECT_NE(store->Problems()[0].find("/nowhere: cannot be created"), std::string::npos);
    // The error given at the start comes back from the write, and the value is still set, so the
    // game can run on without a directory.
    const std::optional<Engine::FileError> error = store->SetString("DATA", "x");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->ToString(), "/nowhere: cannot be created: Permission denied");
    EXPECT_EQ(store->GetString("DATA"), "x");
}

TEST(PreferenceStore, TextThatIsNotUtf8IsRefusedAndNotSet) {
    auto store = PreferenceStore::InMemory();
    // The byte 0xff cannot occur in UTF-8. Unlike a value the disk refused, this one is not kept
    // in memory either, as no later write could save it.
    EXPECT_TRUE(store->SetString("DATA", std::string("\xff\xfe", 2)).has_value());
    EXPECT_FALSE(store->HasKey("DATA"));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
