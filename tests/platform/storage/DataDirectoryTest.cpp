/*
 * Checks how the data directory is chosen and made ready. Locate picks a path from the flag and
 * the environment values it is handed, which lets the cases run without touching the process's
 * real variables. Prepare takes the same inputs plus a file system, and also creates the directory
 * or reports why it can't be used. Both return a Located that holds either a path or an error.
 */
#include <gtest/gtest.h>

#include "platform/storage/DataDirectory.h"
#include "support/FailingFileSystem.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::DataDirectory;

struct LocateCase {
    const char* name;
    const char* flag;
    DataDirectory::Environment environment;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const LocateCase& c, std::ostream* out) {
    *out << c.name;
}

class DataDirectoryLocateTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(DataDirectoryLocateTest, TakesTheFirstThatIsGiven) {
    const LocateCase& c = GetParam();
    const DataDirectory::Located located = DataDirectory::Locate(c.flag, c.environment);
    // The streamed message is evaluated only when the assertion fails, so the error is
    // dereferenced only when there is one.
    ASSERT_TRUE(located.Ok()) << located.error->ToString();
    EXPECT_EQ(located.path, std::filesystem::path(c.expected));
}

// Each row blanks the winner of the row before, so the next source must take over. The flag and
// the game's variable are used as given, while /xdg gains /thegame and the home directory gains
// /.local/share/thegame. The last row has a relative XDG path, which is passed over for home.
INSTANTIATE_TEST_SUITE_P(
    Choices, DataDirectoryLocateTest,
    ::testing::Values(LocateCase{"FlagFirst", "/flag", {"/env", "/xdg", "/home/p"}, "/flag"},
                      LocateCase{"ThenTheGamesVariable", "", {"/env", "/xdg", "/home/p"}, "/env"},
                      LocateCase{"ThenXdgDataHome", "", {"", "/xdg", "/home/p"}, "/xdg/thegame"},
                      LocateCase{"ThenHome", "", {"", "", "/home/p"}, "/home/p/.local/share/thegame"},
                      LocateCase{"ARelativeXdgDataHomeIsIgnored",
                                 "",
                                 {"", "relative/xdg", "/home/p"},
                                 "/home/p/.local/share/thegame"}),
    [](const ::testing::TestParamInfo<LocateCase>& param) { return std::string(param.param.name); });

TEST(DataDirectory, NothingToGoOnIsAClearError) {
    // An empty flag and empty environment values count as not given.
    const DataDirectory::Located located = DataDirectory::Locate("", {});
    ASSERT_FALSE(located.Ok());
    EXPECT_EQ(located.error->ToString(),
              "no data directory: give --data-dir, or set THEGAME_DATA_DIR, XDG_DATA_HOME or HOME");
}

TEST(DataDirectory, PrepareCreatesAMissingDirectoryWithItsParents) {
    TestSupport::TempDirectory root;
    const std::filesystem::path wanted = root.Path() / "a" / "b";
    const DataDirectory::Located located =
        DataDirectory::Prepare(wanted.string(), {}, Engine::FileSystem::Local());
    ASSERT_TRUE(located.Ok()) << located.error->ToString();
    EXPECT_TRUE(std::filesystem::is_directory(wanted));
}

TEST(DataDirectory, AnUnusableDirectoryIsReportedWithItsPath) {
    TestSupport::TempDirectory root;
    const std::filesystem::path file = root.Path() / "file";
    // A regular file already has the wanted name, so no directory can be made there.
    TestSupport::TempDirectory::WriteFile(file, "x");
    DataDirectory::Located located = DataDirectory::Prepare(file.string(), {}, Engine::FileSystem::Local());
    ASSERT_FALSE(located.Ok());
    EXPECT_EQ(located.error->ToString(),
              file.string() + ": cannot be used as the data directory: is not a directory");

    TestSupport::FailingFileSystem readOnly;
    // The directory itself exists and is usable here, so the failure can come only from the
    // injected file system.
    readOnly.failPrepare = true;
    located = DataDirectory::Prepare(root.Path().string(), {}, readOnly);
    ASSERT_FALSE(located.Ok());
    EXPECT_NE(located.error->ToString().find("cannot be used as the data directory"), std::string::npos);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
