#pragma once

// What a balance sweep plays: its seeds, the configurations it plays them on, who plays, and the
// command that plays one of its runs alone. Its table and report are headed by it, and each shard of
// a sweep carries it to the merge, which checks that every shard belongs to the same sweep.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/JsonError.h"
#include "sim/SimOptions.h"

namespace Engine {
class JsonValue;
}  // namespace Engine

namespace TheGame::Sim {

struct SweepOptions {
    /// A run in which nothing advanced for this long (an arrest, a coin, a stage) without completing
    /// its level is stuck, and ends there; the autopilot gives up after as long without progress on
    /// the screen.
    double stuckAfter = 120.0;
    /// Game seconds a run plays at most when the command line gives neither --frames nor --seconds.
    double defaultSeconds = 1800.0;
};

struct SweepPlan {
    /// The seeds as the command line wrote them ("1-200"), and each of them in that order.
    std::string seedsText;
    std::vector<std::uint32_t> seeds;
    /// The configuration files of --sweep-config, each played on every seed; empty: one set of runs
    /// on the configuration of the runs' own command line.
    std::vector<std::string> configs;
    /// "the autopilot plays", or "scripted input FILE".
    std::string player;
    /// The command that plays a run alone, less its configuration and seed (CommandFor adds them).
    std::string command;
    double stuckAfter = 120.0;

    /// The plan of a --sweep command line, whose runs end after `sweep`'s times.
    static SweepPlan Of(const SimOptions& options, const SweepOptions& sweep);

    /// Sets of runs: one per configuration, at least one.
    std::size_t Sets() const { return configs.empty() ? 1 : configs.size(); }
    /// The configuration set `set` plays, as the table names it; empty for the only set of a sweep
    /// without --sweep-config.
    std::string ConfigOf(std::size_t set) const { return configs.empty() ? std::string() : configs[set]; }
    /// A shell command that plays the run of `seed` in set `set` alone, in a data directory of its
    /// own, as the sweep played it.
    std::string CommandFor(std::size_t set, std::uint32_t seed) const;

    /// One line of compact JSON that FromJson reads back.
    std::string ToJson() const;
    static std::optional<SweepPlan> FromJson(const Engine::JsonValue& value,
                                             std::vector<Engine::JsonError>& errors);
    bool operator==(const SweepPlan& other) const = default;
};

/// `word` as one word of a POSIX shell command: as it is when it holds nothing the shell reads,
/// else in single quotes.
std::string ShellWord(const std::string& word);

}  // namespace TheGame::Sim
