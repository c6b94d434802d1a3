// A run killed at any moment while it saves: the next run finds every save the killed one finished
// (and at most the one it was in the middle of), prefs.json is never torn, and no temporary file
// outlives the next start. The killed run is a child process saving in a loop; SIGKILL leaves it no
// chance to clean up.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/core/Context.h"
#include "platform/data/JsonDocument.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "progress/GameConfigLoader.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Data::DataManager;

TheGame::Configurations::GameConfig Tables() {
    TheGame::Configurations::GameConfig config;
    config.LevelProgression.resize(3);
    config.UpgradesLevel.resize(3);
    config.UpgradesSpeed.resize(3);
    config.UpgradesStack.resize(3);
    config.UpgradesIncome.resize(3);
    return config;
}

// The child: earns a coin and saves, over and over, and reports each balance it saved once the
// save has returned.
[[noreturn]] void SaveForever(const std::filesystem::path& directory, int report) {
    Engine::Context context;
    TheGame::Configurations::GameConfigLoader::Use(Tables());
    DataManager::UseStore(Engine::PreferenceStore::Open(directory));
    TheGame::Data::Data& data = DataManager::Current();
    for (;;) {
        data.currentCoins.SetValue(data.currentCoins.Value() + 1);
        if (DataManager::Save().has_value()) {
            ::_exit(3);
        }
        const std::int64_t saved = data.currentCoins.Value();
        if (::write(report, &saved, sizeof saved) != static_cast<ssize_t>(sizeof saved)) {
            ::_exit(4);
        }
    }
}

// The coins in prefs.json as it lies on the disk, before any run has looked at it; nothing when
// there is no file yet.
std::optional<int> CoinsOnDisk(const std::filesystem::path& file, std::string& problem) {
    if (!std::filesystem::exists(file)) {
        return std::nullopt;
    }
    const Engine::JsonDocument prefs = Engine::JsonDocument::ReadFile(file);
    if (!prefs.Ok() || !prefs.Root().IsObject() || !prefs.Root().Member("DATA")) {
        problem = "prefs.json is torn: " + TestSupport::TempDirectory::ReadFile(file);
        return std::nullopt;
    }
    TheGame::Data::Data record;
    TheGame::Data::DataText::Read(prefs.Root().Member("DATA")->GetString().value_or(""), record);
    return record.currentCoins.Value();
}

int Rounds() {
    const char* rounds = std::getenv("THEGAME_KILL_ROUNDS");
    return rounds != nullptr ? std::atoi(rounds) : 300;
}

TEST(SaveKillTest, AKilledRunLosesNoFinishedSaveAndLeavesNoTornFile) {
    TestSupport::TempDirectory directory;
    const std::filesystem::path file = directory.Path() / "prefs.json";
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> wait(0, 2000);  // microseconds
    int saved = 20;                                    // the balance the next run must find, at least
    int killedWhileSaving = 0;
    int adoptedFromJournal = 0;  // rounds whose last saves were not yet in prefs.json

    for (int round = 0; round < Rounds(); ++round) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            SaveForever(directory.Path(), pipe[1]);
        }
        ::close(pipe[1]);
        // Most rounds wait for the first save, so that the kill lands among the saves; the others
        // may kill the child while it starts or makes its first.
        int reported = saved;
        std::int64_t balance = 0;
        if (round % 4 != 0 &&
            ::read(pipe[0], &balance, sizeof balance) == static_cast<ssize_t>(sizeof balance)) {
            reported = static_cast<int>(balance);
        }
        ::usleep(static_cast<useconds_t>(wait(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, with " << WEXITSTATUS(status);

        while (::read(pipe[0], &balance, sizeof balance) == static_cast<ssize_t>(sizeof balance)) {
            reported = static_cast<int>(balance);
        }
        ::close(pipe[0]);
        killedWhileSaving += reported > saved ? 1 : 0;

        std::string problem;
        const std::optional<int> onDisk = CoinsOnDisk(file, problem);
        ASSERT_TRUE(problem.empty()) << "round " << round << ": " << problem;
        EXPECT_LE(onDisk.value_or(20), reported + 1) << "round " << round;

        Engine::Context context;
        TheGame::Configurations::GameConfigLoader::Use(Tables());
        DataManager::UseStore(Engine::PreferenceStore::Open(directory.Path()));
        const int found = DataManager::Current().currentCoins.Value();
        EXPECT_TRUE(DataManager::LoadWarnings().empty())
            << "round " << round << ": " << ::testing::PrintToString(DataManager::LoadWarnings());
        ASSERT_TRUE(found == reported || found == reported + 1)
            << "round " << round << ": the killed run had saved " << reported << " coins, the next finds "
            << found;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
            ASSERT_EQ(entry.path().filename(), "prefs.json") << "round " << round << ": left behind";
        }
        adoptedFromJournal += found > onDisk.value_or(20) ? 1 : 0;
        saved = found;
    }
    EXPECT_GT(killedWhileSaving, Rounds() / 2) << "most kills land among the saves";
    // A save returns before its flush, so most kills find the newest saves only in the killed run's
    // journal: the next start has to put them in place.
    EXPECT_GT(adoptedFromJournal, Rounds() / 4)
        << "the next start took the last saves from the killed run's journal in " << adoptedFromJournal
        << " rounds only";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
