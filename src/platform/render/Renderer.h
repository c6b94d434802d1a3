#pragma once

// What every renderer has: a per-renderer override of its material's properties. Headless runs draw
// nothing; a renderer keeps what it was told to show, and how often its override was written, for
// tests, the trace and the desktop window.
#include <cstdint>

#include "platform/render/MaterialPropertyBlock.h"
#include "platform/scene/Behaviour.h"

namespace Engine {

/// The base of mesh, skinned mesh and line renderers. The override starts empty (the material shows
/// as it is); the shared material itself is never changed.
class Renderer : public Behaviour {
public:
    /// Copies the renderer's override into `block` (an empty block when none was written).
    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = properties; }
    /// Replaces the override with a copy of `block`; every call counts as one write.
    void SetPropertyBlock(const MaterialPropertyBlock& block) {
        properties = block;
        ++propertyBlockWrites;
    }
    const MaterialPropertyBlock& PropertyBlock() const { return properties; }
    std::uint64_t PropertyBlockWrites() const { return propertyBlockWrites; }

private:
    MaterialPropertyBlock properties;
    std::uint64_t propertyBlockWrites = 0;
};

}  // namespace Engine
