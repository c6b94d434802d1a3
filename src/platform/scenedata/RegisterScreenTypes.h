#pragma once

// The engine parts that make what the player sees, as scene data names them: the camera, mesh and
// line renderers, particle effects and the user-interface widgets.

namespace Engine {

class TypeRegistry;

/// Camera, MeshRenderer, LineRenderer, ParticleEffect, TextLabel, Image and Button.
void RegisterScreenTypes(TypeRegistry& registry);

}  // namespace Engine
