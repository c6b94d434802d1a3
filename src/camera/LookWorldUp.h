#pragma once

// Keeps a node upright in the world, whatever its parent does.

#include "platform/scene/Behaviour.h"

namespace Engine {
class TypeRegistry;
}

/// Every fixed step the node's world rotation is set to the one that turns world up onto world up,
/// the identity: it loses any tilt and any turn it inherited from its parent.
class LookWorldUp : public Engine::Behaviour {
public:
    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnFixedStep(float fixedStep) override;
};
