#pragma once

// Detour reads a tile's data as it finds it: every count, offset and index in it is trusted, so a
// tile made wrong makes it read and write out of bounds. A tile that does not come from this
// build's own hands (a baked one, read from a file) is checked whole here first.
#include <cstddef>
#include <string>

namespace Engine {

/// The check of one tile's data, in Detour's layout as dtCreateNavMeshData makes it.
class NavTileCheck {
public:
    /// Nothing (an empty text) when `data` is a sound tile at grid place (tx, ty), layer 0: its
    /// header is Detour's of this version; its parts' sizes, from the header's counts, add up to
    /// the data's length exactly; every index (a polygon's corners and neighbours, a detail mesh's
    /// vertices and triangles, a node of the bounding-volume tree, an off-mesh connection's
    /// polygon) lies in its array; each polygon is of the kind its place says (ground, then off-mesh
    /// connections); every number Detour computes with is finite; and the tile's bounds fit the
    /// grid its bounding volumes are counted in. Else what is wrong, in a few words. Empty data (a
    /// tile without walkable ground) is sound.
    static std::string Problem(const unsigned char* data, std::size_t size, int tx, int ty);
};

}  // namespace Engine
