#pragma once

// Turns the static colliders' triangles into a navigation mesh. Pure work on its inputs: it runs
// on a worker thread during surface updates, or on the calling thread when a surface is first used.
#include <memory>
#include <string>

#include "platform/navigation/NavMeshSettings.h"

namespace Engine {

class NavMesh;
class NavMeshSource;
class NavTileCache;

class NavMeshBuilder {
public:
    struct Result {
        /// The new data; an empty mesh when nothing is walkable; null when the build failed.
        std::shared_ptr<NavMesh> mesh;
        /// Why the build failed, or why nothing is walkable; empty otherwise.
        std::string problem;
        /// The tiles this build made; the others came from the cache (or from another build making
        /// them at the same time), or had no triangle at all.
        int tilesBuilt = 0;
    };

    /// The same source and settings give the same mesh, whatever the cache holds. The tiles the
    /// cache lacks are built and kept there (without a cache, every tile is built).
    static Result Build(const NavMeshSource& source, const NavMeshSettings& settings,
                        NavTileCache* cache = nullptr);
};

}  // namespace Engine
