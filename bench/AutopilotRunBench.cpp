// The whole game as the autopilot plays it from a fresh save, headless, in the runner: the tutorial
// and the first stage (fights, deliveries, purchases, the climb, the boss, the jump). The figure is
// game_per_wall: seconds of game time played per second of wall time. A short run of the game's first
// 15 s (AutopilotOpening, the tutorial's first delivery) is what the test build plays once to see
// that the benchmark still works.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchAssets.h"
#include "BenchDirectory.h"
#include "sim/SimRunner.h"

namespace {
namespace THEGAME_FILE_ID {

// Plays one game and returns its game seconds.
double PlayOnce(const std::vector<std::string>& extra) {
    static const std::string assets = BenchAssets::Folder({"build_list.json"}).string();
    const BenchDirectory data;  // a fresh data directory for each run, removed after it
    std::vector<std::string> args{"thegame-sim", "--autopilot", "--story", "--data-dir",
                                  data.Path().string()};
    args.insert(args.end(), {"--assets", assets});
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    if (const int code = TheGame::Sim::RunSim(static_cast<int>(argv.size()), argv.data(), out, err);
        code != 0) {
        throw std::runtime_error("the autopilot's run failed (" + std::to_string(code) + "): " + err.str());
    }
    static const std::regex end(R"(end of run: \d+ frames, ([0-9.]+) s of game time)");
    std::smatch match;
    const std::string text = out.str();
    if (!std::regex_search(text, match, end)) {
        throw std::runtime_error("the run told no end");
    }
    return std::stod(match[1]);
}

void Run(benchmark::State& state, const std::vector<std::string>& extra) {
    double game = 0.0;
    for (auto _ : state) {
        game += PlayOnce(extra);
    }
    state.counters["game_per_wall"] = benchmark::Counter(game, benchmark::Counter::kIsRate);
    state.counters["game_seconds"] = benchmark::Counter(game, benchmark::Counter::kAvgIterations);
}

void AutopilotTutorial(benchmark::State& state) {
    Run(state, {"--until", "tutorial"});
}
BENCHMARK(AutopilotTutorial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole city, as scripts/run --every-stage plays it: every stage with its boss, then through the
// win screen until the next level is loaded (--until level).
void AutopilotCity(benchmark::State& state) {
    Run(state, {"--until", "level"});
}
BENCHMARK(AutopilotCity)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void AutopilotOpening(benchmark::State& state) {
    Run(state, {"--seconds", "15"});
}
BENCHMARK(AutopilotOpening)->Unit(benchmark::kMillisecond)->UseRealTime();

// The city's load without its first frame, where the navigation surface is built: the runner's
// settings, assets and progress, the scene files checked and built, the stage tiles instanced, and
// the context torn down at the end.
void CityLoad(benchmark::State& state) {
    for (auto _ : state) {
        PlayOnce({"--frames", "0"});
    }
}
BENCHMARK(CityLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The city's load and its first frame, where the navigation surface gets its data (from the tiles
// baked with the level when they match, else built) and the stage tiles' updates start on a worker,
// whose end the teardown waits for: the wall time before the first played frame.
void CityFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        PlayOnce({"--frames", "1"});
    }
}
BENCHMARK(CityFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace THEGAME_FILE_ID
}  // namespace
