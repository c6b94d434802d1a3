#pragma once

// The flags thegame-sim and thegame-play share, declared once with their checks: which level, from
// which progress, with which seed, and who plays it (scripted input or the autopilot).

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "autopilot/Autopilot.h"

namespace TheGame::Session {

struct SessionOptions {
    /// A scene file to play instead of the level the saved progress names.
    std::string scene;
    /// The level of this build index to play instead of the one the saved progress names (--level).
    std::optional<int> level;
    std::uint32_t seed = 0;
    /// The assets folder: build list, project settings, configuration, scenes, templates, meshes.
    std::string assets = "assets";
    std::string dataDir;
    /// A file of progress text (as stored under "DATA"), checked whole and stored in the data
    /// directory before the session starts.
    std::string startSave;
    /// Scripted input: joystick values and button presses by node id and game time.
    std::string input;
    /// The autopilot plays, deciding from what the screen shows, instead of scripted input.
    bool autopilot = false;
    /// How well the autopilot plays: strong, weak or wander.
    Autopilot::Autopilot::Style pilotStyle = Autopilot::Autopilot::Style::Strong;
};

/// The shared flags' options, for the exclusions a program adds.
struct SessionFlags {
    CLI::Option* startSave = nullptr;
    CLI::Option* input = nullptr;
    CLI::Option* autopilot = nullptr;
    CLI::Option* pilotStyle = nullptr;
};

/// Declares --scene, --level, --seed, --assets, --data-dir, --start-save, --input, --autopilot and
/// --pilot-style.
SessionFlags AddSessionFlags(CLI::App& app, SessionOptions& options);

/// Declares --frame-time: the seconds of game time one frame plays, from 0.0001 to 1 (a NaN or an
/// infinity is no frame time). `help` says what it is in the program.
CLI::Option* AddFrameTime(CLI::App& app, double& frameTime, const std::string& help);
CLI::Option* AddFrameTime(CLI::App& app, std::optional<double>& frameTime, const std::string& help);

}  // namespace TheGame::Session
