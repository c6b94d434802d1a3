// One rendered frame of a fight on the default level's yard: the hero walking a circle through N
// bandits (the shipped template) who all see him, chase him over the navigation surface, and trade
// punches with him. What a frame costs: every detector's walk of the registry, every Combat's walk,
// every agent's new path to the moving hero, the ragdoll bones and the physics step.
//
// Every size plays the same frames: a second to close in, then the two seconds measured, in which
// the crowd fights (the hero cannot die, and beats only those in his reach), so that a small
// crowd's figure is not mostly the quiet after the fight.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "BenchYard.h"
#include "combat/Combat.h"
#include "combat/Health.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/animation/Animator.h"
#include "platform/core/Context.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Joystick.h"
#include "units/Control.h"
#include "units/Mask.h"
#include "units/Movement.h"
#include "units/Target.h"
#include "units/UnitAnimation.h"
#include "units/UnitDetector.h"

namespace {
namespace THEGAME_FILE_ID {

using namespace TheGame::Components;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCloseIn = 60;       // frames before the measure
constexpr int kFightFrames = 120;  // frames measured, at every size

bool FightBrief() {
    return std::getenv("THEGAME_BENCH_BRIEF") != nullptr;
}

void FightFrame(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Engine::Context context;
    Engine::SceneManager& scenes = BenchYard::Prepare(context);
    context.CreateNode("navigation").AddBehaviour<Engine::NavigationSurface>();
    context.CreateNode("controllers").AddBehaviour<TheGame::Controllers::UnitController>();

    // The hero, who can take the whole crowd's punches for as long as the benchmark runs.
    Engine::Node& stickNode = context.CreateNode("joystick");
    auto& stick = stickNode.AddBehaviour<Engine::Joystick>();
    Engine::Node& hero = context.CreateNode("hero");
    hero.SetPosition({0, 0, -8});
    auto& animator = hero.AddBehaviour<Engine::Animator>();
    hero.AddBehaviour<TheGame::Objects::UnitView>().components = {
        std::make_shared<Movement>(),
        std::make_shared<Control>(&stick),
        std::make_shared<UnitAnimation>(&animator),
        std::make_shared<Mask>(MaskType::Player),
        std::make_shared<Target>(0.5f),
        std::make_shared<UnitDetector>(false, std::vector<MaskType>{MaskType::Bot}, 1.5f),
        std::make_shared<Health>(1'000'000'000, false),
        std::make_shared<Combat>(1.8f)};

    // The bandits, in rings around the hero's circle, all within sight of him.
    Engine::TemplateHandle bandit = BenchYard::Template(scenes, "templates/bandit.json");
    Engine::Node& crowd = context.CreateNode("crowd");
    for (int i = 0; i < count; ++i) {
        const float angle = static_cast<float>(i) * 2.39996f;
        const float reach = 3.0f + 5.0f * std::sqrt(static_cast<float>(i % 97) / 97.0f);
        context.Instantiate(*bandit,
                            glm::vec3(reach * std::sin(angle), 0.0f, -8.0f + reach * std::cos(angle)),
                            glm::quat(1, 0, 0, 0), &crowd);
    }
    context.Step(kFrame);

    float t = 0.0f;
    const auto frame = [&] {
        t += kFrame;
        stick.SetAxes(std::cos(t * 0.5f), std::sin(t * 0.5f));
        context.Step(kFrame);
    };
    for (int i = 0; i < (FightBrief() ? 2 : kCloseIn); ++i) {
        frame();
    }
    for (auto _ : state) {
        frame();
    }
    state.counters["bandits"] = static_cast<double>(count);
    state.SetComplexityN(count);
}
void FightSizes(benchmark::internal::Benchmark* b) {
    for (int count : {10, 100, 1000, 10000}) {
        if (!FightBrief() || count <= 100) {
            b->Arg(count);
        }
    }
}
BENCHMARK(FightFrame)
    ->Apply(FightSizes)
    ->Iterations(FightBrief() ? 2 : kFightFrames)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

}  // namespace THEGAME_FILE_ID
}  // namespace
