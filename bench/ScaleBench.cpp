// What the game costs as levels grow, side by side in one run: the detection query through the
// shared spatial index against the literal walk of the registry, a frame of the default level, a
// frame of a crowd of hero-like units (each with the hero's components, but those of the camera, and
// his ragdoll skeleton), and the heap those units hold.
//
// A brief run (THEGAME_BENCH_BRIEF set, as the test build's run of every benchmark does) keeps to
// small sizes and few frames: its figures only show that the benchmarks still work.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "BenchAssets.h"
#include "BenchDirectory.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/ui/Joystick.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "units/Mask.h"
#include "units/Target.h"
#include "units/UnitDetector.h"

#if __has_include("units/DetectionIndex.h")
#include "units/DetectionIndex.h"
#define THEGAME_HAS_DETECTION_INDEX 1
#endif

namespace {
namespace THEGAME_FILE_ID {

using namespace TheGame::Components;

bool Brief() {
    return std::getenv("THEGAME_BENCH_BRIEF") != nullptr;
}

/// Bytes the allocator hands out right now (every arena and mapped block).
double HeapBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

enum Query : int { kLiteral = 0, kIndexed = 1 };

/// Selects how the context's detectors query: the literal walk or the shared index.
bool UseQuery(Engine::Context& context, int query, benchmark::State& state) {
#ifdef THEGAME_HAS_DETECTION_INDEX
    context.Service<DetectionIndex>().SetEnabled(query == kIndexed);
    state.SetLabel(query == kIndexed ? "index" : "literal walk");
    return true;
#else
    (void)context;
    if (query == kIndexed) {
        state.SkipWithError("no detection index in this build");
        return false;
    }
    state.SetLabel("literal walk");
    return true;
#endif
}

// ---- Detection alone -------------------------------------------------------------------------

/// Moves its unit's node a little to and fro in its own tick, before the unit's detector looks:
/// what a walking unit does.
class Sway : public Component {
protected:
    void OnInit() override {}
    void OnUpdate(float /*deltaTime*/) override {
        if (Engine::Node* node = ViewNode()) {
            node->SetPosition(node->Position() + glm::vec3(step, 0.0f, 0.0f));
            step = -step;
        }
    }

private:
    float step = 0.01f;
};

enum Moves : int { kBeforeTheFrame = 0, kInTheirTick = 1 };

/// N units scattered over a square with about one unit per 4 square units, each a bot with a
/// detector that sees bots within 3 units; every frame each moves a little, as units do: all of
/// them before the frame, or each in its own tick just before its detector looks.
void DetectionFrames(benchmark::State& state, int query, Moves moves) {
    const auto count = static_cast<int>(state.range(0));
    Engine::Context context;
    if (!UseQuery(context, query, state)) {
        return;
    }
    context.CreateNode("controllers").AddBehaviour<TheGame::Controllers::UnitController>();
    const float side = 2.0f * std::sqrt(static_cast<float>(count));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, side);
    std::vector<Engine::Node*> nodes;
    for (int i = 0; i < count; ++i) {
        Engine::Node& node = context.CreateNode("unit");
        node.SetPosition({place(random), 0.0f, place(random)});
        auto& view = node.AddBehaviour<TheGame::Objects::UnitView>();
        view.components = {std::make_shared<Mask>(MaskType::Bot), std::make_shared<Target>(0.5f)};
        if (moves == kInTheirTick) {
            view.components.push_back(std::make_shared<Sway>());
        }
        view.components.push_back(
            std::make_shared<UnitDetector>(false, std::vector<MaskType>{MaskType::Bot}, 3.0f));
        nodes.push_back(&node);
    }
    context.Step(1.0f / 60.0f);  // registration and the ready pass
    float sway = 0.01f;
    for (auto _ : state) {
        if (moves == kBeforeTheFrame) {
            for (Engine::Node* node : nodes) {
                node->SetPosition(node->Position() + glm::vec3(sway, 0.0f, 0.0f));
            }
            sway = -sway;
        }
        context.Step(1.0f / 60.0f);
    }
    state.counters["units"] = static_cast<double>(count);
}

void Detection(benchmark::State& state) {
    DetectionFrames(state, static_cast<int>(state.range(1)), kBeforeTheFrame);
}

/// Every unit moves its node inside its own tick, so every query of the frame follows a scene
/// placed anew: it should cost what Detection/query:1 costs, not what moved elsewhere.
void DetectionMovingInTick(benchmark::State& state) {
    DetectionFrames(state, kIndexed, kInTheirTick);
}

#ifdef THEGAME_HAS_DETECTION_INDEX
/// The query alone: the same units, and every iteration one unit steps aside (so the index is
/// built afresh) and every detector walks its query once, as a reader of Around does.
void DetectionQueries(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const bool indexed = state.range(1) == kIndexed;
    Engine::Context context;
    if (!UseQuery(context, static_cast<int>(state.range(1)), state)) {
        return;
    }
    context.CreateNode("controllers").AddBehaviour<TheGame::Controllers::UnitController>();
    const float side = 2.0f * std::sqrt(static_cast<float>(count));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(0.0f, side);
    std::vector<std::shared_ptr<UnitDetector>> detectors;
    Engine::Node* first = nullptr;
    for (int i = 0; i < count; ++i) {
        Engine::Node& node = context.CreateNode("unit");
        node.SetPosition({place(random), 0.0f, place(random)});
        auto detector = std::make_shared<UnitDetector>(false, std::vector<MaskType>{MaskType::Bot}, 3.0f);
        node.AddBehaviour<TheGame::Objects::UnitView>().components = {
            std::make_shared<Mask>(MaskType::Bot), std::make_shared<Target>(0.5f), detector};
        detectors.push_back(detector);
        first = first != nullptr ? first : &node;
    }
    context.Step(1.0f / 60.0f);
    float sway = 0.01f;
    std::size_t found = 0;
    for (auto _ : state) {
        first->SetPosition(first->Position() + glm::vec3(sway, 0.0f, 0.0f));
        sway = -sway;
        for (const auto& detector : detectors) {
            found += (indexed ? detector->WalkIndexed() : detector->WalkLiteral()).around.size();
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["units"] = static_cast<double>(count);
}
#endif

void DetectionSizes(benchmark::internal::Benchmark* b) {
    for (int query : {kLiteral, kIndexed}) {
        for (int count : {10, 100, 1000, 10000}) {
            if (Brief() && count > 100) {
                continue;
            }
            b->Args({count, query});
        }
    }
}
BENCHMARK(Detection)->Apply(DetectionSizes)->ArgNames({"units", "query"})->Unit(benchmark::kMicrosecond);
void MovingSizes(benchmark::internal::Benchmark* b) {
    for (int count : {10, 100, 1000, 10000}) {
        if (!Brief() || count <= 100) {
            b->Arg(count);
        }
    }
}
BENCHMARK(DetectionMovingInTick)->Apply(MovingSizes)->ArgName("units")->Unit(benchmark::kMicrosecond);
#ifdef THEGAME_HAS_DETECTION_INDEX
BENCHMARK(DetectionQueries)
    ->Apply(DetectionSizes)
    ->ArgNames({"units", "query"})
    ->Unit(benchmark::kMicrosecond);
#endif

// ---- Levels loaded from scene data -------------------------------------------------------------

/// An engine context with the game's types, the shipped configuration and progress in memory.
struct Game {
    Engine::Context context;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    const std::filesystem::path assets = BenchAssets::Folder({"config/game_config.json", "scenes/city.json"});

    Game() {
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        TheGame::Configurations::GameConfigLoader::LoadFile(assets / "config/game_config.json");
        TheGame::Data::DataManager::UseStore(Engine::PreferenceStore::InMemory());
        scenes.SetAssetRoot(assets);
    }

    bool Load(const std::filesystem::path& file, benchmark::State& state) {
        const auto result = scenes.LoadSceneFile(file, Engine::LoadSceneMode::Single);
        if (!result.Ok()) {
            state.SkipWithError(result.errors.front().ToString().c_str());
            return false;
        }
        return true;
    }
};

/// The default level with the hero walking a circle.
void DefaultLevelFrame(benchmark::State& state) {
    Game game;
    if (!UseQuery(game.context, static_cast<int>(state.range(0)), state) ||
        !game.Load(game.assets / "scenes/city.json", state)) {
        return;
    }
    Engine::Joystick* stick = game.scenes.FindNode("joystick")->GetBehaviour<Engine::Joystick>();
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.01f;
        stick->SetAxes(std::cos(angle), std::sin(angle));
        game.context.Step(1.0f / 60.0f);
    }
}
BENCHMARK(DefaultLevelFrame)->ArgName("query")->Arg(kLiteral)->Arg(kIndexed)->Unit(benchmark::kMicrosecond);

/// Gives every id in a node tree a suffix, and every setting that names one of them.
void Rename(nlohmann::ordered_json& node, const std::vector<std::string>& ids, const std::string& suffix) {
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if (value.is_string() &&
                std::find(ids.begin(), ids.end(), value.get<std::string>()) != ids.end()) {
                std::string renamed = value.get<std::string>();
                renamed += suffix;
                value = renamed;
            } else {
                Rename(value, ids, suffix);
            }
        }
    } else if (node.is_array()) {
        for (auto& item : node) {
            if (item.is_string() && std::find(ids.begin(), ids.end(), item.get<std::string>()) != ids.end()) {
                std::string renamed = item.get<std::string>();
                renamed += suffix;
                item = renamed;
            } else {
                Rename(item, ids, suffix);
            }
        }
    }
}

