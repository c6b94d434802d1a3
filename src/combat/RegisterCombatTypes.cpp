/*
 * Hands one registry to each component's static Describe. Health and Spawn list their own scene
 * fields there, so a new field needs no change here.
 */
#include "combat/RegisterCombatTypes.h"

#include "combat/AICivil.h"
#include "combat/AIMovement.h"
#include "combat/Combat.h"
#include "combat/Health.h"
#include "combat/Spawn.h"

namespace TheGame {

void RegisterCombatTypes(Engine::TypeRegistry& registry) {
    Components::Health::Describe(registry);
    Components::Combat::Describe(registry);
    Components::AIMovement::Describe(registry);
    Components::Spawn::Describe(registry);
    Components::AICivil::Describe(registry);
}

}  // namespace TheGame
