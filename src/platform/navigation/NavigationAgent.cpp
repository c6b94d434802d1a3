/*
 * Moves a node along a planned path, one step per frame. OnFrame first has Place settle which
 * surface the agent is on and whether its path is outdated, then Plan asks that surface for
 * corners, Walk advances the agent's own position and rotation, and only then is the node written.
 * That stored position is what the next Place compares the node with to notice a push, so the two
 * must agree when a frame ends. SetDestination runs the same placing and planning at once, outside
 * the frame.
 */
#include "platform/navigation/NavigationAgent.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Context.h"
#include "platform/navigation/Navigation.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Node.h"

namespace Engine {

namespace {

// A node found farther than this from where the agent left it was moved by something else.
constexpr float kPushTolerance = 1e-3f;
// A way shorter than this gives no direction to turn to.
constexpr float kSmallestHeading = 1e-6f;

}  // namespace

void NavigationAgent::SetSpeed(float value) {
    speed = std::max(value, 0.0f);
}

void NavigationAgent::SetAngularSpeed(float value) {
    angularSpeed = std::max(value, 0.0f);
}

// Read at every walk: lowering it on an agent that has stopped makes it go on along the path it
// still holds.
void NavigationAgent::SetStoppingDistance(float value) {
    stoppingDistance = std::max(value, 0.0f);
}

bool NavigationAgent::SetDestination(const glm::vec3& target) {
    // Must be worked out before the destination is overwritten. The match is exact, so a target
    // that differs in the last bit is planned anew.
    const bool same = hasDestination && target == destination;
    destination = target;
    // Set before Place, which copies it into needsPlan: if no surface is near now, the path is
    // planned in the first frame that finds one.
    hasDestination = true;
    if (!Place()) {
        return false;
    }
    if (same && path.Found() && !needsPlan) {
        return true;
    }
    Plan();
    return path.Found();
}

void NavigationAgent::ResetPath() {
    hasDestination = false;
    needsPlan = false;
    path = {};
    nextCorner = 0;
    remaining = 0.0f;
}

std::vector<glm::vec3> NavigationAgent::RemainingCorners() const {
    std::vector<glm::vec3> corners;
    if (!path.Found()) {
        return corners;
    }
    corners.push_back(position);
    for (std::size_t i = nextCorner; i < path.corners.size(); ++i) {
        corners.push_back(path.corners[i]);
    }
    return corners;
}

glm::vec3 NavigationAgent::PathEnd() const {
    return path.Found() && !path.corners.empty() ? path.corners.back() : position;
}

bool NavigationAgent::Place() {
    const glm::vec3 at = GetNode().Position();
    // A shift within the tolerance is not taken over; OnFrame writes the stored position back over
    // it.
    const bool pushed = !placed || glm::distance(at, position) > kPushTolerance;
    NavigationSurface* current = surface.Get();
    const bool usable = current != nullptr && current->IsActiveAndEnabled();
    if (!pushed && usable && current->DataVersion() == surfaceVersion) {
        return true;
    }
    // A new start, or new ground under the old one.
    const glm::vec3 from = pushed ? at : position;
    NavigationSurface* found = nullptr;
    glm::vec3 nearest(0.0f);
    // The present surface is tried first, so an agent between two overlapping ones does not hop to
    // the other while its own is in reach.
    if (usable) {
        if (std::optional<glm::vec3> point = current->NearestPoint(from, current->PlacementDistance())) {
            found = current;
            nearest = *point;
        }
    }
    if (found == nullptr) {
        found = GetContext().Service<Navigation>().SurfaceNear(from, &nearest);
    }
    if (found == nullptr) {
        surface = {};
        // Makes the next call count as pushed, so the search then starts from the node and not
        // from the old position.
        placed = false;
        path = {};
        remaining = 0.0f;
        needsPlan = hasDestination;
        return false;
    }
    surface = Ref<NavigationSurface>(found);
    // Read after the query above, because asking a surface can build its first data and so raise
    // the version.
    surfaceVersion = found->DataVersion();
    position = nearest;
    placed = true;
    needsPlan = hasDestination;
    return true;
}

void NavigationAgent::Plan() {
    // Cleared even when no path comes out: the search is not repeated each frame, only after a
    // push, new ground or another SetDestination.
    needsPlan = false;
    NavigationSurface* current = surface.Get();
    path = current != nullptr ? current->CalculatePath(position, destination, &ground) : NavigationPath{};
    // Corner 0 is the start itself, so the walk heads for corner 1.
    nextCorner = 1;
    remaining = 0.0f;
    if (!path.Found()) {
        return;
    }
    glm::vec3 from = position;
    for (std::size_t i = nextCorner; i < path.corners.size(); ++i) {
        remaining += glm::distance(from, path.corners[i]);
        from = path.corners[i];
    }
}

void NavigationAgent::Walk(float frameTime) {
    if (!path.Found() || remaining <= stoppingDistance) {
        return;
    }
    float advance = speed * frameTime;
    // Written as a negation so that a NaN step also ends here.
    if (!(advance > 0.0f)) {
        return;
    }
    const bool arrives = advance >= remaining - stoppingDistance;
    // Cuts the last step: with 2.0 remaining, a stopping distance of 1.95 and a step of 0.058, the
    // agent advances 0.05.
    if (arrives) {
        advance = remaining - stoppingDistance;
    }
    glm::vec3 heading(0.0f);
    while (advance > 0.0f && nextCorner < path.corners.size()) {
        const glm::vec3 toCorner = path.corners[nextCorner] - position;
        const float distance = glm::length(toCorner);
        if (distance > kSmallestHeading) {
            heading = toCorner / distance;
        }
        // One step may pass several corners. A corner at distance zero is taken here too, so the
        // division below never sees zero.
        if (advance >= distance) {
            position = path.corners[nextCorner];
            advance -= distance;
            ++nextCorner;
        } else {
            position += toCorner / distance * advance;
            advance = 0.0f;
        }
    }
    // Repeated subtraction can leave the position a rounding error short of the end, so it is set
    // outright.
    if (arrives && stoppingDistance == 0.0f) {
        position = path.corners.back();
        nextCorner = path.corners.size();
    }
    if (arrives) {
        // Said exactly, so that a caller comparing with the stopping distance sees the arrival.
        remaining = stoppingDistance;
    } else {
        remaining = 0.0f;
        glm::vec3 from = position;
        for (std::size_t i = nextCorner; i < path.corners.size(); ++i) {
            remaining += glm::distance(from, path.corners[i]);
            from = path.corners[i];
        }
    }
    // Between corners the ground may rise or fall: stand on it.
    if (NavigationSurface* current = surface.Get()) {
        if (std::optional<glm::vec3> point =
                current->NearestPoint(position, current->PlacementDistance(), &ground)) {
            // Only the height is taken; x and z stay on the line between the corners.
            position.y = point->y;
        }
    }

    const glm::vec3 flat(heading.x, 0.0f, heading.z);
    const float flatLength = glm::length(flat);
    if (flatLength > kSmallestHeading) {
        const glm::quat target = glm::quatLookAtLH(flat / flatLength, glm::vec3(0, 1, 0));
        const glm::quat from = GetNode().Rotation();
        // A quaternion and its negative are the same rotation, hence the absolute value; the cap
        // keeps rounding above 1 from making acos return NaN.
        const float cosine = std::min(1.0f, std::abs(glm::dot(from, target)));
        const float angle = 2.0f * std::acos(cosine);
        const float most = glm::radians(angularSpeed) * frameTime;
        // At 120 degrees a second and 60 frames a second `most` is 2 degrees, so a quarter turn
        // starts with a slerp by 2/90 and takes about 45 frames.
        rotation = angle <= most || angle == 0.0f ? target : glm::slerp(from, target, most / angle);
        turned = true;
    }
}

RigidBody* NavigationAgent::OwnBody() {
    const Node& node = GetNode();
    // bodyKnown forces the first search whatever the node's version is; a search that found no
    // body is remembered as well.
    if (!bodyKnown || bodySeenAt != node.BehavioursVersion()) {
        body = Ref<RigidBody>(node.GetBehaviour<RigidBody>());
        bodySeenAt = node.BehavioursVersion();
        bodyKnown = true;
    }
    return body.Get();
}

void NavigationAgent::OnFrame(float frameTime) {
    if (!Place()) {
        return;
    }
    if (needsPlan && hasDestination) {
        Plan();
    }
    turned = false;
    Walk(frameTime);

    Node& node = GetNode();
    // Place alone can change the position, so an agent without a destination is still set onto its
    // surface.
    const bool moves = node.Position() != position;
    if (moves) {
        node.SetPosition(position);
    }
    if (turned) {
        node.SetRotation(rotation);
    }
    // In a frame where the agent neither moved nor turned, the body keeps its velocity.
    if (moves || turned) {
        if (RigidBody* own = OwnBody(); own != nullptr && !own->IsKinematic()) {
            own->SetVelocity(glm::vec3(0.0f));
            own->SetAngularVelocity(glm::vec3(0.0f));
        }
    }
}

}  // namespace Engine