void CollectIds(const nlohmann::ordered_json& node, std::vector<std::string>& ids) {
    if (node.contains("id")) {
        ids.push_back(node["id"].get<std::string>());
    }
    if (node.contains("children")) {
        for (const auto& child : node["children"]) {
            CollectIds(child, ids);
        }
    }
}

const nlohmann::ordered_json* FindById(const nlohmann::ordered_json& nodes, const std::string& id) {
    for (const auto& node : nodes) {
        if (node.value("id", "") == id) {
            return &node;
        }
        if (node.contains("children")) {
            if (const auto* found = FindById(node["children"], id)) {
                return found;
            }
        }
    }
    return nullptr;
}

/// Whether a setting of `node`, at any depth, names a node of `city` that is not among `own`
/// and is not the crowd's joystick.
bool NamesOutside(const nlohmann::ordered_json& node, const std::vector<std::string>& cityIds,
                  const std::vector<std::string>& own) {
    if (node.is_string()) {
        const std::string& text = node.get_ref<const std::string&>();
        if (text.rfind("../", 0) == 0) {
            return text != "../joystick";  // a node of the level that includes the hero's template
        }
        return text != "joystick" && std::find(cityIds.begin(), cityIds.end(), text) != cityIds.end() &&
               std::find(own.begin(), own.end(), text) == own.end();
    }
    if (node.is_structured()) {
        for (const auto& item : node) {
            if (NamesOutside(item, cityIds, own)) {
                return true;
            }
        }
    }
    return false;
}

