/*
 * Copies a level's gravity and collision exceptions into the shared physics world.
 */
#include "platform/physics/PhysicsSettings.h"

#include "platform/core/Context.h"
#include "platform/physics/PhysicsWorld.h"

namespace Engine {

void PhysicsSettings::Apply() {
    PhysicsWorld& world = GetContext().Service<PhysicsWorld>();
    world.SetGravity(gravity);
    // Only switches pairs off: one dropped from the list stays ignored after another Apply().
    for (const LayerPair& pair : ignoredLayerPairs) {
        world.SetLayersCollide(pair.a, pair.b, false);
    }
    for (const int layer : skeletonsApartLayers) {
        world.SetSkeletonsCollide(layer, false);
    }
}

}  // namespace Engine
