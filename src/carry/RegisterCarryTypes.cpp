/*
 * Passes one registry to each carry component's own Describe, the counter before the stack.
 */
#include "carry/RegisterCarryTypes.h"

#include "carry/PickUp.h"
#include "carry/UnstackCounter.h"

namespace TheGame {

void RegisterCarryTypes(Engine::TypeRegistry& registry) {
    Components::UnstackCounter::Describe(registry);
    Components::PickUp::Describe(registry);
}

}  // namespace TheGame
