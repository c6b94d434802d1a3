#pragma once

// What a balance sweep found on one configuration, in the rows that its table and its report both
// show: when the runs reached each milestone of the first level, the hero's deaths and the coins,
// when each upgrade was bought, and which seeds did not complete the level. The table and the report
// format the same rows, so their numbers are the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/RunSummary.h"

namespace TheGame::Sim {

/// A seed whose run did not finish: its exit code (or the signal that ended it) and the first lines
/// it wrote on standard error.
struct SweepFailure {
    std::uint32_t seed = 0;
    std::string reason;
    bool operator==(const SweepFailure& other) const = default;
};

/// The runs of one configuration, in any order.
struct SweepSet {
    std::vector<RunSummary::Result> results;
    std::vector<SweepFailure> failures;
};

/// One row: the values of the runs that have one (game seconds, or counts), of `runs` finished runs.
struct SweepRow {
    std::string name;
    std::vector<double> values;
    std::size_t runs = 0;
    bool seconds = true;

    /// The percentiles the table shows, p = 0 for the minimum.
    static constexpr double kPercentiles[] = {0.0, 10.0, 50.0, 90.0, 100.0};
    /// The value at percentile `p` as the table prints it, "-" when no run has one.
    std::string Cell(double p) const;
    /// The same, as a number; only when values is not empty.
    double At(double p) const;
    /// "4/5": how many runs reached it, of all.
    std::string Reached() const;
};

/// A finished run whose level was not complete at its end.
struct SweepUnfinished {
    std::uint32_t seed = 0;
    /// Nothing advanced for the stuck time, or the autopilot gave up; else its time was up.
    bool stuck = false;
    bool gaveUp = false;
    /// The stage it was playing (one more than the stages it completed).
    int stage = 1;
    double played = 0.0;
    double lastProgress = 0.0;

    /// "stuck on stage 2 after 300.0 s (nothing advanced since 180.0 s)", "out of time on stage 1 after
    /// 1800.0 s".
    std::string Describe() const;
};

struct SweepStats {
    /// First arrest, end of the tutorial, each stage, level complete.
    std::vector<SweepRow> milestones;
    /// Deaths, coins at the end, coins earned, game seconds played.
    std::vector<SweepRow> perRun;
    /// Each level of each upgrade row that some run bought ("POWER 2"), by row and level.
    std::vector<SweepRow> purchases;
    std::vector<SweepUnfinished> unfinished;
    /// By seed.
    std::vector<SweepFailure> failures;
    std::size_t runs = 0;

    static SweepStats Of(const SweepSet& set, double stuckAfter);
    std::size_t Stuck() const;
};

/// The `p`-th percentile (0 < p <= 100) of `values` by nearest rank: the smallest value that at least
/// p % of them do not exceed. `values` must not be empty.
double Percentile(std::vector<double> values, double p);

/// A number as the table prints it: seconds with one decimal, counts whole when they are.
std::string SweepSeconds(double value);
std::string SweepNumber(double value);

}  // namespace TheGame::Sim
