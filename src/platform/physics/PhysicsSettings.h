#pragma once

// A level's physics settings as scene data: gravity, which layers pass through each other (a
// character's own ragdoll bones and its body capsule, for one), and on which layers one character's
// bones pass through another's.
#include <glm/glm.hpp>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace Engine {

/// Two layers whose colliders do not touch.
struct LayerPair {
    int a = 0;
    int b = 0;
};

/// Put on one node of a level; when it is created it sets the context's PhysicsWorld. Apply()
/// sets it again after code changed the fields.
class PhysicsSettings : public Behaviour {
public:
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    std::vector<LayerPair> ignoredLayerPairs;
    /// Layers on which the bones of one skeleton pass through those of another (see
    /// PhysicsWorld::SetSkeletonsCollide).
    std::vector<int> skeletonsApartLayers;

    void Apply();

protected:
    void OnCreate() override { Apply(); }
};

}  // namespace Engine
