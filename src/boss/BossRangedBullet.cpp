/*
 * Registers the bullet with scene data, where the landing effect is the one field and may be left
 * out.
 */
#include "boss/BossRangedBullet.h"

#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Objects {

void BossRangedBullet::Describe(Engine::TypeRegistry& registry) {
    registry.Behaviour<BossRangedBullet>("BossRangedBullet")
        .Field("contactFX", &BossRangedBullet::contactFX)
        .Doc("Played where it lands.");
}

}  // namespace TheGame::Objects
