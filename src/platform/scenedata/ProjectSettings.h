#pragma once

// The engine's settings for the project, kept in `project_settings.json` beside the build list:
// the fixed physics step and the most frame time one frame may feed into the fixed steps.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/Context.h"
#include "platform/data/JsonError.h"

namespace Engine {

///     {"fixedStep": 0.02, "maximumStep": 0.333}
struct ProjectSettings {
    static constexpr const char* kFileName = "project_settings.json";

    float fixedStep = 0.02f;
    float maximumStep = 0.333f;

    /// Reads `<assetRoot>/project_settings.json`; on any fault `settings` stays as it was. Absent
    /// members keep their defaults; a fixed step must be above 0 and the maximum step at least one
    /// fixed step.
    static std::vector<JsonError> Load(const std::filesystem::path& assetRoot, ProjectSettings& settings);

    EngineSettings ForEngine(std::uint32_t seed) const {
        return EngineSettings{fixedStep, maximumStep, seed};
    }
};

}  // namespace Engine
