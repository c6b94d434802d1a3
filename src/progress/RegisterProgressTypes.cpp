/*
 * Passes one registry through the static Describe of five types, so that what scene data may set
 * stays written beside each class and this list only decides which classes are included.
 */
#include "progress/RegisterProgressTypes.h"

#include "progress/FailTrigger.h"
#include "progress/Level.h"
#include "progress/Tile.h"
#include "progress/Tutorial.h"
#include "progress/WinTrigger.h"

namespace TheGame {

void RegisterProgressTypes(Engine::TypeRegistry& registry) {
    Levels::Level::Describe(registry);
    Components::Tile::Describe(registry);
    Components::FailTrigger::Describe(registry);
    Components::WinTrigger::Describe(registry);
    Components::Tutorial::Describe(registry);
}

}  // namespace TheGame
