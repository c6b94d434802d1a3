#pragma once

// The command line of thegame-sim, parsed and checked.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace TheGame::Sim {

struct SimOptions {
    /// A scene file to play instead of the level the saved progress names.
    std::string scene;
    std::optional<std::uint64_t> frames;
    std::optional<double> seconds;
    double frameTime = 1.0 / 60.0;
    std::uint32_t seed = 0;
    /// The assets folder: build list, project settings, configuration, scenes and templates.
    std::string assets = "assets";
    std::string dataDir;
    bool reset = false;
    /// A file of progress text (as stored under "DATA") to store in the data directory before the
    /// run starts.
    std::string startSave;
    std::string input;
    std::string trace;
    std::vector<std::string> watch;
    bool printSave = false;
    bool listTypes = false;

    /// Game seconds played when neither --frames nor --seconds is given.
    static constexpr double kDefaultSeconds = 60.0;
    /// The most frames one run plays: over six months of game time at 60 frames a second. A larger
    /// count is a typo, not a plan.
    static constexpr std::uint64_t kMaxFrames = 1'000'000'000;
    /// The number of frames the run plays.
    std::uint64_t FrameCount() const;
};

/// The options, or the exit code when the run ends here: 0 after --help, 2 after a bad flag (with
/// one line on `err`).
std::variant<SimOptions, int> ParseOptions(int argc, const char* const* argv, std::ostream& out,
                                           std::ostream& err);

}  // namespace TheGame::Sim
