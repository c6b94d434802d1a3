#pragma once

// Colours that one renderer shows on top of its shared material, by material property ("_BaseColor"):
// how an obstacle between the camera and the hero is faded without touching the material that every
// other obstacle shares.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/NameHash.h"
#include "platform/render/Color.h"

namespace Engine {

/// A set of colour overrides keyed by material property id. Read a renderer's block, change it and
/// write it back (Renderer::GetPropertyBlock, Renderer::SetPropertyBlock).
class MaterialPropertyBlock {
public:
    /// The id of a material property name (NameHash), which code may work out once and keep.
    static constexpr std::uint32_t PropertyToId(std::string_view name) { return NameHash(name); }

    void SetColor(std::uint32_t property, const Color& color);
    void SetColor(std::string_view property, const Color& color) { SetColor(PropertyToId(property), color); }
    /// The override of a property; nothing when the block does not set it.
    std::optional<Color> GetColor(std::uint32_t property) const;
    std::optional<Color> GetColor(std::string_view property) const {
        return GetColor(PropertyToId(property));
    }

    bool IsEmpty() const { return colors.empty(); }
    void Clear() { colors.clear(); }

    bool operator==(const MaterialPropertyBlock& other) const = default;

private:
    struct Entry {
        std::uint32_t property = 0;
        Color color;
        bool operator==(const Entry& other) const = default;
    };
    std::vector<Entry> colors;  // in the order the properties were first set
};

}  // namespace Engine
