#include "play/PersonFigure.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace TheGame::Play {

namespace {

// A person of kHeight, in his own frame: where the joints sit and how long the limbs are.
constexpr float kPelvisHeight = 0.95f;
constexpr float kChestHeight = 1.47f;
constexpr float kShoulderHalfWidth = 0.21f;
constexpr float kHipHalfWidth = 0.1f;
constexpr float kUpperArm = 0.29f;
constexpr float kForearm = 0.27f;
constexpr float kThigh = 0.45f;
constexpr float kShin = 0.44f;
constexpr float kNeck = 0.24f;

glm::vec3 Rotated(const glm::vec3& v, float angle) {
    // About +x, turning +y toward +z.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return glm::vec3(v.x, v.y * c - v.z * s, v.y * s + v.z * c);
}

/// A direction bent from `along` by `angle` toward `toward` (within the plane they span).
glm::vec3 Bent(const glm::vec3& along, const glm::vec3& toward, float angle) {
    glm::vec3 normal = toward - along * glm::dot(toward, along);
    if (glm::length(normal) < 1e-4f) {
        normal = glm::vec3(0.0f, 1.0f, 0.0f) - along * along.y;
    }
    normal = glm::normalize(normal);
    return along * std::cos(angle) + normal * std::sin(angle);
}

Engine::Color Shade(const Engine::Color& color, float amount) {
    return Engine::Color{color.r * amount, color.g * amount, color.b * amount, color.a};
}

/// A frame whose columns are `x`, `y` and `z` (scaled) at `at`.
glm::mat4 Frame(const glm::vec3& x, const glm::vec3& y, const glm::vec3& z, const glm::vec3& at) {
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(x, 0.0f);
    m[1] = glm::vec4(y, 0.0f);
    m[2] = glm::vec4(z, 0.0f);
    m[3] = glm::vec4(at, 1.0f);
    return m;
}

/// Two unit vectors at right angles to `axis` (unit) and to each other, turning the way x, y, z do.
void Across(const glm::vec3& axis, const glm::vec3& hint, glm::vec3& a, glm::vec3& b) {
    glm::vec3 side = glm::cross(axis, hint);
    if (glm::length(side) < 1e-4f) {
        side = glm::cross(axis, glm::vec3(1.0f, 0.0f, 0.0f));
        if (glm::length(side) < 1e-4f) {
            side = glm::cross(axis, glm::vec3(0.0f, 0.0f, 1.0f));
        }
    }
    a = glm::normalize(side);
    b = glm::cross(a, axis);
}

void Limb(const glm::vec3& from, const glm::vec3& to, float radius, const Engine::Color& color,
          Primitive::Role role, std::vector<Primitive>& out) {
    const glm::vec3 span = to - from;
    const float length = glm::length(span);
    if (length > 1e-4f) {
        const glm::vec3 axis = span / length;
        glm::vec3 a;
        glm::vec3 b;
        Across(axis, glm::vec3(0.0f, 0.0f, 1.0f), a, b);
        // The cylinder's y runs from -1 to 1: half the span each way.
        out.push_back({Primitive::Shape::Cylinder, role,
                       Frame(b * radius, axis * (length * 0.5f), a * radius, (from + to) * 0.5f), color});
    }
    out.push_back({Primitive::Shape::Sphere, role,
                   glm::scale(glm::translate(glm::mat4(1.0f), to), glm::vec3(radius)), color});
}

void Ball(const glm::vec3& at, float radius, const Engine::Color& color, Primitive::Role role,
          std::vector<Primitive>& out) {
    out.push_back({Primitive::Shape::Sphere, role,
                   glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(radius)), color});
}

}  // namespace

PersonLook PersonLook::Wearing(const Engine::Color& outfit) {
    PersonLook look;
    look.outfit = outfit;
    look.trousers = Shade(outfit, 0.55f);
    return look;
}

