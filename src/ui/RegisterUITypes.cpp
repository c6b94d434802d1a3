#include "ui/RegisterUITypes.h"

#include "ui/NavigationRequestHandler.h"
#include "ui/Navigator.h"
#include "ui/UI_Gameplay.h"
#include "ui/UI_UnitBars.h"
#include "ui/UI_UpgradeElement.h"
#include "ui/UI_UpgradePanel.h"
#include "ui/UpgradeTrigger.h"

namespace TheGame {

void RegisterUITypes(Engine::TypeRegistry& registry) {
    Components::UI_UnitBars::Describe(registry);
    // The upgrade point and its panel, the guide arrow and the navigation rebuilds.
    UI_UpgradeElement::Describe(registry);
    Components::UI_UpgradePanel::Describe(registry);
    Components::UpgradeTrigger::Describe(registry);
    Components::Navigator::Describe(registry);
    Other::NavigationRequestHandler::Describe(registry);
    Components::UI_Gameplay::Describe(registry);
}

}  // namespace TheGame
