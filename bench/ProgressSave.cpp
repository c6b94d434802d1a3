// What one save of the progress costs: the record's text alone, and the text written through the
// preference store to disk (a flushed temporary file renamed over prefs.json).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/Context.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "progress/GameConfigLoader.h"

namespace {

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

void SaveText(benchmark::State& state) {
    Engine::Context context;
    TheGame::Configurations::GameConfigLoader::Use(Tables());
    DataManager::UseStore(Engine::PreferenceStore::InMemory());
    for (auto _ : state) {
        DataManager::Current().currentCoins.SetValue(DataManager::Current().currentCoins.Value() + 1);
        benchmark::DoNotOptimize(DataManager::Save());
    }
}
BENCHMARK(SaveText);

void SaveToDisk(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "thegame-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    {
        Engine::Context context;
        TheGame::Configurations::GameConfigLoader::Use(Tables());
        DataManager::UseStore(Engine::PreferenceStore::Open(pattern));
        for (auto _ : state) {
            DataManager::Current().currentCoins.SetValue(DataManager::Current().currentCoins.Value() + 1);
            if (DataManager::Save().has_value()) {
                state.SkipWithError("save failed");
                break;
            }
        }
    }
    std::filesystem::remove_all(pattern);
}
BENCHMARK(SaveToDisk)->Unit(benchmark::kMicrosecond);

}  // namespace
