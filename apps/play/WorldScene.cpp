/*
 * Turns the level's active colliders into coloured primitives for the renderer. Colliders with no
 * rigid body on their node or above it are scenery, sorted into ground and obstacles by height;
 * the others belong to a unit, named by its topmost node with a body. A unit is shown either by
 * the colliders on that root node or, once one of its bones goes limp, by those below it. The mesh
 * renderers supply only colours, while shapes and places come from the colliders.
 */
#include "play/WorldScene.h"

#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <optional>
#include <string_view>

#include "platform/core/Context.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace TheGame::Play {

namespace {

// Below this top height a static collider is ground.
constexpr float kGroundTop = 0.05f;

// Searches depth first, a node before its children, so with several worn meshes the first in tree
// order sets the unit's colour.
const Engine::SkinnedMeshRenderer* FirstWornMesh(const Engine::Node& node) {
    if (node.ActiveInHierarchy()) {
        for (const Engine::Behaviour* behaviour : node.Behaviours()) {
            const auto* renderer = dynamic_cast<const Engine::SkinnedMeshRenderer*>(behaviour);
            if (renderer != nullptr && renderer->IsActiveAndEnabled() && renderer->HasMesh()) {
                return renderer;
            }
        }
    }
    for (const Engine::Node* child : node.Children()) {
        if (const Engine::SkinnedMeshRenderer* found = FirstWornMesh(*child)) {
            return found;
        }
    }
    return nullptr;
}

// The root's own body is passed over, since a non-kinematic body there says nothing about the
// bones. Below it, a single active, non-kinematic body is enough to make the whole unit limp.
bool AnyLimpBone(const Engine::Node& node, bool isRoot) {
    if (!isRoot) {
        const auto* body = node.GetBehaviour<Engine::RigidBody>();
        if (body != nullptr && body->IsActiveAndEnabled() && !body->IsKinematic()) {
            return true;
        }
    }
    for (const Engine::Node* child : node.Children()) {
        if (AnyLimpBone(*child, false)) {
            return true;
        }
    }
    return false;
}

/// The colour a renderer shows: its mesh's colour in the catalogue (else `otherwise`), tinted by
/// its own override of the base colour when it has one, channel by channel, as the materials read
/// it: a faded obstacle is its colour see-through, and one restored to opaque white its colour again.
Engine::Color ShownColor(const Engine::Renderer& renderer, const std::string& mesh,
                         Engine::MeshCatalogue& catalogue, const Engine::Color& otherwise) {
    const Engine::Color base = catalogue.ColorOf(mesh).value_or(otherwise);
    // The first property that is set wins, so _Color counts only when _BaseColor is absent; the
    // two are never multiplied together.
    for (const std::string_view property : {"_BaseColor", "_Color"}) {
        if (std::optional<Engine::Color> tint = renderer.PropertyBlock().GetColor(property)) {
            return Engine::Color{base.r * tint->r, base.g * tint->g, base.b * tint->b, base.a * tint->a};
        }
    }
    return base;
}

/// The shown mesh renderer with a mesh on a scenery node; null when it has none.
const Engine::MeshRenderer* SceneryMesh(const Engine::Node& node) {
    for (const Engine::Behaviour* behaviour : node.Behaviours()) {
        const auto* renderer = dynamic_cast<const Engine::MeshRenderer*>(behaviour);
        if (renderer != nullptr && renderer->IsActiveAndEnabled() && renderer->HasMesh()) {
            return renderer;
        }
    }
    return nullptr;
}

/// The topmost node with a body in the line from `node` up; null when none has one.
const Engine::Node* UnitRoot(const Engine::Node& node) {
    const Engine::Node* root = nullptr;
    // The climb goes on past the first body found, because a bone can have one of its own;
    // stopping there would make each such bone a unit by itself.
    for (const Engine::Node* at = &node; at != nullptr; at = at->Parent()) {
        if (at->GetBehaviour<Engine::RigidBody>() != nullptr) {
            root = at;
        }
    }
    return root;
}

// Sizes are baked into the matrix: a box is scaled by its full size, a sphere by its radius and a
// cylinder by its radius and half its length. The renderer's meshes must therefore be a box of
// edge 1, a sphere of radius 1 and a cylinder of radius 1 running from -1 to 1 along y.
void AddShape(const Engine::ColliderShape& shape, const glm::mat4& world, Primitive::Role role,
              const Engine::Color& color, std::vector<Primitive>& out) {
    const glm::mat4 centred = glm::translate(world, shape.center);
    switch (shape.kind) {
        case Engine::ColliderShape::Kind::Box:
            out.push_back({Primitive::Shape::Box, role, glm::scale(centred, shape.size), color});
            break;
        case Engine::ColliderShape::Kind::Sphere:
            out.push_back(
                {Primitive::Shape::Sphere, role, glm::scale(centred, glm::vec3(shape.radius)), color});
            break;
        case Engine::ColliderShape::Kind::Capsule: {
            // The cylinder's axis is y; turn it onto the capsule's.
            glm::mat4 axis(1.0f);
            // Turning about z lays y along the x axis, and turning about x lays it along z. Which
            // way it points makes no difference, as the capsule is the same at both ends.
            if (shape.axis == 0) {
                axis = glm::rotate(axis, glm::radians(90.0f), glm::vec3(0, 0, 1));
            } else if (shape.axis == 2) {
                axis = glm::rotate(axis, glm::radians(90.0f), glm::vec3(1, 0, 0));
            }
            const glm::mat4 along = centred * axis;
            // The height includes the round ends. Height 2 and radius 0.5 give half = 0.5: a
            // cylinder from -0.5 to 0.5 with spheres centred at its ends, reaching -1 and 1.
            // Height 0.8 with the same radius would go negative, so it is held at 0 and the
            // capsule becomes a sphere.
            const float half = std::max(0.0f, shape.height * 0.5f - shape.radius);
            if (half > 0.0f) {
                out.push_back({Primitive::Shape::Cylinder, role,
                               glm::scale(along, glm::vec3(shape.radius, half, shape.radius)), color});
            }
            for (const float end : {-half, half}) {
                out.push_back(
                    {Primitive::Shape::Sphere, role,
                     glm::scale(glm::translate(along, glm::vec3(0, end, 0)), glm::vec3(shape.radius)),
                     color});
                // With no straight part both ends fall on the same spot, so one sphere is enough;
                // a second would be blended twice when the colour is see-through.
                if (half == 0.0f) {
                    break;
                }
            }
            break;
        }
    }
}

}  // namespace

