#include "ui/RegisterUITypes.h"

#include "ui/UI_Gameplay.h"
#include "ui/UI_UnitBars.h"

namespace TheGame {

void RegisterUITypes(Engine::TypeRegistry& registry) {
    Components::UI_UnitBars::Describe(registry);
    Components::UI_Gameplay::Describe(registry);
}

}  // namespace TheGame
