#pragma once

// A colour with alpha, each channel in 0..1: what renderers, images and scene settings hold.

namespace Engine {

/// Red, green, blue and alpha, each in 0..1. Scene data writes it as "#rrggbb", "#rrggbbaa",
/// [r, g, b] or [r, g, b, a].
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    bool operator==(const Color& other) const = default;
};

}  // namespace Engine
