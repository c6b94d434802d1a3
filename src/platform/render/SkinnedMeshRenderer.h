#pragma once

// Draws a character's deformable mesh (a body, a cloak, their outline shells), named by the mesh
// catalogue. Headless runs draw nothing; the renderer keeps which mesh it shows.
#include <string>

#include "platform/render/Renderer.h"

namespace Engine {

/// A skinned mesh renderer. Its shared mesh is a name in the mesh catalogue (MeshCatalogue); an
/// empty name shows no mesh.
class SkinnedMeshRenderer : public Renderer {
public:
    const std::string& SharedMesh() const { return sharedMesh; }
    bool HasMesh() const { return !sharedMesh.empty(); }
    /// Every assignment counts, also of the mesh already shown.
    void SetSharedMesh(std::string mesh) {
        sharedMesh = std::move(mesh);
        ++assignments;
    }
    int AssignmentCount() const { return assignments; }

private:
    std::string sharedMesh;
    int assignments = 0;
};

}  // namespace Engine
