// A scene file as any text, among the project's own templates: refused with faults that each name
// a file of the assets folder (or the scene) and build nothing, or built, and played a frame.

#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "SceneFuzzWorld.h"

namespace Fuzz {

int Scene(const std::uint8_t* data, std::size_t size) {
    SceneFuzzWorld world;
    const std::filesystem::path file = world.Write("scenes/fuzz.json", Text(data, size));
    const Engine::SceneManager::LoadResult loaded =
        world.Scenes().LoadSceneFile(file, Engine::LoadSceneMode::Single, true);
    if (!loaded.Ok()) {
        world.ExpectFaultsNameAssetFiles(loaded.errors);
        FUZZ_EXPECT(world.context.Roots().empty(), "a refused scene built nodes");
        return 0;
    }
    world.Play();
    return 0;
}

}  // namespace Fuzz
