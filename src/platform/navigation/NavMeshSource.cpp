/*
 * Turns the scene's static box, sphere and capsule colliders into one flat triangle soup in world
 * space. Collect picks the colliders, works out placement and scale, and hands each one to AddBox
 * or AddCapsule, which only compute corner points and faces. Both end in AddConvex, the one place
 * that writes the vertex, triangle and shape arrays, fixes the winding and widens the overall
 * bounds. Each shape's triangles are therefore contiguous, and the order of the shapes follows the
 * order of the context's behaviours.
 */
#include "platform/navigation/NavMeshSource.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Context.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Node.h"

namespace Engine {

namespace {

// A round shape becomes a solid of this many sides around its axis and this many rings per cap.
constexpr int kSides = 12;
// The rings of a cap lie 90 / 3 = 30 degrees apart, counted from the pole, and the last one is the
// equator. The growth factor in AddCapsule is derived from both constants, so it follows a change
// here.
constexpr int kCapRings = 3;

/// The scale a node's shapes take, as the physics world computes it: the product of the local
/// scales up the tree.
glm::vec3 LossyScale(const Node& node) {
    glm::vec3 scale(1.0f);
    // Absolute values drop mirroring, so a node scaled by -2 under a parent scaled by 3 gives 6.
    // Rotations between the levels are ignored.
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        scale *= glm::abs(n->LocalScale());
    }
    return scale;
}

/// Whether a body moves the node's shapes: one on the node itself or on an ancestor.
bool MovesWithABody(const Node& node) {
    // The walk starts at the node itself, so a body beside the collider counts as much as one
    // further up.
    for (const Node* n = &node; n != nullptr; n = n->Parent()) {
        if (n->GetBehaviour<RigidBody>() != nullptr) {
            return true;
        }
    }
    return false;
}

}  // namespace

NavMeshSource NavMeshSource::Collect(Context& context, LayerMask layers) {
    NavMeshSource source;
    for (const Ref<Behaviour>& ref : context.Behaviours()) {
        const auto* collider = dynamic_cast<const Collider*>(ref.Get());
        // The null test also covers references that no longer resolve, since a dynamic_cast of a
        // null pointer gives null.
        if (collider == nullptr || !collider->IsAlive() || !collider->IsActiveAndEnabled() ||
            (LayerBit(collider->Layer()) & layers) == 0) {
            continue;
        }
        const Node& node = collider->GetNode();
        if (MovesWithABody(node)) {
            continue;
        }
        // Placement without scale: the scale goes into the shape's measures, as in the physics world.
        const glm::mat4 placement =
            glm::translate(glm::mat4(1.0f), node.Position()) * glm::mat4_cast(node.Rotation());
        // The scale multiplies the centre offset as well as the size, because the placement matrix
        // carries only rotation and translation.
        const glm::vec3 scale = LossyScale(node);
        const ColliderShape shape = collider->Shape();
        switch (shape.kind) {
            case ColliderShape::Kind::Box:
                source.AddBox(placement, shape.center * scale, shape.size * scale);
                break;
            case ColliderShape::Kind::Sphere:
                // A ball is a capsule of height 0, so the axis passed does not matter to its
                // extent. It takes the largest of the three scales and stays round under uneven
                // scaling.
                source.AddCapsule(placement, shape.center * scale,
                                  shape.radius * std::max({scale.x, scale.y, scale.z}), 0.0f, 1);
                break;
            case ColliderShape::Kind::Capsule: {
                // The clamp keeps the axis a valid index into the scale. The other two axes follow
                // from it: for axis 1 (y), u is 2 and v is 0, so the larger of the z and x scales
                // widens the radius while the y scale stretches the height.
                const int axis = std::clamp(shape.axis, 0, 2);
                const int u = (axis + 1) % 3;
                const int v = (axis + 2) % 3;
                source.AddCapsule(placement, shape.center * scale,
                                  shape.radius * std::max(scale[u], scale[v]), shape.height * scale[axis],
                                  axis);
                break;
            }
        }
    }
    return source;
}

void NavMeshSource::AddBox(const glm::mat4& placement, const glm::vec3& center, const glm::vec3& size) {
    // A negative size describes the same box as a positive one.
    const glm::vec3 half = glm::abs(size) * 0.5f;
    std::vector<glm::vec3> corners;
    // The bits of the corner index choose the side on each axis: bit 0 is x, bit 1 is y, bit 2 is
    // z. Corner 5 (binary 101) is at +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 sign((i & 1) != 0 ? 1.0f : -1.0f, (i & 2) != 0 ? 1.0f : -1.0f,
                             (i & 4) != 0 ? 1.0f : -1.0f);
        corners.emplace_back(placement * glm::vec4(center + sign * half, 1.0f));
    }
    // The four corners of a face share one bit: 0, 1, 3, 2 all have bit 2 clear, the low z side.
    // They are listed around the rim, not in counting order, because AddConvex cuts each face as a
    // fan from its first corner. The direction around the rim is free.
    AddConvex(corners, {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}});
}

