#pragma once

// The on-screen joystick as a desktop player works it: a thumb dragged from wherever the mouse went
// down in the lower half of the window (as on a phone), or WASD and the arrow keys.

#include <glm/vec2.hpp>
#include <optional>

namespace TheGame::Play {

/// Turns key states and a mouse drag into the joystick's two axes. Both give a stick inside the unit
/// circle: a drag as long as the full-stick radius or longer is a full stick in its direction, and two
/// keys at right angles give the diagonal at full length, not 1.41 times it. While a drag is held it
/// decides the stick; the keys take over when it ends.
class StickInput {
public:
    enum class Key { Up, Down, Left, Right };

    void SetKey(Key key, bool down);
    /// A press in the lower half of a window of `windowSize` pixels starts a drag there and returns
    /// true; a press elsewhere is not the joystick's (the caller may give it to a button).
    bool PointerDown(glm::vec2 position, glm::vec2 windowSize);
    void PointerMove(glm::vec2 position);
    void PointerUp();
    /// Everything let go at once (the window lost the keyboard focus).
    void ReleaseAll();

    /// Horizontal (+ right) and vertical (+ up the screen) in the unit disc.
    glm::vec2 Axes() const;
    /// Where the held drag started, in window pixels; nothing while no drag is held.
    std::optional<glm::vec2> DragOrigin() const;
    /// The drag length of a full stick, in pixels.
    float FullDragRadius() const { return fullRadius; }

    /// A full stick is a drag of this fraction of the window's smaller side.
    static constexpr float kFullDragFraction = 0.12f;

private:
    bool keys[4] = {false, false, false, false};
    std::optional<glm::vec2> dragOrigin;
    glm::vec2 dragPosition{0.0f};
    float fullRadius = 1.0f;
};

}  // namespace TheGame::Play
