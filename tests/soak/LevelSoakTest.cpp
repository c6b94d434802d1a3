// Long runs of the default level under the sanitizers: what exists (nodes and behaviours, models
// in the registry, running routines, allocated memory) stays on a plateau instead of growing with
// the time played, and loading and unloading the level over and over leaves nothing behind.
//
// Sized for CI (seconds); THEGAME_SOAK_SECONDS (game seconds played, for example 3600) and
// THEGAME_SOAK_LOADS (level loads) make the long form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/ModelRegistry.h"
#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/scenedata/ProjectSettings.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Joystick.h"
#include "progress/GameConfigLoader.h"
#include "support/InMemoryProgress.h"

// The bytes the program holds, as AddressSanitizer counts them (its public interface; g++ ships
// the library but not the header that declares it).
#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define THEGAME_ALLOCATED_BYTES() __sanitizer_get_current_allocated_bytes()
#else
#define THEGAME_ALLOCATED_BYTES() static_cast<std::size_t>(0)
#endif

namespace {
namespace THEGAME_FILE_ID {

const std::filesystem::path kAssets = std::filesystem::path(THEGAME_SOURCE_DIR) / "assets";
constexpr float kFrame = 1.0f / 60.0f;

int FromEnvironment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

/// What exists at one moment of a run.
struct Census {
    std::size_t objects = 0;
    std::size_t models = 0;
    std::size_t routines = 0;
    std::size_t bytes = 0;
};

class LevelSoak : public testing::Test {
protected:
    void SetUp() override {
        Engine::ProjectSettings settings;
        ASSERT_TRUE(Engine::ProjectSettings::Load(kAssets, settings).empty());
        context = std::make_unique<Engine::Context>(settings.ForEngine(7));
        TheGame::RegisterGameTypes(context->Service<Engine::TypeRegistry>());
        TestSupport::UseInMemoryProgress();
        ASSERT_TRUE(
            TheGame::Configurations::GameConfigLoader::LoadFile(kAssets / "config" / "game_config.json")
                .empty());
        Scenes().SetAssetRoot(kAssets);
        ASSERT_TRUE(Scenes().LoadBuildList().empty());
        ASSERT_TRUE(Scenes().LoadScene(0, Engine::LoadSceneMode::Single).Ok());
    }
    void TearDown() override { context.reset(); }

    Engine::SceneManager& Scenes() { return context->Service<Engine::SceneManager>(); }
    Engine::SceneHandle LoadLevel() {
        const auto loaded = Scenes().LoadScene(1, Engine::LoadSceneMode::Additive, true);
        EXPECT_TRUE(loaded.Ok()) << (loaded.errors.empty() ? "" : loaded.errors.front().ToString());
        return loaded.scene;
    }
    void Play(double seconds) {
        const auto frames = static_cast<int>(std::lround(seconds / static_cast<double>(kFrame)));
        for (int frame = 0; frame < frames; ++frame) {
            context->Step(kFrame);
        }
    }
    Census Count() const {
        return Census{context->LiveObjects(), context->Service<TheGame::Models::ModelRegistry>().Count(),
                      context->Routines().RunningCount(), THEGAME_ALLOCATED_BYTES()};
    }

    std::unique_ptr<Engine::Context> context;
};

// The hero walks the level round and round, as the scripted walk does, for the time of the run.
TEST_F(LevelSoak, ALongRunStaysOnAPlateau) {
    LoadLevel();
    Engine::Node* stick = Scenes().FindNode("joystick");
    ASSERT_NE(stick, nullptr);
    Engine::Joystick* joystick = stick->GetBehaviour<Engine::Joystick>();
    ASSERT_NE(joystick, nullptr);
    const float walk[][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0.7f, 0.7f}, {0, 0}};

    const int seconds = FromEnvironment("THEGAME_SOAK_SECONDS", 240);
    constexpr int kSampleEvery = 20;  // game seconds
    std::vector<Census> samples;
    for (int second = 0; second < seconds; ++second) {
        const float* axes = walk[static_cast<std::size_t>(second / 2) % std::size(walk)];
        joystick->SetAxes(axes[0], axes[1]);
        Play(1.0);
        if ((second + 1) % kSampleEvery == 0) {
            samples.push_back(Count());
        }
    }
    ASSERT_GE(samples.size(), 4u);

    // The first half is where the level warms up; the second may not grow beyond it.
    const std::size_t half = samples.size() / 2;
    const auto most = [&](std::size_t from, std::size_t to, auto field) {
        std::size_t top = 0;
        for (std::size_t i = from; i < to; ++i) {
            top = std::max(top, samples[i].*field);
        }
        return top;
    };
    EXPECT_LE(most(half, samples.size(), &Census::objects), most(0, half, &Census::objects) + 16);
    EXPECT_LE(most(half, samples.size(), &Census::models), most(0, half, &Census::models) + 4);
    EXPECT_LE(most(half, samples.size(), &Census::routines), most(0, half, &Census::routines) + 4);
    const std::size_t warm = most(0, half, &Census::bytes);
    EXPECT_LE(most(half, samples.size(), &Census::bytes), warm + warm / 16 + (std::size_t{1} << 18))
        << "memory grows with the time played";
}

TEST_F(LevelSoak, LoadingAndUnloadingTheLevelLeavesNothingBehind) {
    const Census before = Count();
    const int loads = FromEnvironment("THEGAME_SOAK_LOADS", 40);
    std::size_t bytesAfterFirst = 0;
    for (int load = 0; load < loads; ++load) {
        const Engine::SceneHandle level = LoadLevel();
        Play(0.5);
        bool unloaded = false;
        Scenes().UnloadSceneAsync(level, [&] { unloaded = true; });
        Play(2 * kFrame);
        ASSERT_TRUE(unloaded) << "load " << load;
        const Census after = Count();
        ASSERT_EQ(after.objects, before.objects) << "load " << load << " left nodes or behaviours";
        ASSERT_EQ(after.models, before.models) << "load " << load << " left models in the registry";
        ASSERT_EQ(after.routines, before.routines) << "load " << load << " left routines running";
        if (load == 0) {
            bytesAfterFirst = after.bytes;  // templates and types are cached from the first load on
        }
    }
    EXPECT_LE(Count().bytes, bytesAfterFirst + bytesAfterFirst / 10 + (std::size_t{1} << 20))
        << "each load leaves memory behind";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
