#pragma once

// The readable timeline printed when no trace is asked for: one line per event, game time first.
// Messages of one kind published in a row within a frame share a line.

#include <optional>
#include <ostream>
#include <string>

#include "sim/RunEvent.h"

namespace TheGame::Sim {

class TimelineWriter final : public RunSink {
public:
    explicit TimelineWriter(std::ostream& out) : out(out) {}
    void Write(const RunEvent& event) override;
    void Finish() override;

private:
    void Line(double time, const std::string& text);
    void FlushMessages();

    std::ostream& out;
    struct Repeated {
        std::uint64_t frame = 0;
        double time = 0.0;
        std::string name;
        int count = 0;
    };
    std::optional<Repeated> messages;
};

}  // namespace TheGame::Sim
