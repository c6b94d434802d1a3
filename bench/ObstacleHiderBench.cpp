// What the camera's obstacle test costs in one fixed step: one line cast from the camera to the hero
// through a yard of N scenery boxes (on a layer the cast ignores) with an overhead gantry on the
// obstacle layer, which the hero walks under and out from, so the fade and the restore both run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "camera/ObstacleHider.h"
#include "framework/Model.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/core/Context.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"

namespace {
namespace THEGAME_FILE_ID {

void ObstacleHiderStep(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Engine::Context context;
    context.CreateNode("controllers").AddBehaviour<TheGame::Controllers::UnitController>();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        Engine::Node& crate = context.CreateNode("crate");
        crate.SetPosition({3.0f * static_cast<float>(i % side - side / 2), 1.0f,
                           3.0f * static_cast<float>(i / side - side / 2)});
        crate.AddBehaviour<Engine::BoxCollider>().SetSize(glm::vec3(1.0f));
    }
    Engine::Node& gantry = context.CreateNode("gantry");
    gantry.SetPosition({0.0f, 5.8f, -3.0f});
    auto& box = gantry.AddBehaviour<Engine::BoxCollider>();
    box.SetSize({16.0f, 0.6f, 2.0f});
    box.SetLayer(10);
    gantry.AddBehaviour<Engine::MeshRenderer>().SetSharedMesh("gantry");
    Engine::Node& camera = context.CreateNode("camera");
    camera.SetPosition({0.0f, 20.0f, -12.0f});
    Engine::Node& hero = context.CreateNode("hero");
    hero.AddBehaviour<TheGame::Objects::UnitView>().components = {
        std::make_shared<TheGame::Components::ObstacleHider>(std::vector<int>{10}, camera.Handle())};
    context.Step(0.02f);  // registration, and the world's first step builds the colliders
    TheGame::Models::Model* model = hero.GetBehaviour<TheGame::Objects::UnitView>()->GetModel();
    int step = 0;
    for (auto _ : state) {
        // Under the gantry's shadow for 8 steps, out of it for 8.
        hero.SetPosition({0.0f, 0.0f, (step++ / 8) % 2 == 0 ? 0.0f : 8.0f});
        model->FixedUpdate(0.02f);
    }
    state.counters["boxes"] = static_cast<double>(count);
    state.SetComplexityN(count);
}
BENCHMARK(ObstacleHiderStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace THEGAME_FILE_ID
}  // namespace
