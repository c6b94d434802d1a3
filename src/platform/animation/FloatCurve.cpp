#include "platform/animation/FloatCurve.h"

#include <algorithm>
#include <cmath>

namespace Engine {

FloatCurve::FloatCurve(std::vector<Keyframe> sorted) : keys(std::move(sorted)) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
               keys.end());
}

FloatCurve FloatCurve::Linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return FloatCurve({Keyframe{t0, v0, slope, slope}, Keyframe{t1, v1, slope, slope}});
}

float FloatCurve::Evaluate(float time) const {
    if (keys.empty()) {
        return 0.0f;
    }
    // NaN compares false with everything; it reads as the first key, like any time before it.
    if (!(time > keys.front().time)) {
        return keys.front().value;
    }
    if (time >= keys.back().time) {
        return keys.back().value;
    }
    // The first key after `time`; there is one, and one before it, by the tests above.
    const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                       [](float t, const Keyframe& key) { return t < key.time; });
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) {
        return k0.value;
    }
    const float d = k1.time - k0.time;
    const float s = (time - k0.time) / d;
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * k0.value + (s3 - 2.0f * s2 + s) * d * k0.outTangent +
           (-2.0f * s3 + 3.0f * s2) * k1.value + (s3 - s2) * d * k1.inTangent;
}

}  // namespace Engine
