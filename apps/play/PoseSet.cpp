/*
 * Works out a figure's joint angles from the motion state, its elapsed seconds and a running
 * clock. Each helper builds one whole pose from scratch and keeps nothing between calls, so equal
 * inputs give equal poses. One-shot motions follow the seconds and hold their end once the time is
 * clamped, while strides and shivers follow the clock. The blend evaluates the motion being left
 * and the current one in the same way, then mixes the two.
 */
#include "play/PoseSet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TheGame::Play {

namespace {

using Motion = Engine::MotionState::Motion;
constexpr float kPi = std::numbers::pi_v<float>;

Pose Standing(float clock) {
    Pose pose;
    pose.armForward = {0.08f, 0.08f};
    pose.armOut = {0.12f, 0.12f};
    pose.elbow = {0.25f, 0.25f};
    pose.bob = 0.01f * std::sin(clock * 2.2f);
    return pose;
}

// One stride takes 2 pi / 10, about 0.63 seconds. Each arm swings against the leg on its own side,
// and the body rises twice a stride because the bob takes the sine's absolute value.
Pose Running(float clock) {
    const float phase = clock * 10.0f;
    const float swing = std::sin(phase);
    Pose pose;
    pose.legForward = {0.6f * swing, -0.6f * swing};
    // The leg coming forward folds at the knee; the one pushing off stays nearly straight.
    pose.knee = {0.25f + 0.9f * std::max(0.0f, std::cos(phase)),
                 0.25f + 0.9f * std::max(0.0f, -std::cos(phase))};
    pose.armForward = {-0.55f * swing, 0.55f * swing};
    pose.armOut = {0.1f, 0.1f};
    pose.elbow = {1.4f, 1.4f};
    pose.lean = 0.2f;
    pose.bob = 0.05f * std::abs(std::sin(phase));
    return pose;
}

// Only the right arm strikes. At 15% of the punch reach is 0.5, at 30% it is 1, and at 65% it is
// back to 0.5. At full reach the arm stands at 1.55, almost level, with the elbow straight.
Pose Punching(float seconds) {
    const float t = std::clamp(seconds / Engine::MotionState::kPunchSeconds, 0.0f, 1.0f);
    // Out fast, back slowly.
    const float reach = t < 0.3f ? t / 0.3f : 1.0f - (t - 0.3f) / 0.7f;
    Pose pose;
    pose.armForward = {1.1f, 0.4f + 1.15f * reach};
    pose.armOut = {0.25f, 0.1f};
    pose.elbow = {2.0f, 1.8f * (1.0f - reach)};
    pose.legForward = {0.35f, -0.3f};
    pose.knee = {0.3f, 0.2f};
    pose.lean = 0.12f + 0.18f * reach;
    return pose;
}

// The recoil is strongest at the first moment and fades linearly, so k runs from 1 to 0.
Pose Flinching(float seconds) {
    const float k = 1.0f - std::clamp(seconds / Engine::MotionState::kHitSeconds, 0.0f, 1.0f);
    Pose pose;
    pose.armForward = {0.5f * k + 0.1f, 0.5f * k + 0.1f};
    pose.armOut = {0.6f * k + 0.1f, 0.6f * k + 0.1f};
    pose.elbow = {0.6f, 0.6f};
    pose.legForward = {-0.1f, 0.15f};
    pose.knee = {0.3f, 0.3f};
    pose.lean = -0.45f * k;
    pose.nod = -0.35f * k;
    return pose;
}

Pose Lying(float seconds) {
    const float fall = std::clamp(seconds / 0.35f, 0.0f, 1.0f);
    Pose pose;
    pose.armForward = {0.2f, 0.2f};
    pose.armOut = {1.2f * fall, 1.2f * fall};
    pose.elbow = {0.4f, 0.4f};
    pose.legForward = {0.1f, -0.05f};
    pose.knee = {0.3f, 0.1f};
    // Squaring makes the fall speed up: halfway through the 0.35 seconds the body has tipped only
    // a quarter of the way.
    pose.lie = kPi * 0.5f * fall * fall;
    return pose;
}

Pose Climbing(float clock) {
    // Hand over hand up the rope, the legs drawn up and kicking.
    const float phase = clock * 8.0f;
    Pose pose;
    pose.armForward = {2.75f + 0.25f * std::sin(phase), 2.75f - 0.25f * std::sin(phase)};
    pose.armOut = {0.15f, 0.15f};
    pose.elbow = {0.5f + 0.4f * std::sin(phase), 0.5f - 0.4f * std::sin(phase)};
    pose.legForward = {0.6f + 0.3f * std::sin(phase), 0.6f - 0.3f * std::sin(phase)};
    pose.knee = {1.0f, 1.0f};
    pose.nod = -0.3f;
    return pose;
}

Pose Cowering(float clock) {
    Pose pose;
    pose.armForward = {2.1f, 2.1f};
    pose.armOut = {0.45f, 0.45f};
    pose.elbow = {2.3f, 2.3f};
    pose.legForward = {0.35f, 0.35f};
    pose.knee = {0.75f, 0.75f};
    pose.lean = 0.35f;
    pose.nod = 0.3f;
    pose.bob = -0.12f;
    pose.sway = 0.02f * std::sin(clock * 45.0f);
    return pose;
}

Pose Cheering(float seconds) {
    Pose pose;
    const float wave = std::sin(seconds * 12.0f);
    pose.armForward = {0.35f, 0.35f};
    // The opposite signs make both raised arms rock to the same side together.
    pose.armOut = {2.55f + 0.15f * wave, 2.55f - 0.15f * wave};
    pose.elbow = {0.2f, 0.2f};
    pose.knee = {0.15f, 0.15f};
    pose.bob = 0.12f * std::abs(std::sin(seconds * 8.0f));
    pose.nod = -0.2f;
    return pose;
}

/// Arms raised and bent back over the head, holding up the stack on the back.
void HoldUp(Pose& pose) {
    pose.armForward = {2.85f, 2.85f};
    pose.armOut = {0.35f, 0.35f};
    pose.elbow = {-0.9f, -0.9f};
}

}  // namespace

