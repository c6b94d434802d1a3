/*
 * Prints, for each configuration, a block of fixed-width rows followed by the seeds that did not
 * pass or failed. PrintSweepTable works out the SweepStats of one set at a time and hands them to
 * PrintSet, which writes its headings and rows through Heading and Line. The position of a set is
 * also the number of its configuration in the plan.
 */
#include "sim/SweepTable.h"

#include <fmt/format.h>

namespace TheGame::Sim {

namespace {

// The widths here and in Line must stay the same, one column of 22 and six of 9, and the five
// labels follow the order of SweepRow::kPercentiles. A longer name is not cut and pushes its row
// to the right.
std::string Heading(const std::string& name, const std::string& reached) {
    return fmt::format("{:<22}{:>9}{:>9}{:>9}{:>9}{:>9}{:>9}\n", name, reached, "min", "p10", "p50", "p90",
                       "max");
}

std::string Line(const SweepRow& row, bool withReached) {
    std::string line = fmt::format("{:<22}{:>9}", row.name, withReached ? row.Reached() : "");
    for (double p : SweepRow::kPercentiles) {
        line += fmt::format("{:>9}", row.Cell(p));
    }
    return line + '\n';
}

void PrintSet(const SweepPlan& plan, std::size_t set, const SweepStats& stats, std::ostream& out) {
    out << fmt::format("{} runs, {} failed; {}\n", stats.runs, stats.failures.size(), plan.player);
    out << Heading("game seconds to", "reached");
    for (const SweepRow& row : stats.milestones) {
        out << Line(row, true);
    }
    out << Heading("per run", "");
    for (const SweepRow& row : stats.perRun) {
        out << Line(row, false);
    }
    if (!stats.purchases.empty()) {
        out << Heading("game seconds to buy", "bought");
        for (const SweepRow& row : stats.purchases) {
            out << Line(row, true);
        }
    }
    const std::size_t stuck = stats.Stuck();
    out << fmt::format(
        "not complete: {} of {} runs: {} stuck (nothing advanced for {} s, or the autopilot gave up), {} out "
        "of "
        "time\n",
        stats.unfinished.size(), stats.runs, stuck, SweepNumber(plan.stuckAfter),
        stats.unfinished.size() - stuck);
    for (const SweepUnfinished& run : stats.unfinished) {
        out << fmt::format("  seed {}: {}\n", run.seed, run.Describe());
    }
    for (const SweepFailure& failure : stats.failures) {
        out << fmt::format("failed: seed {}: {}\n", failure.seed, failure.reason);
    }
    // Both lists are sorted by seed, so this picks the lowest seed that did not pass, or else the
    // lowest that failed; with neither, no command is printed.
    const std::uint32_t* example = !stats.unfinished.empty() ? &stats.unfinished.front().seed
                                   : !stats.failures.empty() ? &stats.failures.front().seed
                                                             : nullptr;
    if (example != nullptr) {
        out << fmt::format("play seed {} alone: {}\n", *example, plan.CommandFor(set, *example));
    }
}

}  // namespace

void PrintSweepTable(const SweepPlan& plan, const std::vector<SweepSet>& sets, std::ostream& out) {
    for (std::size_t set = 0; set < sets.size(); ++set) {
        if (!plan.configs.empty()) {
            out << fmt::format("{}configuration {}\n", set > 0 ? "\n" : "", plan.ConfigOf(set));
        }
        PrintSet(plan, set, SweepStats::Of(sets[set], plan.stuckAfter), out);
    }
}

}  // namespace TheGame::Sim