PersonLook PersonLook::Flashed(float amount) const {
    const auto toWhite = [amount](const Engine::Color& c) {
        return Engine::Color{c.r + (1.0f - c.r) * amount, c.g + (1.0f - c.g) * amount,
                             c.b + (1.0f - c.b) * amount, c.a};
    };
    PersonLook flashed = *this;
    flashed.outfit = toWhite(outfit);
    flashed.trousers = toWhite(trousers);
    flashed.skin = toWhite(skin);
    flashed.hair = toWhite(hair);
    if (cloak) {
        flashed.cloak = toWhite(*cloak);
    }
    return flashed;
}

PersonJoints PersonFigure::Posed(const glm::mat4& root, float height, float build, const Pose& pose) {
    const float s = height / kHeight;
    // Everything in the person's frame first, in units of a kHeight person; the frame's matrix and
    // the scale take it to the world at the end.
    const glm::vec3 pelvis(pose.sway, kPelvisHeight + pose.bob, 0.0f);
    const auto upper = [&](const glm::vec3& offset) { return pelvis + Rotated(offset, pose.lean); };
    const glm::vec3 chest = upper(glm::vec3(0.0f, kChestHeight - kPelvisHeight, 0.0f));
    const glm::vec3 up = glm::normalize(chest - pelvis);
    const glm::vec3 forward = Rotated(glm::vec3(0.0f, 0.0f, 1.0f), pose.lean);
    PersonJoints local;
    local.pelvis = pelvis;
    local.chest = chest;
    local.head = chest + Rotated(up, pose.nod * 0.5f) * kNeck;
    for (std::size_t i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        local.shoulder[i] =
            upper(glm::vec3(side * kShoulderHalfWidth * build, kChestHeight - kPelvisHeight - 0.03f, 0.0f));
        const float f = pose.armForward[i];
        const float o = pose.armOut[i];
        glm::vec3 arm = glm::normalize(
            glm::vec3(side * std::sin(o), -std::cos(o) * std::cos(f), std::cos(o) * std::sin(f)));
        arm = Rotated(arm, pose.lean);
        local.elbow[i] = local.shoulder[i] + arm * kUpperArm;
        const glm::vec3 fore = Bent(arm, pose.elbow[i] >= 0.0f ? forward : -forward, std::abs(pose.elbow[i]));
        local.hand[i] = local.elbow[i] + fore * kForearm;

        local.hip[i] = pelvis + glm::vec3(side * kHipHalfWidth * build, -0.04f, 0.0f);
        const float g = pose.legForward[i];
        const glm::vec3 thigh(side * 0.04f, -std::cos(g), std::sin(g));
        local.knee[i] = local.hip[i] + glm::normalize(thigh) * kThigh;
        const glm::vec3 shin = Bent(glm::normalize(thigh), glm::vec3(0.0f, 0.0f, -1.0f), pose.knee[i]);
        local.foot[i] = local.knee[i] + shin * kShin;
    }
    // Tipped backward about the feet, as a body falls on its back.
    glm::mat4 toWorld = glm::scale(root, glm::vec3(s));
    if (pose.lie != 0.0f) {
        const glm::vec3 pivot(0.0f, 0.12f, 0.0f);
        toWorld = toWorld * glm::translate(glm::mat4(1.0f), pivot) *
                  glm::rotate(glm::mat4(1.0f), -pose.lie, glm::vec3(1.0f, 0.0f, 0.0f)) *
                  glm::translate(glm::mat4(1.0f), -pivot);
    }
    const auto place = [&](const glm::vec3& p) { return glm::vec3(toWorld * glm::vec4(p, 1.0f)); };
    PersonJoints world;
    world.pelvis = place(local.pelvis);
    world.chest = place(local.chest);
    world.head = place(local.head);
    for (std::size_t i = 0; i < 2; ++i) {
        world.shoulder[i] = place(local.shoulder[i]);
        world.elbow[i] = place(local.elbow[i]);
        world.hand[i] = place(local.hand[i]);
        world.hip[i] = place(local.hip[i]);
        world.knee[i] = place(local.knee[i]);
        world.foot[i] = place(local.foot[i]);
    }
    world.forward = glm::normalize(glm::vec3(toWorld * glm::vec4(forward, 0.0f)));
    world.build = build * s;
    return world;
}

