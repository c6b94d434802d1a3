#pragma once

// The answer to a path query over a navigation surface: the corners to walk through.
#include <glm/glm.hpp>
#include <vector>

namespace Engine {

struct NavigationPath {
    enum class Status {
        /// No path: no surface, nothing walkable, or the start is not on the surface.
        None,
        /// The path ends at the destination (or at the point of the surface nearest to it).
        Complete,
        /// The destination cannot be reached; the path ends at the reachable point nearest to it.
        Partial,
    };

    Status status = Status::None;
    /// From the start (on the surface) to the end, each a place where the path turns.
    std::vector<glm::vec3> corners;

    bool Found() const { return status != Status::None; }
    /// The length along the corners.
    float Length() const {
        float length = 0.0f;
        for (std::size_t i = 1; i < corners.size(); ++i) {
            length += glm::distance(corners[i - 1], corners[i]);
        }
        return length;
    }
};

}  // namespace Engine
