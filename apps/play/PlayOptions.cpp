/*
 * Turns the command line into PlayOptions, or into an exit code when no session should start. The
 * options are first declared on a CLI11 app with their checks and the rules between them; parsing
 * then writes into the bound variables, and the --shot texts are split last. Help goes to `out`
 * with code 0, and a refused command line is explained on `err` with code 2.
 */
#include "play/PlayOptions.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "session/OptionChecks.h"

namespace TheGame::Play {

std::variant<PlayOptions, int> ParsePlayOptions(int argc, const char* const* argv, std::ostream& out,
                                                std::ostream& err) {
    PlayOptions options;
    CLI::App app{
        "thegame-play: plays a level of the game in a window. Drag the mouse from anywhere in the lower "
        "half of the window, or hold WASD or the arrow keys, to walk the hero; click buttons to press them.",
        "thegame-play"};
    const Session::SessionFlags shared = Session::AddSessionFlags(app, options);
    // The transform runs ahead of the range check, which therefore sees the transformed text.
    auto* frames = app.add_option("--frames", options.frames, "Close the window after this many frames")
                       ->transform(Session::DecimalIn(1'000'000'000'000ULL,
                                                      "a whole number of frames from 1 to 1000000000000"))
                       ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1'000'000'000'000ULL}));
    app.add_option("--screenshot", options.screenshot,
                   "Write the last frame as a PNG file to this path (needs --frames)")
        ->needs(frames);
    // Collected as text, because a picture can be held against --frames only when the whole line
    // has been read.
    std::vector<std::string> shots;
    app.add_option("--shot", shots,
                   "FRAME:FILE: write the picture of that frame (counted from 1) as a PNG file to this path "
                   "and play on; may be given more than once")
        ->check([](const std::string& text) -> std::string {
            const std::size_t colon = text.find(':');
            // The first character that is not a digit must be the first colon, so "12:a.png"
            // passes and "1x:a.png" does not. At most 12 digits are let through, which keeps
            // std::stoull from overflowing here and after the parse. Later colons belong to the
            // file name.
            if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() ||
                text.find_first_not_of("0123456789") != colon || colon > 12) {
                return "expected FRAME:FILE, a whole number of frames from 1 and a file name, found \"" +
                       text + "\"";
            }
            return std::stoull(text.substr(0, colon)) == 0 ? "frames are counted from 1" : "";
        });
    auto* record =
        app.add_option("--record", options.record,
                       "Write what the player did (joystick values and button presses by game time) to this "
                       "file, as an input script that thegame-sim --input replays");
    shared.pilotStyle->needs(shared.autopilot);
    // A recording is refused together with --input or --autopilot.
    record->excludes(shared.input);
    record->excludes(shared.autopilot);
    Session::AddFrameTime(app, options.frameTime,
                          "Play this many seconds of game time a frame, whatever the frame really took "
                          "(default: the real frame time, capped by the maximum step)");
    app.add_option("--width", options.width, "Width of the window in pixels")->check(CLI::Range(160, 7680));
    app.add_option("--height", options.height, "Height of the window in pixels")
        ->check(CLI::Range(120, 4320));
    app.add_flag("--overlay", options.overlay,
                 "Show the debug overlay (frame time, game time, seed, stick) from the start; F3 shows and "
                 "hides it");
    // The leading "!" makes CLI11 store false when the flag is given, so `vsync` keeps its default
    // otherwise.
    app.add_flag("!--no-vsync", options.vsync,
                 "Draw frames as fast as the machine can, not at the display's rate");
    try {
        app.parse(argc, argv);
        for (const std::string& shot : shots) {
            // The option's check has already vouched for the colon and the digits, so the split
            // needs no tests of its own.
            const std::size_t colon = shot.find(':');
            options.shots.push_back({std::stoull(shot.substr(0, colon)), shot.substr(colon + 1)});
            // A picture the session never reaches would be missing with nothing said.
            if (options.frames && options.shots.back().frame > *options.frames) {
                err << "thegame-play: --shot " << shot << ": the session ends at frame " << *options.frames
                    << ", before that picture (see --help)\n";
                return 2;
            }
        }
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
