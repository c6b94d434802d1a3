// What navigation costs on a level like the default city: one surface update (the static
// colliders of the yard read and built into a navigation mesh: the work a worker does for each
// rebuild request), and one rendered frame of N agents walking it, either chasing a goal that
// moves (a new path every frame, as chasing bandits ask) or walking set routes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "BenchAssets.h"
#include "platform/core/Context.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/scenedata/RegisterEngineTypes.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"

namespace {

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

void SurfaceUpdate(benchmark::State& state) {
    Engine::Context context;
    Engine::NavigationSurface& surface = Yard(context);
    context.Step(kFrameTime);
    for (auto _ : state) {
        surface.BuildNow();
    }
    state.counters["polygons"] = static_cast<double>(surface.PolygonCount());
}
BENCHMARK(SurfaceUpdate)->Unit(benchmark::kMillisecond);

/// The same work through the background path: the request, the worker, and the frames until it lands.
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

}  // namespace
