/*
 * Gives physics tests a fresh context with shortcuts for building and stepping a scene. Helpers
 * create nodes in that context and return references to what it holds, so these must not outlive
 * the fixture. Time moves when a test calls a step helper or steps the context itself.
 */
#pragma once

// A physics world of one context stepped by hand, the ground, balls and bones, for the physics
// tests.

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/epsilon.hpp>

#include "platform/Engine.h"
#include "platform/physics/BoneJoint.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"

namespace PhysicsTests {

// Must match the context's fixed step, or a frame of this length would no longer hold exactly one
// step and the hand-worked values would fail.
inline constexpr float kStep = 0.02f;

// Compares each component on its own, not the distance, and a difference equal to `eps` already
// fails. A failure prints both vectors.
inline ::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    if (glm::all(glm::epsilonEqual(a, b, eps))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

class PhysicsTest : public ::testing::Test {
protected:
    Engine::Context context;

    /// One frame holding exactly one fixed step.
    void StepOnce() { context.Step(kStep); }
    // Runs separate frames, not one long one, so per-frame work happens between the steps.
    void StepTimes(int count) {
        for (int i = 0; i < count; ++i) {
            StepOnce();
        }
    }

    Engine::Node& Ground(float top = 0.0f) {
        Engine::Node& node = context.CreateNode("ground");
        // The box is 1 high, so its centre sits half a unit under the wanted top: top 2 gives
        // centre 1.5. Having no rigid body, it stays static.
        node.SetPosition({0, top - 0.5f, 0});
        node.AddBehaviour<Engine::BoxCollider>().SetSize({100, 1, 100});
        return node;
    }

    Engine::RigidBody& Ball(const glm::vec3& position, float radius = 0.5f) {
        Engine::Node& node = context.CreateNode("ball");
        node.SetPosition(position);
        node.AddBehaviour<Engine::SphereCollider>().SetRadius(radius);
        return node.AddBehaviour<Engine::RigidBody>();
    }

    Engine::PhysicsWorld& World() { return context.Service<Engine::PhysicsWorld>(); }
};

/// A bone on layer 9 that a joint ties to `connected` (or none): one body of a skeleton.
inline Engine::RigidBody& Bone(Engine::Context& context, const glm::vec3& position,
                               Engine::RigidBody* connected) {
    Engine::Node& node = context.CreateNode("bone");
    node.SetPosition(position);
    auto& collider = node.AddBehaviour<Engine::SphereCollider>();
    collider.SetRadius(0.3f);
    collider.SetLayer(9);
    Engine::RigidBody& body = node.AddBehaviour<Engine::RigidBody>();
    // With no partner the bone gets no joint, so it belongs to no other bone's skeleton until a
    // test adds one.
    if (connected != nullptr) {
        node.AddBehaviour<Engine::BoneJoint>().SetConnectedBody(connected);
    }
    return body;
}

}  // namespace PhysicsTests
