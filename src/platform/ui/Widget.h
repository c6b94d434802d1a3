#pragma once

// The screen placement every user-interface widget shares, so that a window can draw the HUD, the
// upgrade panel and the bars over units where the game puts them.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/Behaviour.h"

namespace Engine {

/// A widget is a rectangle on the screen, centred on its node's world position and `Size()` large,
/// both in screen units (the camera's screen: origin at the bottom-left corner, x to the right, y
/// up; see Camera). Widgets therefore hang under nodes placed in screen units: a HUD root at the
/// origin, a panel at the screen's centre, a bar moved each frame to a unit's projected position.
/// Node scale and rotation do not change the rectangle.
///
/// The node's world z carries the depth of a point projected through the camera and plays no part
/// in the layout; a widget whose z is below 0 stands for something behind the camera, and a window
/// leaves it out. A window draws shown widgets (IsActiveAndEnabled) in the order of the node tree:
/// a parent before its children, siblings in order, so later ones lie on top.
class Widget : public Behaviour {
public:
    /// Width and height in screen units, each 0 or more.
    glm::vec2 Size() const { return size; }
    void SetSize(const glm::vec2& value);

    struct Rect {
        glm::vec2 min{0.0f};  // bottom-left corner
        glm::vec2 max{0.0f};  // top-right corner
        bool Contains(const glm::vec2& point) const {
            return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
        }
    };
    /// Where the widget stands on the screen now.
    Rect ScreenRect() const;

private:
    glm::vec2 size{100.0f, 100.0f};
};

}  // namespace Engine
