#pragma once

// One thing that happened during a run, as the trace and the timeline show it: a message, a log
// line, a change of a saved value, a save, a watched position ...

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace TheGame::Sim {

struct RunEvent {
    using Value = std::variant<std::int64_t, float, double, bool, std::string, glm::vec2, glm::vec3>;

    std::uint64_t frame = 0;
    double time = 0.0;
    /// "message", "log", "value", "save", "position", "scene", "input", "start", "end" ...
    std::string type;
    std::vector<std::pair<std::string, Value>> fields;

    RunEvent& Set(std::string name, Value value) {
        fields.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    const Value* Find(std::string_view name) const {
        for (const auto& [key, value] : fields) {
            if (key == name) {
                return &value;
            }
        }
        return nullptr;
    }
};

/// Where a run's events go.
class RunSink {
public:
    virtual ~RunSink() = default;
    virtual void Write(const RunEvent& event) = 0;
    virtual void Finish() {}
};

}  // namespace TheGame::Sim
