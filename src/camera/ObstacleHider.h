#pragma once

// Makes the one obstacle that stands between the camera and the hero see-through.

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"
#include "platform/render/MaterialPropertyBlock.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

/// On the hero. Every fixed step a line is cast from `cameraRoot` to the hero's view against the
/// layers of `cameraObstacleMask`; the node it hits first is faded (its own renderer's "_BaseColor"
/// override set to white with alpha 0.2) and the one faded before is restored to opaque white, in
/// the same step. At most one obstacle is faded at a time; an obstacle that stays in the way is not
/// written again, and a clear line restores the last one once. Restoring writes opaque white, not
/// the colour the renderer's override held before, and the shared material is never touched. An
/// obstacle without a renderer of its own is left alone; one destroyed while faded is forgotten.
class ObstacleHider : public Component {
public:
    /// The material colour property that obstacles read their tint from.
    static constexpr std::uint32_t BaseColor = Engine::MaterialPropertyBlock::PropertyToId("_BaseColor");
    static constexpr float kFaded = 0.2f;

    ObstacleHider() = default;
    ObstacleHider(std::vector<int> cameraObstacleMask, Engine::Ref<Engine::Node> cameraRoot)
        : cameraObstacleMask(std::move(cameraObstacleMask)), cameraRoot(cameraRoot) {}

    /// The obstacle faded now; absent when none is (or it was destroyed).
    const Engine::Ref<Engine::Node>& LastSelected() const { return lastSelected; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override {}
    void OnFixedUpdate(float deltaTime) override;

private:
    /// The node of the first obstacle collider on the sight line, or an empty reference.
    Engine::Ref<Engine::Node> Cast() const;
    static void SetTransparencyLevel(Engine::Node& node, float level);

    /// The obstacle layers (0..31), as scene data lists them.
    std::vector<int> cameraObstacleMask;
    Engine::Ref<Engine::Node> cameraRoot;
    Engine::Ref<Engine::Node> lastSelected;
};

}  // namespace TheGame::Components