/// Leaves out of the hero's views (his and his children's) each component that works on a node
/// outside him: the camera's (the rig he drags, the camera that fades obstacles, its zoom). A crowd
/// has no camera, and a thousand units dragging one would measure the camera, not the units.
void DropCameraWork(nlohmann::ordered_json& node, const std::vector<std::string>& cityIds,
                    const std::vector<std::string>& own) {
    if (node.contains("behaviours")) {
        for (auto& behaviour : node["behaviours"]) {
            if (!behaviour.contains("components")) {
                continue;
            }
            nlohmann::ordered_json kept = nlohmann::ordered_json::array();
            for (auto& component : behaviour["components"]) {
                if (!NamesOutside(component, cityIds, own)) {
                    kept.push_back(component);
                }
            }
            behaviour["components"] = std::move(kept);
        }
    }
    if (node.contains("children")) {
        for (auto& child : node["children"]) {
            DropCameraWork(child, cityIds, own);
        }
    }
}

/// The hero's template steers by "../joystick", the stick of the level that includes it; the
/// crowd's copies are nodes of the crowd's own file, which holds that stick as "joystick".
void SteerByTheCrowdsJoystick(nlohmann::ordered_json& node) {
    if (node.is_string()) {
        if (node.get_ref<const std::string&>() == "../joystick") {
            node = "joystick";
        }
        return;
    }
    if (node.is_structured()) {
        for (auto& item : node) {
            SteerByTheCrowdsJoystick(item);
        }
    }
}

