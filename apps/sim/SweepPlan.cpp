/*
 * Builds the plan of a sweep from its command line, gives the shell command of any one of its
 * runs, and carries the plan through JSON and back. Of composes the part of the command that the
 * runs share, and CommandFor appends what differs, the configuration and the seed. ToJson writes
 * the seeds as their text alone, so FromJson parses that text again to get the list. ShellWord
 * quotes the file names on their way into a command.
 */
#include "sim/SweepPlan.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "autopilot/Autopilot.h"
#include "platform/data/JsonBuilder.h"
#include "platform/data/JsonObjectReader.h"
#include "platform/data/JsonValue.h"

namespace TheGame::Sim {

// An empty word is quoted too: as '' it keeps its place in the command, where a bare one would
// vanish. One character outside the plain list, such as a space or a non-ASCII byte, is enough to
// quote the whole word: my file.json becomes 'my file.json'.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_./=:@%+,-").find(c) != std::string_view::npos;
    });
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        // The shell knows no escape inside single quotes, so a quote ends the string, adds an
        // escaped quote and opens the string again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

SweepPlan SweepPlan::Of(const SimOptions& options, const SweepOptions& sweep) {
    SweepPlan plan;
    plan.seedsText = options.sweepText;
    plan.seeds = options.sweepSeeds;
    plan.configs = options.sweepConfigs;
    const bool strong = options.pilotStyle == Autopilot::Autopilot::Style::Strong;
    const std::string style(Autopilot::Autopilot::StyleName(options.pilotStyle));
    plan.player = !options.input.empty() ? "scripted input " + options.input
                  : strong               ? std::string("the autopilot plays")
                                         : "the autopilot plays, in the " + style + " style";
    plan.stuckAfter = sweep.stuckAfter;
    // Each run has a data directory of its own; a run played alone gets a fresh one too, and never
    // touches the player's own progress.
    std::string command = "thegame-sim";
    if (options.assets != SimOptions{}.assets) {
        command += " --assets " + ShellWord(options.assets);
    }
    if (!options.scene.empty()) {
        command += " --scene " + ShellWord(options.scene);
    }
    if (!options.config.empty()) {
        command += " --config " + ShellWord(options.config);
    }
    if (options.frameTime != SimOptions{}.frameTime) {
        command += fmt::format(" --frame-time {}", options.frameTime);
    }
    // A frame count wins over seconds. With neither given, the sweep's own limit is written out,
    // so the command always states how long the run may last.
    if (options.frames) {
        command += fmt::format(" --frames {}", *options.frames);
    } else {
        command += fmt::format(" --seconds {}", options.seconds.value_or(sweep.defaultSeconds));
    }
    // This does not go through ShellWord, whose single quotes would keep the shell from running
    // mktemp. The directory is made anew each time the command is run.
    command += " --data-dir \"$(mktemp -d)\"";
    command +=
        options.startSave.empty() ? std::string(" --reset") : " --start-save " + ShellWord(options.startSave);
    command += !options.input.empty() ? " --input " + ShellWord(options.input)
               : strong               ? std::string(" --autopilot")
                                      : " --autopilot --pilot-style " + style;
    plan.command = std::move(command);
    return plan;
}

// With configurations, `set` must be below Sets(), since ConfigOf indexes them unchecked.
std::string SweepPlan::CommandFor(std::size_t set, std::uint32_t seed) const {
    const std::string config = ConfigOf(set);
    return command + (config.empty() ? std::string() : " --config " + ShellWord(config)) +
           fmt::format(" --seed {}", seed);
}

std::string SweepPlan::ToJson() const {
    Engine::JsonBuilder files = Engine::JsonBuilder::Array();
    for (const std::string& config : configs) {
        files.Add(config);
    }
    return Engine::JsonBuilder::Object()
        .Set("seeds", seedsText)
        .Set("configs", std::move(files))
        .Set("player", player)
        .Set("command", command)
        .Set("stuckAfter", stuckAfter)
        .Dump();
}

std::optional<SweepPlan> SweepPlan::FromJson(const Engine::JsonValue& value,
                                             std::vector<Engine::JsonError>& errors) {
    // The caller's list may hold earlier errors, so success means that none were added here, not
    // that the list is empty. Reading goes on after a fault, so one call can report several.
    const std::size_t before = errors.size();
    SweepPlan plan;
    Engine::JsonObjectReader reader(value, errors);
    if (reader.Required("seeds", plan.seedsText)) {
        std::string error;
        if (std::optional<std::vector<std::uint32_t>> seeds = ParseSeeds(plan.seedsText, error)) {
            plan.seeds = std::move(*seeds);
        } else {
            reader.Fault("seeds", error);
        }
    }
    if (const std::optional<Engine::JsonValue> files = reader.RequiredMember("configs")) {
        if (!files->IsArray()) {
            errors.push_back(files->Error(fmt::format("expected an array, found {}", files->KindName())));
        }
        for (std::size_t i = 0; i < files->Size(); ++i) {
            std::string file;
            if (Engine::ReadJson(*files->At(i), file, errors)) {
                plan.configs.push_back(std::move(file));
            }
        }
    }
    reader.Required("player", plan.player);
    reader.Required("command", plan.command);
    reader.Required("stuckAfter", plan.stuckAfter);
    reader.Finish();
    if (errors.size() != before) {
        return std::nullopt;
    }
    return plan;
}

}  // namespace TheGame::Sim
