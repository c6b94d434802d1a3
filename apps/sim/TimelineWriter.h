#pragma once

// The readable timeline printed when no trace is asked for: one line per event, game time first.
// Messages of one kind published in a row within a frame share a line. As a story it tells only
// what a player would tell of his game: spawns, fights, the stack, deliveries, purchases, the tutor
// text, the boss, the climb and the jump, stages, tiles and levels.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "sim/RunEvent.h"

namespace TheGame::Sim {

class TimelineWriter final : public RunSink {
public:
    explicit TimelineWriter(std::ostream& out, bool story = false) : out(out), story(story) {}
    void Write(const RunEvent& event) override;
    void Finish() override;

private:
    void Line(double time, const std::string& text);
    void FlushMessages();
    void Story(const RunEvent& event);

    std::ostream& out;
    bool story = false;
    /// The story tells the boss's opening once per stage, though every delivery past the goal asks again.
    bool bossOpened = false;
    /// The story tells a level loaded again after it was left as a reload for the next stage.
    std::string levelLeft;
    std::int64_t stagesCompleted = 0;
    /// The frame in which the pass last rose: a saved level changed in it is an advance, one changed
    /// alone is a fresh player's level 0 named for the first time.
    std::optional<std::uint64_t> passRoseIn;
    struct Repeated {
        std::uint64_t frame = 0;
        double time = 0.0;
        std::string name;
        int count = 0;
    };
    std::optional<Repeated> messages;
};

}  // namespace TheGame::Sim
