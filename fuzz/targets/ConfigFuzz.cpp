// The game configuration as any text: refused with faults that all name the file, or read into a
// configuration every reader can rely on (each table and the stage list hold a row, every stage
// names its tile and needs at least one delivery, every number is finite).

#include <cmath>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "progress/GameConfigLoader.h"

namespace Fuzz {

int Config(const std::uint8_t* data, std::size_t size) {
    using TheGame::Configurations::GameConfigLoader;
    const GameConfigLoader::Loaded loaded = GameConfigLoader::ReadText(Text(data, size), "game_config.json");
    if (!loaded.Ok()) {
        FUZZ_EXPECT(!loaded.errors.empty(), "refused without a fault");
        for (const Engine::JsonError& error : loaded.errors) {
            FUZZ_EXPECT(error.source == "game_config.json",
                        "a fault that names another file: " + error.ToString());
            FUZZ_EXPECT(error.ToString().find('\n') == std::string::npos, "one line: " + error.ToString());
        }
        return 0;
    }
    FUZZ_EXPECT(loaded.errors.empty(), "read with faults: " + loaded.errors.front().ToString());
    const TheGame::Configurations::GameConfig& config = *loaded.config;
    FUZZ_EXPECT(!config.LevelProgression.empty() && !config.UpgradesLevel.empty() &&
                    !config.UpgradesSpeed.empty() && !config.UpgradesStack.empty() &&
                    !config.UpgradesIncome.empty(),
                "a table without a row");
    for (const auto& stage : config.LevelProgression) {
        FUZZ_EXPECT(!stage.Tile.empty() && stage.EnemyGoal >= 1, "a stage without a tile or a goal");
        FUZZ_EXPECT(std::isfinite(stage.Position.x) && std::isfinite(stage.Position.y),
                    "a stage at no place");
    }
    for (const auto& row : config.UpgradesSpeed) {
        FUZZ_EXPECT(std::isfinite(row.ModSpeed), "a speed that is no number");
    }
    FUZZ_EXPECT(std::isfinite(config.DefaultCameraSpeed) && std::isfinite(config.DefaultMoveSpeed) &&
                    std::isfinite(config.DefaultAttackRate),
                "a base value that is no number");
    return 0;
}

}  // namespace Fuzz
