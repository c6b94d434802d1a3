#pragma once

// Every kind of record a run writes, in one table (RecordTypes.cpp): the name the trace gives it,
// its line in the full timeline and its line in the story. A new kind of record is a name here and
// a row there; the recorders make their records by type (Record(RecordType::Delivery)), so that no
// name is spelt twice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/RunEvent.h"

namespace TheGame::Sim {

enum class RecordType : std::uint8_t {
    Start,
    End,
    Scene,
    Unload,
    Loading,
    Message,
    Log,
    Value,
    Save,
    Purchase,
    Input,
    Position,
    Instance,
    Spawned,
    Destroyed,
    Health,
    Death,
    Revive,
    Animation,
    Stacked,
    Corner,
    Facing,
    Tutor,
    Progress,
    Tile,
    Win,
    Delivery,
    Guide,
    Panel,
    Hook,
    Climb,
    Jump,
    Zoom,
    Obstacle,
    Building,
    Zone,
    Blast,
    Autopilot,
    Stuck,
};

/// A record of the type, named for the trace; its fields follow.
RunEvent Record(RecordType type);

/// A record's fields as the timeline reads them.
struct RecordFields {
    const RunEvent& event;

    /// The field as text ("?" when it is missing).
    std::string operator[](std::string_view name) const;
    static std::string TextOf(const RunEvent::Value& value);
    bool Has(std::string_view name) const { return event.Find(name) != nullptr; }
    /// A place field with one decimal, enough on a level's scale.
    std::string Place(std::string_view name) const;
};

/// What the story remembers from record to record.
struct StoryMemory {
    /// It tells the boss's opening once per stage, though every delivery past the goal asks again.
    bool bossOpened = false;
    /// It tells a level loaded again after it was left as a reload for the next stage.
    std::string levelLeft;
    std::int64_t stagesCompleted = 0;
    /// The frame in which the pass last rose: a saved level changed in it is an advance, one changed
    /// alone is a fresh player's level 0 named for the first time.
    std::optional<std::uint64_t> passRoseIn;
};

struct RecordKind {
    RecordType type;
    /// Its name in the trace.
    std::string_view name;
    /// Its lines start with the game time (all but the run's first and last).
    bool timed;
    /// Its line in the full timeline, if it has one there (null: never).
    std::optional<std::string> (*timeline)(const RecordFields& fields);
    /// Its line in the story, if the story tells it (null: never).
    std::optional<std::string> (*story)(const RecordFields& fields, StoryMemory& memory);
};

/// The kind of record of that name, or null for a name no record has.
const RecordKind* FindRecordKind(std::string_view name);

}  // namespace TheGame::Sim
