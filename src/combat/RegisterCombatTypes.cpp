#include "combat/RegisterCombatTypes.h"

#include "combat/Combat.h"
#include "combat/Health.h"
#include "combat/Spawn.h"

namespace TheGame {

void RegisterCombatTypes(Engine::TypeRegistry& registry) {
    Components::Health::Describe(registry);
    Components::Combat::Describe(registry);
    Components::Spawn::Describe(registry);
}

}  // namespace TheGame
