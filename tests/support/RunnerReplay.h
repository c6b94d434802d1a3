#pragma once

// Runs thegame-sim in-process and reads what it wrote: its exit code and output, the records of its
// trace; and replays an input script, reporting where the hero ended and the progress record the run
// left: what a recording of the desktop window is checked against.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <glm/vec3.hpp>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/JsonDocument.h"
#include "sim/SimRunner.h"
#include "support/TempDirectory.h"

namespace TestSupport {

/// What a run of the runner's command line gave.
struct RunnerResult {
    int code = -1;
    std::string out;
    std::string err;
};

/// Runs thegame-sim in-process with `args`, the flags after the program's name.
inline RunnerResult RunRunner(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"thegame-sim"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    RunnerResult result;
    result.code = TheGame::Sim::RunSim(static_cast<int>(argv.size()), argv.data(), out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

/// One record of a JSON Lines trace.
struct TraceRecord {
    std::string type;
    double time = 0.0;
    std::int64_t frame = 0;
    Engine::JsonDocument document;

    /// A member as text: a string as it is, anything else as JSON ("" when it is missing).
    std::string Text(const char* member) const {
        auto value = document.Root().Member(member);
        return value ? value->GetString().value_or(value->Dump()) : "";
    }
    std::int64_t Int(const char* member) const {
        auto value = document.Root().Member(member);
        return value ? value->GetInt64().value_or(-1) : -1;
    }
    /// A vector member, [x, y, z] (-1000 each when it is not one).
    glm::vec3 Place(const char* member) const {
        auto value = document.Root().Member(member);
        if (!value || !value->IsArray() || value->Size() != 3) {
            return glm::vec3(-1000.0f);
        }
        return {static_cast<float>(value->At(0)->GetDouble().value_or(-1000)),
                static_cast<float>(value->At(1)->GetDouble().value_or(-1000)),
                static_cast<float>(value->At(2)->GetDouble().value_or(-1000))};
    }
};

/// Every record of a trace's text, in order.
inline std::vector<TraceRecord> ParseTrace(const std::string& text) {
    std::vector<TraceRecord> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        TraceRecord record{"", 0.0, 0, Engine::JsonDocument::Parse(line, "trace")};
        record.type = record.document.Root().Member("type")->GetString().value_or("");
        record.time = record.document.Root().Member("time")->GetDouble().value_or(0.0);
        record.frame = record.document.Root().Member("frame")->GetInt64().value_or(-1);
        records.push_back(std::move(record));
    }
    return records;
}

/// The records of one type (and of one node, unless `node` is empty), in order.
inline std::vector<const TraceRecord*> RecordsOf(const std::vector<TraceRecord>& records,
                                                 const std::string& type, const std::string& node = "") {
    std::vector<const TraceRecord*> found;
    for (const TraceRecord& record : records) {
        if (record.type == type && (node.empty() || record.Text("node") == node)) {
            found.push_back(&record);
        }
    }
    return found;
}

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
