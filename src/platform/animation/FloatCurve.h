#pragma once

// A float-to-float curve authored as keyframes with tangents: the height of a body's arc as it
// flies to the police point, and whatever else a designer shapes over time.
#include <vector>

#include "platform/animation/Keyframe.h"

namespace Engine {

/// Keys in increasing time order; between two keys the curve is the cubic Hermite spline through
/// their values with the first key's out tangent and the second key's in tangent, each scaled by
/// the length of the segment, as animation curves are evaluated in engines:
///
///     s = (t - t0) / (t1 - t0), d = t1 - t0
///     v = (2s³ - 3s² + 1) v0 + (s³ - 2s² + s) d out0 + (-2s³ + 3s²) v1 + (s³ - s²) d in1
///
/// Before the first key the curve holds the first key's value, after the last key the last one's
/// (clamped, never extrapolated). An infinite tangent on either side of a segment makes it a step:
/// the segment holds its first key's value. A curve without keys is 0 everywhere.
///
/// Scene data writes a curve as an object of keys; tangents default to 0:
///
///     {"keys": [{"time": 0, "value": 0, "outTangent": 4},
///               {"time": 0.5, "value": 1},
///               {"time": 1, "value": 0, "inTangent": -4}]}
class FloatCurve {
public:
    FloatCurve() = default;
    /// Keys are sorted by time; of keys with the same time only the first is kept, as a curve has
    /// one value at each time.
    explicit FloatCurve(std::vector<Keyframe> keys);

    /// A straight line from (t0, v0) to (t1, v1), its tangents the line's slope.
    static FloatCurve Linear(float t0, float v0, float t1, float v1);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& Keys() const { return keys; }
    bool Empty() const { return keys.empty(); }

    bool operator==(const FloatCurve& other) const = default;

private:
    std::vector<Keyframe> keys;
};

}  // namespace Engine
