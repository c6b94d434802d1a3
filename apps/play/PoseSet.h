#pragma once

// The window's poses for the states of the characters' animation controller (Engine::MotionState):
// one small procedural pose for each, moving with the state's time, blended from the state before
// over the first moments of a new one.

#include "platform/animation/MotionState.h"
#include "play/Pose.h"

namespace TheGame::Play {

class PoseSet {
public:
    /// How long a new state takes to blend in from the one before.
    static constexpr float kBlendSeconds = 0.15f;

    /// The pose of `motion`, `seconds` into it; `clock` drives the cycles that go on across states
    /// (a stride, a shiver), `carrying` raises the arms to hold a stack on the back.
    static Pose For(Engine::MotionState::Motion motion, float seconds, float clock, bool carrying);
    /// The pose a controller's state shows now, blended from the state before.
    static Pose Of(const Engine::MotionState& state);
};

}  // namespace TheGame::Play
