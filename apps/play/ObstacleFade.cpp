/*
 * Remembers one obstacle from frame to frame. While the game's own selection is alive, Update
 * copies it and the window holds nothing. Once that selection is gone, Update keeps the remembered
 * obstacle as held until no line from the eye to a point from SightPoints passes Covers. Held
 * reports an obstacle only in that second state, so it depends on Update having run for the frame.
 */
#include "play/ObstacleFade.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>

#include "camera/ObstacleHider.h"
#include "carry/PickUp.h"
#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "platform/core/Context.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Node.h"

namespace TheGame::Play {

namespace {

/// The hero: the model with the camera's obstacle hider.
Models::Model* HeroModel(Engine::Context& context) {
    for (Models::Model* model : context.Service<Models::ModelRegistry>().All()) {
        Components::ObstacleHider* hider = nullptr;
        if (model->ViewNode() != nullptr && model->TryGet(hider)) {
            return model;
        }
    }
    return nullptr;
}

/// Half the size of a collider's bounds in its node's own frame.
glm::vec3 HalfExtents(const Engine::ColliderShape& shape) {
    switch (shape.kind) {
        case Engine::ColliderShape::Kind::Box:
            return shape.size * 0.5f;
        case Engine::ColliderShape::Kind::Sphere:
            return glm::vec3(shape.radius);
        case Engine::ColliderShape::Kind::Capsule: {
            glm::vec3 half(shape.radius);
            // The larger of the two keeps a stubby capsule at least as long as its sphere: radius
            // 0.5 and height 2 give a half of 1 along the axis, height 0.6 still gives 0.5.
            half[shape.axis] = std::max(shape.radius, shape.height * 0.5f);
            return half;
        }
    }
    return glm::vec3(0.0f);
}

}  // namespace

void ObstacleFade::Update(Engine::Context& context, const glm::vec3& eye) {
    Models::Model* hero = HeroModel(context);
    Components::ObstacleHider* hider = nullptr;
    if (hero == nullptr || !hero->TryGet(hider)) {
        faded = {};
        return;
    }
    // A living selection wins even over a different obstacle still being held, which is dropped at
    // once.
    if (hider->LastSelected().Alive()) {
        faded = hider->LastSelected();
        shownByTheGame = false;
        return;
    }
    const Engine::Node* obstacle = faded.Get();
    if (obstacle == nullptr) {
        faded = {};
        return;
    }
    shownByTheGame = true;
    const std::vector<glm::vec3> points = SightPoints(context);
    // One covered point is enough to keep the fade; both lines must be clear to end it.
    if (std::none_of(points.begin(), points.end(),
                     [&](const glm::vec3& point) { return Covers(*obstacle, eye, point); })) {
        faded = {};
    }
}

const Engine::Node* ObstacleFade::Held() const {
    return shownByTheGame ? faded.Get() : nullptr;
}

std::vector<glm::vec3> ObstacleFade::SightPoints(Engine::Context& context) {
    std::vector<glm::vec3> points;
    Models::Model* hero = HeroModel(context);
    if (hero == nullptr) {
        return points;
    }
    // HeroModel returns only models with a view node, so this needs no null check.
    points.push_back(hero->ViewNode()->Position() + glm::vec3(0.0f, kHeadHeight, 0.0f));
    Components::PickUp* pickUp = nullptr;
    if (hero->TryGet(pickUp)) {
        const std::vector<Models::ModelRef<Models::Model>> stack = pickUp->PickedUp();
        // Walks from the end of the stack, passing over bodies that are gone or have no node, and
        // stops at the first usable one.
        for (auto body = stack.rbegin(); body != stack.rend(); ++body) {
            if (const Models::Model* top = body->Get(); top != nullptr && top->ViewNode() != nullptr) {
                points.push_back(top->ViewNode()->Position() + glm::vec3(0.0f, kStackTopAbove, 0.0f));
                break;
            }
        }
    }
    return points;
}

bool ObstacleFade::Covers(const Engine::Node& obstacle, const glm::vec3& from, const glm::vec3& to) {
    const Engine::Collider* collider = obstacle.GetBehaviour<Engine::Collider>();
    if (collider == nullptr) {
        return false;
    }
    const Engine::ColliderShape shape = collider->Shape();
    // In the obstacle's own frame its bounds are a box about the shape's centre: the line is clipped
    // against each pair of its faces in turn.
    const glm::mat4 toLocal = glm::inverse(obstacle.WorldMatrix());
    const glm::vec3 start = glm::vec3(toLocal * glm::vec4(from, 1.0f)) - shape.center;
    // Left unnormalized, so 0 is `from` and 1 is `to`, and a box beyond `to` does not count.
    const glm::vec3 along = glm::vec3(toLocal * glm::vec4(to, 1.0f)) - shape.center - start;
    const glm::vec3 half = HalfExtents(shape);
    float enter = 0.0f;
    float leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // A line parallel to this pair of faces would divide by almost zero; it misses only if it
        // starts outside them.
        if (std::abs(along[axis]) < 1e-6f) {
            if (std::abs(start[axis]) > half[axis]) {
                return false;
            }
            continue;
        }
        float near = (-half[axis] - start[axis]) / along[axis];
        float far = (half[axis] - start[axis]) / along[axis];
        if (near > far) {
            std::swap(near, far);
        }
        // With half 1, start -3 and along 4, near is 0.5 and far is 1, so the line hits. With
        // along 1 they are 2 and 4, and enter 2 exceeds leave 1: a miss.
        enter = std::max(enter, near);
        leave = std::min(leave, far);
        if (enter > leave) {
            return false;
        }
    }
    return true;
}

}  // namespace TheGame::Play
