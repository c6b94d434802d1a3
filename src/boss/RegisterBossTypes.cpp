#include "boss/RegisterBossTypes.h"

#include "boss/BossRangedBullet.h"
#include "boss/CombatBoss.h"

namespace TheGame {

void RegisterBossTypes(Engine::TypeRegistry& registry) {
    Components::CombatBoss::Describe(registry);
    Objects::BossRangedBullet::Describe(registry);
}

}  // namespace TheGame
