#pragma once

// The command line of thegame-play, parsed and checked.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "session/SessionOptions.h"

namespace TheGame::Play {

/// The flags of the runner's too (scene, seed, assets, data directory, starting save, input, the
/// autopilot), and the window's own. With --input the script plays in place of the player's stick
/// (clicks still press buttons); with --autopilot the autopilot plays and the player watches.
struct PlayOptions : Session::SessionOptions {
    /// Ends the session after this many rendered frames.
    std::optional<std::uint64_t> frames;
    /// Writes the picture of the last frame to this PNG file.
    std::string screenshot;
    /// Writes the picture of a frame (counted from 1) to a PNG file, for each of these, while the
    /// session plays on: several moments of one run.
    struct Shot {
        std::uint64_t frame = 0;
        std::string file;
    };
    std::vector<Shot> shots;
    /// Writes what the player did, as an input script for thegame-sim --input.
    std::string record;
    /// Each frame plays this many seconds of game time instead of the time it really took, as the
    /// runner's frames do: a screenshot then shows the same moment on any machine.
    std::optional<double> frameTime;
    /// The window's size in pixels; by default the shape of the game camera's screen, 900 high, or
    /// 1280 by 720 for a level without a camera.
    std::optional<int> width;
    std::optional<int> height;
    /// Waits for the display's refresh between frames (off: as fast as the machine draws).
    bool vsync = true;
    /// Shows the debug overlay (frame time, game time, seed, the stick, the autopilot's intent) from
    /// the start; F3 shows and hides it.
    bool overlay = false;
};

/// The options, or the exit code when the program ends here: 0 after --help, 2 after a bad flag
/// (with one line on `err`).
std::variant<PlayOptions, int> ParsePlayOptions(int argc, const char* const* argv, std::ostream& out,
                                                std::ostream& err);

}  // namespace TheGame::Play
