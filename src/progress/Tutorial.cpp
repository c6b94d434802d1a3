/*
 * Registers the marker under its scene name, with no fields to set.
 */
#include "progress/Tutorial.h"

#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Components {

void Tutorial::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Tutorial>("Tutorial");
}

}  // namespace TheGame::Components
