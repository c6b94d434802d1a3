#pragma once

// A spawn point for bandits: it makes them in batches, scattered in a disc around itself, counts each
// one's death and, once a whole batch is beaten, makes the next one 15 seconds later. The tutorial's
// spawn point makes one batch in a fresh game and, when it is beaten, sends the player to the police.
#include <string>
#include <utility>
#include <vector>

#include "framework/Component.h"
#include "platform/core/Ref.h"
#include "platform/reactive/Subscription.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Template.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

/// Ordinary spawn points stay empty until the player's first arrest (the saved `firstArrested`),
/// and fill at once in a game where it has happened. The tutorial spawn fills at once while the
/// tutorial is unfinished; otherwise it waits like an ordinary one.
///
/// Bandits stand on the spawn point's height, at most `radius` from it horizontally, as children of
/// the spawn point, and stay there when beaten (the hero carries them off). A kill is counted inside
/// the hit that brings a bandit's health to 0, before the bandit's own death handling. An instance
/// without a Health is never counted; the spawn point says so once in the log.
class Spawn : public Component {
public:
    /// Seconds from the last kill of a batch to the next batch (ordinary spawn points).
    static constexpr double kRespawnDelay = 15.0;

    Spawn() = default;
    Spawn(float radius, int count, Engine::TemplateHandle unitTemplate, bool isTutorialSpawn)
        : radius(radius),
          count(count),
          unitTemplate(std::move(unitTemplate)),
          isTutorialSpawn(isTutorialSpawn) {}

    /// Makes one batch of `count` bandits now.
    void Respawn();

    /// Kills counted in the current batch.
    int Killed() const { return killed; }
    bool IsTutorialSpawn() const { return isTutorialSpawn; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    void OnKill();
    Engine::Routine Bind(Engine::Ref<Engine::Node> instance);
    Engine::Routine CallRespawn();
    /// Once the level's ground is built: one log line when the disc reaches off the walkable
    /// ground (or into a collider, which the ground leaves out), naming the spawn point.
    Engine::Routine CheckGround();
    static constexpr int kGroundSamples = 8;
    /// How far from the walkable ground a point of the disc may lie: the ground keeps an agent's
    /// radius clear of obstacles.
    static constexpr float kGroundTolerance = 0.5f;
    /// One log line, the first time a fault of this spawn point shows.
    void Warn(const std::string& problem);

    float radius = 0.0f;
    int count = 0;
    Engine::TemplateHandle unitTemplate;
    bool isTutorialSpawn = false;
    int killed = 0;
    bool warned = false;
    /// The links to the bandits' health, each also bound to its bandit's node.
    std::vector<Engine::ScopedSubscription> bandits;
};

}  // namespace TheGame::Components
