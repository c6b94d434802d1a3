#pragma once

// How a navigation surface is built: the size of the agents that walk it and the grid it is
// measured on. A level designer sets these on the surface in scene data.
#include <vector>

namespace Engine {

/// The build settings of one navigation surface. Lengths are in world units, angles in degrees.
struct NavMeshSettings {
    /// The ground is shrunk by this much away from every obstacle and edge, so an agent's centre on
    /// the surface keeps its body clear of walls.
    float agentRadius = 0.5f;
    /// Places with less head room than this are not walkable.
    float agentHeight = 2.0f;
    /// The highest step an agent walks up or down.
    float agentClimb = 0.4f;
    /// The steepest ground an agent walks on.
    float agentSlope = 45.0f;
    /// The side of one grid cell on the ground: smaller is more exact and slower to build.
    float cellSize = 0.25f;
    /// The height of one grid cell.
    float cellHeight = 0.1f;
    /// The side of one tile of the surface in cells; tiles are built one after another.
    int tileSize = 64;
    /// Walkable patches smaller than this (in square world units) that touch no tile edge are
    /// dropped: the tops of crates and walls.
    float minRegionArea = 2.0f;
    /// The collider layers (0..31) whose static colliders make up the surface.
    std::vector<int> layers{0};

    bool operator==(const NavMeshSettings& other) const = default;
};

}  // namespace Engine
