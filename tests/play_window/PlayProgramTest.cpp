#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

// A closed pipe or a full disk on standard output must not pass for a finished session, as in the
// runner: the report of frames the window writes there is lost.
TEST(PlayProgram, ExitsWithTwoWhenItsOutputCannotBeWritten) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    TempDirectory directory;
    const std::filesystem::path err = directory.Path() / "err.txt";
    const std::string command = std::string("'") + THEGAME_PLAY_PROGRAM + "' --assets '" +
                                THEGAME_SOURCE_DIR + "/assets' --data-dir '" + directory.Path().string() +
                                "' --frames 2 --no-vsync --width 320 --height 240 > /dev/full 2> '" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << TempDirectory::ReadFile(err);
    EXPECT_EQ(TempDirectory::ReadFile(err), "thegame-play: the output cannot be written\n");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
