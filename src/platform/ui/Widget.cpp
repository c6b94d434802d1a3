/*
 * Derives a widget's rectangle from its node on each call, so a moved node needs no update.
 */
#include "platform/ui/Widget.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Node.h"

namespace Engine {

void Widget::SetSize(const glm::vec2& value) {
    // std::max alone would let a NaN through as its first argument.
    const auto side = [](float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); };
    size = glm::vec2(side(value.x), side(value.y));
}

Widget::Rect Widget::ScreenRect() const {
    const glm::vec3 centre = GetNode().Position();
    const glm::vec2 half = size * 0.5f;
    return Rect{glm::vec2(centre.x, centre.y) - half, glm::vec2(centre.x, centre.y) + half};
}

}  // namespace Engine
