#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <random>

namespace Engine {

/// Seeded random numbers that are the same for a seed on every platform: the Mersenne Twister's raw
/// bits are fixed by the C++ standard, and every number here is made from them by our own arithmetic
/// (the standard distributions differ between library vendors).
class Random {
public:
    explicit Random(std::uint32_t seed = 0) : engine(seed) {}

    void Seed(std::uint32_t seed) { engine.seed(seed); }
    std::uint32_t NextBits() { return static_cast<std::uint32_t>(engine()); }
    /// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// Uniform float in [0, 1).
    float Value();
    /// Uniform point inside the unit disc.
    glm::vec2 InsideUnitCircle();

private:
    std::mt19937 engine;
};

}  // namespace Engine
