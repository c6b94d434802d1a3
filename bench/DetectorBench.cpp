// What one rendered frame costs when every unit of a level carries a detector: each detector walks
// the whole registry once per frame (the detection tick), so the frame grows with the square of
// the number of units. Units stand on a grid two units apart; each sees its neighbours.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/core/Context.h"
#include "units/Mask.h"
#include "units/Target.h"
#include "units/UnitDetector.h"

namespace {

using namespace TheGame::Components;

void FrameWithDetectors(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Engine::Context context;
    context.CreateNode("controllers").AddBehaviour<TheGame::Controllers::UnitController>();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        Engine::Node& node = context.CreateNode("unit");
        node.SetPosition({2.0f * static_cast<float>(i % side), 0.0f, 2.0f * static_cast<float>(i / side)});
        auto& view = node.AddBehaviour<TheGame::Objects::UnitView>();
        view.components = {std::make_shared<Mask>(MaskType::Bot), std::make_shared<Target>(0.5f),
                           std::make_shared<UnitDetector>(false, std::vector<MaskType>{MaskType::Bot}, 3.0f)};
    }
    context.Step(1.0f / 60.0f);  // registration and the ready pass
    for (auto _ : state) {
        context.Step(1.0f / 60.0f);
    }
    state.counters["units"] = static_cast<double>(count);
    state.SetComplexityN(count);
}
BENCHMARK(FrameWithDetectors)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
