#pragma once

// Says what kind of thing a unit is (the hero, a bandit, the police point ...), so that detectors
// configured for that kind see it.
#include <vector>

#include "framework/Component.h"
#include "units/MaskType.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

class Mask : public Component {
public:
    Mask() = default;
    explicit Mask(MaskType mask) : mask(mask) {}

    bool Is(MaskType type) const { return mask == type; }
    bool IsValid(const std::vector<MaskType>& types) const;
    MaskType Kind() const { return mask; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override {}

private:
    MaskType mask = MaskType::Player;
};

}  // namespace TheGame::Components
