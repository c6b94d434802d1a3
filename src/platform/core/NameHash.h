#pragma once

// Small ids for names that code looks up often (animation parameters, material properties).
#include <cstdint>
#include <string_view>

namespace Engine {

/// A 32-bit FNV-1a hash of a name: the same in every run, context and machine, so code may work an
/// id out once and keep it.
constexpr std::uint32_t NameHash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace Engine
