// Loading a file takes time in proportion to its size, whatever its shape: a scene of many nodes
// (made, then torn down with its context, or unloaded), a template of many nodes placed by a scene, a node
// with many members (each one a fault, named), and a prefs.json with many keys. The time per node, member or
// key should stay about the same as the file grows (the RMS line says how well a straight line fits); a
// square law shows as a time per item growing tenfold from one size to the next.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "BenchDirectory.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/storage/PreferenceStore.h"

namespace {
namespace THEGAME_FILE_ID {

// `count` nodes side by side, each with a child: "{...},{...}".
std::string Nodes(std::int64_t count) {
    std::string text;
    for (std::int64_t i = 0; i < count; ++i) {
        text += i > 0 ? R"(,{"id":"n)" : R"({"id":"n)";
        text += std::to_string(i);
        text += R"(","children":[{"id":"c)";
        text += std::to_string(i);
        text += R"("}]})";
    }
    return text;
}

void Finish(benchmark::State& state, std::size_t bytes) {
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

bool Loaded(benchmark::State& state, const Engine::SceneManager::LoadResult& result) {
    if (!result.Ok()) {
        state.SkipWithError(result.errors.empty() ? "the scene did not load"
                                                  : result.errors.front().ToString().c_str());
        return false;
    }
    return true;
}

// A scene whose nodes are all roots: each is made, given its child, and destroyed as the context
// ends.
void SceneOfManyNodes(benchmark::State& state) {
    BenchDirectory directory;
    const std::string text = R"({"nodes":[)" + Nodes(state.range(0)) + "]}";
    const std::filesystem::path scene = directory.Write("scenes/wide.json", text);
    for (auto _ : state) {
        Engine::Context context;
        auto& scenes = context.Service<Engine::SceneManager>();
        scenes.SetAssetRoot(directory.Path());
        if (!Loaded(state, scenes.LoadSceneFile(scene, Engine::LoadSceneMode::Single))) {
            break;
        }
    }
    Finish(state, text.size());
}

// The same scene loaded beside the first one and unloaded again, as a level switch unloads the level.
void SceneOfManyNodesUnloaded(benchmark::State& state) {
    BenchDirectory directory;
    const std::string text = R"({"nodes":[)" + Nodes(state.range(0)) + "]}";
    const std::filesystem::path scene = directory.Write("scenes/wide.json", text);
    Engine::Context context;
    auto& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(directory.Path());
    for (auto _ : state) {
        const auto result = scenes.LoadSceneFile(scene, Engine::LoadSceneMode::Additive);
        if (!Loaded(state, result)) {
            break;
        }
        scenes.UnloadSceneAsync(result.scene);
        context.Step(1.0f / 60.0f);
    }
    Finish(state, text.size());
}

// A template whose root has many children, placed once by a scene.
void TemplateOfManyNodes(benchmark::State& state) {
    BenchDirectory directory;
    const std::string text = R"({"nodes":[{"id":"crowd","children":[)" + Nodes(state.range(0)) + "]}]}";
    directory.Write("templates/crowd.json", text);
    const std::filesystem::path scene = directory.Write(
        "scenes/placed.json", R"({"nodes":[{"id":"here","template":"templates/crowd.json"}]})");
    for (auto _ : state) {
        Engine::Context context;
        auto& scenes = context.Service<Engine::SceneManager>();
        scenes.SetAssetRoot(directory.Path());
        if (!Loaded(state, scenes.LoadSceneFile(scene, Engine::LoadSceneMode::Single))) {
            break;
        }
    }
    Finish(state, text.size());
}

// A node with many members it does not know: the scene is refused with a fault for each.
void NodeOfManyMembers(benchmark::State& state) {
    BenchDirectory directory;
    std::string text = R"({"nodes":[{"id":"wide")";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += ",\"m";
        text += std::to_string(i);
        text += "\":1";
    }
    text += "}]}";
    const std::filesystem::path scene = directory.Write("scenes/wide.json", text);
    for (auto _ : state) {
        Engine::Context context;
        auto& scenes = context.Service<Engine::SceneManager>();
        scenes.SetAssetRoot(directory.Path());
        const auto result = scenes.LoadSceneFile(scene, Engine::LoadSceneMode::Single);
        if (result.errors.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("not one fault per member");
            break;
        }
    }
    Finish(state, text.size());
}

// prefs.json with many keys, opened by the store.
void PrefsOfManyKeys(benchmark::State& state) {
    BenchDirectory directory;
    std::string text = "{";
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        text += i > 0 ? ",\"key" : "\"key";
        text += std::to_string(i);
        text += "\":\"value\"";
    }
    text += "}";
    directory.Write("prefs.json", text);
    for (auto _ : state) {
        auto store = Engine::PreferenceStore::Open(directory.Path());
        if (store->Entries().size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("not every key was read");
            break;
        }
    }
    Finish(state, text.size());
}

// Under the sanitizers the program only runs once as a test, where its timings mean nothing and the
// largest size alone would take most of a minute.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::int64_t kLargest = 10000;
#else
constexpr std::int64_t kLargest = 100000;
#endif

#define THEGAME_GROWING(name)       \
    BENCHMARK(name)                 \
        ->RangeMultiplier(10)       \
        ->Range(1000, kLargest)     \
        ->Complexity(benchmark::oN) \
        ->Unit(benchmark::kMillisecond)

THEGAME_GROWING(SceneOfManyNodes);
THEGAME_GROWING(SceneOfManyNodesUnloaded);
THEGAME_GROWING(TemplateOfManyNodes);
THEGAME_GROWING(NodeOfManyMembers);
THEGAME_GROWING(PrefsOfManyKeys);

}  // namespace THEGAME_FILE_ID
}  // namespace
