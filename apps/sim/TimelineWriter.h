#pragma once

// The readable timeline printed when no trace is asked for: one line per record, game time first,
// as the table of record types words it (RecordTypes.cpp). Messages of one kind published in a row
// within a frame share a line. As a story it tells only what a player would tell of his game:
// spawns, fights, the stack, deliveries, purchases, the tutor text, the boss, the climb and the
// jump, stages, tiles and levels.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "sim/RecordTypes.h"
#include "sim/RunEvent.h"

namespace TheGame::Sim {

class TimelineWriter final : public RunSink {
public:
    explicit TimelineWriter(std::ostream& out, bool story = false) : out(out), story(story) {}
    void Write(const RunEvent& event) override;
    void Finish() override;

private:
    void Print(const RecordKind& kind, double time, const std::string& text);
    void FlushMessages();

    std::ostream& out;
    bool story = false;
    StoryMemory memory;
    struct Repeated {
        std::uint64_t frame = 0;
        double time = 0.0;
        std::string name;
        std::string line;
        int count = 0;
    };
    std::optional<Repeated> messages;
};

}  // namespace TheGame::Sim
