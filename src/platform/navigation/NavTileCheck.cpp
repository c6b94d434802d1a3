#include "platform/navigation/NavTileCheck.h"

#include <fmt/format.h>
#include <recastnavigation/DetourNavMesh.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace Engine {

namespace {

// A part of the data as its type: the data need not be aligned for it.
template <typename T>
T Read(const unsigned char* data, std::size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof(T));
    return value;
}

std::size_t Align4(std::size_t bytes) {
    return (bytes + 3) & ~std::size_t{3};
}

// A detail triangle's flags, two bits an edge: its edges on its polygon's outline.
constexpr unsigned char kAnyOutlineEdge =
    DT_DETAIL_EDGE_BOUNDARY | (DT_DETAIL_EDGE_BOUNDARY << 2) | (DT_DETAIL_EDGE_BOUNDARY << 4);

// The farthest from the origin a place in a tile may lie: far beyond any level, and near enough
// that squared distances between such places stay finite floats.
constexpr float kFarthest = 1e6f;

bool Near(float value) {
    return std::isfinite(value) && std::abs(value) <= kFarthest;
}

// Where each part of a tile's data begins, in dtCreateNavMeshData's order; `end` is where the
// last one ends.
struct Layout {
    std::size_t verts = 0;
    std::size_t polys = 0;
    std::size_t detailMeshes = 0;
    std::size_t detailVerts = 0;
    std::size_t detailTris = 0;
    std::size_t bvTree = 0;
    std::size_t offMeshCons = 0;
    std::size_t end = 0;

    // The counts are at most the data's size, so no size overflows.
    explicit Layout(const dtMeshHeader& h) {
        const auto count = [](int n) { return static_cast<std::size_t>(n); };
        std::size_t at = Align4(sizeof(dtMeshHeader));
        const auto part = [&](std::size_t bytes) {
            const std::size_t begin = at;
            at += Align4(bytes);
            return begin;
        };
        verts = part(sizeof(float) * 3 * count(h.vertCount));
        polys = part(sizeof(dtPoly) * count(h.polyCount));
        part(sizeof(dtLink) * count(h.maxLinkCount));  // filled in when the tile is added
        detailMeshes = part(sizeof(dtPolyDetail) * count(h.detailMeshCount));
        detailVerts = part(sizeof(float) * 3 * count(h.detailVertCount));
        detailTris = part(4 * count(h.detailTriCount));
        bvTree = part(sizeof(dtBVNode) * count(h.bvNodeCount));
        offMeshCons = part(sizeof(dtOffMeshConnection) * count(h.offMeshConCount));
        end = at;
    }
};

std::string HeaderProblem(const dtMeshHeader& h, std::size_t size, int tx, int ty) {
    if (h.magic != DT_NAVMESH_MAGIC) {
        return "it is not a navigation tile (its header does not start with Detour's mark)";
    }
    if (h.version != DT_NAVMESH_VERSION) {
        return fmt::format("it is in Detour's tile format {}, not {}", h.version, DT_NAVMESH_VERSION);
    }
    if (h.x != tx || h.y != ty || h.layer != 0) {
        return fmt::format("its data is of the place ({}, {}) in layer {}", h.x, h.y, h.layer);
    }
    const std::pair<const char*, int> counts[] = {
        {"polygons", h.polyCount},
        {"vertices", h.vertCount},
        {"links", h.maxLinkCount},
        {"detail meshes", h.detailMeshCount},
        {"detail vertices", h.detailVertCount},
        {"detail triangles", h.detailTriCount},
        {"bounding volumes", h.bvNodeCount},
        {"off-mesh connections", h.offMeshConCount},
    };
    for (const auto& [what, count] : counts) {
        if (count < 0 || static_cast<std::size_t>(count) > size) {
            return fmt::format("its header counts {} {} in {} bytes", count, what, size);
        }
    }
    if (h.polyCount == 0 || h.maxLinkCount == 0) {
        return "its header counts no polygons or no links";  // Detour makes neither
    }
    if (h.detailMeshCount + h.offMeshConCount != h.polyCount || h.offMeshBase != h.detailMeshCount) {
        return fmt::format(
            "its {} polygons are not its {} ground polygons followed by its {} off-mesh connections (from "
            "{})",
            h.polyCount, h.detailMeshCount, h.offMeshConCount, h.offMeshBase);
    }
    const Layout layout(h);
    if (layout.end != size) {
        return fmt::format("its header's counts make {} bytes of data, and it holds {}", layout.end, size);
    }
    const float numbers[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bmin[0], h.bmin[1],
                             h.bmin[2],        h.bmax[0],        h.bmax[1],       h.bmax[2]};
    if (!std::all_of(std::begin(numbers), std::end(numbers), Near) || !std::isfinite(h.bvQuantFactor) ||
        !(h.bvQuantFactor > 0.0f)) {
        return "a number in its header is not finite, or lies too far off";
    }
    // Detour counts bounding volumes, and a query's box, in 16-bit steps of the tile's bounds.
    for (int axis = 0; axis < 3; ++axis) {
        if (!(h.bmin[axis] <= h.bmax[axis]) || (h.bmax[axis] - h.bmin[axis]) * h.bvQuantFactor > 65535.0f) {
            return "its bounds are upside down or too wide for its bounding volumes";
        }
    }
    return {};
}

