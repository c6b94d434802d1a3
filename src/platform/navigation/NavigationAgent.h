#pragma once

// A character that walks over a navigation surface: it is given a destination and walks its node
// there along the shortest path, around the obstacles, at its own speed. The bandits chase with it.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/navigation/NavigationPath.h"
#include "platform/navigation/NearestNote.h"
#include "platform/scene/Behaviour.h"

namespace Engine {

class NavigationSurface;
class RigidBody;

/// A navigation agent on a scene node; it places its node itself.
///
/// Every rendered frame (OnFrame) the agent puts itself on the surface (the active one nearest to
/// its node, within that surface's placement distance): when its node is where the agent left it,
/// it goes on from there; when something else moved the node by more than a millimetre (physics
/// pushed it, code set it), it takes the surface point nearest to the node as its new start and
/// plans its path again. Then, while its path ends farther ahead than the stopping distance, it
/// walks along the path by speed × frame time, never past the point that stopping distance short
/// of the path's end, and turns its node toward its way at most angular speed × frame time.
/// Finally it writes its node's world position (and rotation, when it turned).
///
/// A RigidBody on the node is carried along by the physics world at its next step, as for any
/// node that code places; while the agent places a node with a dynamic body it clears the body's
/// velocity, so that the simulation adds no motion of its own and only contacts push it (and the
/// push is picked up the next frame, as above). A kinematic body simply follows.
///
/// A surface that gets new data (an update took effect) makes the agent plan again at its next frame.
/// An agent on no surface stands still and reports no path. Agents do not steer around each other:
/// where units must not overlap, their bodies keep them apart.
class NavigationAgent : public Behaviour {
public:
    /// World units per second along the path.
    float Speed() const { return speed; }
    void SetSpeed(float value);
    /// Degrees per second.
    float AngularSpeed() const { return angularSpeed; }
    void SetAngularSpeed(float value);
    /// How far short of the path's end the agent stops.
    float StoppingDistance() const { return stoppingDistance; }
    void SetStoppingDistance(float value);

    /// Plans a path to `target` at once, from where the agent stands: RemainingDistance and the
    /// corners tell the new path right after the call. A target off the surface leads to the
    /// surface point nearest it, one that cannot be reached to the reachable point nearest it.
    /// Setting the destination the path already leads to keeps the path as it is. False when no
    /// path was found (the agent is on no surface): the agent then stands.
    bool SetDestination(const glm::vec3& target);
    const glm::vec3& Destination() const { return destination; }
    bool HasDestination() const { return hasDestination; }
    /// Forgets the destination and the path; the agent stands.
    void ResetPath();

    bool HasPath() const { return path.Found(); }
    /// True when the destination cannot be reached and the path ends at the nearest point that can.
    bool IsPathPartial() const { return path.status == NavigationPath::Status::Partial; }
    /// The rest of the path: the agent's own position first, then the corners still ahead.
    std::vector<glm::vec3> RemainingCorners() const;
    /// The length of the rest of the path, from the agent to the path's end; 0 without a path.
    /// Once the agent has stopped short of the end, exactly the stopping distance (or less, when it
    /// started closer).
    float RemainingDistance() const { return remaining; }
    /// Where the path ends: the destination, or the point of the surface nearest to it.
    glm::vec3 PathEnd() const;
    /// Whether the agent stands on a surface.
    bool IsOnSurface() const { return surface.Alive(); }

protected:
    void OnFrame(float frameTime) override;

private:
    /// Puts the agent on a surface; false when it is on none.
    bool Place();
    void Plan();
    void Walk(float frameTime);
    /// The first rigid body of the agent's node, looked for again only when its behaviours changed.
    RigidBody* OwnBody();

    float speed = 3.5f;
    float angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;

    glm::vec3 destination{0.0f};
    bool hasDestination = false;
    bool needsPlan = false;

    Ref<NavigationSurface> surface;
    std::uint64_t surfaceVersion = 0;
    /// Where the agent is (on the surface) and where it last left its node.
    glm::vec3 position{0.0f};
    bool placed = false;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool turned = false;

    Ref<RigidBody> body;
    std::uint32_t bodySeenAt = 0;
    bool bodyKnown = false;

    NavigationPath path;
    // Its last search for the ground where it stands (its walk's, or its plan's): the next plan
    // starts from the point that search found, or from where the agent stood still.
    NearestNote ground;
    /// The corner the agent walks toward.
    std::size_t nextCorner = 0;
    float remaining = 0.0f;
};

}  // namespace Engine
