/*
 * Overwrites the node's world rotation with the identity quaternion, whose w comes first here, on
 * each fixed step.
 */
#include "camera/LookWorldUp.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"

void LookWorldUp::OnFixedStep(float /*fixedStep*/) {
    GetNode().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void LookWorldUp::Describe(Engine::TypeRegistry& registry) {
    registry.Behaviour<LookWorldUp>("LookWorldUp");
}
