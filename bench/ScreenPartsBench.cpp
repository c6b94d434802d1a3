// What the per-frame work of the screen parts costs: the unit bars project every unit's position
// through the camera each rendered frame, and every body in flight to the police point reads its
// height off a float curve each frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/animation/FloatCurve.h"
#include "platform/core/Context.h"
#include "platform/render/Camera.h"

namespace {
namespace THEGAME_FILE_ID {

void ProjectUnitPositions(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Engine::Context context;
    Engine::Node& node = context.CreateNode("camera");
    node.SetPosition({0.0f, 20.0f, -15.0f});
    node.LookAt({0.0f, 0.0f, 0.0f});
    Engine::Camera& camera = node.AddBehaviour<Engine::Camera>();
    std::vector<glm::vec3> units;
    for (int i = 0; i < count; ++i) {
        units.emplace_back(static_cast<float>(i % 32) - 16.0f, 0.0f, static_cast<float>(i / 32));
    }
    for (auto _ : state) {
        for (const glm::vec3& unit : units) {
            benchmark::DoNotOptimize(camera.WorldToScreenPoint(unit));
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
}
BENCHMARK(ProjectUnitPositions)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

void EvaluateFlightCurve(benchmark::State& state) {
    const Engine::FloatCurve arc(
        {{0.0f, 0.0f, 0.0f, 4.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -4.0f, 0.0f}});
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(arc.Evaluate(t));
        t = t >= 1.2f ? -0.2f : t + 0.01f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EvaluateFlightCurve);

}  // namespace THEGAME_FILE_ID
}  // namespace
