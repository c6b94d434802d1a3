// The story timeline (thegame-sim --story) across level switches: a stage completed with more to
// play, the loading screen, the level left and loaded again for the next stage, and the win screen's
// advance to the next level, told apart from a fresh player's level 0 first named in the record.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/TimelineWriter.h"

namespace TimelineStoryTests {
namespace {
namespace THEGAME_FILE_ID {

using TheGame::Sim::RunEvent;

RunEvent Event(std::uint64_t frame, std::string type) {
    RunEvent event;
    event.frame = frame;
    event.time = static_cast<double>(frame) / 60.0;
    event.type = std::move(type);
    return event;
}

RunEvent Value(std::uint64_t frame, const char* field, std::int64_t value, std::int64_t previous) {
    RunEvent event = Event(frame, "value");
    event.Set("field", std::string(field)).Set("value", value).Set("previous", previous);
    return event;
}

RunEvent Scene(std::uint64_t frame, const char* type, const char* name) {
    RunEvent event = Event(frame, type);
    event.Set("name", std::string(name)).Set("buildIndex", std::int64_t{1});
    return event;
}

RunEvent Loading(std::uint64_t frame, bool shown, bool again) {
    RunEvent event = Event(frame, "loading");
    event.Set("shown", shown);
    if (shown) {
        event.Set("again", again);
    }
    return event;
}

// The story's lines without their times.
std::vector<std::string> Story(const std::vector<RunEvent>& events) {
    std::ostringstream out;
    TheGame::Sim::TimelineWriter writer(out, true);
    for (const RunEvent& event : events) {
        writer.Write(event);
    }
    writer.Finish();
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line.size() > 11 ? line.substr(11) : line);
    }
    return lines;
}

TEST(TimelineStory, TellsTheReloadForTheNextStageAndTheAdvanceToTheNextLevel) {
    const std::vector<RunEvent> events = {
        Scene(0, "scene", "city"),
        Loading(1, true, false),  // the level's own start: not told
        Loading(300, false, false),
        Value(3000, "currentStage", 1, 0),
        Loading(3180, true, true),
        Value(3181, "currentLevel", 1, 0),  // a fresh player's 0 named as the level in play
        Scene(3181, "unload", "city"),
        Scene(3182, "scene", "city"),
        Value(6000, "currentStage", 2, 1),
        Scene(6181, "unload", "city"),
        Scene(6182, "scene", "city"),
        Value(9000, "currentStage", 3, 2),
        Value(9001, "currentPass", 1, 0),
        Value(9001, "currentLevel", 2, 1),
        Scene(9002, "unload", "city"),
        Scene(9003, "scene", "docks"),
    };
    const std::vector<std::string> expected = {
        "level city loaded",
        "stage 1 completed",
        "the loading screen shows: the level switches",
        "level city left",
        "level city loaded again for stage 2: a new hero, a new boss, fresh bandits",
        "stage 2 completed",
        "level city left",
        "level city loaded again for stage 3: a new hero, a new boss, fresh bandits",
        "stage 3 completed",
        "level advanced to 2",
        "level city left",
        "level docks loaded",
    };
    EXPECT_EQ(Story(events), expected);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace TimelineStoryTests
