#pragma once

// One key of a float curve: a value at a time, with the slopes the curve leaves and enters it by.

namespace Engine {

/// A curve's key. `inTangent` is the slope (value per unit of time) at which the curve arrives at
/// the key from the previous one, `outTangent` the slope at which it leaves for the next one.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    bool operator==(const Keyframe& other) const = default;
};

}  // namespace Engine
