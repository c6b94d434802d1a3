/*
 * Loads each scene from index 1 on, once for each number of completed stages, steps it until no
 * navigation surface has updates pending, and turns the tiles left in the shared cache into files.
 * Each load has a context of its own; the loads of one level pass on only the cache and the file
 * names collected. Bake keeps its results in memory and Write puts them on disk, so Bake has to
 * succeed first. The first fault ends either method with false.
 */
#include "sim/NavigationBaker.h"

#include <fmt/format.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "platform/core/Context.h"
#include "platform/navigation/NavTileBake.h"
#include "platform/navigation/NavTileCache.h"
#include "platform/navigation/Navigation.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/ScratchDirectory.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "session/LevelLoader.h"

namespace TheGame::Sim {

namespace {

constexpr const char* kProgram = "thegame-sim";
constexpr float kFrameTime = 1.0f / 60.0f;
// The updates asked for in the first frames land a few frames later; a level whose updates are
// still pending after ten seconds of game time keeps asking for them.
constexpr int kMostFrames = 600;

std::vector<Engine::NavigationSurface*> Surfaces(Engine::Context& context) {
    return context.Service<Engine::Navigation>().Surfaces();
}

// One surface with work left is enough; a level without surfaces counts as finished.
bool Pending(Engine::Context& context) {
    for (Engine::NavigationSurface* surface : Surfaces(context)) {
        if (surface->PendingUpdates() > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool NavigationBaker::Bake(std::vector<File>& files) {
    Session::LevelLoader loader(kProgram, assets, err);
    // The build list and the stage count, from a context of their own.
    int sceneCount = 0;
    std::size_t stageCount = 0;
    {
        std::unique_ptr<Engine::Context> context = loader.MakeContext(0);
        if (!context || !loader.LoadAssets(*context)) {
            return false;
        }
        sceneCount = context->Service<Engine::SceneManager>().SceneCount();
        stageCount = Configurations::GameConfigLoader::Config(*context).LevelProgression.size();
    }
    std::map<std::string, std::vector<Engine::NavTileBake::Tile>> tiles;
    for (int index = 1; index < sceneCount; ++index) {
        // The loads of one level share their tiles: each builds only what the ones before it lacked.
        auto cache = std::make_shared<Engine::NavTileCache>();
        std::vector<std::string> names;
        // Runs one time more than there are stages, since having completed none is a case too:
        // three stages give loads with 0, 1, 2 and 3 completed.
        for (std::size_t stage = 0; stage <= stageCount; ++stage) {
            // The baker's fresh progress, removed after this stage (made first, so that it goes last).
            const Engine::ScratchDirectory data("thegame-bake");
            if (!data.Made()) {
                return loader.Fail(fmt::format("no directory for the baker's progress: {}", data.Error()));
            }
            std::unique_ptr<Engine::Context> context = loader.MakeContext(0);
            if (!context || !loader.LoadAssets(*context) ||
                !loader.OpenProgress(*context, data.Path().string(), true)) {
                return false;
            }
            Data::Data& progress = Data::DataManager::Current(*context);
            // Put in the progress before ChooseLevel and LoadLevel, since no argument of theirs
            // says which scene and stage this round is for.
            progress.currentLevel = index;
            progress.currentStage = static_cast<int>(stage);
            // The cache is handed over before the level loads, so that no build of this load comes
            // ahead of it.
            context->Service<Engine::Navigation>().ShareTileCache(cache);
            Session::LevelLoader::Level level;
            if (!loader.ChooseLevel(*context, {}, level) || !loader.LoadLevel(*context, level)) {
                return false;
            }
            // The tiles come from the builds, never from the files being made again.
            for (Engine::NavigationSurface* surface : Surfaces(*context)) {
                if (!surface->bake.empty()) {
                    names.push_back(surface->bake);
                    surface->bake.clear();
                }
            }
            int frames = 0;
            // Steps once before asking, and at most 600 times: the count reaches kMostFrames after
            // the 600th step and ends the loop.
            do {
                context->Step(kFrameTime);
            } while (Pending(*context) && ++frames < kMostFrames);
            // The loop also ends when the count runs out, so the surfaces are asked again to tell
            // that from a finish.
            if (Pending(*context)) {
                return loader.Fail(
                    fmt::format("{}: the navigation updates of stage {} never end", level.scenePath, stage));
            }
        }
        const Engine::NavTileBake made = Engine::NavTileBake::FromCache(*cache);
        // A file gets the whole cache of its level, and a name used by several levels gathers the
        // tiles of each.
        for (const std::string& name : names) {
            std::vector<Engine::NavTileBake::Tile>& into = tiles[name];
            into.insert(into.end(), made.Tiles().begin(), made.Tiles().end());
        }
    }
    // Touched only once all levels are built, so a failed bake leaves the caller's list as it was.
    files.clear();
    for (auto& [name, fileTiles] : tiles) {
        const Engine::NavTileBake bake(std::move(fileTiles));
        files.push_back(File{name, bake.Serialize(), bake.Tiles().size(), bake.DataBytes()});
    }
    return true;
}

// Stops at the first file that fails; the files renamed before it stay in place.
bool NavigationBaker::Write(const std::vector<File>& files, std::ostream& out) {
    Engine::FileSystem& fs = Engine::FileSystem::Local();
    for (const File& file : files) {
        const std::filesystem::path path = std::filesystem::path(assets) / file.name;
        const std::filesystem::path temporary = path.string() + ".tmp";
        std::optional<Engine::FileError> error = fs.PrepareDirectory(path.parent_path());
        if (!error) {
            error = fs.WriteFileDurably(temporary, file.bytes);
        }
        if (!error) {
            error = fs.Rename(temporary, path);
        }
        // Whichever of the three steps failed first ends up here, since a later step runs only
        // without an error.
        if (error) {
            fs.Remove(temporary);
            err << kProgram << ": " << error->ToString() << '\n';
            return false;
        }
        out << fmt::format("{}: {} tiles, {} bytes of tile data, {} bytes\n", path.generic_string(),
                           file.tiles, file.dataBytes, file.bytes.size());
    }
    return true;
}

}  // namespace TheGame::Sim
