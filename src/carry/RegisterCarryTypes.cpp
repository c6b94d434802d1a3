#include "carry/RegisterCarryTypes.h"

#include "carry/UnstackCounter.h"

namespace TheGame {

void RegisterCarryTypes(Engine::TypeRegistry& registry) {
    Components::UnstackCounter::Describe(registry);
}

}  // namespace TheGame
