#pragma once

// The command line of thegame-sim, parsed and checked.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "session/SessionOptions.h"

namespace TheGame::Sim {

/// The flags of the window's too (scene, seed, assets, data directory, starting save, input, the
/// autopilot), and the runner's own.
struct SimOptions : Session::SessionOptions {
    std::optional<std::uint64_t> frames;
    std::optional<double> seconds;
    double frameTime = 1.0 / 60.0;
    bool reset = false;
    std::string trace;
    std::vector<std::string> watch;
    bool printSave = false;
    bool listTypes = false;
    /// Print the JSON Schema of scene and template files and exit (see Engine::SceneSchema).
    bool schema = false;
    /// Bake the levels' navigation tiles into the assets folder and exit (see NavigationBaker).
    bool bakeNavigation = false;
    /// A game configuration file to play instead of the assets folder's own.
    std::string config;
    /// The balance sweep's seeds (--sweep) as written and each of them; empty for a single run.
    std::string sweepText;
    std::vector<std::uint32_t> sweepSeeds;
    /// Configuration files the sweep plays each seed on (--sweep-config), side by side.
    std::vector<std::string> sweepConfigs;
    /// The sweep's HTML report (--report).
    std::string report;
    /// The share of the sweep's runs to play (--shard K/N, 1 <= K <= N): its runs go to the output as
    /// JSON Lines instead of a table.
    struct Shard {
        int index = 1;
        int count = 1;
    };
    std::optional<Shard> shard;
    /// The shards' files to merge into one sweep's table (--sweep-merge).
    std::vector<std::string> sweepMerge;
    /// Worker processes of the sweep (--jobs; default: one per core).
    unsigned jobs = 0;
    /// The run ends once this is reached: "boss" (the stage's goal reached: the boss opened), "tutorial"
    /// (the tutorial completed), "stage" (the next stage completed), "level" (the next level's scene
    /// loaded), "pass" (the win screen's next button pressed `passes` times, and the level it leads to
    /// loaded); empty: it plays its length.
    std::string until;
    /// The passes through the win screen of --until pass (--passes).
    int passes = 1;
    static constexpr int kMaxPasses = 1000;
    /// The timeline tells only the story: units spawned and beaten, bodies stacked and delivered,
    /// purchases, tutor texts, the boss, stages, tiles and levels, then a summary.
    bool story = false;

    /// Game seconds played when --until is given without --frames or --seconds: long enough for any
    /// goal (for each pass, with --until pass), as a stuck autopilot ends the run long before.
    static constexpr double kUntilSeconds = 3600.0;

    /// Game seconds played when neither --frames nor --seconds is given.
    static constexpr double kDefaultSeconds = 60.0;
    /// The most frames one run plays: over six months of game time at 60 frames a second. A larger
    /// count is a typo, not a plan.
    static constexpr std::uint64_t kMaxFrames = 1'000'000'000;
    /// The most seeds one sweep plays.
    static constexpr std::size_t kMaxSweepSeeds = 1'000'000;
    /// The most worker processes of a sweep.
    static constexpr unsigned kMaxJobs = 256;
    /// The most configurations one sweep plays side by side, and the most shards it is cut into.
    static constexpr std::size_t kMaxSweepConfigs = 8;
    static constexpr int kMaxShards = 100'000;

    /// The number of frames the run plays.
    std::uint64_t FrameCount() const;
};

/// The seeds a --sweep text names: seeds and ranges of seeds, separated by commas ("1-200",
/// "7", "1,5,10-20"), in decimal; each seed once, in the order written. Nothing, with `error` saying
/// what is wrong, for anything else.
std::optional<std::vector<std::uint32_t>> ParseSeeds(std::string_view text, std::string& error);

/// The shard a --shard text names ("3/8": the third of eight); nothing, with `error` saying what is
/// wrong, for anything else.
std::optional<SimOptions::Shard> ParseShard(std::string_view text, std::string& error);

/// The options, or the exit code when the run ends here: 0 after --help, 2 after a bad flag (with
/// one line on `err`).
std::variant<SimOptions, int> ParseOptions(int argc, const char* const* argv, std::ostream& out,
                                           std::ostream& err);

}  // namespace TheGame::Sim