/// A scene file of `count` copies of the shipped hero on a grid 1.8 units apart, on a ground big
/// enough for them, all steered by one joystick.
std::filesystem::path WriteCrowd(int count, const std::filesystem::path& directory) {
    const std::filesystem::path assets = BenchAssets::Folder({"scenes/city.json", "templates/hero.json"});
    std::ifstream in(assets / "scenes/city.json");
    const nlohmann::ordered_json city = nlohmann::ordered_json::parse(in);
    // The city includes the hero's template; the crowd copies what it is made of.
    std::ifstream heroIn(assets / "templates/hero.json");
    nlohmann::ordered_json hero = nlohmann::ordered_json::parse(heroIn)["nodes"][0];
    std::vector<std::string> ids;
    CollectIds(hero, ids);
    std::vector<std::string> cityIds;
    for (const auto& node : city["nodes"]) {
        CollectIds(node, cityIds);
    }
    DropCameraWork(hero, cityIds, ids);
    SteerByTheCrowdsJoystick(hero);

    const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const float spacing = 1.8f;
    const float extent = spacing * static_cast<float>(perRow) + 20.0f;
    nlohmann::ordered_json units = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        nlohmann::ordered_json copy = hero;
        std::string suffix = "_";
        suffix += std::to_string(i);
        Rename(copy, ids, suffix);
        copy["position"] = {spacing * static_cast<float>(i % perRow), 0.0f,
                            spacing * static_cast<float>(i / perRow)};
        units.push_back(std::move(copy));
    }
    nlohmann::ordered_json scene;
    scene["nodes"] = nlohmann::ordered_json::array(
        {*FindById(city["nodes"], "controllers"),
         {{"id", "environment"},
          {"behaviours",
           {{{"type", "PhysicsSettings"},
             {"gravity", {0, -9.81, 0}},
             {"ignoredLayerPairs", {{{"a", 8}, {"b", 9}}}}}}},
          {"children",
           {{{"id", "ground"},
             {"position", {extent / 2 - 10, -0.5, extent / 2 - 10}},
             {"behaviours", {{{"type", "BoxCollider"}, {"size", {extent, 1, extent}}}}}}}}},
         {{"id", "units"}, {"children", units}},
         {{"id", "joystick"}, {"behaviours", {{{"type", "Joystick"}}}}}});
    std::string name = "crowd_";
    name += std::to_string(count);
    name += ".json";
    const std::filesystem::path file = directory / name;
    std::ofstream(file) << scene.dump();
    return file;
}

enum Motion : int { kStanding = 0, kWalking = 1 };

/// One frame of a crowd of hero-like units, standing (stick released) or walking in circles. Two
/// seconds of play come first, long enough for bodies at rest to settle.
void CrowdFrame(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const bool walking = state.range(1) == kWalking;
    BenchDirectory directory;
    const std::filesystem::path file = WriteCrowd(count, directory.Path());
    const double heapBefore = HeapBytes();
    {
        Game game;
        if (!UseQuery(game.context, static_cast<int>(state.range(2)), state) || !game.Load(file, state)) {
            return;
        }
        directory.Remove();  // read: a run stopped in its frames leaves no crowd of many megabytes behind
        Engine::Joystick* stick = game.scenes.FindNode("joystick")->GetBehaviour<Engine::Joystick>();
        float angle = 0.0f;
        const auto frame = [&] {
            if (walking) {
                angle += 0.01f;
                stick->SetAxes(std::cos(angle), std::sin(angle));
            }
            game.context.Step(1.0f / 60.0f);
        };
        for (int i = 0; i < (Brief() ? 2 : 120); ++i) {
            frame();
        }
        for (auto _ : state) {
            frame();
        }
        state.counters["heap_MB"] = (HeapBytes() - heapBefore) / 1e6;
    }
    std::string label = walking ? "walking, " : "standing, ";
    label += state.range(2) == kIndexed ? "index" : "literal walk";
    state.SetLabel(label);
}

void CrowdSizes(benchmark::internal::Benchmark* b) {
    for (int query : {kLiteral, kIndexed}) {
        for (int motion : {kStanding, kWalking}) {
            for (int count : {10, 100, 1000, 3000, 10000}) {
                // The literal walk of ten thousand units is all pairs: too long to be worth a row.
                if ((Brief() && count > 10) || (query == kLiteral && count > 1000)) {
                    continue;
                }
                b->Args({count, motion, query});
            }
        }
    }
}
BENCHMARK(CrowdFrame)
    ->Apply(CrowdSizes)
    ->ArgNames({"units", "walking", "query"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Brief() ? 1 : 30);

/// The heap a crowd of hero-like units holds after long enough a play for every unit's animator to
/// have kept all the requests it keeps.
void CrowdHeap(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const BenchDirectory directory;
    const std::filesystem::path file = WriteCrowd(count, directory.Path());
    for (auto _ : state) {
        const double before = HeapBytes();
        double peak = 0.0;
        {
            Game game;
            if (!game.Load(file, state)) {
                return;
            }
            for (int i = 0; i < (Brief() ? 2 : 600); ++i) {
                game.context.Step(1.0f / 60.0f);
                peak = std::max(peak, HeapBytes() - before);
            }
        }
        state.counters["peak_MB"] = peak / 1e6;
        state.counters["per_unit_KB"] = peak / 1e3 / count;
    }
}
BENCHMARK(CrowdHeap)
    ->ArgName("units")
    ->Arg(Brief() ? 10 : 1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace THEGAME_FILE_ID
}  // namespace