// Punch, Down, Climb, Afraid and Cheer return at once and ignore `carrying`, since their arms
// belong to the motion. Idle, Run and Hit go on to the carrying step.
Pose PoseSet::For(Motion motion, float seconds, float clock, bool carrying) {
    Pose pose;
    switch (motion) {
        case Motion::Idle:
            pose = Standing(clock);
            break;
        case Motion::Run:
            pose = Running(clock);
            break;
        case Motion::Punch:
            return Punching(seconds);
        case Motion::Hit:
            pose = Flinching(seconds);
            break;
        case Motion::Down:
            return Lying(seconds);
        case Motion::Climb:
            return Climbing(clock);
        case Motion::Afraid:
            return Cowering(clock);
        case Motion::Cheer:
            return Cheering(seconds);
    }
    if (carrying) {
        // Must come after the motion's pose is built, as it overwrites the arms and elbows and
        // leaves the legs, lean and bob alone.
        HoldUp(pose);
    }
    return pose;
}

Pose PoseSet::Of(const Engine::MotionState& state) {
    const Pose now = For(state.Current(), state.Seconds(), state.Clock(), state.Carrying());
    if (state.Seconds() >= kBlendSeconds) {
        return now;
    }
    // The state left is shown as it ended: a one-shot at its last moment, a cycle where it stands.
    const Pose before = For(state.Previous(), 10.0f, state.Clock(), state.Carrying());
    // Smoothstep eases both ends of the blend: a quarter of the way in, the new pose weighs about
    // 0.16, and halfway exactly 0.5.
    const float t = state.Seconds() / kBlendSeconds;
    return Pose::Blend(before, now, t * t * (3.0f - 2.0f * t));
}

}  // namespace TheGame::Play
