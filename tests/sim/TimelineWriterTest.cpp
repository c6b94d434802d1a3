// The full timeline (thegame-sim without --trace): every kind of record worded by the one table of
// record types, and messages of one kind in a frame on one line.

#include <gtest/gtest.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/RecordTypes.h"
#include "sim/TimelineWriter.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Sim::FindRecordKind;
using TheGame::Sim::Record;
using TheGame::Sim::RecordKind;
using TheGame::Sim::RecordType;
using TheGame::Sim::RunEvent;
using TheGame::Sim::TimelineWriter;

// Counts the record types from the last enumerator, so the loops below cover the values 0 up to
// and including Stuck. This holds only while the values run without gaps and Stuck stays last: a
// type added after it would not be tested.
constexpr int kRecordTypes = static_cast<int>(RecordType::Stuck) + 1;

// Stamps a copy and returns it, so the caller's record is left as it was. The time follows from
// the frame at 60 frames a second: frame 3 is 0.05 s.
RunEvent At(std::uint64_t frame, RunEvent event) {
    event.frame = frame;
    event.time = static_cast<double>(frame) / 60.0;
    return event;
}

// The lines the writer prints for the events, their times cut off.
std::vector<std::string> Timeline(const std::vector<RunEvent>& events, bool story = false) {
    std::ostringstream out;
    TimelineWriter writer(out, story);
    for (const RunEvent& event : events) {
        writer.Write(event);
    }
    // Finish has to come before the text is read, so that anything the writer puts out at its end
    // is among the lines.
    writer.Finish();
    std::vector<std::string> lines;
    std::istringstream text(out.str());
    for (std::string line; std::getline(text, line);) {
        // Only a line longer than 11 characters with a space at index 9 is taken to start with a
        // time and loses its first 11 characters; any other line is kept whole.
        lines.push_back(line.size() > 11 && line[9] == ' ' ? line.substr(11) : line);
    }
    return lines;
}

// Goes round the table for each type: from the type to its record, from the record's name to a
// row, and from the row back to the type, which must be the same one.
TEST(RecordTypes, EachTypeHasARowOfItsOwnFoundByItsName) {
    std::set<std::string> names;
    for (int i = 0; i < kRecordTypes; ++i) {
        const auto type = static_cast<RecordType>(i);
        const RunEvent event = Record(type);
        const RecordKind* kind = FindRecordKind(event.type);
        // An ASSERT, since the next check reads through the pointer and a null one must end the
        // test here.
        ASSERT_NE(kind, nullptr) << event.type;
        EXPECT_EQ(kind->type, type) << event.type;
        // The set refuses a name it already holds, so second is false when two types share one.
        EXPECT_TRUE(names.insert(event.type).second) << "two types named " << event.type;
    }
    EXPECT_EQ(FindRecordKind("no such record"), nullptr);
}

// Every record with the fields its recorder gives it reads as a sentence, not as its fields.
TEST(TimelineWriter, WordsEveryKindOfRecord) {
    const glm::vec3 place(1.25f, 0.0f, -3.5f);
    std::vector<RunEvent> events;
    for (int i = 0; i < kRecordTypes; ++i) {
        const auto type = static_cast<RecordType>(i);
        if (type == RecordType::Position) {
            continue;  // every frame: for the trace only
        }
        RunEvent event = Record(type);
        // Each type gets the same set of fields, so the loop needs no case for each type.
        event.Set("node", std::string("bandit#1"))
            .Set("name", std::string("Jump"))
            .Set("position", place)
            .Set("aim", place)
            .Set("phase", std::string("start"))
            .Set("text", std::string("hello"))
            .Set("field", std::string("currentCoins"))
            .Set("value", std::int64_t{5})
            .Set("previous", std::int64_t{4});
        // Frames start at 1 and no two records share one, which keeps records from being joined on
        // a line.
        events.push_back(At(static_cast<std::uint64_t>(i + 1), std::move(event)));
    }
    const std::vector<std::string> lines = Timeline(events);
    // At least, not exactly: a record may take more than one line.
    EXPECT_GE(lines.size(), events.size());
    for (const std::string& line : lines) {
        // A record without a wording of its own is printed as name=value pairs, so an equals sign
        // gives it away.
        EXPECT_EQ(line.find('='), std::string::npos) << line;
    }
}

// The same four records go through both modes. Spawns and purchases read alike, while the story
// replaces the slot's name with the hero's back and adds to the win line what it means. Positions
// are rounded to one decimal: -7.354 becomes -7.4 and 11.03 becomes 11.0.
TEST(TimelineWriter, SpawnsTheStackPurchasesAndTheWinScreenHaveTheirOwnLines) {
    RunEvent spawned = Record(RecordType::Spawned);
    spawned.Set("node", std::string("bandit#2")).Set("position", glm::vec3(-7.354f, 0.0f, 11.03f));
    RunEvent stacked = Record(RecordType::Stacked);
    stacked.Set("node", std::string("bandit#2")).Set("slot", std::string("hero_slot1"));
    RunEvent purchase = Record(RecordType::Purchase);
    purchase.Set("row", std::string("POWER")).Set("level", std::int64_t{1}).Set("price", std::int64_t{15});
    RunEvent win = Record(RecordType::Win);
    win.Set("shown", true);
    const std::vector<RunEvent> events = {At(1, spawned), At(2, stacked), At(3, purchase), At(4, win)};
    EXPECT_EQ(Timeline(events), (std::vector<std::string>{
                                    "bandit#2 spawned at (-7.4, 0.0, 11.0)", "bandit#2 stacked on hero_slot1",
                                    "bought POWER level 1 for 15 coins", "win screen shown"}));
    EXPECT_EQ(
        Timeline(events, true),
        (std::vector<std::string>{"bandit#2 spawned at (-7.4, 0.0, 11.0)",
                                  "bandit#2 stacked on the hero's back", "bought POWER level 1 for 15 coins",
                                  "win screen shown: every stage of the level completed"}));
}

// Only neighbouring messages of the same name and frame are joined. In frame 1 three Hits become
// (x3) and the single Die has no count. The Die of frame 2 starts a new line although the line
// before it reads the same, and the log between the two Dies of frame 2 keeps them apart. The
// Position record at the end prints nothing.
TEST(TimelineWriter, MessagesOfOneKindInAFrameShareALine) {
    const auto message = [](std::uint64_t frame, const char* name) {
        RunEvent event = Record(RecordType::Message);
        event.Set("name", std::string(name));
        return At(frame, std::move(event));
    };
    RunEvent log = Record(RecordType::Log);
    log.Set("text", std::string("between"));
    const std::vector<RunEvent> events = {
        message(1, "Hit"), message(1, "Hit"), message(1, "Hit"), message(1, "Die"),
        message(2, "Die"), At(2, log),        message(2, "Die"), At(2, Record(RecordType::Position))};
    EXPECT_EQ(Timeline(events), (std::vector<std::string>{"message Hit (x3)", "message Die", "message Die",
                                                          "log \"between\"", "message Die"}));
}

// A type name without a row falls back to the name followed by the fields as name=value, so no
// record is lost from the full timeline.
TEST(TimelineWriter, ARecordOfNoKnownTypeShowsItsFields) {
    RunEvent odd = At(1, RunEvent{});
    odd.type = "oddity";
    odd.Set("a", std::int64_t{1}).Set("b", std::string("x"));
    EXPECT_EQ(Timeline({odd}), (std::vector<std::string>{"oddity a=1 b=x"}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
