// What navigation costs on the default city: its surface's first build at level load, a rebuild
// after one stage tile opens, a rebuild when nothing changed (the work a worker does for each
// rebuild request), the first build and the rebuild with the tiles baked with the city (the
// tiles_built counter then counts the tiles that were built, not taken from the bake), and one rendered frame
// of N agents walking the yard, either chasing a goal that moves (a new path every frame, as chasing bandits
// ask) or walking set routes. CPU times count every thread of the process: the builds share their tiles among
// threads.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchAssets.h"
#include "BenchDirectory.h"
#include "platform/core/Context.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavTileBake.h"
#include "platform/navigation/NavTileCache.h"
#include "platform/navigation/Navigation.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/scenedata/RegisterEngineTypes.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "session/LevelLoader.h"

namespace {
namespace THEGAME_FILE_ID {

constexpr float kFrameTime = 1.0f / 60.0f;

/// The default level's yard (its ground and obstacles) with a surface of the default settings.
Engine::NavigationSurface& Yard(Engine::Context& context) {
    Engine::RegisterEngineTypes(context.Service<Engine::TypeRegistry>());
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(BenchAssets::Folder({"templates/yard.json"}));
    std::vector<Engine::JsonError> errors;
    Engine::TemplateHandle yard = scenes.LoadTemplate("templates/yard.json", errors);
    if (!yard) {
        throw std::runtime_error("templates/yard.json cannot be loaded: " + errors.front().ToString());
    }
    context.Instantiate(*yard, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    return context.CreateNode("navigation").AddBehaviour<Engine::NavigationSurface>();
}

/// The default city as a fresh save loads it (its surface built, the three closed tiles' updates
/// landed), in a data directory of its own that goes with it.
class City {
public:
    City() {
        TheGame::Session::LevelLoader loader(
            "NavigationBench", BenchAssets::Folder({"project_settings.json", "scenes/city.json"}).string(),
            err);
        TheGame::Session::LevelLoader::Level level;
        context = loader.MakeContext(1);
        if (!context || !loader.LoadAssets(*context) ||
            !loader.OpenProgress(*context, dataDir.Path().string(), true) ||
            !loader.ChooseLevel(*context, {}, level) || !loader.LoadLevel(*context, level)) {
            throw std::runtime_error("the city cannot be loaded: " + err.str());
        }
        context->Step(kFrameTime);
        surface = context->FindFirstActive<Engine::NavigationSurface>();
        if (surface == nullptr) {
            throw std::runtime_error("the city has no navigation surface");
        }
        while (surface->PendingUpdates() > 0) {
            context->Step(kFrameTime);
        }
        // The tiles are instanced by the level as it starts: their looks are found by name.
        for (const Engine::Ref<Engine::Behaviour>& ref : context->Behaviours()) {
            for (Engine::Node* node = &ref->GetNode(); node != nullptr; node = node->Parent()) {
                if (node->Parent() != nullptr && node->Parent()->Name() == "Stage Tile 1") {
                    if (node->Name() == "Open") {
                        openLook = node;
                    } else if (node->Name() == "Closed") {
                        closedLook = node;
                    }
                }
            }
        }
        if (openLook == nullptr || closedLook == nullptr) {
            throw std::runtime_error("the city has no stage tile 1 with its two looks");
        }
    }

    /// Shows tile 1's open or its closed look, as the tile does when its stage opens or closes.
    void ShowTile(bool open) {
        openLook->SetActive(open);
        closedLook->SetActive(!open);
    }

    BenchDirectory dataDir;  // made first, so that it goes last, once the context has closed its store
    std::ostringstream err;
    std::unique_ptr<Engine::Context> context;
    Engine::NavigationSurface* surface = nullptr;
    Engine::Node* openLook = nullptr;
    Engine::Node* closedLook = nullptr;
};

/// The city's colliders as its surface reads them.
Engine::NavMeshSource CitySource(City& city) {
    Engine::LayerMask layers = 0;
    for (int layer : city.surface->settings.layers) {
        layers |= Engine::LayerBit(layer);
    }
    return Engine::NavMeshSource::Collect(*city.context, layers);
}

void Count(benchmark::State& state, const Engine::NavMeshBuilder::Result& result, int builds) {
    state.counters["polygons"] = static_cast<double>(result.mesh ? result.mesh->PolygonCount() : 0);
    state.counters["tiles_built"] = benchmark::Counter(builds, benchmark::Counter::kAvgIterations);
}

/// The city's surface built from nothing, as at the level's first load in a session; with the cell
/// of the city (0.25) and, to see what a coarser grid would save, 0.5.
void CityFirstBuild(benchmark::State& state) {
    City city;
    Engine::NavMeshSettings settings = city.surface->settings;
    settings.cellSize = static_cast<float>(state.range(0)) / 100.0f;
    const Engine::NavMeshSource source = CitySource(city);
    Engine::NavMeshBuilder::Result result;
    int built = 0;
    for (auto _ : state) {
        Engine::NavTileCache cache;
        result = Engine::NavMeshBuilder::Build(source, settings, &cache);
        built += result.tilesBuilt;
    }
    Count(state, result, built);
}
BENCHMARK(CityFirstBuild)
    ->Arg(25)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

/// The city's baked tiles, as its surface reads them.
std::shared_ptr<const Engine::NavTileBake> CityBake(City& city) {
    auto bake = city.context->Service<Engine::Navigation>().Bake(
        city.context->Service<Engine::SceneManager>().AssetRoot(), city.surface->bake,
        city.context->GetLog());
    if (bake == nullptr) {
        throw std::runtime_error("the city's baked tiles cannot be read: " +
                                 city.context->GetLog().Lines().back().text);
    }
    return bake;
}

/// The first build with the tiles baked with the city: each tile
/// is looked up by its input's digest and copied instead of built.
void CityFirstBuildBaked(benchmark::State& state) {
    City city;
    const auto bake = CityBake(city);
    const Engine::NavMeshSource source = CitySource(city);
    Engine::NavMeshBuilder::Result result;
    int built = 0;
    for (auto _ : state) {
        Engine::NavTileCache cache;
        result = Engine::NavMeshBuilder::Build(source, city.surface->settings, &cache, bake.get());
        built += result.tilesBuilt - result.tilesFromBake;
    }
    Count(state, result, built);
}
BENCHMARK(CityFirstBuildBaked)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

/// A rebuild after stage tile 1 opens: the tiles its two looks touch are new, the others are kept.
/// With the city's bake, those are looked up by their input's digest and copied instead of built.
void RebuildAfterTileOpens(benchmark::State& state, City& city, const Engine::NavTileBake* bake) {
    const Engine::NavMeshSettings settings = city.surface->settings;
    Engine::NavMeshBuilder::Result result;
    int built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::NavTileCache cache;
        city.ShowTile(false);
        Engine::NavMeshBuilder::Build(CitySource(city), settings, &cache, bake);
        city.ShowTile(true);
        state.ResumeTiming();
        result = Engine::NavMeshBuilder::Build(CitySource(city), settings, &cache, bake);
        built += result.tilesBuilt - result.tilesFromBake;
    }
    Count(state, result, built);
}

void CityRebuildAfterTileOpens(benchmark::State& state) {
    City city;
    RebuildAfterTileOpens(state, city, nullptr);
}
BENCHMARK(CityRebuildAfterTileOpens)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void CityRebuildAfterTileOpensBaked(benchmark::State& state) {
    City city;
    const auto bake = CityBake(city);
    RebuildAfterTileOpens(state, city, bake.get());
}
BENCHMARK(CityRebuildAfterTileOpensBaked)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

/// A rebuild of the city with nothing changed: every tile comes from the cache.
void CityRebuildUnchanged(benchmark::State& state) {
    City city;
    const Engine::NavMeshSettings settings = city.surface->settings;
    Engine::NavTileCache cache;
    Engine::NavMeshBuilder::Build(CitySource(city), settings, &cache);
    Engine::NavMeshBuilder::Result result;
    int built = 0;
    for (auto _ : state) {
        result = Engine::NavMeshBuilder::Build(CitySource(city), settings, &cache);
        built += result.tilesBuilt;
    }
    Count(state, result, built);
    state.counters["cache_kib"] = static_cast<double>(cache.Bytes()) / 1024.0;
}
BENCHMARK(CityRebuildUnchanged)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

/// A tile's request to its landing when it changed nothing the surface reads: the surface sees the
/// colliders as they were at the last build and takes that build's data.
void CityUpdateUnchangedToLanding(benchmark::State& state) {
    City city;
    for (auto _ : state) {
        city.surface->UpdateNavMesh();
        for (int i = 0; i < city.surface->updateFrames; ++i) {
            city.context->Step(kFrameTime);
        }
    }
}
BENCHMARK(CityUpdateUnchangedToLanding)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

/// Portable pseudo-random points on the yard, the same in every run.
class Points {
public:
    glm::vec3 Next() { return {Coordinate(), 0.0f, Coordinate()}; }

private:
    float Coordinate() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<float>((state >> 40) % 7000) / 100.0f - 35.0f;
    }
    std::uint64_t state = 7;
};

/// The yard's surface built from nothing.
void YardBuild(benchmark::State& state) {
    Engine::Context context;
    Engine::NavigationSurface& surface = Yard(context);
    context.Step(kFrameTime);
    const Engine::NavMeshSource source = Engine::NavMeshSource::Collect(context, Engine::LayerBit(0));
    Engine::NavMeshBuilder::Result result;
    for (auto _ : state) {
        result = Engine::NavMeshBuilder::Build(source, surface.settings);
    }
    state.counters["polygons"] = static_cast<double>(result.mesh ? result.mesh->PolygonCount() : 0);
}
BENCHMARK(YardBuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

/// An update of the yard's surface that changes nothing, through the background path: the request
/// (the colliders read and found as they were), and the frames until it lands.
void SurfaceUpdateToLanding(benchmark::State& state) {
    Engine::Context context;
    Engine::NavigationSurface& surface = Yard(context);
    context.Step(kFrameTime);
    for (auto _ : state) {
        surface.UpdateNavMesh();
        for (int i = 0; i < surface.updateFrames; ++i) {
            context.Step(kFrameTime);
        }
    }
}
BENCHMARK(SurfaceUpdateToLanding)->Unit(benchmark::kMillisecond);

void AgentsFrame(benchmark::State& state, bool chasing) {
    const auto count = static_cast<int>(state.range(0));
    Engine::Context context;
    Yard(context);
    Points points;
    std::vector<Engine::NavigationAgent*> agents;
    for (int i = 0; i < count; ++i) {
        Engine::Node& node = context.CreateNode("walker");
        node.SetPosition(points.Next());
        auto& agent = node.AddBehaviour<Engine::NavigationAgent>();
        agent.SetSpeed(2.5f);
        agent.SetAngularSpeed(10000.0f);
        agent.SetStoppingDistance(1.0f);
        agents.push_back(&agent);
    }
    context.Step(kFrameTime);
    glm::vec3 goal(0.0f, 0.0f, -20.0f);
    float t = 0.0f;
    for (auto _ : state) {
        t += kFrameTime;
        goal = glm::vec3(20.0f * std::sin(t * 0.3f), 0.0f, 20.0f * std::cos(t * 0.3f));
        for (Engine::NavigationAgent* agent : agents) {
            if (chasing) {
                agent->SetDestination(goal);
            } else if (!agent->HasPath() || agent->RemainingDistance() <= agent->StoppingDistance()) {
                agent->SetDestination(points.Next());
            }
        }
        context.Step(kFrameTime);
    }
    state.counters["agents"] = static_cast<double>(count);
    state.SetComplexityN(count);
}

void AgentsChasing(benchmark::State& state) {
    AgentsFrame(state, true);
}
void AgentsWalking(benchmark::State& state) {
    AgentsFrame(state, false);
}
BENCHMARK(AgentsChasing)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(AgentsWalking)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace THEGAME_FILE_ID
}  // namespace
