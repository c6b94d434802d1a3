#include "platform/render/MaterialPropertyBlock.h"

#include <algorithm>

namespace Engine {

// Keeps one entry per property by a linear search: a known id has its colour replaced in place,
// and a new id is appended. An entry so keeps its position in the list, and operator== compares
// the lists in that order.
void MaterialPropertyBlock::SetColor(std::uint32_t property, const Color& color) {
    auto found = std::find_if(colors.begin(), colors.end(),
                              [property](const Entry& entry) { return entry.property == property; });
    if (found != colors.end()) {
        found->color = color;
    } else {
        colors.push_back(Entry{property, color});
    }
}

std::optional<Color> MaterialPropertyBlock::GetColor(std::uint32_t property) const {
    auto found = std::find_if(colors.begin(), colors.end(),
                              [property](const Entry& entry) { return entry.property == property; });
    if (found == colors.end()) {
        return std::nullopt;
    }
    return found->color;
}

}  // namespace Engine
