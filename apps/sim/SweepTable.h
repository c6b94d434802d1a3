#pragma once

// The balance sweep's text table: for each configuration, how many runs reached each milestone of the
// first level and the spread of the game time it took, the hero's deaths and the coins, when each
// upgrade was bought, the seeds that did not complete the level and those whose run failed.

#include <ostream>
#include <vector>

#include "sim/SweepPlan.h"
#include "sim/SweepStats.h"

namespace TheGame::Sim {

/// The table of `sets` (one per configuration of `plan`, results in any order).
void PrintSweepTable(const SweepPlan& plan, const std::vector<SweepSet>& sets, std::ostream& out);

}  // namespace TheGame::Sim
