// What one save of the progress costs the frame: the record's text alone; a save through the
// preference store, which writes a temporary file and leaves the flush to the disk to a background
// thread; and, for comparison, the same file written, flushed and renamed in the frame, as saves
// were before. The last two are the figures to compare: the frame's share of a save against the
// fsync it no longer waits for. The files are written beside the system's temporary files, on the
// disk they are on, which decides what a flush costs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchDirectory.h"
#include "platform/core/Context.h"
#include "platform/storage/LocalFileSystem.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "progress/GameConfigLoader.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Data::DataManager;

TheGame::Configurations::GameConfig Tables() {
    TheGame::Configurations::GameConfig config;
    config.LevelProgression.resize(3);
    config.UpgradesLevel.resize(6);
    config.UpgradesSpeed.resize(5);
    config.UpgradesStack.resize(5);
    config.UpgradesIncome.resize(5);
    return config;
}

void EarnACoin() {
    DataManager::Current().currentCoins.SetValue(DataManager::Current().currentCoins.Value() + 1);
}

void SaveText(benchmark::State& state) {
    Engine::Context context;
    TheGame::Configurations::GameConfigLoader::Use(Tables());
    DataManager::UseStore(Engine::PreferenceStore::InMemory());
    for (auto _ : state) {
        EarnACoin();
        benchmark::DoNotOptimize(DataManager::Save());
    }
}
BENCHMARK(SaveText);

// The frame's cost of a save that reaches the disk: the flush happens on the store's own thread.
void SaveToDisk(benchmark::State& state) {
    BenchDirectory directory;
    Engine::Context context;
    TheGame::Configurations::GameConfigLoader::Use(Tables());
    auto store = Engine::PreferenceStore::Open(directory.Path());
    DataManager::UseStore(store);
    for (auto _ : state) {
        EarnACoin();
        if (DataManager::Save().has_value()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    if (store->Flush().has_value()) {
        state.SkipWithError("flush failed");
    }
}
BENCHMARK(SaveToDisk)->Unit(benchmark::kMicrosecond);

// The same, one save a frame as the game makes them (a frame's 16 ms apart), so that each save finds
// the previous one's flush finished: the figure without the contention of saves back to back.
void SaveToDiskOncePerFrame(benchmark::State& state) {
    BenchDirectory directory;
    Engine::Context context;
    TheGame::Configurations::GameConfigLoader::Use(Tables());
    auto store = Engine::PreferenceStore::Open(directory.Path());
    DataManager::UseStore(store);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        EarnACoin();
        state.ResumeTiming();
        if (DataManager::Save().has_value()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    if (store->Flush().has_value()) {
        state.SkipWithError("flush failed");
    }
}
// A fixed count: the sleeps are not timed, so a time limit would run them for minutes.
BENCHMARK(SaveToDiskOncePerFrame)->Iterations(60)->Unit(benchmark::kMicrosecond);

void SaveTextOncePerFrame(benchmark::State& state) {
    Engine::Context context;
    TheGame::Configurations::GameConfigLoader::Use(Tables());
    DataManager::UseStore(Engine::PreferenceStore::InMemory());
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        EarnACoin();
        state.ResumeTiming();
        benchmark::DoNotOptimize(DataManager::Save());
    }
}
BENCHMARK(SaveTextOncePerFrame)->Iterations(60)->Unit(benchmark::kMicrosecond);

// What the frame waited for before: the same text written, flushed, renamed and the directory
// flushed, all in the frame.
void SaveToDiskFlushedInTheFrame(benchmark::State& state) {
    BenchDirectory directory;
    Engine::Context context;
    TheGame::Configurations::GameConfigLoader::Use(Tables());
    DataManager::UseStore(Engine::PreferenceStore::InMemory());
    Engine::LocalFileSystem files;
    const std::filesystem::path file = directory.Path() / "prefs.json";
    const std::filesystem::path temporary = directory.Path() / "prefs.json.tmp";
    for (auto _ : state) {
        EarnACoin();
        const std::string text =
            "{\n  \"DATA\": " + TheGame::Data::DataText::Write(DataManager::Current()) + "\n}\n";
        if (files.WriteFileDurably(temporary, text) || files.Rename(temporary, file) ||
            files.SyncDirectory(directory.Path())) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(SaveToDiskFlushedInTheFrame)->Unit(benchmark::kMicrosecond);

}  // namespace THEGAME_FILE_ID
}  // namespace
