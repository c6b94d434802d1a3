/*
 * Prepares a game that loads scenes and templates from a copied assets folder, and judges what
 * comes of it. The constructor registers the types, sets the store and points the scene manager at
 * the copy, all of which a load relies on. A target then calls Write before loading through
 * Scenes(), and passes the faults to ExpectFaultsNameAssetFiles or runs the result with Play.
 */
#include "SceneFuzzWorld.h"

#include <string>

#include "FuzzCheck.h"
#include "game/RegisterGameTypes.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/storage/FileSystem.h"
#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"

namespace Fuzz {

SceneFuzzWorld::SceneFuzzWorld() : assets(AssetsCopy()) {
    TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
    TheGame::Data::DataManager::UseStore(Engine::PreferenceStore::InMemory());
    Scenes().SetAssetRoot(assets);
}

Engine::SceneManager& SceneFuzzWorld::Scenes() {
    return context.Service<Engine::SceneManager>();
}

std::filesystem::path SceneFuzzWorld::Write(const std::string& relative, std::string_view text) {
    const std::filesystem::path file = assets / relative;
    if (Engine::FileSystem::Local().WriteFile(file, text)) {
        Fail("cannot write " + file.string());
    }
    written.push_back(file);
    return file;
}

void SceneFuzzWorld::ExpectFaultsNameAssetFiles(const std::vector<Engine::JsonError>& errors) {
    for (const Engine::JsonError& error : errors) {
        const std::filesystem::path source(error.source);
        // The comparison works on the path text alone, so the named file need not exist. A path
        // outside gives a leading "..", and a relative source against an absolute root gives an
        // empty path; both fail.
        const std::filesystem::path inside = source.lexically_relative(assets);
        FUZZ_EXPECT(!inside.empty() && *inside.begin() != "..",
                    "a fault that names no file of the assets folder: " + error.ToString());
        FUZZ_EXPECT(!error.message.empty() && error.ToString().find('\n') == std::string::npos,
                    "a fault that is not one line: " + error.ToString());
    }
}

void SceneFuzzWorld::Play() {
    // Several steps, 0.05 seconds in all, also reach code that first acts after the opening frame.
    for (int frame = 0; frame < 3; ++frame) {
        context.Step(1.0f / 60.0f);
    }
}

}  // namespace Fuzz
