// The physics step where most of what is simulated stands still: N skeletons of kinematic bones at
// rest (units waiting off screen), N static crates, a few balls rolling on the ground, and one line
// cast a step, as the camera's obstacle check makes. One iteration is one frame of one fixed step;
// what grows with N is what the step spends on bodies it has nothing to do for. `moving` sets one
// skeleton in ten turning every step, as an animation turns its bones. A brief run (THEGAME_BENCH_BRIEF
// set, as the test build's run of every benchmark does) keeps to the small size.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/core/Context.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Node.h"

namespace {
namespace THEGAME_FILE_ID {

constexpr float kStep = 0.02f;  // one fixed step per frame
constexpr int kBonesPerSkeleton = 10;
constexpr int kBoneLayer = 9;
constexpr int kBallLayer = 8;

void QuietBodiesStep(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    // Third argument: the balls pass through the bones, as units' capsules pass through living
    // units' skeletons, so that nothing dynamic can touch a bone.
    const bool apart = state.range(2) != 0;
    Engine::Context context;
    Engine::PhysicsWorld& physics = context.Service<Engine::PhysicsWorld>();
    physics.SetSkeletonsCollide(kBoneLayer, false);
    if (apart) {
        physics.SetLayersCollide(kBallLayer, kBoneLayer, false);
    }

    Engine::Node& ground = context.CreateNode("ground");
    ground.SetPosition({0, -0.5f, 0});
    ground.AddBehaviour<Engine::BoxCollider>().SetSize({400, 1, 400});

    // Skeletons: a chain of capsule bones under a root, each bone kinematic.
    std::vector<Engine::Node*> turning;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int i = 0; i < count; ++i) {
        Engine::Node& root = context.CreateNode("unit");
        root.SetPosition({4.0f * static_cast<float>(i % side) - 100.0f, 0.0f,
                          4.0f * static_cast<float>(i / side) - 100.0f});
        Engine::Node* parent = &root;
        for (int b = 0; b < kBonesPerSkeleton; ++b) {
            Engine::Node& bone = context.CreateNode("bone", parent);
            bone.SetLocalPosition({0.0f, b == 0 ? 1.0f : 0.15f, 0.0f});
            auto& capsule = bone.AddBehaviour<Engine::CapsuleCollider>();
            capsule.SetRadius(0.06f);
            capsule.SetHeight(0.3f);
            capsule.SetLayer(kBoneLayer);
            bone.AddBehaviour<Engine::RigidBody>().SetKinematic(true);
            parent = &bone;
        }
        if (moving && i % 10 == 0) {
            turning.push_back(root.Children().front());
        }
        Engine::Node& crate = context.CreateNode("crate");
        crate.SetPosition(root.Position() + glm::vec3(2.0f, 0.5f, 0.0f));
        crate.AddBehaviour<Engine::BoxCollider>();
    }
    // A few balls rolling between them, so that the step always has awake bodies.
    std::vector<Engine::RigidBody*> balls;
    for (int i = 0; i < 4; ++i) {
        Engine::Node& ball = context.CreateNode("ball");
        ball.SetPosition({static_cast<float>(i) * 3.0f, 0.5f, 0.0f});
        ball.AddBehaviour<Engine::SphereCollider>().SetRadius(0.5f);
        ball.GetBehaviour<Engine::SphereCollider>()->SetLayer(kBallLayer);
        balls.push_back(&ball.AddBehaviour<Engine::RigidBody>());
    }

    float t = 0.0f;
    const auto run = [&] {
        t += kStep;
        for (std::size_t i = 0; i < balls.size(); ++i) {
            const float a = t + static_cast<float>(i);
            balls[i]->SetVelocity({2.0f * std::cos(a), 0.0f, 2.0f * std::sin(a)});
        }
        for (Engine::Node* bone : turning) {
            bone->SetLocalRotation(glm::quat(glm::vec3(0.0f, std::sin(t) * 0.5f, 0.0f)));
        }
        benchmark::DoNotOptimize(physics.LineCast({0, 10, -20}, {0, 1, 0}, Engine::LayerBit(0)));
        context.Step(kStep);
    };
    for (int i = 0; i < 150; ++i) {  // three seconds: the bones at rest have gone to sleep
        run();
    }
    for (auto _ : state) {
        run();
    }
    state.counters["awake_bodies"] = physics.AwakeBodyCount();
    state.counters["simulated"] = physics.SimulatedObjectCount();
}
void QuietBodiesSizes(benchmark::internal::Benchmark* bench) {
    bench->Args({10, 0, 0})->Args({10, 1, 0})->Args({10, 1, 1});
    if (std::getenv("THEGAME_BENCH_BRIEF") == nullptr) {
        bench->Args({100, 0, 0})->Args({100, 1, 0})->Args({100, 1, 1});
    }
}
BENCHMARK(QuietBodiesStep)
    ->ArgNames({"skeletons", "moving", "apart"})
    ->Apply(QuietBodiesSizes)
    ->Unit(benchmark::kMicrosecond);

}  // namespace THEGAME_FILE_ID
}  // namespace
