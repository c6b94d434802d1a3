#include "play/StickInput.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace TheGame::Play {

namespace {

// Float length as the joystick computes it.
float Length(glm::vec2 axes) {
    return std::sqrt(axes.x * axes.x + axes.y * axes.y);
}

// Pulled onto the circle and, where rounding leaves it a hair outside, just inside: the joystick
// then takes the values unchanged, and a recording of them replays exactly.
glm::vec2 InsideUnitCircle(glm::vec2 axes) {
    const float length = Length(axes);
    if (length <= 1.0f) {
        return axes;
    }
    axes /= length;
    while (Length(axes) > 1.0f) {
        axes *= 0.9999999f;
    }
    return axes;
}

}  // namespace

void StickInput::SetKey(Key key, bool down) {
    keys[static_cast<int>(key)] = down;
}

bool StickInput::PointerDown(glm::vec2 position, glm::vec2 windowSize) {
    if (windowSize.x <= 0.0f || windowSize.y <= 0.0f || position.y < windowSize.y * 0.5f ||
        position.y > windowSize.y || position.x < 0.0f || position.x > windowSize.x) {
        return false;
    }
    dragOrigin = position;
    dragPosition = position;
    fullRadius = std::max(1.0f, kFullDragFraction * std::min(windowSize.x, windowSize.y));
    return true;
}

void StickInput::PointerMove(glm::vec2 position) {
    if (dragOrigin) {
        dragPosition = position;
    }
}

void StickInput::PointerUp() {
    dragOrigin.reset();
}

void StickInput::ReleaseAll() {
    std::fill(std::begin(keys), std::end(keys), false);
    dragOrigin.reset();
}

glm::vec2 StickInput::Axes() const {
    if (dragOrigin) {
        // Window pixels grow downwards; the stick's vertical grows up the screen.
        const glm::vec2 offset = dragPosition - *dragOrigin;
        return InsideUnitCircle(glm::vec2(offset.x, -offset.y) / fullRadius);
    }
    const auto held = [this](Key key) { return keys[static_cast<int>(key)] ? 1.0f : 0.0f; };
    return InsideUnitCircle(glm::vec2(held(Key::Right) - held(Key::Left), held(Key::Up) - held(Key::Down)));
}

std::optional<glm::vec2> StickInput::DragOrigin() const {
    return dragOrigin;
}

}  // namespace TheGame::Play
