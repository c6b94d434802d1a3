/*
 * Casts a line from the camera to the hero's view on each fixed update and changes the tint alpha
 * of the node it meets. OnFixedUpdate compares the fresh hit with lastSelected, the one piece of
 * state carried between steps, and touches renderers only when the two differ. A missing camera or
 * view counts as a clear line, so a node faded earlier is restored.
 */
#include "camera/ObstacleHider.h"

#include <optional>

#include "platform/core/Context.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Color.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Components {

Engine::Ref<Engine::Node> ObstacleHider::Cast() const {
    const Engine::Node* from = cameraRoot.Get();
    const Engine::Node* to = ViewNode();
    if (from == nullptr || to == nullptr) {
        return {};
    }
    // Layers are gathered by OR, so their order and any duplicates in the list make no difference.
    Engine::LayerMask mask = 0;
    for (int layer : cameraObstacleMask) {
        mask |= Engine::LayerBit(layer);
    }
    const std::optional<Engine::LineCastHit> hit =
        GetContext().Service<Engine::PhysicsWorld>().LineCast(from->Position(), to->Position(), mask);
    return hit ? hit->node : Engine::Ref<Engine::Node>{};
}

void ObstacleHider::OnFixedUpdate(float /*deltaTime*/) {
    const Engine::Ref<Engine::Node> hit = Cast();
    Engine::Node* faded = lastSelected.Get();
    if (Engine::Node* obstacle = hit.Get()) {
        if (faded == obstacle) {
            return;
        }
        if (faded != nullptr) {
            SetTransparencyLevel(*faded, 1.0f);
        }
        SetTransparencyLevel(*obstacle, kFaded);
        // Remembered even when the node has no renderer, so the next step with the same hit
        // returns early.
        lastSelected = hit;
        return;
    }
    if (faded != nullptr) {
        SetTransparencyLevel(*faded, 1.0f);
    }
    lastSelected = {};
}

void ObstacleHider::SetTransparencyLevel(Engine::Node& node, float level) {
    Engine::Renderer* renderer = node.GetBehaviour<Engine::Renderer>();
    if (renderer == nullptr) {
        return;
    }
    Engine::MaterialPropertyBlock block;
    // The current block is read first so that its other properties survive the write; only the
    // colour changes.
    renderer->GetPropertyBlock(block);
    block.SetColor(BaseColor, Engine::Color{1.0f, 1.0f, 1.0f, level});
    renderer->SetPropertyBlock(block);
}

void ObstacleHider::Describe(Engine::TypeRegistry& registry) {
    registry.Component<ObstacleHider>("ObstacleHider")
        .Field("cameraObstacleMask", &ObstacleHider::cameraObstacleMask)
        .Doc("Physics layers whose colliders fade when between the camera and the hero.")
        .Range(0, Engine::kLayerCount - 1)
        .AtLeast(1)
        .Field("cameraRoot", &ObstacleHider::cameraRoot)
        .Doc("The camera whose line of sight is kept clear.")
        .Required();
}

}  // namespace TheGame::Components
