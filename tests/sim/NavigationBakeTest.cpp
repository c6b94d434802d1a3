// The navigation tiles shipped under assets/navigation are those a build of the shipped scenes
// makes: a designer who changes what a level's ground is made of is told to bake them again.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/navigation/NavTileBake.h"
#include "sim/NavigationBaker.h"
#include "sim/SimRunner.h"
#include "support/BakeBytes.h"
#include "support/RunnerReplay.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace NavigationBakeTests {
namespace {
namespace THEGAME_FILE_ID {

using TestSupport::kAssets;
using TheGame::Sim::NavigationBaker;

/// What differs between the shipped file and the bake of the scenes, in a designer's words.
std::string Difference(const std::string& shipped, const std::string& baked) {
    std::string error;
    const std::shared_ptr<const Engine::NavTileBake> old = Engine::NavTileBake::Parse(shipped, error);
    if (old == nullptr) {
        return "the shipped file cannot be used: " + error;
    }
    std::string error2;
    const std::shared_ptr<const Engine::NavTileBake> now = Engine::NavTileBake::Parse(baked, error2);
    for (const Engine::NavTileBake::Tile& tile : now->Tiles()) {
        if (old->Find(tile.key) == nullptr) {
            return "the scenes now make a tile it lacks: " + old->WhyNot(tile.key);
        }
        if (old->Find(tile.key)->data != tile.data) {
            return "a tile of the same input holds other data: the navigation build changed";
        }
    }
    return "it holds " + std::to_string(old->Tiles().size() - now->Tiles().size()) +
           " tiles the scenes no longer make";
}

TEST(ShippedNavigationBake, IsTheBakeOfTheShippedScenes) {
    std::ostringstream err;
    NavigationBaker baker(kAssets.string(), err);
    std::vector<NavigationBaker::File> files;
    ASSERT_TRUE(baker.Bake(files)) << err.str();
    ASSERT_FALSE(files.empty()) << "no shipped level's navigation surface names its baked tiles";
    for (const NavigationBaker::File& file : files) {
        const std::string shipped = TestSupport::TempDirectory::ReadFile(kAssets / file.name);
        EXPECT_TRUE(shipped == file.bytes)
            << "assets/" << file.name << " is not the bake of the shipped scenes ("
            << (shipped.empty() ? std::string("it is missing") : Difference(shipped, file.bytes))
            << "); the level's first frame builds what it lacks. Bake the navigation again, from the "
               "repository's root: "
            << NavigationBaker::kCommand;
    }
}

// The tool writes what it baked, and a second bake of the same scenes makes the same bytes.
TEST(ShippedNavigationBake, TheToolWritesTheFilesItBaked) {
    TestSupport::TempDirectory assets;
    std::ostringstream err;
    std::vector<NavigationBaker::File> files{{"navigation/city.navbake", "baked bytes", 1, 4}};
    std::ostringstream out;
    ASSERT_TRUE(NavigationBaker(assets.Path().string(), err).Write(files, out)) << err.str();
    EXPECT_EQ(TestSupport::TempDirectory::ReadFile(assets.Path() / "navigation/city.navbake"), "baked bytes");
    EXPECT_NE(out.str().find("navigation/city.navbake: 1 tiles"), std::string::npos) << out.str();
}

// Nine bytes of the city's bake changed and its checksum made again: the level loads, its tiles
// built from the scene, and the log names the file and the tile (it crashed inside Detour once).
TEST(ShippedNavigationBake, ACityBakeWithAWrongTileUnderAValidChecksumIsBuiltAroundAndSaidSo) {
    TestSupport::TempDirectory assets;
    TestSupport::TempDirectory data;
    std::filesystem::copy(kAssets, assets.Path(), std::filesystem::copy_options::recursive);
    const std::filesystem::path bake = assets.Path() / "navigation/city.navbake";
    std::string bytes = TestSupport::TempDirectory::ReadFile(bake);
    TestSupport::ChangeNineBytes(bytes);
    TestSupport::TempDirectory::WriteFile(bake, bytes);

    const std::string trace = (data.Path() / "trace.jsonl").string();
    const std::vector<std::string> args{
        "--assets", assets.Path().string(), "--data-dir", data.Path().string(), "--frames", "3", "--trace",
        trace};
    const TestSupport::RunnerResult run = TestSupport::RunRunner(args);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string written = TestSupport::TempDirectory::ReadFile(trace);
    EXPECT_NE(
        written.find("navigation: the baked tiles navigation/city.navbake cannot be used, the tiles are "
                     "built: corrupt: tile ("),
        std::string::npos)
        << written.substr(0, 2000);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace NavigationBakeTests
