/*
 * Declares the command-line flags of a play session on a CLI11 parser and binds them to the fields
 * of the caller's options struct. Declaring fills in no field: CLI11 keeps references and writes
 * through them when it parses, so the struct has to live until then. Flags that rule each other
 * out are tied by name or by pointer, which is why the partner is declared first. The returned
 * pointers let a caller add exclusions of its own.
 */
#include "session/SessionOptions.h"

#include <fmt/format.h>

#include <limits>

#include "session/OptionChecks.h"

namespace TheGame::Session {

namespace {

// Both bounds are spelled out again in the message of FrameTimeCheck, so a change here needs the
// same change in that text.
constexpr double kShortestFrame = 1e-4;
constexpr double kLongestFrame = 1.0;

CLI::Validator FrameTimeCheck() {
    return NumberIn(kShortestFrame, kLongestFrame, "a frame time in seconds, from 0.0001 to 1");
}

}  // namespace

SessionFlags AddSessionFlags(CLI::App& app, SessionOptions& options) {
    SessionFlags flags;
    app.add_option("--scene", options.scene,
                   "Scene file to play (default: the level the saved progress names, through the build list)")
        ->check(NotEmpty("scene file name"));
    // The exclusion looks its partner up by name and throws if it isn't declared yet, so --scene
    // has to come first. CLI11 applies it both ways.
    app.add_option(
           "--level", options.level,
           "Play the level of this build index (1 is the first level of assets/build_list.json) instead "
           "of the one the saved progress names; the progress goes on from that level")
        ->transform(DecimalIn(1000, "a build index (a whole number)"))
        ->excludes("--scene");
    // The upper bound is the largest std::uint32_t, the type of the seed field, so an accepted
    // number fits without wrapping.
    app.add_option("--seed", options.seed, "Seed of the random numbers (default 0)")
        ->transform(
            DecimalIn(std::numeric_limits<std::uint32_t>::max(), "a whole number from 0 to 4294967295"));
    app.add_option("--assets", options.assets, "Assets folder (default: assets)")
        ->check(NotEmpty("assets folder name"))
        ->check(CLI::ExistingDirectory);
    app.add_option(
           "--data-dir", options.dataDir,
           "Directory of the saved progress (default: $THEGAME_DATA_DIR, else $XDG_DATA_HOME/thegame, else "
           "~/.local/share/thegame)")
        ->check(NotEmpty("directory name"));
    flags.startSave =
        app.add_option(
               "--start-save", options.startSave,
               "Start from the progress record in this file (the text stored under \"DATA\"), stored at once "
               "in the data directory; a file that is not a whole record is refused")
            ->check(NotEmpty("file name"))
            ->check(CLI::ExistingFile);
    flags.input =
        app.add_option(
               "--input", options.input,
               "Scripted input: a JSON file of joystick values and button presses by node id and game time")
            ->check(NotEmpty("file name"))
            ->check(CLI::ExistingFile);
    flags.autopilot = app.add_flag("--autopilot", options.autopilot,
                                   "Let the autopilot play, deciding from what the screen shows (instead "
                                   "of --input)")
                          ->excludes(flags.input);
    using Autopilot::Autopilot;
    // CLI11 runs the IsMember check before the callback, which therefore dereferences StyleNamed's
    // result without a test. This relies on StyleNamed knowing each name in the list, so a new
    // style has to be added in both places.
    flags.pilotStyle =
        app.add_option_function<std::string>(
               "--pilot-style",
               [&options](const std::string& name) { options.pilotStyle = *Autopilot::StyleNamed(name); },
               "How well the autopilot plays: strong (the default: buys what it can, power first, and keeps "
               "out of the boss's danger zones), weak (never buys power, walks straight at the boss) or "
               "wander (as strong, but takes detours, stands idle now and then and may leave the police "
               "point before the stack is unloaded, by the run's seed)")
            ->check(CLI::IsMember({"strong", "weak", "wander"}))
            ->excludes(flags.input);
    return flags;
}

// Without the flag the caller's value stays as it was; the range check applies to what is typed,
// not to that default.
CLI::Option* AddFrameTime(CLI::App& app, double& frameTime, const std::string& help) {
    return app.add_option("--frame-time", frameTime, help)->check(FrameTimeCheck());
}

// An optional that was empty stays empty without the flag, so the caller can tell a given frame
// time from none.
CLI::Option* AddFrameTime(CLI::App& app, std::optional<double>& frameTime, const std::string& help) {
    return app.add_option("--frame-time", frameTime, help)->check(FrameTimeCheck());
}

}  // namespace TheGame::Session
