// The engine core's own cost of one rendered frame: N behaviours ticked every fixed step and frame,
// each with a routine resumed every frame, and a message published to N subscribers. A level is
// mostly behaviours with no per-step work (colliders, renderers, views, widgets): EngineFrameIdle
// is N of those beside N/10 tickers, where a frame should cost about what the tickers cost.
#include <benchmark/benchmark.h>

#include "platform/Engine.h"

namespace {
namespace THEGAME_FILE_ID {

struct Ping {};

class Ticker : public Engine::Behaviour {
public:
    int ticks = 0;

protected:
    void OnStart() override {
        StartRoutine(Loop());
        GetContext().Bus().Subscribe<Ping>(&GetNode(), [this](const Ping&) { ++ticks; });
    }
    void OnFixedStep(float) override { ++ticks; }
    void OnFrame(float) override { ++ticks; }

private:
    Engine::Routine Loop() {
        for (;;) {
            ++ticks;
            co_await Engine::NextFrame();
        }
    }
};

void EngineFrame(benchmark::State& state) {
    Engine::Context context;
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        Engine::Node& node = context.CreateNode("ticker");
        node.SetLocalPosition({static_cast<float>(i), 0.0f, 0.0f});
        node.AddBehaviour<Ticker>();
    }
    context.Step(1.0f / 60.0f);
    for (auto _ : state) {
        context.Bus().Publish(Ping{});
        context.Step(1.0f / 60.0f);
    }
    state.counters["behaviours"] = static_cast<double>(count);
    state.SetComplexityN(count);
}
BENCHMARK(EngineFrame)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

class Idle : public Engine::Behaviour {};

void EngineFrameIdle(benchmark::State& state) {
    Engine::Context context;
    const auto count = static_cast<int>(state.range(0));
    // Spread out as a level's are: a ticker now and then among nodes that carry a few idle ones.
    for (int i = 0; i < count; ++i) {
        Engine::Node& node = context.CreateNode("idle");
        node.SetLocalPosition({static_cast<float>(i), 0.0f, 0.0f});
        node.AddBehaviour<Idle>();
        if (i % 10 == 0) {
            node.AddBehaviour<Ticker>();
        }
    }
    context.Step(1.0f / 60.0f);
    for (auto _ : state) {
        context.Step(1.0f / 60.0f);
    }
    state.counters["behaviours"] = static_cast<double>(count);
    state.SetComplexityN(count);
}
BENCHMARK(EngineFrameIdle)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

}  // namespace THEGAME_FILE_ID
}  // namespace
