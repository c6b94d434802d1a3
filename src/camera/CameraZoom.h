#pragma once

// Pulls the camera in toward the rig's root: the boss fight zooms in by half and back out again,
// keeping the boss on screen beside the hero.

#include <glm/vec3.hpp>

#include "platform/core/Ref.h"
#include "platform/scene/Behaviour.h"

namespace Engine {
class Camera;
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame {

/// A scene behaviour on the camera's node, which hangs below the rig's root. The node's local
/// position when the behaviour is created is its offset at zoom 0; zoom 1 brings it to the root.
/// Every fixed step the node covers 5 × step of the remaining way to its target, all of it when
/// that is 1 or more, so it settles on the target without overshooting. Only the position
/// changes: the camera keeps the orientation the scene gives it.
///
/// The target is start × (1 − zoom), unless a second node is framed (the boss, beside the hero
/// whom the root follows): then the camera aims half way between the root and that node, as it
/// would aim at the root, and comes in by the zoom only as far as both of them, feet and heads,
/// still stand inside the frame of the Camera on its node; it never goes back further than its
/// start offset. The zoom level itself stays what was set.
class CameraZoom : public Engine::Behaviour {
public:
    /// How tall a framed person is counted, from the point that is framed (his feet) up.
    static constexpr float kFramedHeight = 2.5f;
    /// The share of the frame's half width, and of its half height below and above the middle,
    /// that framed points are kept in: the top keeps clear of the HUD's coins, progress and text.
    static constexpr float kFramedWidth = 0.85f;
    static constexpr float kFramedBelow = 0.85f;
    static constexpr float kFramedAbove = 0.6f;

    /// The zoom level kept within 0..1 (a level that is not a number counts as 0).
    void SetZoomLevel(float level);

    float Zoom() const { return zoom; }
    /// The offset at zoom 0.
    const glm::vec3& Start() const { return start; }

    /// Keeps `other` in the frame beside the rig's root from the next fixed step on; an empty
    /// handle (or a node that is gone) frames the root alone again.
    void Frame(Engine::Ref<Engine::Node> other) { framed = other; }
    Engine::Node* Framed() const;

    /// Where the node is heading, in its parent's frame.
    glm::vec3 Target() const;

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnCreate() override;
    void OnFixedStep(float fixedStep) override;

private:
    /// The least share of the start offset, from 1 − zoom up to 1, at which the camera, aiming at
    /// `aim`, holds every point of `subjects` inside its frame (all in the parent's frame).
    float PullBack(const Engine::Camera& camera, const glm::vec3& aim, const glm::vec3 (&subjects)[2]) const;
    bool Holds(const Engine::Camera& camera, const glm::vec3& eye, const glm::vec3 (&subjects)[2]) const;

    glm::vec3 start{0.0f};
    float zoom = 0.0f;
    Engine::Ref<Engine::Node> framed;
};

}  // namespace TheGame
