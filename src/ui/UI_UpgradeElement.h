#pragma once

// One row of the upgrade panel (power, speed, stack or income), made from the row template: it only
// holds the row's widgets, which the panel fills in and listens to.
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"

namespace Engine {
class TypeRegistry;
}

/// The widgets of a row, set in the row template. Pip i of `Points` stands for level i + 1, so a row
/// needs one pip fewer than its upgrade table has rows.
class UI_UpgradeElement : public Engine::Behaviour {
public:
    /// Buys the row's next level.
    Engine::Ref<Engine::Button> ActivationButton;
    /// The row's icon; the panel sets its sprite override.
    Engine::Ref<Engine::Image> Icon;
    /// The level pips, lowest level first.
    std::vector<Engine::Ref<Engine::Image>> Points;
    /// The price of the next level followed by "$", or "MAX".
    Engine::Ref<Engine::TextLabel> PriceLabel;
    Engine::Ref<Engine::TextLabel> TitleLabel;
    /// "LV" and the current level.
    Engine::Ref<Engine::TextLabel> LevelLabel;

    static void Describe(Engine::TypeRegistry& registry);
};
