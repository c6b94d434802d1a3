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

    /// The range of both steps, in seconds: a frame runs at most a thousand fixed steps.
    static constexpr float kShortestStep = 0.001f;
    static constexpr float kLongestStep = 1.0f;

    float fixedStep = 0.02f;
    float maximumStep = 0.333f;

    /// Reads `<assetRoot>/project_settings.json`; on any fault `settings` stays as it was. Absent
    /// members keep their defaults; the fixed step lies in kShortestStep to kLongestStep, the
    /// maximum step from one fixed step to kLongestStep.
    static std::vector<JsonError> Load(const std::filesystem::path& assetRoot, ProjectSettings& settings);

    EngineSettings ForEngine(std::uint32_t seed) const {
        return EngineSettings{fixedStep, maximumStep, seed};
    }
};

}  // namespace Engine
