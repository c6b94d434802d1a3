// The physics step of the game's busiest moments on the default level's yard: a hero running a
// circle with a stack of beaten bandits on his back (the shipped template's bones; the hips and the
// bones the ragdoll freezes follow their slot, the rest dangles, as the carried stack holds them) and
// the pile of delivered bandits lying at the police point. One iteration is one frame of one fixed
// step; awake_bodies and pairs tell how much of the scene the simulation still looks at.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchYard.h"
#include "platform/core/Context.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/scenedata/SceneManager.h"

namespace {
namespace THEGAME_FILE_ID {

constexpr float kCarryFrame = 0.02f;  // one fixed step per frame

Engine::Node& BanditBone(Engine::Node& parent, const char* name) {
    Engine::Node* found = parent.FindChild(name);
    if (found == nullptr) {
        throw std::runtime_error(std::string("the bandit template has no bone '") + name + "'");
    }
    return *found;
}

/// Every bone of a bandit goes limp; those named stay kinematic (the carried stack's frozen ones).
void GoLimp(Engine::Node& node, const std::vector<Engine::Node*>& frozen) {
    if (auto* body = node.GetBehaviour<Engine::RigidBody>()) {
        bool keep = false;
        for (const Engine::Node* f : frozen) {
            keep = keep || f == &node;
        }
        body->SetKinematic(keep);
    }
    for (Engine::Node* child : node.Children()) {
        GoLimp(*child, frozen);
    }
}

void CarriedStackAndPile(benchmark::State& state) {
    const auto carried = static_cast<int>(state.range(0));
    const auto piled = static_cast<int>(state.range(1));
    Engine::Context context;
    Engine::SceneManager& scenes = BenchYard::Prepare(context);
    Engine::TemplateHandle bandit = BenchYard::Template(scenes, "templates/bandit.json");

    // The carrier and his slots, one above the other on his back.
    Engine::Node& carrier = context.CreateNode("carrier");
    carrier.SetPosition({4, 0, 0});
    std::vector<Engine::Node*> slots;
    for (int i = 0; i < carried; ++i) {
        Engine::Node& slot = context.CreateNode("slot", &carrier);
        slot.SetLocalPosition({0, 1.3f + 0.35f * static_cast<float>(i), -0.3f});
        slots.push_back(&slot);
    }
    for (int i = 0; i < carried; ++i) {
        Engine::Node& body = context.Instantiate(*bandit, {4, 0, 3}, glm::quat(1, 0, 0, 0));
        Engine::Node& hips = BanditBone(body, "Hips");
        Engine::Node& spine = BanditBone(hips, "Spine");
        // The bones the template's ragdoll freezes with the hips while the body is carried.
        GoLimp(hips, {&hips, &spine, &BanditBone(spine, "Head"), &BanditBone(spine, "Upper Arm L"),
                      &BanditBone(spine, "Upper Arm R")});
        hips.SetParent(slots[static_cast<std::size_t>(i)], false);
        hips.SetLocalPosition(glm::vec3(0.0f));
        hips.SetLocalRotation(glm::quat(glm::vec3(1.5f, 0.0f, 0.0f)));  // lying across his back
    }
    // The pile: bodies dropped one over the other at the police point, as deliveries land.
    for (int i = 0; i < piled; ++i) {
        const float a = static_cast<float>(i) * 2.39996f;
        Engine::Node& body = context.Instantiate(
            *bandit, {-8.0f + 0.3f * std::sin(a), 0.4f * static_cast<float>(i), -8.0f + 0.3f * std::cos(a)},
            glm::quat(glm::vec3(1.5f, a, 0.0f)));
        GoLimp(BanditBone(body, "Hips"), {});
    }

    float t = 0.0f;
    const auto run = [&] {
        t += kCarryFrame;
        carrier.SetPosition({4.0f * std::cos(t * 1.4f), 0, 4.0f * std::sin(t * 1.4f)});
        carrier.SetRotation(glm::quat(glm::vec3(0.0f, -t * 1.4f, 0.0f)));
        context.Step(kCarryFrame);
    };
    for (int i = 0; i < 150; ++i) {  // three seconds: the pile has landed
        run();
    }
    Engine::PhysicsWorld& physics = context.Service<Engine::PhysicsWorld>();
    double awake = 0.0;
    double pairs = 0.0;
    for (auto _ : state) {
        run();
        awake += physics.AwakeBodyCount();
        pairs += physics.PairCount();
    }
    state.counters["awake_bodies"] = benchmark::Counter(awake, benchmark::Counter::kAvgIterations);
    state.counters["pairs"] = benchmark::Counter(pairs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(CarriedStackAndPile)
    ->ArgNames({"carried", "piled"})
    ->Args({8, 10})
    ->Args({8, 0})
    ->Args({0, 10})
    ->Unit(benchmark::kMicrosecond);

}  // namespace THEGAME_FILE_ID
}  // namespace
