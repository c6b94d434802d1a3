/*
 * Writes the lines of a shard's output and puts the outputs of several shards back together as one
 * sweep. Merge reads the files line by line: the first line must be a header that agrees with the
 * first header accepted, and a later line is a run, checked against the plan and stored under its
 * configuration and seed. Faults are gathered rather than thrown, and missing shards and runs are
 * looked for only when there are none so far. The table is printed once no fault is left, and the
 * report is written after it.
 */
#include "sim/SweepShard.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

#include "platform/data/JsonBuilder.h"
#include "platform/data/JsonDocument.h"
#include "platform/data/JsonObjectReader.h"
#include "platform/data/JsonValue.h"
#include "sim/SweepReport.h"
#include "sim/SweepTable.h"

namespace TheGame::Sim {

namespace {

/// The most lines of faults a merge prints for runs that are missing.
constexpr std::size_t kMissingShown = 10;

/// The longest line a shard writes is one run's record, a few kilobytes: a longer one is no shard's
/// (a device such as /dev/zero never ends its first line).
constexpr std::size_t kLongestLine = std::size_t{1} << 20;

/// The next line of `in`, without its line break, into `line`; false at the end of the file, and
/// when the line goes on beyond kLongestLine (`tooLong` then set).
bool ReadLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        // Tested before the length, so a line of exactly kLongestLine bytes that ends here still
        // passes; one byte more is too long.
        if (c == '\n') {
            return true;
        }
        if (line.size() == kLongestLine) {
            tooLong = true;
            return false;
        }
        line += static_cast<char>(c);
    }
    // A last line without a line break still counts as a line; when nothing was gathered, the file
    // is at its end.
    return !line.empty();
}

struct ShardFile {
    std::string file;
    SweepPlan plan;
    SimOptions::Shard shard;
};

}  // namespace

// The whole plan goes into the header, so that Merge can compare the shards' plans and work out
// which runs belong to each from the files alone.
std::string SweepShard::Header(const SweepPlan& plan, const SimOptions::Shard& shard) {
    return fmt::format("{{\"sweep\":{},\"shard\":{},\"shards\":{}}}", plan.ToJson(), shard.index,
                       shard.count);
}

std::string SweepShard::RunLine(std::size_t set, const std::optional<RunSummary::Result>& result,
                                const SweepFailure& failure, bool refused) {
    if (result) {
        return fmt::format("{{\"set\":{},\"result\":{}}}", set, result->ToJson());
    }
    return Engine::JsonBuilder::Object()
        .Set("set", static_cast<std::int64_t>(set))
        .Set("seed", static_cast<std::int64_t>(failure.seed))
        .Set("failed", failure.reason)
        .Set("refused", refused)
        .Dump();
}

// With no failure the code is 0 even for no runs. Of 4 runs, 4 failed and 4 refused give 2; 4
// failed and 3 refused give 1.
int SweepShard::ExitCode(int failed, int refused, std::size_t runs) {
    if (failed == 0) {
        return 0;
    }
    return static_cast<std::size_t>(refused) == runs ? 2 : 1;
}

