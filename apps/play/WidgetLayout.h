#pragma once

// The game's widgets as the window draws them: each shown text label, image and button with its
// rectangle in window pixels, in the order of the node tree (later ones on top).

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/render/Color.h"
#include "platform/ui/Button.h"
#include "play/ScreenView.h"

namespace Engine {
class Context;
}

namespace TheGame::Play {

struct WidgetItem {
    enum class Kind { Image, Text, Button };

    Kind kind = Kind::Image;
    /// Top-left and bottom-right corners in window pixels.
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    Engine::Color color;
    /// Images: the share of the width shown, from the left edge.
    float fill = 1.0f;
    /// Text labels: the text. Images: the name of the sprite shown, empty for a plain rectangle.
    std::string text;
    /// Text: the height of a line in window pixels.
    float fontPixels = 0.0f;
    /// Buttons: whether a press would be taken.
    bool interactable = false;
    Engine::Ref<Engine::Button> button;

    bool Contains(glm::vec2 point) const {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }
};

class WidgetLayout {
public:
    /// Every shown widget (enabled, on a node shown with its ancestors) whose node is not behind the
    /// camera (a world z below 0), in node-tree order: a parent before its children, siblings in order.
    static std::vector<WidgetItem> Collect(Engine::Context& context, const ScreenView& view);
    /// The top-most button under a window point, interactable or not; null when there is none.
    static const WidgetItem* ButtonAt(const std::vector<WidgetItem>& items, glm::vec2 point);
};

}  // namespace TheGame::Play
