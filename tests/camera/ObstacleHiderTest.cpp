// Fading what stands between the camera and the hero: one obstacle at a time, each write once, the
// restore to opaque white, and the obstacles the fade leaves alone.

#include <memory>
#include <vector>

#include "camera/ObstacleHider.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "units/UnitScene.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::Color;
using TheGame::Components::ObstacleHider;
using UnitTests::Make;

constexpr int kObstacleLayer = 10;
const Color kFaded{1.0f, 1.0f, 1.0f, 0.2f};
const Color kOpaque{1.0f, 1.0f, 1.0f, 1.0f};

/// The camera's root high behind a hero at the origin; obstacles are boxes that stand on the sight
/// line ("in the way") or far off it.
class ObstacleHiderTest : public UnitTests::UnitScene {
protected:
    Engine::Node& cameraRoot = context.CreateNode("camera root");
    std::shared_ptr<ObstacleHider> hider =
        Make<ObstacleHider>(std::vector<int>{kObstacleLayer, 12}, cameraRoot.Handle());

    void SetUp() override {
        cameraRoot.SetPosition(glm::vec3(0.0f, 20.0f, -12.0f));
        MakeUnit("hero", glm::vec3(0.0f), {hider});
    }

    /// A box near the middle of the sight line while in the way.
    Engine::Node& MakeObstacle(const char* name, bool withRenderer = true, int layer = kObstacleLayer) {
        Engine::Node& node = context.CreateNode(name);
        node.SetPosition(kAway);
        auto& box = node.AddBehaviour<Engine::BoxCollider>();
        box.SetSize(glm::vec3(2.0f));
        box.SetLayer(layer);
        if (withRenderer) {
            node.AddBehaviour<Engine::MeshRenderer>().SetSharedMesh("crate");
        }
        return node;
    }
    static void InTheWay(Engine::Node& node, float along = 0.5f) {
        node.SetPosition(glm::vec3(0.0f, 20.0f, -12.0f) * along);
    }
    static void OutOfTheWay(Engine::Node& node) { node.SetPosition(kAway); }

    static const Engine::MeshRenderer& Renderer(const Engine::Node& node) {
        return *node.GetBehaviour<Engine::MeshRenderer>();
    }
    static std::optional<Color> Tint(const Engine::Node& node) {
        return Renderer(node).PropertyBlock().GetColor("_BaseColor");
    }
    static std::uint64_t Writes(const Engine::Node& node) { return Renderer(node).PropertyBlockWrites(); }

    static constexpr glm::vec3 kAway{40.0f, 0.0f, 40.0f};
};

TEST_F(ObstacleHiderTest, AnObstacleInTheWayIsFadedOnceAndRestoredOnceWhenTheLineClears) {
    Engine::Node& wall = MakeObstacle("wall");
    InTheWay(wall);
    Frame();
    EXPECT_EQ(Tint(wall), kFaded);
    EXPECT_EQ(hider->LastSelected().Get(), &wall);

    Frame(5);
    EXPECT_EQ(Writes(wall), 1u) << "nothing is written again while the same obstacle stays";

    OutOfTheWay(wall);
    Frame();
    EXPECT_EQ(Tint(wall), kOpaque);
    EXPECT_EQ(hider->LastSelected().Get(), nullptr);
    Frame(5);
    EXPECT_EQ(Writes(wall), 2u) << "restored once";
}

TEST_F(ObstacleHiderTest, TheNextObstacleIsFadedInTheStepThatRestoresTheLastOne) {
    Engine::Node& first = MakeObstacle("first");
    Engine::Node& second = MakeObstacle("second");
    InTheWay(first);
    Frame();
    ASSERT_EQ(Tint(first), kFaded);

    OutOfTheWay(first);
    InTheWay(second, 0.3f);
    Frame();
    EXPECT_EQ(Tint(first), kOpaque);
    EXPECT_EQ(Tint(second), kFaded);
    EXPECT_EQ(Writes(first), 2u);
    EXPECT_EQ(Writes(second), 1u);
    EXPECT_EQ(hider->LastSelected().Get(), &second);
}

TEST_F(ObstacleHiderTest, OnlyTheObstacleNearestTheCameraIsFaded) {
    Engine::Node& near = MakeObstacle("near camera");
    Engine::Node& far = MakeObstacle("near hero");
    InTheWay(near, 0.7f);
    InTheWay(far, 0.3f);
    Frame();
    EXPECT_EQ(Tint(near), kFaded);
    EXPECT_EQ(Writes(far), 0u);
}

TEST_F(ObstacleHiderTest, RestoringWritesOpaqueWhiteAndKeepsTheRestOfTheOverride) {
    Engine::Node& wall = MakeObstacle("wall");
    auto& renderer = *wall.GetBehaviour<Engine::MeshRenderer>();
    Engine::MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color{0.8f, 0.1f, 0.1f, 1.0f});
    block.SetColor("_EmissionColor", Color{0.0f, 0.0f, 1.0f, 1.0f});
    renderer.SetPropertyBlock(block);
    InTheWay(wall);
    Frame();
    OutOfTheWay(wall);
    Frame();
    EXPECT_EQ(Tint(wall), kOpaque) << "not the red it was";
    EXPECT_EQ(renderer.PropertyBlock().GetColor("_EmissionColor"), (Color{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST_F(ObstacleHiderTest, WhatTheFadeLeavesAlone) {
    // Scenery on a layer outside the mask.
    Engine::Node& crate = MakeObstacle("crate", true, 0);
    InTheWay(crate);
    Frame();
    EXPECT_EQ(Writes(crate), 0u);
    EXPECT_EQ(hider->LastSelected().Get(), nullptr);
    OutOfTheWay(crate);

    // An obstacle whose renderer hangs below it: only the node's own renderer counts.
    Engine::Node& pillar = MakeObstacle("pillar", false);
    Engine::Node& look = context.CreateNode("pillar look", &pillar);
    auto& lookRenderer = look.AddBehaviour<Engine::MeshRenderer>();
    InTheWay(pillar);
    Frame();
    EXPECT_EQ(hider->LastSelected().Get(), &pillar);
    EXPECT_EQ(lookRenderer.PropertyBlockWrites(), 0u);

    // From it to a faded one and back to a clear line, without a fault.
    Engine::Node& wall = MakeObstacle("wall");
    OutOfTheWay(pillar);
    InTheWay(wall);
    Frame();
    EXPECT_EQ(Tint(wall), kFaded);
    OutOfTheWay(wall);
    Frame();
    EXPECT_EQ(Tint(wall), kOpaque);
}

TEST_F(ObstacleHiderTest, AnObstacleDestroyedWhileFadedIsForgottenAndTheNextOneFades) {
    Engine::Node& wall = MakeObstacle("wall");
    Engine::Node& fence = MakeObstacle("fence");
    InTheWay(wall);
    Frame();
    wall.Destroy();
    EXPECT_EQ(hider->LastSelected().Get(), nullptr);
    Frame();
    InTheWay(fence);
    Frame();
    EXPECT_EQ(Tint(fence), kFaded);
    EXPECT_EQ(hider->LastSelected().Get(), &fence);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
