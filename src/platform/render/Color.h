#pragma once

// A colour with alpha, each channel in 0..1: what renderers, images and scene settings hold.
#include <optional>
#include <string_view>

namespace Engine {

/// Red, green, blue and alpha, each in 0..1. Scene data writes it as "#rrggbb", "#rrggbbaa",
/// [r, g, b] or [r, g, b, a].
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    bool operator==(const Color& other) const = default;

    /// "#rrggbb" or "#rrggbbaa" (hex digits of either case); nothing for any other text.
    static std::optional<Color> FromHex(std::string_view text) {
        if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
            return std::nullopt;
        }
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') {
                return c - '0';
            }
            if (c >= 'a' && c <= 'f') {
                return c - 'a' + 10;
            }
            if (c >= 'A' && c <= 'F') {
                return c - 'A' + 10;
            }
            return -1;
        };
        float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
            const int high = digit(text[1 + i * 2]);
            const int low = digit(text[2 + i * 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }
};

}  // namespace Engine
