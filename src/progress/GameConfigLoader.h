#pragma once

// Hands out the one game configuration of an engine context. On first use it reads the
// configuration asset from the assets folder set with SetAssetRoot; the runner, tools and tests can
// read another file or hand in a configuration of their own first. The loaded configuration
// belongs to the engine context, so every test starts without one.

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
    /// The configuration asset, relative to the assets folder.
    static constexpr std::string_view kAssetPath = "config/game_config.json";

    /// A configuration read from a file or a text, or every fault that kept it from being used.
    struct Loaded {
        std::optional<GameConfig> config;
        std::vector<Engine::JsonError> errors;

        bool Ok() const { return config.has_value(); }
    };

    /// The configuration of `context`. Read from kAssetPath under the assets folder on first use;
    /// when that fails (or no assets folder was set), a minimal configuration the game can run on
    /// (one stage, one row per table) stands in and Errors() says why. The saved progress is
    /// neither checked against a stand-in nor saved while one is in use.
    static const GameConfig& Config(Engine::Context& context);
    /// Why the configuration in use is not the asset's; empty when it is.
    static const std::vector<Engine::JsonError>& Errors(Engine::Context& context);
    /// True while the stand-in is in use (after a first use that could not read the asset).
    static bool UsesStandIn(Engine::Context& context);
    /// The assets folder the first use reads from; nothing is read before one is set.
    static void SetAssetRoot(Engine::Context& context, std::filesystem::path root);

    /// The same for the engine context made last (the game's front end).
    static const GameConfig& Config();
    static const std::vector<Engine::JsonError>& Errors();

    /// Reads and checks a configuration without putting it in use.
    static Loaded ReadFile(const std::filesystem::path& path);
    static Loaded ReadText(std::string_view text, std::string source);

    /// Reads a file and, when it is sound, puts it in use. Returns the faults; on any, the
    /// configuration in use stays as it was.
    static std::vector<Engine::JsonError> LoadFile(Engine::Context& context,
                                                   const std::filesystem::path& path);
    /// Puts a configuration in use (tests, tools). It should satisfy what ReadText checks.
    static void Use(Engine::Context& context, GameConfig config);
    static std::vector<Engine::JsonError> LoadFile(const std::filesystem::path& path);
    static void Use(GameConfig config);

    /// Made by the engine context on first use; use the static members.
    explicit GameConfigLoader(Engine::Context& context);

private:
    static GameConfigLoader& Of(Engine::Context& context);
    static Loaded FromDocument(const Engine::JsonDocument& document);

    std::optional<GameConfig> config;
    std::vector<Engine::JsonError> errors;
    std::optional<std::filesystem::path> assetRoot;
    bool standIn = false;
};

}  // namespace TheGame::Configurations
