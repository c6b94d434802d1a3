/*
 * Declares the flags of the window program with their checks, each bound to a field of
 * PlayOptions, and then runs the parser once over the arguments. A flag that is not given leaves
 * the default of its field in place.
 */
#include "play/PlayOptions.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>

#include "sim/OptionChecks.h"

namespace TheGame::Play {

std::variant<PlayOptions, int> ParsePlayOptions(int argc, const char* const* argv, std::ostream& out,
                                                std::ostream& err) {
    PlayOptions options;
    CLI::App app{
        "thegame-play: plays a level of the game in a window. Drag the mouse from anywhere in the lower "
        "half of the window, or hold WASD or the arrow keys, to walk the hero; click buttons to press them.",
        "thegame-play"};
    app.add_option("--scene", options.scene,
                   "Scene file to play (default: the level the saved progress names, through the build list)")
        ->check(Sim::NotEmpty("scene file name"));
    app.add_option("--seed", options.seed, "Seed of the random numbers (default 0)")
        ->transform(
            Sim::DecimalIn(std::numeric_limits<std::uint32_t>::max(), "a whole number from 0 to 4294967295"));
    app.add_option("--assets", options.assets, "Assets folder (default: assets)")
        ->check(CLI::ExistingDirectory);
    app.add_option(
           "--data-dir", options.dataDir,
           "Directory of the saved progress (default: $THEGAME_DATA_DIR, else $XDG_DATA_HOME/thegame, else "
           "~/.local/share/thegame)")
        ->check(Sim::NotEmpty("directory name"));
    // The transform runs before the check, so Range sees the converted number and adds the lower
    // bound of 1. The pointer is kept for --screenshot, which depends on this option.
    auto* frames = app.add_option("--frames", options.frames, "Close the window after this many frames")
                       ->transform(Sim::DecimalIn(1'000'000'000'000ULL,
                                                  "a whole number of frames from 1 to 1000000000000"))
                       ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1'000'000'000'000ULL}));
    // Giving it without --frames is a parse error and ends in exit code 2.
    app.add_option("--screenshot", options.screenshot,
                   "Write the last frame as a PNG file to this path (needs --frames)")
        ->needs(frames);
    app.add_option("--record", options.record,
                   "Write what the player did (joystick values and button presses by game time) to this "
                   "file, as an input script that thegame-sim --input replays");
    app.add_option("--width", options.width, "Width of the window in pixels")->check(CLI::Range(160, 7680));
    app.add_option("--height", options.height, "Height of the window in pixels")
        ->check(CLI::Range(120, 4320));
    // The leading ! makes the flag store false, so passing --no-vsync turns vsync off and leaving
    // it out keeps true.
    app.add_flag("!--no-vsync", options.vsync,
                 "Draw frames as fast as the machine can, not at the display's rate");
    // CLI11 reports a request for help as an exception too. CallForHelp derives from ParseError,
    // so it has to be caught first; the other way round, --help would print an error and return 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "thegame-play: " << e.what() << " (see --help)\n";
        return 2;
    }
    return options;
}

}  // namespace TheGame::Play
