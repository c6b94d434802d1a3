/*
 * Turns the runs of one configuration into rows of values and works out the numbers shown for
 * them. SweepStats::Of sorts the finished runs by seed and builds a row by asking each run for one
 * value, leaving out the runs that have none; runs that did not pass and runs that failed go into
 * lists of their own. A row keeps the raw values, and a percentile is computed anew each time Cell
 * or At is called.
 */
#include "sim/SweepStats.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace TheGame::Sim {

// `values` is a copy, so sorting it leaves the caller's order alone. Of 5 values, p = 50 gives
// rank ceil(2.5) = 3, the third smallest, and p = 10 gives rank 1. The result is one of the values
// and not a mean of two, so counts stay whole.
double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string SweepSeconds(double value) {
    return fmt::format("{:.1f}", value);
}

std::string SweepNumber(double value) {
    return value == std::floor(value) ? fmt::format("{:.0f}", value) : fmt::format("{:.1f}", value);
}

double SweepRow::At(double p) const {
    return p == 0.0 ? *std::min_element(values.begin(), values.end()) : Percentile(values, p);
}

std::string SweepRow::Cell(double p) const {
    if (values.empty()) {
        return "-";
    }
    return seconds ? SweepSeconds(At(p)) : SweepNumber(At(p));
}

std::string SweepRow::Reached() const {
    return fmt::format("{}/{}", values.size(), runs);
}

std::string SweepUnfinished::Describe() const {
    if (!stuck) {
        return fmt::format("out of time on stage {} after {} s", stage, SweepSeconds(played));
    }
    return fmt::format(
        "stuck on stage {} after {} s ({})", stage, SweepSeconds(played),
        gaveUp ? "the autopilot gave up" : "nothing advanced since " + SweepSeconds(lastProgress) + " s");
}

SweepStats SweepStats::Of(const SweepSet& set, double stuckAfter) {
    SweepStats stats;
    std::vector<RunSummary::Result> results = set.results;
    std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.seed < b.seed; });
    stats.runs = results.size();
    // The row's `runs` is the number of finished runs, with or without a value, which is what
    // makes Reached read "3/5" when two runs have none.
    const auto row = [&](std::string name, auto pick, bool seconds = true) {
        SweepRow made{std::move(name), {}, results.size(), seconds};
        for (const RunSummary::Result& result : results) {
            if (const std::optional<double> value = pick(result)) {
                made.values.push_back(*value);
            }
        }
        return made;
    };
    stats.milestones.push_back(
        row("first arrest", [](const RunSummary::Result& r) { return r.firstArrest; }));
    stats.milestones.push_back(
        row("end of the tutorial", [](const RunSummary::Result& r) { return r.tutorialEnd; }));
    int lastStage = 0;
    for (const RunSummary::Result& result : results) {
        if (!result.stages.empty()) {
            lastStage = std::max(lastStage, result.stages.rbegin()->first);
        }
    }
    // The rows go up to the highest stage found in any run, so a stage that one run of five
    // reached still gets its row, with 1/5. When no run has a stage, lastStage stays 0 and no row
    // is added.
    for (int stage = 1; stage <= lastStage; ++stage) {
        stats.milestones.push_back(row(
            fmt::format("stage {}", stage), [stage](const RunSummary::Result& r) -> std::optional<double> {
                const auto found = r.stages.find(stage);
                return found != r.stages.end() ? std::optional(found->second) : std::nullopt;
            }));
    }
    stats.milestones.push_back(
        row("level complete", [](const RunSummary::Result& r) { return r.levelComplete; }));
    stats.milestones.push_back(row("pass", [](const RunSummary::Result& r) { return r.passed; }));

    // Gives a value for each run, zero included, so these rows are as long as the list of runs.
    const auto count = [](auto field) {
        return [field](const RunSummary::Result& r) { return std::optional(static_cast<double>(r.*field)); };
    };
    stats.perRun.push_back(row("deaths", count(&RunSummary::Result::deaths), false));
    stats.perRun.push_back(row("coins at the end", count(&RunSummary::Result::coins), false));
    stats.perRun.push_back(row("coins earned", count(&RunSummary::Result::coinsEarned), false));
    stats.perRun.push_back(row("game seconds played", count(&RunSummary::Result::played)));

    std::vector<std::pair<std::string, int>> bought;
    for (const RunSummary::Result& result : results) {
        for (const auto& [what, time] : result.purchases) {
            bought.push_back(what);
        }
    }
    // std::unique drops only equal neighbours, hence the sort first. Pairs sort by name and then
    // by number, so level 2 comes before level 10, which the order of text would reverse.
    std::sort(bought.begin(), bought.end());
    bought.erase(std::unique(bought.begin(), bought.end()), bought.end());
    for (const auto& what : bought) {
        // `what` is captured by reference, which holds because `row` uses the lambda at once and
        // does not keep it.
        stats.purchases.push_back(row(fmt::format("{} {}", what.first, what.second),
                                      [&what](const RunSummary::Result& r) -> std::optional<double> {
                                          const auto found = r.purchases.find(what);
                                          return found != r.purchases.end() ? std::optional(found->second)
                                                                            : std::nullopt;
                                      }));
    }

    for (const RunSummary::Result& result : results) {
        // Judged by `passed`, the value behind the last milestone row, and not by `levelComplete`.
        if (!result.passed) {
            stats.unfinished.push_back({result.seed, result.Stuck(stuckAfter), result.gaveUp,
                                        result.stage + 1, result.played, result.lastProgress});
        }
    }
    stats.failures = set.failures;
    std::sort(stats.failures.begin(), stats.failures.end(),
              [](const auto& a, const auto& b) { return a.seed < b.seed; });
    return stats;
}

std::size_t SweepStats::Stuck() const {
    return static_cast<std::size_t>(std::count_if(unfinished.begin(), unfinished.end(),
                                                  [](const SweepUnfinished& u) { return u.stuck; }));
}

}  // namespace TheGame::Sim
