#pragma once

// How thegame-sim and thegame-play bring a level up on a fresh engine context, step by step: the
// engine from the project settings with every type scene data can name, the build list, the game
// configuration and the mesh catalogue, the saved progress of the data directory, then the level the progress
// names (or a scene file) beside the scene at build index 0, both checked whole before anything is built.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/data/JsonError.h"

namespace Engine {
class Context;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Session {

/// Each step writes one line for each fault to `err`, under the program's name, and returns false
/// (or nothing) when the program has to end with exit code 2.
class LevelLoader {
public:
    /// Registers types beyond the game's (tests and tools); called after RegisterGameTypes.
    using ExtraTypes = std::function<void(Engine::TypeRegistry& registry)>;

    /// The level scene to play, with or without the scene of build index 0 beside it.
    struct Level {
        int index = 1;
        /// A scene file instead of the build list's scene; empty for the build list's.
        std::string sceneFile;
        /// The scene played, as the trace names it.
        std::string scenePath;
        bool withBase = false;
    };

    LevelLoader(std::string program, std::string assets, std::ostream& err)
        : program(std::move(program)), assets(std::move(assets)), err(err) {}

    /// The game configuration file to read instead of the assets folder's own (--config); empty for
    /// that one. Its scene and mesh names are still those of the assets folder.
    void SetConfigFile(std::string file) { configFile = std::move(file); }

    /// The engine of the project settings, with the game's types (and `extra`) registered.
    std::unique_ptr<Engine::Context> MakeContext(std::uint32_t seed, const ExtraTypes& extra = {});
    /// The build list, the game configuration and the mesh catalogue of the assets folder, and the
    /// configuration checked whole against them (the scenes and meshes it names are there).
    bool LoadAssets(Engine::Context& context);
    /// A progress record is a few hundred bytes; a starting file far beyond that is the wrong file.
    static constexpr std::size_t kMaxStartSaveBytes = 64 * 1024;

    /// The saved progress from the data directory of the flag or the environment; `reset` starts it
    /// afresh, stored at once; a `startSave` file's record, checked whole first, then replaces it,
    /// stored at once. Warnings about the stored text go to `err`.
    bool OpenProgress(Engine::Context& context, const std::string& dataDir, bool reset,
                      const std::string& startSave = {});
    /// The scene file `sceneFile`, or the level the saved progress names (0 and indices outside the
    /// build list mean 1), checked with the scene at build index 0.
    /// With `buildIndex` (--level), that level instead of the saved one, refused when the build list
    /// holds no level there; the progress goes on from it.
    bool ChooseLevel(Engine::Context& context, const std::string& sceneFile, Level& level,
                     std::optional<int> buildIndex = std::nullopt);
    /// Builds the chosen scenes; the level's becomes the active scene.
    bool LoadLevel(Engine::Context& context, const Level& level);

    bool Fail(const std::string& line);
    bool Fail(const std::vector<Engine::JsonError>& errors);

private:
    std::string program;
    std::string assets;
    std::string configFile;
    std::ostream& err;
};

}  // namespace TheGame::Session
