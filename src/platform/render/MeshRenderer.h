#pragma once

// Draws a rigid mesh (a building, an obstacle, a prop) named by the mesh catalogue.
#include <string>

#include "platform/render/Renderer.h"

namespace Engine {

/// A mesh renderer. Its mesh is a name in the mesh catalogue (MeshCatalogue); an empty name shows no
/// mesh.
class MeshRenderer : public Renderer {
public:
    const std::string& SharedMesh() const { return sharedMesh; }
    bool HasMesh() const { return !sharedMesh.empty(); }
    void SetSharedMesh(std::string mesh) { sharedMesh = std::move(mesh); }

private:
    std::string sharedMesh;
};

}  // namespace Engine
