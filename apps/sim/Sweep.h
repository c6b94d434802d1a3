#pragma once

// The balance sweep (thegame-sim --sweep SEEDS --jobs N): the level played once per seed (and per
// configuration of --sweep-config) by the autopilot or the scripted input of --input, by up to N
// worker processes at a time, each run in a process, engine context and temporary data directory of
// its own and from a fresh progress record; then the table of SweepTable.h, and the page of
// SweepReport.h with --report. With --shard K/N it plays only its share of the runs and writes them
// as JSON Lines for --sweep-merge (SweepShard.h).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/RunSummary.h"
#include "sim/SimOptions.h"
#include "sim/SimRunner.h"
#include "sim/SweepPlan.h"
#include "sim/SweepStats.h"

namespace TheGame::Sim {

/// One seed's run as a worker plays it, in this process: from a fresh progress in a temporary data
/// directory of its own (removed afterwards), without trace or timeline, played by the autopilot
/// unless the options name a scripted input, on the configuration of `options.config`, until the
/// level is complete, the run is stuck or its time is up. A run the autopilot gave up on is a
/// finished, stuck run.
struct SweepRun {
    int code = 1;
    RunSummary::Result result;
    /// What the run wrote on standard error.
    std::string errors;
};
SweepRun PlaySeed(const SimOptions& options, const SweepOptions& sweep, std::uint32_t seed,
                  const ExtraTypes& extra = {});

/// Plays the sweep of `options` and prints its table on `out` (its shard's lines with --shard) and
/// writes its report; the failures go to `err` as well, and the progress to `progress` (none: no
/// progress shown). Exit code 0 when every run finished (stuck runs finish), else 1; 2 when every
/// run was refused as bad input (which is then the input's fault), when a configuration is bad
/// (said once, before any run) or when the report cannot be written.
int RunSweep(const SimOptions& options, const SweepOptions& sweep, std::ostream& out, std::ostream& err,
             const ExtraTypes& extra = {}, std::ostream* progress = nullptr);

}  // namespace TheGame::Sim
