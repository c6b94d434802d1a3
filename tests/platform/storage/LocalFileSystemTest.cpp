/*
 * Runs the local file system against real files in a temporary directory. One test tries to create
 * or rename onto names already in use, then onto free ones; the other makes a write fail partway
 * and looks for what is left. Operations return an optional error, so an empty result means
 * success.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/storage/LocalFileSystem.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

// The two ways of taking a name that fail, changing nothing, when something has it already: a
// file, or a link (which is not followed).
TEST(LocalFileSystem, ANewFileOrANewNameNeverReplacesWhatHasTheName) {
    TempDirectory directory;
    Engine::LocalFileSystem files;
    const std::filesystem::path taken = directory.Path() / "taken";
    const std::filesystem::path link = directory.Path() / "link";
    const std::filesystem::path notes = directory.Path() / "notes.txt";
    TempDirectory::WriteFile(taken, "the other run's");
    TempDirectory::WriteFile(notes, "the user's own");
    std::filesystem::create_symlink(notes, link);
    TempDirectory::WriteFile(directory.Path() / "mine", "mine");

    // Both names go through both operations. The file "mine" serves as the rename source each
    // time, so a refused rename must leave it where it was for the next round.
    for (const std::filesystem::path& name : {taken, link}) {
        SCOPED_TRACE(name.filename().string());
        const std::optional<Engine::FileError> written = files.WriteNewFileDurably(name, "new");
        ASSERT_TRUE(written.has_value());
        EXPECT_NE(written->message.find("File exists"), std::string::npos) << written->ToString();
        const std::optional<Engine::FileError> renamed =
            files.RenameToNewName(directory.Path() / "mine", name);
        ASSERT_TRUE(renamed.has_value());
        EXPECT_NE(renamed->message.find("File exists"), std::string::npos) << renamed->ToString();
    }
    EXPECT_EQ(TempDirectory::ReadFile(taken), "the other run's");
    // Had the link been followed, the new text would have landed in notes.txt.
    EXPECT_EQ(TempDirectory::ReadFile(notes), "the user's own");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "mine"), "mine");

    // The same two calls succeed on free names, which shows the refusals above came from the names
    // being taken.
    ASSERT_FALSE(files.WriteNewFileDurably(directory.Path() / "free", "new").has_value());
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "free"), "new");
    ASSERT_FALSE(
        files.RenameToNewName(directory.Path() / "mine", directory.Path() / "also free").has_value());
    EXPECT_EQ(TempDirectory::ReadFile(directory.Path() / "also free"), "mine");
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "mine"));
}

// A full disk, in a child whose files may not grow past 4 bytes: the new file it could not fill is
// removed again.
TEST(LocalFileSystem, ANewFileThatCannotBeFilledIsRemoved) {
    TempDirectory directory;
    const std::filesystem::path file = directory.Path() / "copy";
    // The size limit applies to a whole process, so it is set in a child and the test runner keeps
    // its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills a process that writes past its limit; ignored, the write
        // returns an error the code can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{4, 4};
        // The child reports through its exit code and leaves by _exit, so it never returns into
        // the test runner or runs the destructors of objects copied from the parent.
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
            ::_exit(3);
        }
        Engine::LocalFileSystem files;
        // Of 100 bytes at most 4 fit, so the failure comes after the file has been created.
        const std::optional<Engine::FileError> error = files.WriteNewFileDurably(file, std::string(100, 'x'));
        ::_exit(!error ? 1 : error->message.find("cannot be written") == std::string::npos ? 2 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit code to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write did not fail, 2: it failed otherwise, 3: no limit";
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