int SweepShard::Merge(const std::vector<std::string>& files, const std::string& report, std::ostream& out,
                      std::ostream& err) {
    // `faults` holds finished lines, `errors` what the JSON readers report. They are joined after
    // the last file, so a faulty file does not keep the later ones from being read.
    std::vector<std::string> faults;
    std::vector<Engine::JsonError> errors;
    std::optional<ShardFile> first;
    std::map<int, std::string> shardFiles;
    // Each run found: its set and seed, the file it came from, and what it gave.
    struct Found {
        std::string file;
        std::optional<RunSummary::Result> result;
        SweepFailure failure;
        bool refused = false;
    };
    // Ordered by configuration, then seed, so the results below come out in the same order
    // whatever order the files and their lines had.
    std::map<std::pair<std::size_t, std::uint32_t>, Found> runs;
    for (const std::string& file : files) {
        std::error_code unknown;
        if (std::filesystem::is_directory(file, unknown)) {
            // Opened, a folder reads as a file without a line: said so, not as an empty shard.
            faults.push_back(
                fmt::format("{}: is a folder, not a shard's output (give its shard files)", file));
            continue;
        }
        std::ifstream in(file);
        if (!in) {
            faults.push_back(fmt::format("{}: cannot be read", file));
            continue;
        }
        std::optional<ShardFile> shard;
        std::string text;
        bool tooLong = false;
        // Outlives the loop because the fault for a line that is too long names it: ReadLine then
        // ends the loop before the increment, so `number` is still that line's.
        int number = 1;
        for (; ReadLine(in, text, tooLong); ++number) {
            const std::string where = fmt::format("{}:{}", file, number);
            const Engine::JsonDocument line = Engine::JsonDocument::Parse(text, where);
            if (!line.Ok()) {
                errors.push_back(line.Error());
                break;
            }
            Engine::JsonObjectReader reader(line.Root(), errors);
            // The list also holds the errors of earlier files, so a fault in this line shows as
            // growth past this mark and not as a list that is no longer empty.
            const std::size_t before = errors.size();
            if (!shard) {
                ShardFile read{file, {}, {}};
                const std::optional<Engine::JsonValue> plan = reader.RequiredMember("sweep");
                std::optional<SweepPlan> readPlan;
                if (plan) {
                    readPlan = SweepPlan::FromJson(*plan, errors);
                }
                // The single & reads both members even when the first is missing, so that both can
                // be reported; the range is tested only when both were read.
                if (reader.Required("shard", read.shard.index) &
                        reader.Required("shards", read.shard.count) &&
                    (read.shard.count < 1 || read.shard.index < 1 || read.shard.index > read.shard.count)) {
                    reader.Fault("shard", fmt::format("shard {} of {} is no shard", read.shard.index,
                                                      read.shard.count));
                }
                reader.Finish();
                if (errors.size() != before || !readPlan) {
                    faults.push_back(fmt::format(
                        "{}: not the output of a shard of a sweep (--sweep SEEDS --shard K/N)", file));
                    break;
                }
                read.plan = std::move(*readPlan);
                // A copy, since `read` is still needed for this file's own shard number and is
                // moved from only at the end.
                if (!first) {
                    first = read;
                } else if (!(read.plan == first->plan) || read.shard.count != first->shard.count) {
                    faults.push_back(
                        fmt::format("{}: a shard of another sweep than {} (its seeds, configurations, "
                                    "player, flags or number of shards differ)",
                                    file, first->file));
                    break;
                }
                // Leaving the file here keeps its runs from being reported one by one as given
                // twice.
                if (auto [at, added] = shardFiles.try_emplace(read.shard.index, file); !added) {
                    faults.push_back(fmt::format("{}: shard {} of {} again (also {})", file, read.shard.index,
                                                 read.shard.count, at->second));
                    break;
                }
                shard = std::move(read);
                continue;
            }
            std::int64_t set = 0;
            Found found{file, {}, {}, false};
            reader.Required("set", set);
            if (const std::optional<Engine::JsonValue> result = reader.OptionalMember("result")) {
                found.result = RunSummary::Result::FromJson(*result, errors);
                found.failure.seed = found.result ? found.result->seed : 0;
            } else {
                std::int64_t seed = 0;
                reader.Required("seed", seed);
                found.failure.seed = static_cast<std::uint32_t>(seed);
                reader.Required("failed", found.failure.reason);
                reader.Required("refused", found.refused);
            }
            reader.Finish();
            if (errors.size() != before) {
                break;
            }
            const SweepPlan& plan = shard->plan;
            const auto seedAt = std::find(plan.seeds.begin(), plan.seeds.end(), found.failure.seed);
            // Seeds are the outer order and configurations the inner one: with 2 configurations,
            // the seed at place 1 and set 1 give 1 * 2 + 1 = 3, which of 4 shards belongs to shard
            // 4. The number means something only for a known seed and configuration, so the test
            // below calls Plays last.
            const std::size_t index = static_cast<std::size_t>(seedAt - plan.seeds.begin()) * plan.Sets() +
                                      static_cast<std::size_t>(set);
            if (set < 0 || static_cast<std::size_t>(set) >= plan.Sets() || seedAt == plan.seeds.end() ||
                !Plays(shard->shard, index)) {
                faults.push_back(fmt::format("{}: seed {} of configuration {} is no run of shard {} of {}",
                                             where, found.failure.seed, set, shard->shard.index,
                                             shard->shard.count));
                break;
            }
            const std::pair<std::size_t, std::uint32_t> key{static_cast<std::size_t>(set),
                                                            found.failure.seed};
            if (auto [at, added] = runs.try_emplace(key, found); !added) {
                faults.push_back(
                    fmt::format("{}: seed {} again (also in {})", where, key.second, at->second.file));
                break;
            }
        }
        // A rejected header also leaves `shard` empty, but it has left a fault or an error behind;
        // the second branch asks for neither, so that such a file is not called empty.
        if (tooLong) {
            faults.push_back(
                fmt::format("{}:{}: a line longer than {} bytes: not the output of a shard of a sweep", file,
                            number, kLongestLine));
        } else if (!shard && faults.empty() && errors.empty()) {
            faults.push_back(
                fmt::format("{}: empty: not the output of a shard of a sweep (did the shard fail "
                            "before it began?)",
                            file));
        }
    }
    for (const Engine::JsonError& error : errors) {
        faults.push_back(error.ToString());
    }
    // Gaps are looked for only after a reading without faults, since a file given up halfway would
    // make its remaining runs look missing.
    if (faults.empty() && first) {
        for (int k = 1; k <= first->shard.count; ++k) {
            if (!shardFiles.contains(k)) {
                faults.push_back(fmt::format("shard {} of {} is missing", k, first->shard.count));
            }
        }
        // With every shard there, each run missing is one cut short: the first few are named.
        const bool everyShard = faults.empty();
        std::size_t missing = 0;
        const SweepPlan& plan = first->plan;
        // Walks the sweep's order and undoes the index made above: with 2 configurations, index 3
        // is set 1 of the seed at place 1.
        for (std::size_t index = 0; everyShard && index < plan.seeds.size() * plan.Sets(); ++index) {
            const std::size_t set = index % plan.Sets();
            const std::uint32_t seed = plan.seeds[index / plan.Sets()];
            // Counted only when the run is absent, and counted on past the limit: 13 missing runs
            // give 10 lines and then "and 3 more runs are missing".
            if (!runs.contains({set, seed}) && missing++ < kMissingShown) {
                const std::string config = plan.ConfigOf(set);
                faults.push_back(fmt::format(
                    "{}: seed {}{} is missing (the shard was cut short)",
                    shardFiles[static_cast<int>(index % static_cast<std::size_t>(first->shard.count)) + 1],
                    seed, config.empty() ? "" : " of configuration " + config));
            }
        }
        if (missing > kMissingShown) {
            faults.push_back(fmt::format("and {} more runs are missing", missing - kMissingShown));
        }
    }
    // Holds only for an empty list of files, as a file either sets `first` or leaves a fault. Past
    // the return below, `first` is therefore set.
    if (!first && faults.empty()) {
        faults.push_back("no shards to merge");
    }
    if (!faults.empty()) {
        for (const std::string& fault : faults) {
            err << "thegame-sim: --sweep-merge: " << fault << '\n';
        }
        return 2;
    }
    const SweepPlan& plan = first->plan;
    std::vector<SweepSet> sets(plan.Sets());
    int failed = 0;
    int refused = 0;
    for (const auto& [key, found] : runs) {
        if (found.result) {
            sets[key.first].results.push_back(*found.result);
        } else {
            sets[key.first].failures.push_back(found.failure);
            ++failed;
            refused += found.refused ? 1 : 0;
        }
    }
    PrintSweepTable(plan, sets, out);
    if (!report.empty() && !SweepReport::Write(plan, sets, report, err)) {
        return 2;
    }
    // A full disk or a closed pipe may show only when the buffer is written out, so the stream is
    // flushed before it is tested.
    out.flush();
    if (!out) {
        err << "thegame-sim: the output cannot be written\n";
        return 2;
    }
    return ExitCode(failed, refused, runs.size());
}

}  // namespace TheGame::Sim
