// A template file as any text: refused with faults that each name a file of the assets folder,
// or loaded, instanced twice and played a frame.

#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "SceneFuzzWorld.h"

namespace Fuzz {

int Template(const std::uint8_t* data, std::size_t size) {
    SceneFuzzWorld world;
    world.Write("templates/fuzz.json", Text(data, size));
    std::vector<Engine::JsonError> errors;
    const Engine::TemplateHandle loaded = world.Scenes().LoadTemplate("templates/fuzz.json", errors);
    if (!loaded) {
        FUZZ_EXPECT(!errors.empty(), "refused without a fault");
        world.ExpectFaultsNameAssetFiles(errors);
        return 0;
    }
    FUZZ_EXPECT(errors.empty(), "loaded with faults: " + errors.front().ToString());
    world.context.Instantiate(*loaded, glm::vec3(1.0f, 0.0f, 2.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    world.context.Instantiate(*loaded, glm::vec3(-3.0f, 0.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    world.Play();
    return 0;
}

}  // namespace Fuzz
