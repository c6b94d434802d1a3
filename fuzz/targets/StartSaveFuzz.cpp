// The file of --start-save as any bytes, read as both programs read it: a file the session takes is
// a whole record of values the game saves (every level in its table, the stage in the level, no
// count below zero, the level in the build list), stored in its compact form and loaded without a
// warning; a file it refuses is refused with lines that name it, and the progress stored before
// stays exactly as it was.

#include <filesystem>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "RecordTables.h"
#include "platform/core/Context.h"
#include "platform/data/JsonDocument.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "progress/GameConfigLoader.h"
#include "session/LevelLoader.h"

namespace Fuzz {

namespace {

// What the player had stored before the run.
constexpr std::string_view kStored =
    R"({"DATA":"{\"currentPass\":3,\"currentLevel\":1,\"currentStage\":1,\"tutorialCompleted\":{\"value\":true},)"
    R"(\"firstArrested\":{\"value\":true},\"firstUpgraded\":{\"value\":true},\"currentCoins\":{\"value\":77},)"
    R"(\"currentUpgradeLevel\":{\"value\":1},\"currentUpgradeSpeed\":{\"value\":1},\"currentUpgradeStack\":{\"value\":1},)"
    R"(\"currentUpgradeIncome\":{\"value\":1}}","volume":"7"})";

std::string StoredBytes(const std::filesystem::path& file) {
    std::string bytes;
    static_cast<void>(Engine::FileSystem::Local().ReadFile(file, bytes));
    return bytes;
}

}  // namespace

int StartSave(const std::uint8_t* data, std::size_t size) {
    using TheGame::Data::DataManager;
    using TheGame::Data::DataText;
    const std::filesystem::path scratch = Scratch("start_save");
    const std::filesystem::path dataDir = scratch / "data";
    const std::filesystem::path file = scratch / "start.json";
    std::filesystem::create_directories(dataDir);
    if (Engine::FileSystem::Local().WriteFile(file, Text(data, size)) ||
        Engine::FileSystem::Local().WriteFile(dataDir / "prefs.json", kStored)) {
        return 0;
    }

    Engine::Context context;
    const TheGame::Configurations::GameConfig tables = RecordTables();
    TheGame::Configurations::GameConfigLoader::Use(context, tables);
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(ProjectAssets());
    FUZZ_EXPECT(scenes.LoadBuildList().empty(), "the project's build list cannot be read");
    std::ostringstream err;
    TheGame::Session::LevelLoader loader("thegame-sim", ProjectAssets().string(), err);
    const bool taken = loader.OpenProgress(context, dataDir.string(), false, file.string());

    if (!taken) {
        FUZZ_EXPECT(
            err.str().find("thegame-sim: ") == 0 && err.str().find(file.string()) != std::string::npos,
            "a refusal that does not name the file: " + err.str());
        FUZZ_EXPECT(StoredBytes(dataDir / "prefs.json") == kStored,
                    "a refused file changed the stored progress");
        return 0;
    }
    FUZZ_EXPECT(err.str().empty(), "a record taken with warnings: " + err.str());
    const TheGame::Data::Data& record = DataManager::Current(context);
    const std::string written = DataText::Write(record);
    FUZZ_EXPECT(InTable(record.currentUpgradeLevel.Value(), tables.UpgradesLevel.size()) &&
                    InTable(record.currentUpgradeSpeed.Value(), tables.UpgradesSpeed.size()) &&
                    InTable(record.currentUpgradeStack.Value(), tables.UpgradesStack.size()) &&
                    InTable(record.currentUpgradeIncome.Value(), tables.UpgradesIncome.size()),
                "an upgrade level outside its table was taken: " + written);
    FUZZ_EXPECT(
        record.currentStage >= 0 && record.currentStage <= static_cast<int>(tables.LevelProgression.size()),
        "a stage outside the level was taken: " + written);
    FUZZ_EXPECT(record.currentPass >= 0 && record.currentCoins.Value() >= 0 && record.currentLevel >= 0 &&
                    record.currentLevel < scenes.SceneCount(),
                "a value the game never saves was taken: " + written);
    FUZZ_EXPECT(DataManager::LoadWarnings(context).empty(), "a record taken loads with warnings");
    FUZZ_EXPECT(!DataManager::Store(context)->Flush().has_value(), "the record taken did not reach the disk");
    const Engine::JsonDocument prefs = Engine::JsonDocument::ReadFile(dataDir / "prefs.json");
    FUZZ_EXPECT(prefs.Ok() && prefs.Root().IsObject() && prefs.Root().Member("DATA") &&
                    prefs.Root().Member("DATA")->GetString() == written,
                "the record was not stored in its compact form: " + StoredBytes(dataDir / "prefs.json"));
    FUZZ_EXPECT(
        prefs.Ok() && prefs.Root().Member("volume") && prefs.Root().Member("volume")->GetString() == "7",
        "storing the record lost another preference");
    return 0;
}

}  // namespace Fuzz