std::string PolygonProblem(const unsigned char* data, const dtMeshHeader& h, const Layout& layout) {
    for (int i = 0; i < h.polyCount; ++i) {
        const auto poly = Read<dtPoly>(data, layout.polys + sizeof(dtPoly) * static_cast<std::size_t>(i));
        const bool ground = i < h.detailMeshCount;
        if (poly.getType() != (ground ? DT_POLYTYPE_GROUND : DT_POLYTYPE_OFFMESH_CONNECTION)) {
            return fmt::format("polygon {} is of kind {}, not a {}", i, poly.getType(),
                               ground ? "ground polygon" : "off-mesh connection");
        }
        if (ground ? poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON : poly.vertCount != 2) {
            return fmt::format("polygon {} has {} corners", i, poly.vertCount);
        }
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) {
                return fmt::format("polygon {} names vertex {} of {}", i, poly.verts[j], h.vertCount);
            }
            const unsigned short neighbour = poly.neis[j];
            if (neighbour != 0 && (neighbour & DT_EXT_LINK) == 0 && neighbour - 1 >= h.polyCount) {
                return fmt::format("polygon {} names neighbour {} of {}", i, neighbour - 1, h.polyCount);
            }
        }
    }
    for (int i = 0; i < h.detailMeshCount; ++i) {
        const auto detail = Read<dtPolyDetail>(
            data, layout.detailMeshes + sizeof(dtPolyDetail) * static_cast<std::size_t>(i));
        if (std::uint64_t{detail.vertBase} + detail.vertCount >
                static_cast<std::uint64_t>(h.detailVertCount) ||
            std::uint64_t{detail.triBase} + detail.triCount > static_cast<std::uint64_t>(h.detailTriCount)) {
            return fmt::format(
                "the detail mesh of polygon {} reaches past the {} detail vertices or {} triangles", i,
                h.detailVertCount, h.detailTriCount);
        }
        // A triangle's corner is one of the polygon's, then one of its own detail vertices.
        const auto corners = static_cast<unsigned>(
            Read<dtPoly>(data, layout.polys + sizeof(dtPoly) * static_cast<std::size_t>(i)).vertCount +
            detail.vertCount);
        bool outlined = false;
        for (unsigned t = 0; t < detail.triCount; ++t) {
            const std::size_t at = layout.detailTris + 4 * (std::size_t{detail.triBase} + t);
            for (std::size_t k = 0; k < 3; ++k) {
                if (data[at + k] >= corners) {
                    return fmt::format("a detail triangle of polygon {} names corner {} of {}", i,
                                       data[at + k], corners);
                }
            }
            outlined |= (data[at + 3] & kAnyOutlineEdge) != 0;
        }
        // The point of a polygon nearest to one off it is sought on the edges of its detail
        // triangles that are marked as its outline: Detour takes it that there is one.
        if (!outlined) {
            return fmt::format("the detail mesh of polygon {} has no triangle on its outline", i);
        }
    }
    return {};
}

std::string RestProblem(const unsigned char* data, const dtMeshHeader& h, const Layout& layout) {
    const auto floats = [&](std::size_t offset, int count) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            if (!Near(Read<float>(data, offset + sizeof(float) * i))) {
                return false;
            }
        }
        return true;
    };
    if (!floats(layout.verts, 3 * h.vertCount) || !floats(layout.detailVerts, 3 * h.detailVertCount)) {
        return "a vertex is not finite, or lies too far off";
    }
    // A query walks the tree forward: into a node whose box it overlaps (or past a leaf), over the
    // rest of one it does not by the node's escape.
    for (int k = 0; k < h.bvNodeCount; ++k) {
        const auto node =
            Read<dtBVNode>(data, layout.bvTree + sizeof(dtBVNode) * static_cast<std::size_t>(k));
        if (node.i >= 0 ? node.i >= h.polyCount : k - static_cast<std::int64_t>(node.i) > h.bvNodeCount) {
            return fmt::format("bounding volume {} of {} names {} {}", k, h.bvNodeCount,
                               node.i >= 0 ? "polygon" : "an escape of",
                               node.i >= 0 ? node.i : -std::int64_t{node.i});
        }
    }
    for (int k = 0; k < h.offMeshConCount; ++k) {
        const auto connection = Read<dtOffMeshConnection>(
            data, layout.offMeshCons + sizeof(dtOffMeshConnection) * static_cast<std::size_t>(k));
        if (connection.poly != h.offMeshBase + k) {
            return fmt::format("off-mesh connection {} names polygon {}, not {}", k, connection.poly,
                               h.offMeshBase + k);
        }
        if (!std::all_of(std::begin(connection.pos), std::end(connection.pos), Near) ||
            !Near(connection.rad) || connection.rad < 0.0f) {
            return fmt::format("off-mesh connection {} has a place or radius that is not a finite size", k);
        }
    }
    return {};
}

}  // namespace

std::string NavTileCheck::Problem(const unsigned char* data, std::size_t size, int tx, int ty) {
    if (size == 0) {
        return {};
    }
    if (size < sizeof(dtMeshHeader)) {
        return fmt::format("its {} bytes are fewer than a tile's header", size);
    }
    const auto header = Read<dtMeshHeader>(data, 0);
    std::string problem = HeaderProblem(header, size, tx, ty);
    if (problem.empty()) {
        const Layout layout(header);
        problem = PolygonProblem(data, header, layout);
        if (problem.empty()) {
            problem = RestProblem(data, header, layout);
        }
    }
    return problem;
}

}  // namespace Engine
