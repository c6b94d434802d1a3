// Loading takes time in proportion to the file: an object with many members (a scene with
// thousands of settings, a prefs.json with thousands of keys), parsed and every member read by
// name, as the loaders read them. The time per member should stay about the same as the object grows
// (the RMS line says how well a straight line fits).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/data/JsonDocument.h"

namespace {
namespace THEGAME_FILE_ID {

std::string WideObject(std::int64_t members) {
    std::string text = "{";
    for (std::int64_t i = 0; i < members; ++i) {
        text += (i > 0 ? ",\"key" : "\"key") + std::to_string(i) + "\":\"value\"";
    }
    return text + "}";
}

std::string DeepArrays(std::int64_t depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

void ParseAndReadEveryMember(benchmark::State& state) {
    const std::string text = WideObject(state.range(0));
    for (auto _ : state) {
        const Engine::JsonDocument document = Engine::JsonDocument::Parse(text, "wide.json");
        std::size_t found = 0;
        for (const std::string& name : document.Root().MemberNames()) {
            found += document.Root().Member(name).has_value() ? 1u : 0u;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ParseAndReadEveryMember)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Text nested far beyond the limit is refused as soon as the limit is passed.
void RefuseDeepNesting(benchmark::State& state) {
    const std::string text = DeepArrays(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Engine::JsonDocument::Parse(text, "deep.json").Ok());
    }
}
BENCHMARK(RefuseDeepNesting)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace THEGAME_FILE_ID
}  // namespace