void NavMeshSource::AddCapsule(const glm::mat4& placement, const glm::vec3& center, float radius,
                               float height, int axis) {
    radius = std::abs(radius);
    // Half the length of the straight part between the caps. Radius 0.5 and height 2 give 0.5;
    // height 0.8 would give -0.1 and is held at exactly 0, which the ball test below relies on.
    const float cylinder = std::max(0.0f, std::abs(height) * 0.5f - radius);
    // Flat faces cut inside a round surface; pushing the corners out by this much keeps the whole
    // round shape inside the solid.
    const float grow = 1.0f / (std::cos(glm::pi<float>() / kSides) *
                               std::cos(glm::pi<float>() / (4.0f * static_cast<float>(kCapRings))));
    // With 12 sides and 3 rings both cosines are of 15 degrees, half the step around the axis and
    // half the step along the cap. The factor is about 1.072, so a radius of 0.5 becomes about
    // 0.536.
    const float r = radius * grow;

    // Along y first, then turned onto the capsule's axis.
    std::vector<glm::vec3> local;
    // The top pole is corner 0; the face indices below count on it coming first.
    local.emplace_back(0.0f, cylinder + r, 0.0f);
    std::vector<float> ringHeights;
    std::vector<float> ringRadii;
    // Upper cap from near the pole down to the equator, at 30, 60 and 90 degrees.
    for (int i = 1; i <= kCapRings; ++i) {
        const float angle = glm::half_pi<float>() * static_cast<float>(i) / kCapRings;
        ringHeights.push_back(cylinder + r * std::cos(angle));
        ringRadii.push_back(r * std::sin(angle));
    }
    // The lower cap mirrors the upper one from the equator outwards, so the rings run from top to
    // bottom without a break. A capsule gets 6 rings and a ball 5.
    for (int i = kCapRings - 1; i >= 0; --i) {
        if (i == kCapRings - 1 && cylinder == 0.0f) {
            continue;  // a ball: the two middle rings are one
        }
        ringHeights.push_back(-ringHeights[static_cast<std::size_t>(i)]);
        ringRadii.push_back(ringRadii[static_cast<std::size_t>(i)]);
    }
    const int rings = static_cast<int>(ringHeights.size());
    for (int ring = 0; ring < rings; ++ring) {
        for (int side = 0; side < kSides; ++side) {
            const float angle = glm::two_pi<float>() * static_cast<float>(side) / kSides;
            const float rr = ringRadii[static_cast<std::size_t>(ring)];
            local.emplace_back(rr * std::cos(angle), ringHeights[static_cast<std::size_t>(ring)],
                               rr * std::sin(angle));
        }
    }
    // Taken before the bottom pole is added, so it is that corner's index.
    const int bottom = static_cast<int>(local.size());
    local.emplace_back(0.0f, -(cylinder + r), 0.0f);

    std::vector<std::vector<int>> faces;
    // Skips the top pole and wraps around the axis: side 12 is side 0 again, which closes the last
    // strip of faces.
    auto at = [](int ring, int side) { return 1 + ring * kSides + side % kSides; };
    for (int side = 0; side < kSides; ++side) {
        faces.push_back({0, at(0, side), at(0, side + 1)});
        for (int ring = 0; ring + 1 < rings; ++ring) {
            faces.push_back({at(ring, side), at(ring, side + 1), at(ring + 1, side + 1), at(ring + 1, side)});
        }
        faces.push_back({bottom, at(rings - 1, side), at(rings - 1, side + 1)});
    }

    std::vector<glm::vec3> corners;
    corners.reserve(local.size());
    for (const glm::vec3& p : local) {
        glm::vec3 turned = p;
        // Swapping y with the target axis is a reflection and turns the winding around; AddConvex
        // sorts that out per triangle.
        if (axis == 0) {
            turned = {p.y, p.x, p.z};
        } else if (axis == 2) {
            turned = {p.x, p.z, p.y};
        }
        corners.emplace_back(placement * glm::vec4(center + turned, 1.0f));
    }
    AddConvex(corners, faces);
}

// Needs at least one corner. The average of the corners lies inside a convex solid, so it serves
// as the reference for which way is out.
void NavMeshSource::AddConvex(const std::vector<glm::vec3>& corners,
                              const std::vector<std::vector<int>>& faces) {
    glm::vec3 middle(0.0f);
    for (const glm::vec3& c : corners) {
        middle += c;
    }
    middle /= static_cast<float>(corners.size());

    Shape shape;
    shape.firstTriangle = TriangleCount();
    shape.min = corners.front();
    shape.max = corners.front();
    // Face indices count from the shape's own first corner; this shifts them past the corners
    // already stored.
    const int base = static_cast<int>(vertices.size() / 3);
    for (const glm::vec3& c : corners) {
        vertices.insert(vertices.end(), {c.x, c.y, c.z});
        shape.min = glm::min(shape.min, c);
        shape.max = glm::max(shape.max, c);
    }
    for (const std::vector<int>& face : faces) {
        // A fan from the first corner: a quad gives the triangles 0, 1, 2 and 0, 2, 3.
        for (std::size_t i = 1; i + 1 < face.size(); ++i) {
            int a = face[0];
            int b = face[i];
            int c = face[i + 1];
            const glm::vec3& pa = corners[static_cast<std::size_t>(a)];
            const glm::vec3 normal = glm::cross(corners[static_cast<std::size_t>(b)] - pa,
                                                corners[static_cast<std::size_t>(c)] - pa);
            // A normal pointing towards the middle means the winding is inward, and swapping two
            // corners reverses it.
            if (glm::dot(normal, pa - middle) < 0.0f) {
                std::swap(b, c);
            }
            triangles.insert(triangles.end(), {base + a, base + b, base + c});
        }
    }
    shape.triangleCount = TriangleCount() - shape.firstTriangle;
    // The first shape sets the bounds outright; merging with the initial zeros would pull the
    // origin into them.
    if (shapes.empty()) {
        min = shape.min;
        max = shape.max;
    } else {
        min = glm::min(min, shape.min);
        max = glm::max(max, shape.max);
    }
    shapes.push_back(shape);
}

}  // namespace Engine
