// build_list.json as any text, beside the project's scenes: refused with faults that name it, or
// read into paths that each name a scene file inside the assets folder.

#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "platform/scenedata/BuildList.h"
#include "platform/storage/FileSystem.h"

namespace Fuzz {

// The input becomes the list file in a copy of the assets and is loaded over a list that already
// has content. That gives two outcomes to check: a refusal that left the list alone, or paths that
// resolve to real files.
int BuildList(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path root = AssetsCopy();
    const std::filesystem::path file = root / Engine::BuildList::kFileName;
    if (Engine::FileSystem::Local().WriteFile(file, Text(data, size))) {
        return 0;
    }
    // The known entry makes a partial load visible: after a refusal the count must still be 1 and
    // path 0 still "kept.json".
    Engine::BuildList list(std::vector<std::string>{"kept.json"});
    const std::vector<Engine::JsonError> errors = Engine::BuildList::Load(root, list);
    if (!errors.empty()) {
        for (const Engine::JsonError& error : errors) {
            FUZZ_EXPECT(error.source == file.string(),
                        "a fault that names another file: " + error.ToString());
        }
        FUZZ_EXPECT(list.Count() == 1 && list.Path(0) == "kept.json",
                    "a faulty list changed the list in use");
        return 0;
    }
    // Both sides are resolved before they are compared, so links and ".." cannot hide where a
    // scene lies. A scene beside the root comes out as "../x.json", whose first part is "..".
    const std::filesystem::path realRoot = std::filesystem::canonical(root);
    for (int i = 0; i < list.Count(); ++i) {
        std::error_code error;
        const std::filesystem::path scene = std::filesystem::canonical(root / list.Path(i), error);
        const std::filesystem::path inside = scene.lexically_relative(realRoot);
        FUZZ_EXPECT(
            !error && std::filesystem::is_regular_file(scene) && !inside.empty() && *inside.begin() != "..",
            "a listed scene that is no file inside the assets folder: " + list.Path(i));
    }
    return 0;
}

}  // namespace Fuzz
