#include "play/WorldScene.h"

#include <algorithm>
#include <array>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <optional>
#include <string_view>

#include "camera/ObstacleHider.h"
#include "platform/animation/Animator.h"
#include "platform/core/Context.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "play/PersonFigure.h"
#include "play/PoseSet.h"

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

/// The colour a renderer shows: its mesh's colour in the catalogue (else `otherwise`), tinted by
/// the renderer's own base colour when it has one. The camera fades an obstacle to white at a low
/// alpha and restores it to opaque white, which leaves the mesh's colour as it was.
Engine::Color ShownColor(const Engine::Renderer& renderer, const std::string& mesh,
                         Engine::MeshCatalogue& catalogue, const Engine::Color& otherwise) {
    Engine::Color color = catalogue.ColorOf(mesh).value_or(otherwise);
    for (const std::string_view property : {"_BaseColor", "_Color"}) {
        if (std::optional<Engine::Color> tint = renderer.PropertyBlock().GetColor(property)) {
            color = Engine::Color{color.r * tint->r, color.g * tint->g, color.b * tint->b, color.a * tint->a};
            break;
        }
    }
    return color;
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

/// Whether a node or one of its ancestors carries a body: a collider there moves with a unit.
bool UnderABody(const Engine::Node& node) {
    for (const Engine::Node* at = &node; at != nullptr; at = at->Parent()) {
        if (at->GetBehaviour<Engine::RigidBody>() != nullptr) {
            return true;
        }
    }
    return false;
}

/// The unit a collider's node belongs to where it stands now: the nearest node from it up with an
/// animator (a character's root), else the topmost node with a body.
Engine::Node* UnitNow(Engine::Node& node) {
    Engine::Node* topmostBody = nullptr;
    for (Engine::Node* at = &node; at != nullptr; at = at->Parent()) {
        if (at->GetBehaviour<Engine::Animator>() != nullptr) {
            return at;
        }
        if (at->GetBehaviour<Engine::RigidBody>() != nullptr) {
            topmostBody = at;
        }
    }
    return topmostBody;
}

// How far a flat shape is lifted over each shown mesh it lies on.
constexpr float kFlatLift = 0.01f;

int MeshesAbove(const Engine::Node& node) {
    int count = 0;
    for (const Engine::Node* at = node.Parent(); at != nullptr; at = at->Parent()) {
        const auto* mesh = at->GetBehaviour<Engine::MeshRenderer>();
        count += mesh != nullptr && mesh->IsActiveAndEnabled() && mesh->HasMesh() ? 1 : 0;
    }
    return count;
}

Primitive::Shape ShapeOf(Engine::MeshShape shape) {
    switch (shape) {
        case Engine::MeshShape::Sphere:
            return Primitive::Shape::Sphere;
        case Engine::MeshShape::Disc:
            return Primitive::Shape::Disc;
        case Engine::MeshShape::Arrow:
            return Primitive::Shape::Arrow;
        case Engine::MeshShape::Box:
            break;
    }
    return Primitive::Shape::Box;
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

/// A collider of a unit: on the unit's own node, or on one of its bones.
struct UnitShape {
    const Engine::Collider* collider;
    Engine::Node* unit;
    bool onUnit;
};

/// The colours a unit wears beyond its outfit: a cloak, the first further worn mesh that is not an
/// outline shell.
std::optional<Engine::Color> CloakOf(const Engine::Node& unit, Engine::MeshCatalogue& catalogue) {
    std::optional<Engine::Color> cloak;
    int worn = 0;
    const std::function<void(const Engine::Node&)> walk = [&](const Engine::Node& node) {
        if (!node.ActiveInHierarchy() || cloak) {
            return;
        }
        for (const Engine::Behaviour* behaviour : node.Behaviours()) {
            const auto* renderer = dynamic_cast<const Engine::SkinnedMeshRenderer*>(behaviour);
            if (renderer == nullptr || !renderer->IsActiveAndEnabled() || !renderer->HasMesh()) {
                continue;
            }
            if (worn++ > 0 && renderer->SharedMesh().find("outline") == std::string::npos && !cloak) {
                cloak = catalogue.ColorOf(renderer->SharedMesh());
            }
        }
        for (const Engine::Node* child : node.Children()) {
            walk(*child);
        }
    };
    walk(unit);
    return cloak;
}

/// The bones of a ragdoll laid out as a person: hips (a box), a spine above them, the head on the
/// spine, an arm on each side of it (capsules across), a leg on each side below the hips.
std::optional<PersonJoints> JointsOfBones(const std::vector<const UnitShape*>& shapes) {
    const Engine::Collider* hips = nullptr;
    for (const UnitShape* placed : shapes) {
        if (!placed->onUnit && placed->collider->Shape().kind == Engine::ColliderShape::Kind::Box) {
            hips = placed->collider;
            break;
        }
    }
    if (hips == nullptr) {
        return std::nullopt;
    }
    const Engine::Node* hipsNode = &hips->GetNode();
    const Engine::Collider* spine = nullptr;
    const Engine::Collider* head = nullptr;
    std::array<const Engine::Collider*, 2> arms{};
    std::array<const Engine::Collider*, 2> legs{};
    for (const UnitShape* placed : shapes) {
        const Engine::ColliderShape shape = placed->collider->Shape();
        const Engine::Node& node = placed->collider->GetNode();
        if (placed->onUnit || node.Parent() == nullptr ||
            shape.kind != Engine::ColliderShape::Kind::Capsule) {
            continue;
        }
        if (node.Parent() == hipsNode && shape.axis == 1) {
            if (shape.center.y > 0.0f) {
                spine = placed->collider;
            } else {
                legs[node.LocalPosition().x < 0.0f ? 0 : 1] = placed->collider;
            }
        }
    }
    if (spine == nullptr) {
        return std::nullopt;
    }
    for (const UnitShape* placed : shapes) {
        const Engine::ColliderShape shape = placed->collider->Shape();
        const Engine::Node& node = placed->collider->GetNode();
        if (placed->onUnit || node.Parent() != &spine->GetNode()) {
            continue;
        }
        if (shape.kind == Engine::ColliderShape::Kind::Sphere) {
            head = placed->collider;
        } else if (shape.kind == Engine::ColliderShape::Kind::Capsule && shape.axis == 0) {
            arms[shape.center.x < 0.0f ? 0 : 1] = placed->collider;
        }
    }
    if (head == nullptr || arms[0] == nullptr || arms[1] == nullptr || legs[0] == nullptr ||
        legs[1] == nullptr) {
        return std::nullopt;
    }
    const auto at = [](const Engine::Collider* collider, const glm::vec3& local) {
        return glm::vec3(collider->GetNode().WorldMatrix() * glm::vec4(local, 1.0f));
    };
    PersonJoints joints;
    joints.pelvis = at(hips, hips->Shape().center);
    joints.head = at(head, head->Shape().center + glm::vec3(0.0f, 0.02f, 0.0f));
    for (std::size_t i = 0; i < 2; ++i) {
        const glm::vec3 reach = arms[i]->Shape().center * 2.0f;
        joints.shoulder[i] = at(arms[i], glm::vec3(0.0f));
        joints.elbow[i] = at(arms[i], reach * 0.5f);
        joints.hand[i] = at(arms[i], reach * 1.15f);
        const glm::vec3 down = legs[i]->Shape().center * 2.0f;
        joints.hip[i] = at(legs[i], glm::vec3(0.0f));
        joints.knee[i] = at(legs[i], down * 0.5f);
        joints.foot[i] = at(legs[i], down * 1.6f);
    }
    joints.chest = (joints.shoulder[0] + joints.shoulder[1]) * 0.5f;
    joints.forward = glm::normalize(glm::vec3(hipsNode->WorldMatrix()[2]));
    return joints;
}

/// How long a hit lights a person up.
constexpr float kFlashSeconds = 0.15f;

/// Draws a character as a person: standing in the pose of his animation controller's state while
/// the controller is on and no bone of his hangs loose, else laid along his bones. False when the
/// unit is no person the window can draw so (no controller, or bones it cannot lay one along).
bool DrawPerson(Engine::Node& unit, const Engine::Color& outfit, bool limp,
                const std::vector<const UnitShape*>& shapes, Engine::MeshCatalogue& catalogue,
                std::vector<Primitive>& out) {
    const auto* animator = unit.GetBehaviour<Engine::Animator>();
    if (animator == nullptr) {
        return false;
    }
    PersonLook look = PersonLook::Wearing(outfit);
    look.cloak = CloakOf(unit, catalogue);
    const Engine::ColliderShape* own = nullptr;
    Engine::ColliderShape ownShape;
    for (const UnitShape* placed : shapes) {
        if (placed->onUnit && placed->collider->Shape().kind == Engine::ColliderShape::Kind::Capsule) {
            ownShape = placed->collider->Shape();
            own = &ownShape;
            break;
        }
    }
    // As tall as his capsule (a little less: the capsule is his room to move), as broad as it is wide.
    const float height = own != nullptr ? own->height * 0.95f : PersonFigure::kHeight;
    const float build = own != nullptr ? std::clamp(own->radius / 0.4f, 0.8f, 1.5f) : 1.0f;
    const Engine::MotionState& motion = animator->Motion();
    if (motion.Current() == Engine::MotionState::Motion::Hit && motion.Seconds() < kFlashSeconds) {
        look = look.Flashed(0.75f * (1.0f - motion.Seconds() / kFlashSeconds));
    }
    if (!limp && animator->IsOn()) {
        const PersonJoints joints =
            PersonFigure::Posed(unit.WorldMatrix(), height, build, PoseSet::Of(motion));
        PersonFigure::Add(joints, look, Primitive::Role::Unit, out);
        return true;
    }
    std::optional<PersonJoints> joints = JointsOfBones(shapes);
    if (!joints) {
        return false;
    }
    joints->build = build;
    PersonFigure::Add(*joints, look, Primitive::Role::Bone, out);
    return true;
}

}  // namespace

std::vector<Primitive> WorldScene::Collect(Engine::Context& context, const Engine::Node* seeThrough) {
    std::vector<Primitive> out;
    markers.clear();
    Engine::MeshCatalogue& catalogue = context.Service<Engine::MeshCatalogue>();
    for (auto it = bones.begin(); it != bones.end();) {
        it = it->second.node.Alive() ? std::next(it) : bones.erase(it);
    }
    struct UnitLook {
        Engine::Color color;
        bool limp = false;
        bool standsOnItsOwn = false;  // its own node has a shown collider
    };
    // The colliders of units, to be placed once every unit's look is known.
    std::vector<UnitShape> unitShapes;
    std::map<const Engine::Node*, UnitLook> units;
    const auto lookOf = [&](Engine::Node& unit) -> UnitLook& {
        auto [entry, added] = units.try_emplace(&unit);
        if (added) {
            const Engine::SkinnedMeshRenderer* worn = FirstWornMesh(unit);
            entry->second.color = kUnworn;
            if (worn != nullptr) {
                entry->second.color = ShownColor(*worn, worn->SharedMesh(), catalogue, kUnworn);
            }
        }
        return entry->second;
    };
    for (const Engine::Ref<Engine::Behaviour>& ref : context.Behaviours()) {
        Engine::Behaviour* behaviour = ref.Get();
        if (const auto* mesh = dynamic_cast<const Engine::MeshRenderer*>(behaviour)) {
            // A mesh with a collider beside it shows as that collider, below.
            const Engine::Node& node = mesh->GetNode();
            if (mesh->IsActiveAndEnabled() && mesh->HasMesh() &&
                node.GetBehaviour<Engine::Collider>() == nullptr) {
                const Primitive::Shape shape =
                    ShapeOf(catalogue.ShapeOf(mesh->SharedMesh()).value_or(Engine::MeshShape::Box));
                // Flat shapes laid on one another (a danger zone's fill on the zone) are lifted a
                // centimetre for each shown mesh above them in the tree, so the inner one shows on
                // top instead of flickering through the one below.
                glm::mat4 placed = node.WorldMatrix();
                if (shape == Primitive::Shape::Disc || shape == Primitive::Shape::Arrow) {
                    placed[3].y += kFlatLift * static_cast<float>(MeshesAbove(node));
                }
                out.push_back({shape, Primitive::Role::Mesh, placed,
                               ShownColor(*mesh, mesh->SharedMesh(), catalogue, kUnworn),
                               catalogue.IsLit(mesh->SharedMesh())});
                if (std::string icon = catalogue.IconOf(mesh->SharedMesh()); !icon.empty()) {
                    markers.push_back({glm::vec3(placed[3]), std::move(icon)});
                }
            }
            continue;
        }
        const auto* collider = dynamic_cast<const Engine::Collider*>(behaviour);
        if (collider == nullptr || !collider->IsActiveAndEnabled()) {
            continue;
        }
        Engine::Node& node = collider->GetNode();
        const Engine::ColliderShape shape = collider->Shape();
        const glm::mat4& world = node.WorldMatrix();
        if (!UnderABody(node)) {
            const float top = shape.kind == Engine::ColliderShape::Kind::Box ? shape.size.y * 0.5f
                              : shape.kind == Engine::ColliderShape::Kind::Sphere
                                  ? shape.radius
                                  : (shape.axis == 1 ? shape.height * 0.5f : shape.radius);
            // The top in the world: the shape's highest point along the node's up, scaled.
            const glm::vec3 centre = glm::vec3(world * glm::vec4(shape.center, 1.0f));
            const float reach = top * glm::length(glm::vec3(world[1]));
            const bool ground = centre.y + reach <= kGroundTop;
            Engine::Color color = ground ? kGround : kObstacle;
            bool lit = false;
            if (const Engine::MeshRenderer* mesh = SceneryMesh(node)) {
                color = ShownColor(*mesh, mesh->SharedMesh(), catalogue, color);
                lit = catalogue.IsLit(mesh->SharedMesh());
            }
            if (&node == seeThrough) {
                color.a = std::min(color.a, Components::ObstacleHider::kFaded);
            }
            const std::size_t first = out.size();
            AddShape(shape, world, ground ? Primitive::Role::Ground : Primitive::Role::Obstacle, color, out);
            for (std::size_t i = first; i < out.size(); ++i) {
                out[i].lit = lit;
            }
            continue;
        }
        Engine::Node* unit = UnitNow(node);
        if (unit == &node) {
            lookOf(*unit).standsOnItsOwn = true;
        } else {
            // A bone: of the unit it was first seen in, wherever it has been moved since.
            auto [entry, added] = bones.try_emplace(&node, Bone{Engine::Ref<Engine::Node>(&node), {}});
            if (added || !entry->second.node.Alive() || entry->second.node.Get() != &node) {
                entry->second = Bone{Engine::Ref<Engine::Node>(&node), Engine::Ref<Engine::Node>(unit)};
            }
            if (Engine::Node* first = entry->second.unit.Get()) {
                unit = first;
            }
            const auto* body = node.GetBehaviour<Engine::RigidBody>();
            if (body != nullptr && body->IsActiveAndEnabled() && !body->IsKinematic()) {
                lookOf(*unit).limp = true;
            }
        }
        unitShapes.push_back({collider, unit, unit == &node});
    }
    // Each unit's colliders, gathered by unit in the order they were met.
    std::map<const Engine::Node*, std::vector<const UnitShape*>> shapesOf;
    std::vector<Engine::Node*> unitOrder;
    for (const UnitShape& placed : unitShapes) {
        auto& list = shapesOf[placed.unit];
        if (list.empty()) {
            unitOrder.push_back(placed.unit);
        }
        list.push_back(&placed);
    }
    for (Engine::Node* unit : unitOrder) {
        const UnitLook& look = lookOf(*unit);
        const std::vector<const UnitShape*>& shapes = shapesOf[unit];
        if (DrawPerson(*unit, look.color, look.limp, shapes, catalogue, out)) {
            continue;
        }
        // Not a person the window can pose: the colliders themselves.
        const bool asBones = look.limp || !look.standsOnItsOwn;
        for (const UnitShape* placed : shapes) {
            if (placed->onUnit == asBones) {
                continue;  // a standing unit hides its bones inside it; a limp one has left its body shape
            }
            const Engine::Node& node = placed->collider->GetNode();
            AddShape(placed->collider->Shape(), node.WorldMatrix(),
                     placed->onUnit ? Primitive::Role::Unit : Primitive::Role::Bone, look.color, out);
        }
    }
    return out;
}

}  // namespace TheGame::Play
