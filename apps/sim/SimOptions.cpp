/*
 * Turns the command line of the runner into a checked SimOptions, or into an exit code with a
 * message. ParseOptions binds flags to the fields of one options object, lets CLI11 check each
 * value and the pairs of flags that exclude or need each other, and afterwards checks the rules
 * that hang on several values. The texts of --sweep and --shard pass through ParseSeeds and
 * ParseShard twice: in a validator, for the error message, and after parsing, for the value.
 * FrameCount derives the run's length from the finished options, so it means something only once
 * they are filled in.
 */
#include "sim/SimOptions.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "session/OptionChecks.h"

namespace TheGame::Sim {

using Session::DecimalIn;
using Session::NotEmpty;
using Session::NumberIn;

// An explicit frame count wins; otherwise a span of game time is divided by the frame time and
// rounded up, so 1 s at 0.3 s a frame plays 4 frames.
std::uint64_t SimOptions::FrameCount() const {
    if (frames) {
        return *frames;
    }
    // Explicit seconds come first, then the span that goes with --until: with pass and two passes
    // it is 2 * 3600 = 7200 s, which is 432000 frames at 1/60 s. The 1e-9 taken off below absorbs
    // a quotient that floating point leaves a hair above a whole number and that would otherwise
    // add a frame.
    const double total = seconds.value_or(until.empty()     ? kDefaultSeconds
                                          : until == "pass" ? kUntilSeconds * passes
                                                            : kUntilSeconds);
    // A frame time that does not divide the span evenly plays the frame that crosses its end.
    return static_cast<std::uint64_t>(std::ceil(total / frameTime - 1e-9));
}

// One bad item rejects the whole text, so a caller never gets part of a list. On success `error`
// is left as it was.
std::optional<std::vector<std::uint32_t>> ParseSeeds(std::string_view text, std::string& error) {
    const auto number = [&error](std::string_view digits, std::uint32_t& value) {
        const bool decimal = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                            [](char c) { return c >= '0' && c <= '9'; });
        const char* end = digits.data() + digits.size();
        const std::from_chars_result read = std::from_chars(digits.data(), end, value);
        // Reading must stop exactly at the end of the digits and fit 32 bits: 4294967296 fails
        // through `ec`. The value may already be written when this returns false ("12x" leaves
        // 12), so callers must drop it.
        if (!decimal || read.ec != std::errc() || read.ptr != end) {
            error = fmt::format("\"{}\" is not a seed (a whole number from 0 to 4294967295)", digits);
            return false;
        }
        return true;
    };
    std::vector<std::uint32_t> seeds;
    std::unordered_set<std::uint32_t> named;
    // Without this, the loop would run once on an empty item and complain about the seed ""
    // instead.
    if (text.empty()) {
        error = "no seeds";
        return std::nullopt;
    }
    // `<=` lets a trailing comma yield one more, empty item, which is then refused: in "1," the
    // second pass starts at 2, the text's size. After the last item `start` is size + 1, which
    // ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = text.find(',', start);
        comma = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view item = text.substr(start, comma - start);
        const std::size_t dash = item.find('-');
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        // Without a dash, substr(0, npos) is the whole item. The item is split at its first dash,
        // so "-5" fails on an empty first number and "1-2-3" on "2-3".
        if (!number(item.substr(0, dash), first) ||
            (dash != std::string_view::npos && !number(item.substr(dash + 1), last))) {
            return std::nullopt;
        }
        last = dash == std::string_view::npos ? first : last;
        // Must come before the count below, where `last - first` is unsigned and would wrap for a
        // backwards range.
        if (last < first) {
            error = fmt::format("{} runs backwards (write {}-{})", item, last, first);
            return std::nullopt;
        }
        // `last - first` is one less than the seeds in the range, hence `>=`: 1-1000000 gives
        // 999999 and passes, 0-1000000 gives 1000000 and is refused. Checking before the loop
        // keeps a huge range from being built first.
        if (static_cast<std::uint64_t>(last - first) + seeds.size() >= SimOptions::kMaxSweepSeeds) {
            error = fmt::format("more than {} seeds", SimOptions::kMaxSweepSeeds);
            return std::nullopt;
        }
        // The counter is 64 bits wide because `last` may be 4294967295; a 32-bit one would wrap to
        // 0 and never get past it.
        for (std::uint64_t seed = first; seed <= last; ++seed) {
            // The set finds repeats, also across overlapping ranges such as "1-5,3", while the
            // vector keeps the order written.
            if (!named.insert(static_cast<std::uint32_t>(seed)).second) {
                error = fmt::format("seed {} is named twice", seed);
                return std::nullopt;
            }
            seeds.push_back(static_cast<std::uint32_t>(seed));
        }
        start = comma + 1;
    }
    return seeds;
}

