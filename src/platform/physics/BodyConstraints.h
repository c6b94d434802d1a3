#pragma once

// Which axes of a physics body the simulation may not move it along or turn it about.
#include <cstdint>

namespace Engine {

/// Axis locks of a RigidBody, combined as bit flags. Locks are in world axes: a body frozen in y
/// position never changes height through forces, contacts or velocity; a frozen rotation axis gets no
/// turn from the simulation (code can still set the rotation).
enum class BodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 0,
    FreezePositionY = 1u << 1,
    FreezePositionZ = 1u << 2,
    FreezeRotationX = 1u << 3,
    FreezeRotationY = 1u << 4,
    FreezeRotationZ = 1u << 5,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr BodyConstraints operator|(BodyConstraints a, BodyConstraints b) {
    return static_cast<BodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}

constexpr BodyConstraints operator&(BodyConstraints a, BodyConstraints b) {
    return static_cast<BodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}

/// True when every flag of `flags` is set in `value`.
constexpr bool HasConstraint(BodyConstraints value, BodyConstraints flags) {
    return (value & flags) == flags;
}

}  // namespace Engine
