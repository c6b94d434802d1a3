#pragma once

// thegame-sim: loads a level, plays it headless at a fixed frame time with scripted input, and
// reports what happens, as a readable timeline or a JSON Lines trace. A run is a pure function of
// its scene, progress, seed, input and frame time: the same ones give the same trace, byte for byte.
//
// Exit codes: 0 for a finished run (and for --help and --list-types); 2, with a line on standard
// error for each fault, for a bad flag, a bad scene or build list, a bad configuration or project
// settings, a bad input file, or a data directory that cannot be used; 3, with a line saying where
// the hero stood, when the autopilot is stuck (nothing moved on for two minutes of game time) or the
// goal of --until was not reached in the run's length; 1 for an internal fault.

#include <functional>
#include <ostream>

#include "sim/SimOptions.h"

namespace Engine {
class Context;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Sim {

/// Registers types beyond the game's (tests and tools); called after RegisterGameTypes.
using ExtraTypes = std::function<void(Engine::TypeRegistry& registry)>;

class RunSink;

/// How a caller inside the program takes part in a run (the balance sweep); every part is optional.
struct RunHooks {
    /// Where the events go instead of the timeline or the trace file.
    RunSink* sink = nullptr;
    /// Asked after every frame: true ends the run there, as a finished run.
    std::function<bool(Engine::Context& context)> done;
};

/// The whole program but for main().
int RunSim(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const ExtraTypes& extra = {});
/// A run with options already parsed.
int Run(const SimOptions& options, std::ostream& out, std::ostream& err, const ExtraTypes& extra = {},
        const RunHooks& hooks = {});

}  // namespace TheGame::Sim
