#include "ui/RegisterUITypes.h"

#include "ui/UI_UnitBars.h"

namespace TheGame {

void RegisterUITypes(Engine::TypeRegistry& registry) {
    Components::UI_UnitBars::Describe(registry);
}

}  // namespace TheGame
