#pragma once

// The pictures the window draws for the sprites that the game's images name (the upgrade rows'
// icons, the tutorial's pointing hand): each a few flat shapes made in code, so that the window
// needs no image files.

#include <glm/vec2.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/render/Color.h"

namespace TheGame::Play {

/// One flat shape of a sprite: a convex outline in the sprite's square (0..1 on each axis, from the
/// top-left corner, y downwards), in one colour.
struct SpriteShape {
    Engine::Color color;
    std::vector<glm::vec2> outline;
};

/// A sprite's picture: its shapes, each drawn over the ones before it.
struct SpriteLook {
    std::string_view name;
    std::vector<SpriteShape> shapes;
};

class SpriteAtlas {
public:
    /// The look of the sprite named `name`; null for a name the window has no picture of.
    static const SpriteLook* Find(std::string_view name);
    /// Every look, in a fixed order.
    static const std::vector<SpriteLook>& Looks();
    /// What the look shows at a point of its square: the colour of the last shape that covers it, or
    /// nothing where none does (the image is see-through there).
    static std::optional<Engine::Color> ColorAt(const SpriteLook& look, glm::vec2 point);
    /// A shape's colour tinted by an image's colour, channel by channel (white leaves it as it is).
    static Engine::Color Tinted(const Engine::Color& shape, const Engine::Color& tint);
};

}  // namespace TheGame::Play
