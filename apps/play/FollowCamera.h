#pragma once

// The window's own camera while the level has no game camera: behind and above the hero, looking
// down at him along the level's forward axis, so that pushing the stick up walks him up the screen.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

namespace TheGame::Play {

/// A perspective view for OpenGL's clip space (depth -1..1), in the engine's left-handed axes.
struct CameraView {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 eye{0.0f};

    /// Where a world point shows in a viewport of `size` pixels (origin top left); nothing for a
    /// point behind the camera.
    std::optional<glm::vec2> Project(const glm::vec3& world, glm::vec2 size) const;
};

class FollowCamera {
public:
    /// From the point the camera looks at (the hero's chest) to the camera.
    static constexpr glm::vec3 kOffset{0.0f, 9.0f, -9.0f};
    static constexpr float kLookHeight = 1.0f;
    static constexpr float kFieldOfViewDegrees = 50.0f;

    /// The view of a hero standing at `hero` in a viewport of `size` pixels.
    static CameraView Behind(const glm::vec3& hero, glm::vec2 size);
};

}  // namespace TheGame::Play
