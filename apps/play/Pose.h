#pragma once

// A person's pose as a few angles (radians) and offsets, in the person's own frame (x right, y up,
// z forward), which the window's figures are posed by. Index 0 is the left limb, 1 the right.

#include <array>
#include <cstddef>

namespace TheGame::Play {

struct Pose {
    /// Upper arm: swung forward from hanging down (pi/2 points it ahead, pi straight up, more
    /// reaches back over the head), and out to the side (pi/2 holds it level sideways).
    std::array<float, 2> armForward{0.0f, 0.0f};
    std::array<float, 2> armOut{0.0f, 0.0f};
    /// Forearm bent at the elbow, forward of the upper arm (below 0: backward).
    std::array<float, 2> elbow{0.0f, 0.0f};
    /// Thigh swung forward (below 0: back), shin bent back at the knee.
    std::array<float, 2> legForward{0.0f, 0.0f};
    std::array<float, 2> knee{0.0f, 0.0f};
    /// The upper body leant forward about the pelvis (below 0: back); the head nodded forward.
    float lean = 0.0f;
    float nod = 0.0f;
    /// The whole body raised (a jump) or lowered (a crouch), and moved sideways (a shiver).
    float bob = 0.0f;
    float sway = 0.0f;
    /// The whole body tipped backward about its feet: pi/2 lies on its back.
    float lie = 0.0f;

    /// `a` and `b` mixed: 0 is `a`, 1 is `b`.
    static Pose Blend(const Pose& a, const Pose& b, float t) {
        const auto mix = [t](float x, float y) { return x + (y - x) * t; };
        Pose out;
        for (std::size_t i = 0; i < 2; ++i) {
            out.armForward[i] = mix(a.armForward[i], b.armForward[i]);
            out.armOut[i] = mix(a.armOut[i], b.armOut[i]);
            out.elbow[i] = mix(a.elbow[i], b.elbow[i]);
            out.legForward[i] = mix(a.legForward[i], b.legForward[i]);
            out.knee[i] = mix(a.knee[i], b.knee[i]);
        }
        out.lean = mix(a.lean, b.lean);
        out.nod = mix(a.nod, b.nod);
        out.bob = mix(a.bob, b.bob);
        out.sway = mix(a.sway, b.sway);
        out.lie = mix(a.lie, b.lie);
        return out;
    }
};

}  // namespace TheGame::Play
