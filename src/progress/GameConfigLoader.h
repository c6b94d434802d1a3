#pragma once

// Hands out the one game configuration. On first use it reads the configuration asset; the
// runner, tools and tests can read another file or hand in a configuration of their own first.
// The loaded configuration belongs to the engine context, so every test starts without one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/JsonError.h"
#include "progress/GameConfig.h"

namespace Engine {
class Context;
class JsonDocument;
}  // namespace Engine

namespace TheGame::Configurations {

/// The configuration asset loader.
class GameConfigLoader {
public:
    /// The configuration asset, relative to the working directory (the project's root).
    static constexpr std::string_view kDefaultPath = "assets/config/game_config.json";

    /// A configuration read from a file or a text, or every fault that kept it from being used.
    struct Loaded {
        std::optional<GameConfig> config;
        std::vector<Engine::JsonError> errors;

        bool Ok() const { return config.has_value(); }
    };

    /// The one configuration. Read from kDefaultPath on first use; when that fails, a minimal
    /// configuration the game can run on (one stage, one row per table) stands in and Errors()
    /// says why.
    static const GameConfig& Config();
    /// Why the configuration in use is not the asset's; empty when it is.
    static const std::vector<Engine::JsonError>& Errors();

    /// Reads and checks a configuration without putting it in use.
    static Loaded ReadFile(const std::filesystem::path& path);
    static Loaded ReadText(std::string_view text, std::string source);

    /// Reads a file and, when it is sound, puts it in use. Returns the faults; on any, the
    /// configuration in use stays as it was.
    static std::vector<Engine::JsonError> LoadFile(const std::filesystem::path& path);
    /// Puts a configuration in use (tests, tools). It should satisfy what ReadText checks.
    static void Use(GameConfig config);

    /// Made by the engine context on first use; use the static members.
    explicit GameConfigLoader(Engine::Context& context);

private:
    static GameConfigLoader& Instance();
    static Loaded FromDocument(const Engine::JsonDocument& document);

    std::optional<GameConfig> config;
    std::vector<Engine::JsonError> errors;
};

}  // namespace TheGame::Configurations
