#pragma once

// The balance sweep (thegame-sim --sweep SEEDS --jobs N): the level played once per seed by the
// autopilot (or the scripted input of --input), by up to N worker processes at a time, each run in a
// process, engine context and temporary data directory of its own and from a fresh progress record;
// then a table of percentiles of when the runs reached
// the first level's milestones, how often the hero died, the coins, and the seeds that got stuck.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/RunSummary.h"
#include "sim/SimOptions.h"
#include "sim/SimRunner.h"

namespace TheGame::Sim {

struct SweepOptions {
    /// A run in which nothing advanced for this long (an arrest, a coin, a stage) without completing
    /// its level is stuck, and ends there; the autopilot gives up after as long without progress on
    /// the screen.
    double stuckAfter = 120.0;
    /// Game seconds a run plays at most when the command line gives neither --frames nor --seconds.
    double defaultSeconds = 1800.0;
};

/// A seed whose run did not finish: its exit code (or the signal that ended it) and the first lines
/// it wrote on standard error.
struct SweepFailure {
    std::uint32_t seed = 0;
    std::string reason;
};

/// One seed's run as a worker plays it, in this process: from a fresh progress in a temporary data
/// directory of its own (removed afterwards), without trace or timeline, played by the autopilot
/// unless the options name a scripted input, until the level is complete, the run is stuck or its
/// time is up. A run the autopilot gave up on is a finished, stuck run.
struct SweepRun {
    int code = 1;
    RunSummary::Result result;
    /// What the run wrote on standard error.
    std::string errors;
};
SweepRun PlaySeed(const SimOptions& options, const SweepOptions& sweep, std::uint32_t seed,
                  const ExtraTypes& extra = {});

/// Plays `options.sweepSeeds` and prints the table on `out`; the failures go to `err` as well.
/// Exit code 0 when every run finished (stuck runs finish), else 1 (2 when every run was refused as
/// bad input, which is then the input's fault).
int RunSweep(const SimOptions& options, const SweepOptions& sweep, std::ostream& out, std::ostream& err,
             const ExtraTypes& extra = {});

/// The table RunSweep prints, from results in any order.
void PrintSweepTable(const SimOptions& options, const SweepOptions& sweep,
                     const std::vector<RunSummary::Result>& results,
                     const std::vector<SweepFailure>& failures, std::ostream& out);

/// The `p`-th percentile (0 < p <= 100) of `values` by nearest rank: the smallest value that at least
/// p % of them do not exceed. `values` must not be empty.
double Percentile(std::vector<double> values, double p);

}  // namespace TheGame::Sim
