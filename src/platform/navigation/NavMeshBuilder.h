#pragma once

// Turns the static colliders' triangles into a navigation mesh. Pure work on its inputs: it runs
// on a worker thread during surface updates, or on the calling thread when a surface is first used.
#include <memory>
#include <string>

#include "platform/navigation/NavMeshSettings.h"

namespace Engine {

class NavMesh;
class NavMeshSource;

class NavMeshBuilder {
public:
    struct Result {
        /// The new data; an empty mesh when nothing is walkable; null when the build failed.
        std::shared_ptr<NavMesh> mesh;
        /// Why the build failed, or why nothing is walkable; empty otherwise.
        std::string problem;
    };

    /// Builds the tiles one after another; the same source and settings give the same mesh.
    static Result Build(const NavMeshSource& source, const NavMeshSettings& settings);
};

}  // namespace Engine
