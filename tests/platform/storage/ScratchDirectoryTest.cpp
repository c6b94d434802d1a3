/*
 * Exercises ScratchDirectory on the real file system: a move hands on the duty to delete the
 * folder, a failed creation is reported through Made and Error, and making a new one clears old
 * folders of its kind left by ended processes. Each test gives it a TempDirectory as parent.
 * Folder names join a prefix, a process id and a suffix, and the last test builds such names by
 * hand before it constructs the object that sweeps them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/ScratchDirectory.h"
#include "support/EndedProcess.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::ScratchDirectory;
using TestSupport::EndedProcess;
using TestSupport::TempDirectory;

TEST(ScratchDirectory, GoesWithEverythingInItAndAMovedOneOnlyOnce) {
    TempDirectory parent;
    std::filesystem::path made;
    {
        ScratchDirectory first("thegame-scratch", parent.Path());
        ASSERT_TRUE(first.Made()) << first.Error();
        // Kept outside the block, as the path is still needed once both owners are gone.
        made = first.Path();
        EXPECT_EQ(made.parent_path(), parent.Path());
        EXPECT_TRUE(
            made.filename().string().starts_with("thegame-scratch-" + std::to_string(::getpid()) + "-"));
        // Nested content makes the last check cover recursive removal, which an empty folder would
        // not.
        std::filesystem::create_directories(made / "scenes/deep");
        TempDirectory::WriteFile(made / "scenes/deep/crowd.json", "{}");

        // From here second owns the folder. Moving from first again and destroying the result must
        // leave it alone until second goes at the closing brace.
        ScratchDirectory second = std::move(first);
        EXPECT_FALSE(first.Made());
        EXPECT_EQ(second.Path(), made);
        { const ScratchDirectory gone = std::move(first); }
        EXPECT_TRUE(std::filesystem::exists(made / "scenes/deep/crowd.json"))
            << "the moved-from one removes nothing";
    }
    EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(ScratchDirectory, WhatCannotBeMadeIsSaid) {
    TempDirectory parent;
    const ScratchDirectory scratch("thegame-scratch", parent.Path() / "no-such-folder");
    EXPECT_FALSE(scratch.Made());
    EXPECT_NE(scratch.Error().find("no-such-folder: No such file or directory"), std::string::npos)
        << scratch.Error();
}

// What a killed run left is removed by the next one, and nothing else is: not what a running process
// owns, not what is too new to be sure of, not another kind, not a link or a file of that name.
TEST(ScratchDirectory, TheNextOneOfItsKindRemovesOldLeftoversOfEndedProcessesAlone) {
    TempDirectory parent;
    TempDirectory elsewhere;
    const std::string dead = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    const auto folder = [&](const std::string& name, bool aged) {
        const std::filesystem::path path = parent.Path() / name;
        std::filesystem::create_directory(path);
        TempDirectory::WriteFile(path / "prefs.json", "{}");
        // The time is set after the file is written, since adding an entry renews a directory's
        // modification time.
        if (aged) {
            std::filesystem::last_write_time(path, old);
        }
        return path;
    };
    const std::filesystem::path leftover = folder("thegame-left-" + dead + "-Ab3dE9", true);
    // Each entry breaks one condition that leftover meets, so the path printed on failure points
    // to the rule that was lost.
    const std::vector<std::filesystem::path> kept{
        folder("thegame-left-" + dead + "-Fr35h0", false),  // an hour has not passed
        folder("thegame-left-" + self + "-0wn3r0", true),   // this process's own
        folder("thegame-left-1-1n1t00", true),              // the first process's, always running
        folder("thegame-leftover-" + dead + "-Ab3dE9", true),
        folder("thegame-left-" + dead + "-Ab3dE9-copy", true),
    };
    std::filesystem::create_directory_symlink(elsewhere.Path(),
                                              parent.Path() / ("thegame-left-" + dead + "-L1nk00"));
    TempDirectory::WriteFile(elsewhere.Path() / "notes.txt", "the user's own");
    // Aged last, so a sweep that followed the link would find a folder old enough to remove.
    std::filesystem::last_write_time(elsewhere.Path(), old);
    TempDirectory::WriteFile(parent.Path() / ("thegame-left-" + dead + "-F1le00"), "a file");

    // Construction does the sweeping, so everything above must already be in place.
    const ScratchDirectory next("thegame-left", parent.Path());
    ASSERT_TRUE(next.Made()) << next.Error();

    EXPECT_FALSE(std::filesystem::exists(leftover));
    for (const std::filesystem::path& path : kept) {
        EXPECT_TRUE(std::filesystem::exists(path / "prefs.json")) << path;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(parent.Path() / ("thegame-left-" + dead + "-L1nk00")));
    EXPECT_EQ(TempDirectory::ReadFile(elsewhere.Path() / "notes.txt"), "the user's own");
    EXPECT_TRUE(std::filesystem::exists(parent.Path() / ("thegame-left-" + dead + "-F1le00")));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
