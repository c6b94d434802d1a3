#include "boss/RegisterBossTypes.h"

#include "boss/Building.h"

namespace TheGame {

void RegisterBossTypes(Engine::TypeRegistry& registry) {
    Components::Building::Describe(registry);
}

}  // namespace TheGame
