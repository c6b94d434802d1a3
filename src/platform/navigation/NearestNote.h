#pragma once

// A note of one search for the surface point nearest to a place, kept by whoever asks about the
// same place again and again.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>

namespace Engine {

class NavMesh;

/// What the last search for the surface point nearest to a place found, kept by a caller that
/// asks about one place again and again: an agent stands on the ground its walk found and plans its
/// next path from there, and one that stands in a crowd chasing a moving unit plans anew from the
/// same place every frame. Only NavMesh reads and writes it; it holds for the mesh that wrote it,
/// for the very same place and distance, to the bit.
class NearestNote {
private:
    friend class NavMesh;
    std::uint64_t mesh = 0;  // the serial of the mesh that wrote it; 0: nothing kept
    std::array<std::uint32_t, 4> asked{};
    bool found = false;
    std::uint32_t polygon = 0;
    glm::vec3 point{0.0f};
};

}  // namespace Engine
