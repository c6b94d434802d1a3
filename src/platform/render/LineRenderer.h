#pragma once

// Draws a line through a list of points in world space: the grappling hook's rope.
#include <cstddef>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "platform/render/Renderer.h"

namespace Engine {

/// A line renderer: its positions, in world space and in drawing order. Only positions are kept;
/// width and material belong to the window that draws it.
class LineRenderer : public Renderer {
public:
    std::size_t PositionCount() const { return positions.size(); }
    /// Grows with points at the world origin, or drops the points past `count`.
    void SetPositionCount(std::size_t count) { positions.resize(count, glm::vec3(0.0f)); }

    /// Sets position `index`; an index outside the count changes nothing and returns false.
    bool SetPosition(std::size_t index, const glm::vec3& position);
    /// The position at `index`; the world origin outside the count.
    glm::vec3 GetPosition(std::size_t index) const;
    /// Sets the first min(count, given) positions from `given`, in order; the count stays as it was,
    /// as the line's number of points is set on its own (SetPositionCount).
    void SetPositions(std::span<const glm::vec3> given);
    const std::vector<glm::vec3>& Positions() const { return positions; }

    /// The whole list, count included (scene data's "positions").
    void ReplacePositions(std::vector<glm::vec3> next) { positions = std::move(next); }

private:
    std::vector<glm::vec3> positions;
};

}  // namespace Engine
