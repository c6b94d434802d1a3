#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

struct Clock;

/// The diagnostic log: lines the game writes, kept with the frame and time they were written at,
/// for the runner and for tests to read.
class Log {
public:
    struct Line {
        std::uint64_t frame;
        double time;
        std::string text;
    };
    using Listener = std::function<void(const Line&)>;

    explicit Log(const Clock& clock) : clock(clock) {}

    void Write(std::string text);
    const std::vector<Line>& Lines() const { return lines; }
    /// Told of every line as it is written.
    void SetListener(Listener next) { listener = std::move(next); }

private:
    const Clock& clock;
    std::vector<Line> lines;
    Listener listener;
};

}  // namespace Engine
