#pragma once

// Scripted input for a headless run: joystick values and button presses by node id, each at a
// moment of game time.
//
//     {"events": [
//         {"time": 0.5, "joystick": "joystick", "axes": [0, 1]},
//         {"time": 3.0, "joystick": "joystick", "axes": [0, 0]},
//         {"time": 4.0, "press": "upgrade_button"}
//     ]}
//
// An event applies at the start of the first frame whose game time has reached its time, in the
// order of the file for equal times. A joystick keeps its values until the next event sets them.

#include <filesystem>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/JsonError.h"

namespace TheGame::Session {

class InputScript {
public:
    struct Event {
        enum class Kind { Joystick, Press };
        double time = 0.0;
        Kind kind = Kind::Press;
        std::string node;
        glm::vec2 axes{0.0f};
        /// Where the event is written, for messages.
        std::string source;
    };

    /// The script, or nothing with every fault of the file in `errors`.
    static std::optional<InputScript> Load(const std::filesystem::path& file,
                                           std::vector<Engine::JsonError>& errors);

    /// Events in the order they apply.
    const std::vector<Event>& Events() const { return events; }
    /// The events from index `next` on that are due in a frame ending at game time `frameEnd` (within
    /// a rounding of the sum of frame times): `next` is moved past them, and the first of them is
    /// returned, so that they are events [returned, next).
    std::size_t TakeDue(std::size_t& next, double frameEnd) const {
        const std::size_t first = next;
        while (next < events.size() && events[next].time <= frameEnd + 1e-9) {
            ++next;
        }
        return first;
    }

    /// Adds an event after every one whose time is not later (the desktop window records this way).
    void Add(Event event);
    /// The script as a file that Load reads back to the same events, times and axes exactly: one
    /// event a line.
    std::string ToText() const;

private:
    std::vector<Event> events;
};

}  // namespace TheGame::Session
