#pragma once

// The engine parts a character and its surroundings are made of, as scene data names them: physics
// bodies, colliders, joints and settings, the animation controller, the spring-bone chain and skinned
// mesh renderers.

namespace Engine {

class TypeRegistry;

/// RigidBody, BoxCollider, SphereCollider, CapsuleCollider, BoneJoint, PhysicsSettings (with its
/// LayerPair), Animator, SpringBoneChain and SkinnedMeshRenderer.
void RegisterCharacterTypes(TypeRegistry& registry);

}  // namespace Engine
