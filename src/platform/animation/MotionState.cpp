#include "platform/animation/MotionState.h"

#include "platform/animation/Animator.h"

namespace Engine {

void MotionState::Enter(Motion next) {
    if (next != current) {
        previous = current;
        current = next;
        seconds = 0.0f;
    }
}

void MotionState::Evaluate(const Animator& animator, float frameTime) {
    seconds += frameTime;
    clock += frameTime;
    speed = animator.GetFloat("MovementAxisY");
    carrying = animator.GetBool("IsStacked");
    // A state that holds while its bool is on outranks everything; then the one-shot states, the
    // newest first; then standing or running.
    // A revive that waited beside the death (both sent while the controller was off) wins.
    if (animator.IsTriggerSet("Dead")) {
        Enter(Motion::Down);
    }
    if (animator.IsTriggerSet("Revive") && current == Motion::Down) {
        Enter(Motion::Idle);
    }
    if (animator.GetBool("Hook")) {
        Enter(Motion::Climb);
        return;
    }
    if (current == Motion::Down) {
        return;
    }
    if (animator.IsTriggerSet("GetDamage")) {
        Enter(Motion::Hit);
        seconds = 0.0f;
    } else if (animator.IsTriggerSet("Attack")) {
        Enter(Motion::Punch);
        seconds = 0.0f;
    } else if (animator.IsTriggerSet("CivilHappy")) {
        Enter(Motion::Cheer);
    }
    const bool oneShotOn = (current == Motion::Hit && seconds < kHitSeconds) ||
                           (current == Motion::Punch && seconds < kPunchSeconds) ||
                           (current == Motion::Cheer && seconds < kCheerSeconds);
    if (oneShotOn) {
        return;
    }
    if (animator.GetBool("CivilAfraid")) {
        Enter(Motion::Afraid);
    } else {
        Enter(speed > kRunSpeed ? Motion::Run : Motion::Idle);
    }
}

std::string_view MotionState::Name(Motion motion) {
    switch (motion) {
        case Motion::Idle:
            return "idle";
        case Motion::Run:
            return "run";
        case Motion::Punch:
            return "punch";
        case Motion::Hit:
            return "hit";
        case Motion::Down:
            return "down";
        case Motion::Climb:
            return "climb";
        case Motion::Afraid:
            return "afraid";
        case Motion::Cheer:
            return "cheer";
    }
    return "idle";
}

}  // namespace Engine
