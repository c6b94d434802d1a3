#pragma once

// Turns the static colliders' triangles into a navigation mesh. Pure work on its inputs: it runs
// on a worker thread during surface updates, or on the calling thread when a surface is first used.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavTileBake.h"

namespace Engine {

class NavMesh;
class NavMeshSource;
class NavTileCache;

class NavMeshBuilder {
public:
    /// Raised whenever a change to the build makes other tiles of the same input, so that tiles
    /// baked by the build before it are not taken (a bake holds the version it was made by).
    static constexpr std::uint32_t kVersion = 1;

    struct Result {
        /// The new data; an empty mesh when nothing is walkable; null when the build failed.
        std::shared_ptr<NavMesh> mesh;
        /// Why the build failed, or why nothing is walkable; empty otherwise.
        std::string problem;
        /// The tiles this build made; the others came from the cache (or from another build making
        /// them at the same time), or had no triangle at all.
        int tilesBuilt = 0;
        /// Of the tiles built, those taken from the bake, and those the bake lacked; `bakeMiss` says
        /// why the first of those (in tile order) was not in it.
        int tilesFromBake = 0;
        int tilesNotBaked = 0;
        std::string bakeMiss;
    };

    /// The same source and settings give the same mesh, whatever the cache and the bake hold. The
    /// tiles the cache lacks are taken from the bake when it holds them for exactly their input,
    /// else built, and kept in the cache (without a cache, every tile is taken or built).
    static Result Build(const NavMeshSource& source, const NavMeshSettings& settings,
                        NavTileCache* cache = nullptr, const NavTileBake* bake = nullptr);

    /// What a bake keeps of a tile's input as the cache holds it: its place, its size and the
    /// digests of it whole and of its settings part (the build settings of the tile and the
    /// agent's size, before the colliders' corners).
    static NavTileBake::Key BakeKey(const std::vector<std::uint32_t>& input);
};

}  // namespace Engine