std::optional<SimOptions::Shard> ParseShard(std::string_view text, std::string& error) {
    const std::size_t slash = text.find('/');
    const auto number = [](std::string_view digits, int& value) {
        const char* end = digits.data() + digits.size();
        return !digits.empty() &&
               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
               std::from_chars(digits.data(), end, value).ptr == end;
    };
    SimOptions::Shard shard;
    // The missing slash has to be tested first: npos + 1 wraps to 0, and the second half would
    // then be the whole text again. A second slash is refused too, as "1/2/3" leaves "2/3" for the
    // count.
    if (slash == std::string_view::npos || !number(text.substr(0, slash), shard.index) ||
        !number(text.substr(slash + 1), shard.count) || shard.count < 1 ||
        shard.count > SimOptions::kMaxShards || shard.index < 1 || shard.index > shard.count) {
        error = fmt::format("\"{}\" is not a shard: K/N, the K-th of N shards, 1 <= K <= N <= {}", text,
                            SimOptions::kMaxShards);
        return std::nullopt;
    }
    return shard;
}

// CLI11 writes into `options` and the local strings only during app.parse, so whatever reads their
// values stands after it.
std::variant<SimOptions, int> ParseOptions(int argc, const char* const* argv, std::ostream& out,
                                           std::ostream& err) {
    SimOptions options;
    CLI::App app{
        "thegame-sim: plays a level of the game headless, at a fixed frame time, and prints what happens "
        "(a readable timeline, or a JSON Lines trace with --trace).",
        "thegame-sim"};
    // Also registers flags that are looked up by name further down, so it has to run before those
    // lookups.
    const Session::SessionFlags shared = Session::AddSessionFlags(app, options);
    auto* frames =
        app.add_option("--frames", options.frames, "Number of frames to play")
            ->transform(DecimalIn(SimOptions::kMaxFrames, fmt::format("a whole number of frames from 0 to {}",
                                                                      SimOptions::kMaxFrames)));
    auto* seconds = app.add_option("--seconds", options.seconds, "Seconds of game time to play (default 60)")
                        ->check(NumberIn(0, 1e9, "a number of seconds from 0 to 1000000000"));
    // FrameCount ignores the seconds when frames are given, so both together would silently drop
    // one.
    frames->excludes(seconds);
    Session::AddFrameTime(app, options.frameTime, "Length of one frame in seconds (default 1/60)");
    auto* reset =
        app.add_flag("--reset", options.reset, "Start from a fresh progress record, stored at once");
    shared.startSave->excludes(reset);
    // The runner takes a word it does not recognise for "level", so a word added to this list
    // needs its own case there as well.
    app.add_option(
           "--until", options.until,
           "End the run once it is reached: boss (the stage's goal reached, the boss opened), tutorial (the "
           "tutorial completed), stage (the next stage completed; after the level's last one, on through the "
           "win screen to the next level), level (the next level loaded through the win screen; the level "
           "loaded again after a stage does not count) or pass (the win screen's next button pressed "
           "--passes times, and the level it leads to loaded: --until pass --passes 2 plays the city, the "
           "docks and the city again); without --frames or --seconds the run may last an hour of game time "
           "(an hour a pass). Not reached: exit code 3")
        ->check(CLI::IsMember({"boss", "tutorial", "stage", "level", "pass"}));
    // The lower bound matters: the runner compares the passes made with this number after each
    // frame, and 0 would end the run after its first one.
    auto* passes =
        app.add_option("--passes", options.passes,
                       "The passes through the win screen that --until pass waits for (default 1)")
            ->transform(DecimalIn(SimOptions::kMaxPasses,
                                  fmt::format("a number of passes from 1 to {}", SimOptions::kMaxPasses)))
            ->check(CLI::Range(1, SimOptions::kMaxPasses));
    app.add_flag("--story", options.story,
                 "The timeline tells only the story (spawns, fights, deliveries, purchases, tutor texts, the "
                 "boss, stages, levels) and ends with a summary");
    app.add_option("--trace", options.trace,
                   "Write a JSON Lines trace to this file ('-' for standard output) instead of the timeline")
        ->check(NotEmpty("file name"));
    // expected(1) has each --watch take a single id and leave the words after it alone; take_all
    // gathers the ids of repeated flags.
    app.add_option("--watch", options.watch,
                   "Node id whose world position the trace records every frame (repeatable)")
        ->take_all()
        ->expected(1)
        ->check(NotEmpty("node id"));
    app.add_flag("--print-save", options.printSave,
                 "At the end, print the progress record's text as it is stored under \"DATA\"");
    app.add_flag("--list-types", options.listTypes,
                 "Print every type scene files can name, with its settings and their defaults, and exit");
    app.add_flag("--schema", options.schema,
                 "Print the JSON Schema (draft 2020-12) of scene and template files, written from the types "
                 "the loader knows, and exit (assets/scene.schema.json is its output)");
    app.add_flag("--bake-navigation", options.bakeNavigation,
                 "Bake the navigation tiles of every level, with each number of completed stages, into the "
                 "files under the assets folder that the levels' navigation surfaces name, and exit");
    std::string sweep;
    auto* sweepOption =
        app.add_option(
               "--sweep", sweep,
               "Balance sweep: the autopilot (or the scripted input of --input) plays a run for each of "
               "these seeds (\"1-200\", \"1,5,10-20\"), each from a fresh progress in a data "
               "directory of its own, until its first level is complete, it gets stuck, or its time is "
               "up (default 1800 s); then a table of percentiles")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    std::string error;
                    return ParseSeeds(text, error) ? std::string() : error;
                },
                "SEEDS"));
    app.add_option(
           "--config", options.config,
           "Game configuration file to play instead of the assets folder's own (config/game_config.json)")
        ->check(NotEmpty("file name"))
        ->check(CLI::ExistingFile);
    app.add_option("--sweep-config", options.sweepConfigs,
                   "Play every seed of the sweep on each of these configuration files, and set their tables "
                   "and charts side by side")
        ->expected(1, static_cast<int>(SimOptions::kMaxSweepConfigs))
        ->check(NotEmpty("file name"))
        ->check(CLI::ExistingFile)
        ->needs(sweepOption)
        ->excludes("--config");
    std::string shard;
    auto* shardOption =
        app.add_option(
               "--shard", shard,
               "Play only the K-th of N shares of the sweep's runs (K/N), and write them as JSON Lines for "
               "--sweep-merge instead of a table")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                    std::string error;
                    return ParseShard(text, error) ? std::string() : error;
                },
                "K/N"))
            ->needs(sweepOption);
    auto* merge =
        app.add_option(
               "--sweep-merge", options.sweepMerge,
               "Merge the JSON Lines of every shard of one sweep (--shard K/N) into the table (and report) "
               "of that sweep played whole, and exit")
            ->expected(1, -1)
            ->check(NotEmpty("file name"))
            ->excludes(sweepOption);
    // Only the clash with --shard is stated here. That a report needs either --sweep or
    // --sweep-merge is checked after parsing, since needs() asks for all the options it is given,
    // not one of them.
    app.add_option("--report", options.report,
                   "Also write the sweep's report to this file: a self-contained HTML page of charts")
        ->check(NotEmpty("file name"))
        ->excludes(shardOption);
    // 0 cannot be entered, which leaves it free to mean that the flag was not given.
    app.add_option("--jobs", options.jobs, "Worker processes of the sweep (default: one per core)")
        ->transform(DecimalIn(SimOptions::kMaxJobs,
                              fmt::format("a number of jobs from 1 to {}", SimOptions::kMaxJobs)))
        ->check(CLI::Range(1u, SimOptions::kMaxJobs))
        ->needs(sweepOption);
    // get_option throws for a name that is not registered, so a flag renamed above must be renamed
    // in these lists too.
    for (const char* single :
         {"--trace", "--watch", "--print-save", "--data-dir", "--reset", "--seed", "--list-types", "--schema",
          "--until", "--passes", "--story", "--bake-navigation"}) {
        sweepOption->excludes(app.get_option(single));
        merge->excludes(app.get_option(single));
    }
    for (const char* played : {"--scene", "--frames", "--seconds", "--frame-time", "--assets", "--start-save",
                               "--input", "--autopilot", "--pilot-style", "--config", "--jobs"}) {
        merge->excludes(app.get_option(played));  // the shards played them; the merge only reads
    }
    try {
        // CallForHelp derives from ParseError and must be caught first, or --help would end with
        // exit code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "thegame-sim: " << e.what() << " (see --help)\n";
        return 2;
    }
    // This depends on the value of --until, not just on its presence, which needs() cannot
    // express.
    if (passes->count() > 0 && options.until != "pass") {
        err << "thegame-sim: --passes counts the passes of --until pass (see --help)\n";
        return 2;
    }
    // A sweep counts as well, because the autopilot plays its runs unless --input is given.
    if (shared.pilotStyle->count() > 0 && !options.autopilot && sweep.empty()) {
        err << "thegame-sim: --pilot-style is the style of --autopilot or --sweep (see --help)\n";
        return 2;
    }
    if (!options.report.empty() && sweep.empty() && options.sweepMerge.empty()) {
        err << "thegame-sim: --report requires --sweep or --sweep-merge (see --help)\n";
        return 2;
    }
    if (!shard.empty()) {
        std::string error;
        options.shard = ParseShard(shard, error);
    }
    // Filling sweepSeeds is what makes RunSim start a sweep instead of a single run. The
    // dereference relies on the validator having accepted the same text.
    if (!sweep.empty()) {
        std::string error;
        options.sweepText = sweep;
        options.sweepSeeds = *ParseSeeds(sweep, error);
        if (options.jobs == 0) {
            // hardware_concurrency may return 0 when the number of cores is unknown; one worker is
            // the least.
            options.jobs = std::max(1u, std::thread::hardware_concurrency());
        }
    }
    // --frames has its own limit, so this is for lengths derived from time: 1000000000 s at 1/60 s
    // would be 60 billion frames.
    if (options.FrameCount() > SimOptions::kMaxFrames) {
        err << fmt::format(
            "thegame-sim: --seconds {} at a frame time of {} s plays {} frames, more than the {} a run may "
            "play (see --help)\n",
            options.seconds.value_or(SimOptions::kDefaultSeconds), options.frameTime, options.FrameCount(),
            SimOptions::kMaxFrames);
        return 2;
    }
    return options;
}

}  // namespace TheGame::Sim
