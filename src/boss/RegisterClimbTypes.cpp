/*
 * Hands one registry to the Describe of each climb component in turn, which adds that type under
 * its scene name.
 */
#include "boss/RegisterClimbTypes.h"

#include "boss/JumpTrigger.h"
#include "boss/SkyscraperTrigger.h"
#include "boss/UnitHook.h"

namespace TheGame {

void RegisterClimbTypes(Engine::TypeRegistry& registry) {
    Components::UnitHook::Describe(registry);
    Components::SkyscraperTrigger::Describe(registry);
    Components::JumpTrigger::Describe(registry);
}

}  // namespace TheGame
