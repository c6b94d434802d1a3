#pragma once

#include <cstdint>

namespace Engine {

/// The one time stream of an engine context, read by every behaviour and routine of a frame.
struct Clock {
    /// Game time in seconds at the current frame (sum of all frame times so far).
    double time = 0.0;
    /// Time since the previous rendered frame, in seconds.
    float frameTime = 0.0f;
    /// Length of one fixed physics step, in seconds.
    float fixedStep = 0.02f;
    /// The most frame time one frame feeds into the fixed steps, in seconds.
    float maximumStep = 0.333f;
    /// Number of the current frame; 0 before the first frame.
    std::uint64_t frame = 0;
};

}  // namespace Engine
