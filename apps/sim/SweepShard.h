#pragma once

// A balance sweep cut into shards that run apart (thegame-sim --sweep SEEDS --shard K/N, each on a
// machine of a cluster) and merged again (thegame-sim --sweep-merge FILES...) into exactly the table
// and report of the sweep played whole.
//
// A shard writes JSON Lines on standard output: first its header,
//     {"sweep":{"seeds":"1-200","configs":[],"player":"the autopilot
//     plays","command":"...","stuckAfter":120},
//      "shard":2,"shards":4}
// then one line for each of its runs as it finishes, in any order: a finished run with its result
// (RunSummary::Result::ToJson), a failed one with its seed and reason; `set` is the index of its
// configuration in "configs" (0 without --sweep-config):
//     {"set":0,"result":{"seed":7,...}}
//     {"set":0,"seed":8,"failed":"exit code 2: ...","refused":true}
// The runs of the sweep are its seeds times its configurations, seed by seed; shard K of N plays
// those whose place in that order, counted from 0, leaves K - 1 when divided by N.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/RunSummary.h"
#include "sim/SimOptions.h"
#include "sim/SweepPlan.h"
#include "sim/SweepStats.h"

namespace TheGame::Sim {

class SweepShard {
public:
    /// Whether `shard` plays the run at `index` of the sweep's order.
    static bool Plays(const SimOptions::Shard& shard, std::size_t index) {
        return index % static_cast<std::size_t>(shard.count) == static_cast<std::size_t>(shard.index - 1);
    }
    static std::string Header(const SweepPlan& plan, const SimOptions::Shard& shard);
    /// The line of one run: its result, or else its failure.
    static std::string RunLine(std::size_t set, const std::optional<RunSummary::Result>& result,
                               const SweepFailure& failure, bool refused);

    /// The sweep's exit code: 0 when every run finished, 2 when every run was refused as bad input,
    /// else 1.
    static int ExitCode(int failed, int refused, std::size_t runs);

    /// Reads the shards' `files`, checks that together they are every run of one sweep once, and
    /// prints its table on `out` (and writes `report`, unless empty), as the sweep played whole
    /// does; its exit code. A file that is not a shard, shards of different sweeps, a shard or a run
    /// missing or given twice: a line on `err` for each fault, nothing on `out`, exit code 2.
    static int Merge(const std::vector<std::string>& files, const std::string& report, std::ostream& out,
                     std::ostream& err);
};

}  // namespace TheGame::Sim
