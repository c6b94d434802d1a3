// The mesh catalogue as any text: refused with faults that name it and keep the catalogue in use,
// or read into distinct names that are not empty.

#include <set>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/storage/FileSystem.h"

namespace Fuzz {

int Meshes(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = Scratch("meshes") / "catalogue.json";
    if (Engine::FileSystem::Local().WriteFile(file, Text(data, size))) {
        return 0;
    }
    Engine::MeshCatalogue catalogue;
    catalogue.Use({"kept"});
    const std::vector<Engine::JsonError> errors = catalogue.LoadFile(file);
    if (!errors.empty()) {
        for (const Engine::JsonError& error : errors) {
            FUZZ_EXPECT(error.source == file.string(),
                        "a fault that names another file: " + error.ToString());
        }
        FUZZ_EXPECT(catalogue.Names() == std::vector<std::string>{"kept"},
                    "a faulty catalogue changed the names");
        return 0;
    }
    std::set<std::string> names;
    for (const std::string& name : catalogue.Names()) {
        FUZZ_EXPECT(!name.empty() && names.insert(name).second, "an empty or repeated mesh name: " + name);
    }
    return 0;
}

}  // namespace Fuzz
