/*
 * Passes the registry to each type's own Describe; a further boss type that scene data should name
 * needs its call here.
 */
#include "boss/RegisterBossTypes.h"

#include "boss/BossRangedBullet.h"
#include "boss/BossZoomTrigger.h"
#include "boss/Building.h"
#include "boss/CombatBoss.h"

namespace TheGame {

void RegisterBossTypes(Engine::TypeRegistry& registry) {
    Components::Building::Describe(registry);
    Components::CombatBoss::Describe(registry);
    Objects::BossRangedBullet::Describe(registry);
    Components::BossZoomTrigger::Describe(registry);
}

}  // namespace TheGame
