/*
 * Picks one state for a character from its animator's parameters at each evaluation. Evaluate adds
 * the frame's time, then tests the parameters in order of rank and stops at a state that holds;
 * Enter makes the change. It only reads the triggers, so the caller has to clear them afterwards.
 */
#include "platform/animation/MotionState.h"

#include "platform/animation/Animator.h"

namespace Engine {

namespace {

/// The parameters every evaluation reads, hashed once.
struct Read {
    AnimatorParameter movementAxisY{"MovementAxisY"};
    AnimatorParameter isStacked{"IsStacked"};
    AnimatorParameter dead{"Dead"};
    AnimatorParameter revive{"Revive"};
    AnimatorParameter hook{"Hook"};
    AnimatorParameter getDamage{"GetDamage"};
    AnimatorParameter attack{"Attack"};
    AnimatorParameter civilHappy{"CivilHappy"};
    AnimatorParameter civilAfraid{"CivilAfraid"};
};

const Read& Parameters() {
    static const Read read;
    return read;
}

}  // namespace

// Entering the current state again changes nothing: its time runs on and the previous state is
// kept.
void MotionState::Enter(Motion next) {
    if (next != current) {
        previous = current;
        current = next;
        seconds = 0.0f;
    }
}

void MotionState::Evaluate(const Animator& animator, float frameTime) {
    const Read& read = Parameters();
    seconds += frameTime;
    clock += frameTime;
    speed = animator.GetFloat(read.movementAxisY);
    carrying = animator.GetBool(read.isStacked);
    // A state that holds while its bool is on outranks everything; then the one-shot states, the
    // newest first; then standing or running.
    // A revive that waited beside the death (both sent while the controller was off) wins.
    if (animator.IsTriggerSet(read.dead)) {
        Enter(Motion::Down);
    }
    if (animator.IsTriggerSet(read.revive) && current == Motion::Down) {
        Enter(Motion::Idle);
    }
    if (animator.GetBool(read.hook)) {
        Enter(Motion::Climb);
        return;
    }
    // Nothing below can end Down, so a hit or attack trigger sent meanwhile has no effect.
    if (current == Motion::Down) {
        return;
    }
    if (animator.IsTriggerSet(read.getDamage)) {
        Enter(Motion::Hit);
        // Enter leaves the time alone when the character is in this state already, so a second hit
        // restarts it here. A cheer has no such line and runs on from its first trigger.
        seconds = 0.0f;
    } else if (animator.IsTriggerSet(read.attack)) {
        Enter(Motion::Punch);
        seconds = 0.0f;
    } else if (animator.IsTriggerSet(read.civilHappy)) {
        Enter(Motion::Cheer);
    }
    // With frames of 0.1 s, a punch entered at 0 holds at 0.1, 0.2 and 0.3 and ends at 0.4, the
    // first time not below 0.35.
    const bool oneShotOn = (current == Motion::Hit && seconds < kHitSeconds) ||
                           (current == Motion::Punch && seconds < kPunchSeconds) ||
                           (current == Motion::Cheer && seconds < kCheerSeconds);
    if (oneShotOn) {
        return;
    }
    if (animator.GetBool(read.civilAfraid)) {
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
