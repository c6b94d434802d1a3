/*
 * Turns raw 32-bit draws into bounded integers, floats and disc points. Range and InsideUnitCircle
 * redraw rejected values, so the number of draws per call varies.
 */
#include "platform/random/Random.h"

namespace Engine {

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    // Subtracted in 64 bits because the difference may not fit an int.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Reject the few raw values that would make some results more likely than others.
    const std::uint32_t threshold = (0u - span) % span;
    std::uint32_t bits = NextBits();
    // For a span of 10 the threshold is 6: dropping 0 to 5 leaves 4294967290 raw values, a
    // multiple of 10.
    while (bits < threshold) {
        bits = NextBits();
    }
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + bits % span);
}

float Random::Value() {
    // A float holds 24 bits exactly, so the largest result stays below 1 instead of rounding up to
    // it.
    return static_cast<float>(NextBits() >> 8) * (1.0f / 16777216.0f);
}

glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        const float x = Value() * 2.0f - 1.0f;
        const float y = Value() * 2.0f - 1.0f;
        if (x * x + y * y < 1.0f) {
            return {x, y};
        }
    }
}

}  // namespace Engine
