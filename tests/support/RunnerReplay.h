#pragma once

// Replays an input script in thegame-sim, in-process, and reports where the hero ended and the
// progress record the run left: what a recording of the desktop window is checked against.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <map>
#include <sstream>
#include <string>

#include "platform/data/JsonDocument.h"
#include "sim/SimRunner.h"
#include "support/TempDirectory.h"

namespace TestSupport {

/// Where a run of the runner had the hero at the end of each frame, and the record it left.
struct RunnerOutcome {
    std::map<std::uint64_t, glm::vec3> hero;
    std::string record;

    glm::vec3 HeroAt(std::uint64_t frame) const {
        const auto found = hero.find(frame);
        return found == hero.end() ? glm::vec3(NAN) : found->second;
    }
};

/// The positions of "hero" in a JSON Lines trace, by frame.
inline std::map<std::uint64_t, glm::vec3> HeroPositions(const std::filesystem::path& trace) {
    std::istringstream lines(TempDirectory::ReadFile(trace));
    std::map<std::uint64_t, glm::vec3> positions;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"position\"") == std::string::npos) {
            continue;
        }
        const Engine::JsonDocument event = Engine::JsonDocument::Parse(line, "trace");
        const std::optional<Engine::JsonValue> value = event.Root().Member("value");
        const std::optional<Engine::JsonValue> frame = event.Root().Member("frame");
        glm::vec3 position(NAN);
        for (int i = 0; value && i < 3; ++i) {
            position[i] =
                static_cast<float>(value->At(static_cast<std::size_t>(i))->GetDouble().value_or(NAN));
        }
        positions[frame ? static_cast<std::uint64_t>(frame->GetInt64().value_or(-1)) : 0] = position;
    }
    return positions;
}

/// Runs the runner with `options` (assets, input, seed ...) for `frames` frames from a fresh data
/// directory, tracing the hero.
inline RunnerOutcome RunInRunner(TheGame::Sim::SimOptions options, std::uint64_t frames) {
    TempDirectory data;
    options.dataDir = data.Path().string();
    options.frames = frames;
    options.trace = (data.Path() / "trace.jsonl").string();
    options.watch = {"hero"};
    options.printSave = true;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(TheGame::Sim::Run(options, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    RunnerOutcome outcome;
    outcome.hero = HeroPositions(options.trace);
    outcome.record = out.str();
    if (!outcome.record.empty() && outcome.record.back() == '\n') {
        outcome.record.pop_back();
    }
    return outcome;
}

inline RunnerOutcome ReplayInRunner(const std::string& assets, const std::filesystem::path& input,
                                    std::uint64_t frames) {
    TheGame::Sim::SimOptions options;
    options.assets = assets;
    options.input = input.string();
    return RunInRunner(std::move(options), frames);
}

/// The first of the runner's frames, at its 1/60 s, after which exactly `steps` fixed steps of
/// 0.02 s have run.
inline std::uint64_t RunnerFramesFor(std::uint64_t steps) {
    return static_cast<std::uint64_t>(std::ceil(static_cast<double>(steps) * 0.02 * 60.0 - 1e-6));
}

}  // namespace TestSupport
