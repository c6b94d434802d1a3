#pragma once

// A projectile the boss's data names beside his danger zone. His ranged attack drops the zone on
// the ground and throws nothing, so nothing launches it: it stays where the designer put it.
#include <glm/vec3.hpp>

#include "platform/core/Ref.h"
#include "platform/render/ParticleEffect.h"
#include "platform/scene/Behaviour.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Objects {

class BossRangedBullet : public Engine::Behaviour {
public:
    BossRangedBullet() = default;

    /// Does nothing; no one calls it.
    void Launch(const glm::vec3& to) { (void)to; }

    const Engine::Ref<Engine::ParticleEffect>& ContactFX() const { return contactFX; }

    static void Describe(Engine::TypeRegistry& registry);

private:
    Engine::Ref<Engine::ParticleEffect> contactFX;
};

}  // namespace TheGame::Objects
