#pragma once

// The states of a character's animation controller: the one controller every character of the game
// shares, evaluated from the parameters the game sends (see Animator). A renderer poses the body
// from the state, the time spent in it and the state it left; the game never reads it back.

#include <string_view>

namespace Engine {

class Animator;

class MotionState {
public:
    enum class Motion {
        Idle,    // standing still
        Run,     // "MovementAxisY" above a walking pace
        Punch,   // for a short while after "Attack"
        Hit,     // for a short while after "GetDamage"
        Down,    // from "Dead" until "Revive"
        Climb,   // while "Hook" is on: on the rope up, and in the jump down
        Afraid,  // while "CivilAfraid" is on
        Cheer,   // for a while after "CivilHappy"
    };

    /// How long the one-shot states last, in seconds of game time.
    static constexpr float kPunchSeconds = 0.35f;
    static constexpr float kHitSeconds = 0.3f;
    static constexpr float kCheerSeconds = 1.2f;
    /// Below this speed (world units a second) a character stands.
    static constexpr float kRunSpeed = 0.2f;

    Motion Current() const { return current; }
    /// The state before the current one, and the seconds spent in the current one: a renderer
    /// blends from the one to the other over its first moments.
    Motion Previous() const { return previous; }
    float Seconds() const { return seconds; }
    /// Seconds since the character was created, for cycles (the stride of a run) that go on
    /// across states.
    float Clock() const { return clock; }
    /// "IsStacked": the character carries bodies on his back (his arms hold them up).
    bool Carrying() const { return carrying; }
    /// "MovementAxisY", the speed it was last sent.
    float Speed() const { return speed; }

    /// One evaluation, with the parameters as they stand before its triggers are consumed.
    void Evaluate(const Animator& animator, float frameTime);

    static std::string_view Name(Motion motion);

private:
    void Enter(Motion next);

    Motion current = Motion::Idle;
    Motion previous = Motion::Idle;
    float seconds = 0.0f;
    float clock = 0.0f;
    float speed = 0.0f;
    bool carrying = false;
};

}  // namespace Engine