void PersonFigure::Add(const PersonJoints& joints, const PersonLook& look, Primitive::Role role,
                       std::vector<Primitive>& out) {
    const float b = joints.build;
    // The torso: an ellipsoid from the pelvis to the shoulders, as broad as they are apart.
    glm::vec3 up = joints.chest - joints.pelvis;
    const float torsoLength = glm::length(up);
    up = torsoLength > 1e-4f ? up / torsoLength : glm::vec3(0.0f, 1.0f, 0.0f);
    glm::vec3 right = joints.shoulder[1] - joints.shoulder[0];
    right = right - up * glm::dot(right, up);
    right = glm::length(right) > 1e-4f ? glm::normalize(right) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 forward = glm::cross(right, up);
    const float shoulders = glm::length(joints.shoulder[1] - joints.shoulder[0]);
    out.push_back({Primitive::Shape::Sphere, role,
                   Frame(right * (shoulders * 0.58f), up * (torsoLength * 0.62f), forward * (0.13f * b),
                         joints.pelvis + up * (torsoLength * 0.52f)),
                   look.outfit});
    // Hips in the trousers' colour.
    out.push_back({Primitive::Shape::Sphere, role,
                   Frame(right * (0.17f * b), up * (0.13f * b), forward * (0.12f * b), joints.pelvis),
                   look.trousers});
    // A short cape from the shoulders to the small of the back, narrower than they are apart, so that
    // the outfit shows beside and below it from a camera behind him.
    if (look.cloak) {
        const glm::vec3 top = joints.chest - forward * (0.14f * b);
        const glm::vec3 bottom = joints.pelvis - forward * (0.2f * b) + up * (torsoLength * 0.2f);
        out.push_back(
            {Primitive::Shape::Box, role,
             Frame(right * (shoulders * 0.7f), top - bottom, forward * 0.04f, (top + bottom) * 0.5f),
             *look.cloak});
    }
    // The head, with hair over its crown and back.
    const float head = kHeadRadius * (0.5f + 0.5f * b);
    Limb(joints.chest, joints.head, 0.06f * b, look.skin, role, out);
    out.pop_back();  // the neck ends inside the head
    Ball(joints.head, head, look.skin, role, out);
    const glm::vec3 headUp = glm::normalize(joints.head - joints.chest);
    out.push_back({Primitive::Shape::Sphere, role,
                   Frame(right * (head * 1.04f), headUp * (head * 0.8f), forward * (head * 1.02f),
                         joints.head + headUp * (head * 0.3f) - forward * (head * 0.12f)),
                   look.hair});
    for (std::size_t i = 0; i < 2; ++i) {
        Ball(joints.shoulder[i], 0.085f * b, look.outfit, role, out);
        Limb(joints.shoulder[i], joints.elbow[i], 0.075f * b, look.outfit, role, out);
        Limb(joints.elbow[i], joints.hand[i], 0.062f * b, look.outfit, role, out);
        Ball(joints.hand[i], 0.075f * b, look.skin, role, out);
        Limb(joints.hip[i], joints.knee[i], 0.095f * b, look.trousers, role, out);
        Limb(joints.knee[i], joints.foot[i], 0.08f * b, look.trousers, role, out);
        // A shoe, pointing the way the person faces.
        const glm::vec3 toe = joints.forward - up * glm::dot(joints.forward, up);
        const glm::vec3 ahead = glm::length(toe) > 1e-4f ? glm::normalize(toe) : forward;
        out.push_back({Primitive::Shape::Sphere, role,
                       Frame(right * (0.07f * b), up * (0.055f * b), ahead * (0.13f * b),
                             joints.foot[i] + ahead * 0.05f),
                       Engine::Color{0.12f, 0.1f, 0.1f, 1.0f}});
    }
}

}  // namespace TheGame::Play
