// project_settings.json as any text: refused with faults that name it and change nothing, or read
// into steps that a frame can run (a fixed step of at least a millisecond, a maximum step of at
// least one fixed step and at most a second).

#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "platform/scenedata/ProjectSettings.h"
#include "platform/storage/FileSystem.h"

namespace Fuzz {

int Settings(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path root = Scratch("settings");
    const std::filesystem::path file = root / Engine::ProjectSettings::kFileName;
    if (Engine::FileSystem::Local().WriteFile(file, Text(data, size))) {
        return 0;
    }
    Engine::ProjectSettings settings;
    settings.fixedStep = 0.01f;
    settings.maximumStep = 0.1f;
    const std::vector<Engine::JsonError> errors = Engine::ProjectSettings::Load(root, settings);
    if (!errors.empty()) {
        for (const Engine::JsonError& error : errors) {
            FUZZ_EXPECT(error.source == file.string(),
                        "a fault that names another file: " + error.ToString());
        }
        FUZZ_EXPECT(settings.fixedStep == 0.01f && settings.maximumStep == 0.1f,
                    "faulty settings changed the steps");
        return 0;
    }
    using Engine::ProjectSettings;
    FUZZ_EXPECT(settings.fixedStep >= ProjectSettings::kShortestStep &&
                    settings.fixedStep <= ProjectSettings::kLongestStep,
                "a fixed step out of range: " + std::to_string(settings.fixedStep));
    FUZZ_EXPECT(
        settings.maximumStep >= settings.fixedStep && settings.maximumStep <= ProjectSettings::kLongestStep,
        "a maximum step out of range: " + std::to_string(settings.maximumStep));
    return 0;
}

}  // namespace Fuzz