std::vector<Primitive> WorldScene::Collect(Engine::Context& context) {
    std::vector<Primitive> out;
    Engine::MeshCatalogue& catalogue = context.Service<Engine::MeshCatalogue>();
    struct UnitLook {
        Engine::Color color;
        bool limp = false;
    };
    // Built afresh on each call, so a unit that goes limp or changes its mesh shows it the next
    // time the scene is collected.
    std::map<const Engine::Node*, UnitLook> units;
    for (const Engine::Ref<Engine::Behaviour>& ref : context.Behaviours()) {
        const auto* collider = dynamic_cast<const Engine::Collider*>(ref.Get());
        if (collider == nullptr || !collider->IsActiveAndEnabled()) {
            continue;
        }
        const Engine::Node& node = collider->GetNode();
        const Engine::ColliderShape shape = collider->Shape();
        const glm::mat4& world = node.WorldMatrix();
        const Engine::Node* root = UnitRoot(node);
        if (root == nullptr) {
            const float top = shape.kind == Engine::ColliderShape::Kind::Box ? shape.size.y * 0.5f
                              : shape.kind == Engine::ColliderShape::Kind::Sphere
                                  ? shape.radius
                                  : (shape.axis == 1 ? shape.height * 0.5f : shape.radius);
            // The top in the world: the shape's highest point along the node's up, scaled.
            const glm::vec3 centre = glm::vec3(world * glm::vec4(shape.center, 1.0f));
            // The length of the matrix's y column is the node's scale along its up axis. A box of
            // height 1 scaled by 2 has top 0.5 and reach 1: centred at y -1 it tops out at 0 and
            // is ground, centred at y 0 it tops out at 1 and is an obstacle.
            const float reach = top * glm::length(glm::vec3(world[1]));
            const bool ground = centre.y + reach <= kGroundTop;
            Engine::Color color = ground ? kGround : kObstacle;
            // Only a mesh on the collider's own node counts. The ground or obstacle colour chosen
            // above stays as the fallback when the catalogue has no colour for it.
            if (const Engine::MeshRenderer* mesh = SceneryMesh(node)) {
                color = ShownColor(*mesh, mesh->SharedMesh(), catalogue, color);
            }
            AddShape(shape, world, ground ? Primitive::Role::Ground : Primitive::Role::Obstacle, color, out);
            continue;
        }
        // The tree searches below run only for a unit's first collider; its later ones reuse the
        // stored colour and state.
        auto [entry, added] = units.try_emplace(root);
        if (added) {
            const Engine::SkinnedMeshRenderer* worn = FirstWornMesh(*root);
            entry->second.color = kUnworn;
            if (worn != nullptr) {
                entry->second.color = ShownColor(*worn, worn->SharedMesh(), catalogue, kUnworn);
            }
            entry->second.limp = AnyLimpBone(*root, true);
        }
        // Two cases get past the next test: a collider on the root while the unit stands, and one
        // below the root while it is limp. A collider below the root counts as a bone even without
        // a body of its own.
        const bool onRoot = &node == root;
        if (onRoot == entry->second.limp) {
            continue;  // a standing unit hides its bones inside it; a limp one has left its body shape
        }
        AddShape(shape, world, onRoot ? Primitive::Role::Unit : Primitive::Role::Bone, entry->second.color,
                 out);
    }
    return out;
}

}  // namespace TheGame::Play
