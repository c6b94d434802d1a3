#pragma once

namespace Engine {
class TypeRegistry;
}

namespace TheGame {

/// The camera rig's types that scene data can name: CameraTarget, CameraZoom, ObstacleHider and
/// LookWorldUp.
void RegisterCameraTypes(Engine::TypeRegistry& registry);

}  // namespace TheGame
