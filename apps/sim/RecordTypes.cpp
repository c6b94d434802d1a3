/*
 * Turns the records of a run into text, for the full timeline and for the shorter story. Record
 * names a new record after its type, FindRecordKind finds the table row again from that name, and
 * the row's functions read the fields through RecordFields and return a line or nothing. The
 * timeline functions depend on the record alone; the story functions also share a StoryMemory, so
 * they have to be given the records in the order in which they happened. Missing fields read as
 * "?", so an incomplete record can still be told.
 */
#include "sim/RecordTypes.h"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <glm/glm.hpp>
#include <type_traits>
#include <utility>
#include <variant>

namespace TheGame::Sim {

namespace {

// A missing field becomes "?", which is not equal to "true", "open" or "start" either: the rows
// that compare text then take their other branch.
std::string Text(const RunEvent::Value* value) {
    return value != nullptr ? RecordFields::TextOf(*value) : std::string("?");
}

// The saved values a player knows by another name.
std::string FieldLabel(const std::string& field) {
    if (field == "currentCoins") {
        return "coins";
    }
    if (field == "currentStage") {
        return "stage";
    }
    if (field == "currentLevel") {
        return "level";
    }
    return field;
}

// Triggers of every hit: the health lines already tell them.
bool IsHitTrigger(const std::string& name) {
    return name == "Attack" || name == "GetDamage";
}

// Reads a field as the very type it was stored with and gives nothing when it is missing or of
// another type. There is no conversion: asking for a double where the record holds a float gives
// nothing, and the caller's fallback is shown.
template <typename T>
std::optional<T> Held(const RecordFields& f, std::string_view name) {
    const RunEvent::Value* value = f.event.Find(name);
    if (value == nullptr || !std::holds_alternative<T>(*value)) {
        return std::nullopt;
    }
    return std::get<T>(*value);
}

std::string TutorLine(const RecordFields& f) {
    const std::string text = f["text"];
    return text.empty() ? std::string("tutor text cleared") : fmt::format("tutor text \"{}\"", text);
}

std::string TileName(const RecordFields& f) {
    return f.Has("stage") ? fmt::format("stage {} tile {}", f["stage"], f["node"])
                          : fmt::format("tile {}", f["node"]);
}

// Timeline and story share this line, so a change here shows in both.
std::string DeliveryLine(const RecordFields& f) {
    return fmt::format("{} delivered to the police: +{} coins", f["node"], f["coins"]);
}

std::string PurchaseLine(const RecordFields& f) {
    return fmt::format("bought {} level {} for {} coins", f["row"], f["level"], f["price"]);
}

std::string SpawnedLine(const RecordFields& f) {
    return fmt::format("{} spawned at {}", f["node"], f.Place("position"));
}

// Uses the record's own frame and time, not its fields, so those two have to be set before the End
// record is told.
std::string EndLine(const RecordFields& f) {
    return fmt::format("end of run: {} frames, {:.3f} s of game time", f.event.frame, f.event.time);
}

// A record without "press" is about the joystick. "problem" marks input that was skipped and gives
// the reason; for a press it is checked before "taken", because a skipped press is told neither as
// effective nor as ignored.
std::string InputLine(const RecordFields& f) {
    if (!f.Has("press")) {
        std::string text = fmt::format("joystick {} {}", f["joystick"], f["axes"]);
        if (f.Has("problem")) {
            text += fmt::format(" (skipped: {})", f["problem"]);
        }
        return text;
    }
    if (f.Has("problem")) {
        return fmt::format("pressed {}: skipped ({})", f["press"], f["problem"]);
    }
    // A "taken" that is missing or no bool counts as false, so such a press is told as ignored.
    return Held<bool>(f, "taken").value_or(false)
               ? fmt::format("pressed {}: did something", f["press"])
               : fmt::format("pressed {}: ignored (the button is hidden or not interactable)", f["press"]);
}

// A record with "value" switches something on or off; one without it is a trigger, shown with "!".
// The value is checked first, so IsHitTrigger holds back triggers only.
std::optional<std::string> AnimationLine(const RecordFields& f) {
    const std::string name = f["name"];
    if (f.Has("value")) {
        return fmt::format("{} {} {}", f["node"], name, f["value"] == "true" ? "on" : "off");
    }
    if (IsHitTrigger(name)) {
        return std::nullopt;
    }
    return fmt::format("{} {}!", f["node"], name);
}

// Tells the few saved values that matter to the story and updates the memory on the way, even
// where it returns nothing. The Scene and Message rows read what is kept here.
std::optional<std::string> StoryOfAValue(const RecordFields& f, StoryMemory& memory) {
    const std::string field = f["field"];
    if (field == "currentStage") {
        // A new stage count lets the next OpenBossRequest be told again.
        memory.bossOpened = false;
        // The count stays as it was when the value is not held as a std::int64_t. The Scene row
        // adds one to it, so a value of 1 makes the next reload one "for stage 2".
        if (const std::optional<std::int64_t> stage = Held<std::int64_t>(f, "value")) {
            memory.stagesCompleted = *stage;
        }
        return fmt::format("stage {} completed", f["value"]);
    }
    if (field == "currentPass") {
        // Kept without a line for the currentLevel record of the same frame, which must come after
        // this one to be told as an advance.
        memory.passRoseIn = f.event.frame;
        return std::nullopt;
    }
    // Before the first pass the optional is empty and equals no frame, so a level change is then
    // left out. With a pass in frame 900, a level change in frame 900 is told and one in frame 901
    // is not.
    if (field == "currentLevel" && memory.passRoseIn == f.event.frame) {
        return fmt::format("level advanced to {}", f["value"]);
    }
    if (field == "tutorialCompleted" && f["value"] == "true") {
        return "tutorial completed";
    }
    return std::nullopt;
}

using Line = std::optional<std::string>;
using Memory = StoryMemory;
using F = RecordFields;

// One row for each record type, in the order of RecordType. The full timeline tells everything but
// the positions; the story only what a player would tell of his game.
constexpr std::array kKinds{
    RecordKind{RecordType::Start, "start", false,
               [](const F& f) -> Line {
                   // Two lines: the run, then the heading of the columns, with "time"
                   // right-aligned in nine places. The frame time gets six significant digits, so
                   // a double of 1/60 shows as 0.0166667; held as another type it shows as 0.
                   return fmt::format("thegame-sim: {} (seed {}, {} frames of {:.6g} s)\n{:>9}  {}",
                                      f["scene"], f["seed"], f["frames"],
                                      Held<double>(f, "frameTime").value_or(0.0), "time", "event");
               },
               [](const F& f, Memory&) -> Line {
                   return fmt::format("thegame-sim: {} (seed {})", f["scene"], f["seed"]);
               }},
    RecordKind{RecordType::End, "end", false, [](const F& f) -> Line { return EndLine(f); },
               [](const F& f, Memory&) -> Line { return EndLine(f); }},
    RecordKind{
        RecordType::Scene, "scene", true,
        [](const F& f) -> Line { return fmt::format("scene {} loaded", f["name"]); },
        [](const F& f, Memory& memory) -> Line {
            const std::string name = f["name"];
            // Compared before the memory is cleared, and cleared so that only the first load after
            // a level was left can count as a reload. While levelLeft is empty, as at the start of
            // a run, a named level is told as simply loaded.
            const bool again = name == memory.levelLeft;
            memory.levelLeft.clear();
            return again ? fmt::format(
                               "level {} loaded again for stage {}: a new hero, a new boss, fresh bandits",
                               name, memory.stagesCompleted + 1)
                         : fmt::format("level {} loaded", name);
        }},
    RecordKind{RecordType::Unload, "unload", true,
               [](const F& f) -> Line { return fmt::format("scene {} unloaded", f["name"]); },
               [](const F& f, Memory& memory) -> Line {
                   memory.levelLeft = f["name"];
                   return fmt::format("level {} left", memory.levelLeft);
               }},
    RecordKind{RecordType::Loading, "loading", true,
               [](const F& f) -> Line {
                   return f["shown"] == "true" ? "loading screen shown" : "loading screen hidden";
               },
               [](const F& f, Memory&) -> Line {
                   // Line is spelt out because a string literal and std::nullopt have no common
                   // type for the conditional.
                   return f["again"] == "true" ? Line("the loading screen shows: the level switches")
                                               : std::nullopt;
               }},
    // Messages of one kind published in a row within a frame share a line of the timeline.
    RecordKind{RecordType::Message, "message", true,
               [](const F& f) -> Line { return fmt::format("message {}", f["name"]); },
               [](const F& f, Memory& memory) -> Line {
                   const std::string name = f["name"];
                   // std::exchange sets the flag and gives its former value, and it runs only for
                   // this message. The first request finds false and is told; a second finds true
                   // and falls through to no line, until StoryOfAValue resets the flag at a change
                   // of currentStage.
                   if (name == "OpenBossRequest" && !std::exchange(memory.bossOpened, true)) {
                       return "the stage's goal is reached: the boss opens";
                   }
                   if (name == "BossDieMessage") {
                       return "the boss is beaten: the jump points open";
                   }
                   return std::nullopt;
               }},
    RecordKind{RecordType::Log, "log", true,
               [](const F& f) -> Line { return fmt::format("log \"{}\"", f["text"]); }, nullptr},
    RecordKind{RecordType::Value, "value", true,
               [](const F& f) -> Line {
                   // A change of currentCoins from 10 to 15 gives "coins 10 -> 15".
                   return fmt::format("{} {} -> {}", FieldLabel(f["field"]), f["previous"], f["value"]);
               },
               StoryOfAValue},
    RecordKind{RecordType::Save, "save", true,
               [](const F& f) -> Line {
                   return f.Has("error") ? fmt::format("save FAILED: {}", f["error"]) : "saved";
               },
               nullptr},
    RecordKind{RecordType::Purchase, "purchase", true, [](const F& f) -> Line { return PurchaseLine(f); },
               [](const F& f, Memory&) -> Line { return PurchaseLine(f); }},
    RecordKind{RecordType::Input, "input", true, [](const F& f) -> Line { return InputLine(f); }, nullptr},
    // Every frame: for the trace, not for reading.
    RecordKind{RecordType::Position, "position", true, nullptr, nullptr},
    RecordKind{RecordType::Instance, "instance", true,
               [](const F& f) -> Line {
                   return fmt::format("{} appears at {} ({})", f["node"], f.Place("position"), f["template"]);
               },
               nullptr},
    RecordKind{RecordType::Spawned, "spawned", true, [](const F& f) -> Line { return SpawnedLine(f); },
               [](const F& f, Memory&) -> Line { return SpawnedLine(f); }},
    RecordKind{RecordType::Destroyed, "destroyed", true,
               [](const F& f) -> Line { return fmt::format("{} is gone", f["node"]); }, nullptr},
    RecordKind{RecordType::Health, "health", true,
               [](const F& f) -> Line { return fmt::format("{} health {}", f["node"], f["value"]); },
               nullptr},
    RecordKind{RecordType::Death, "death", true,
               [](const F& f) -> Line {
                   return fmt::format("{} dies{}", f["node"], f["limp"] == "true" ? " and goes limp" : "");
               },
               [](const F& f, Memory&) -> Line {
                   // Chosen by the presence of "hero", whatever it holds.
                   return f.Has("hero")
                              ? fmt::format("{} is beaten: the hero loses what he carried", f["node"])
                              : fmt::format("{} is beaten", f["node"]);
               }},
    RecordKind{
        RecordType::Revive, "revive", true,
        [](const F& f) -> Line { return fmt::format("{} revives at {}", f["node"], f.Place("position")); },
        [](const F& f, Memory&) -> Line {
            return fmt::format("{} is back on his feet at {}", f["node"], f.Place("position"));
        }},
    RecordKind{RecordType::Animation, "animation", true, AnimationLine, nullptr},
    RecordKind{
        RecordType::Stacked, "stacked", true,
        [](const F& f) -> Line { return fmt::format("{} stacked on {}", f["node"], f["slot"]); },
        [](const F& f, Memory&) -> Line { return fmt::format("{} stacked on the hero's back", f["node"]); }},
    RecordKind{
        RecordType::Corner, "corner", true,
        [](const F& f) -> Line { return fmt::format("{} heads for corner {}", f["node"], f["corner"]); },
        nullptr},
    RecordKind{RecordType::Facing, "facing", true,
               [](const F& f) -> Line { return fmt::format("{} turns to {}°", f["node"], f["yaw"]); },
               nullptr},
    RecordKind{RecordType::Tutor, "tutor", true, [](const F& f) -> Line { return TutorLine(f); },
               [](const F& f, Memory&) -> Line { return TutorLine(f); }},
    RecordKind{RecordType::Progress, "progress", true,
               [](const F& f) -> Line {
                   // "fill" is a share of one, held as a float: 0.456 shows as 46%. Another type
                   // or a missing field shows as 0%.
                   return fmt::format("progress bar {:.0f}%", Held<float>(f, "fill").value_or(0.0f) * 100.0f);
               },
               nullptr},
    RecordKind{RecordType::Tile, "tile", true,
               [](const F& f) -> Line {
                   // Any look but "open" is told as closing; the story leaves those out.
                   return fmt::format("{} {}", TileName(f), f["look"] == "open" ? "opens" : "closes");
               },
               [](const F& f, Memory&) -> Line {
                   return f["look"] == "open" ? Line(TileName(f) + " opens") : std::nullopt;
               }},
    RecordKind{
        RecordType::Win, "win", true,
        [](const F& f) -> Line { return f["shown"] == "true" ? "win screen shown" : "win screen hidden"; },
        [](const F& f, Memory&) -> Line {
            return f["shown"] == "true" ? "win screen shown: every stage of the level completed"
                                        : "win screen closed: on to the next level";
        }},
    RecordKind{RecordType::Delivery, "delivery", true, [](const F& f) -> Line { return DeliveryLine(f); },
               [](const F& f, Memory&) -> Line { return DeliveryLine(f); }},
    RecordKind{RecordType::Guide, "guide", true,
               [](const F& f) -> Line {
                   return f.Has("goal") ? fmt::format("guide arrow points at {}", f["goal"])
                                        : std::string("guide arrow hidden");
               },
               nullptr},
    RecordKind{RecordType::Panel, "panel", true,
               [](const F& f) -> Line {
                   return f["open"] == "true" ? "upgrade panel opens" : "upgrade panel closes";
               },
               nullptr},
    RecordKind{RecordType::Hook, "hook", true,
               [](const F& f) -> Line {
                   return fmt::format("{} shoots the hook up to {}", f["node"], f.Place("aim"));
               },
               [](const F& f, Memory&) -> Line {
                   return fmt::format("{} shoots the hook up the skyscraper", f["node"]);
               }},
    RecordKind{RecordType::Climb, "climb", true,
               [](const F& f) -> Line {
                   // Whatever phase is not "start" reads as the end.
                   return fmt::format("{} {} the climb at {}", f["node"],
                                      f["phase"] == "start" ? "starts" : "ends", f.Place("position"));
               },
               [](const F& f, Memory&) -> Line {
                   if (f["phase"] != "end") {
                       return std::nullopt;
                   }
                   return fmt::format("{} climbs onto the roof at {}: the fight with the boss", f["node"],
                                      f.Place("position"));
               }},
    RecordKind{RecordType::Jump, "jump", true,
               [](const F& f) -> Line {
                   return fmt::format("{} {} the jump down at {}", f["node"],
                                      f["phase"] == "start" ? "starts" : "ends", f.Place("position"));
               },
               [](const F& f, Memory&) -> Line {
                   // Checks both phases by name, so that an unknown one is left out rather than
                   // told as a landing.
                   const std::string phase = f["phase"];
                   if (phase == "start") {
                       return fmt::format("{} jumps down from {}", f["node"], f.Place("position"));
                   }
                   if (phase == "end") {
                       return fmt::format("{} lands at {}", f["node"], f.Place("position"));
                   }
                   return std::nullopt;
               }},
    RecordKind{
        RecordType::Zoom, "zoom", true,
        [](const F& f) -> Line { return fmt::format("camera {} zoom level {}", f["node"], f["level"]); },
        nullptr},
    RecordKind{RecordType::Obstacle, "obstacle", true,
               [](const F& f) -> Line {
                   return f["faded"] == "true" ? fmt::format("{} fades out of the camera's way", f["node"])
                                               : fmt::format("{} shows again", f["node"]);
               },
               nullptr},
    RecordKind{RecordType::Building, "building", true,
               [](const F& f) -> Line {
                   // The look comes first: a record with both a look and a roof movement tells
                   // only the look.
                   return f.Has("look") ? fmt::format("building {} shows its {} look", f["node"], f["look"])
                                        : fmt::format("building {}'s roof slides {}", f["node"], f["roof"]);
               },
               nullptr},
    RecordKind{RecordType::Zone, "zone", true,
               [](const F& f) -> Line {
                   return fmt::format("{} drops a danger zone on {} at {}", f["node"], f["target"],
                                      f.Place("position"));
               },
               nullptr},
    RecordKind{RecordType::Blast, "blast", true,
               [](const F& f) -> Line {
                   // The target is read only for a hit, so a miss needs no such field.
                   return fmt::format("{}'s danger zone at {} blasts: {}", f["node"], f.Place("position"),
                                      f["hit"] == "true" ? fmt::format("{} is hit", f["target"])
                                                         : std::string("nobody in it"));
               },
               [](const F& f, Memory&) -> Line {
                   return f["hit"] == "true"
                              ? Line(fmt::format("{}'s danger zone hits {}", f["node"], f["target"]))
                              : std::nullopt;
               }},
    RecordKind{RecordType::Autopilot, "autopilot", true,
               [](const F& f) -> Line { return fmt::format("autopilot: {}", f["intent"]); }, nullptr},
    RecordKind{RecordType::Stuck, "stuck", true,
               [](const F& f) -> Line { return fmt::format("STUCK: {}", f["where"]); },
               [](const F& f, Memory&) -> Line { return fmt::format("STUCK: {}", f["where"]); }},
};

// Runs while compiling. Each row has to stand at the index of its type, and the number of rows has
// to match the last type, Stuck; a type added behind Stuck has to take its place in the last line
// here.
constexpr bool InTypeOrder() {
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (static_cast<std::size_t>(kKinds[i].type) != i) {
            return false;
        }
    }
    return kKinds.size() == static_cast<std::size_t>(RecordType::Stuck) + 1;
}
// Record indexes the table by type, so a row out of place would give records the name of another
// kind; the build stops instead.
static_assert(InTypeOrder(), "one row for each record type, in the order of RecordType");

}  // namespace

// Only the type's name is filled in. The frame and time stay 0 and the fields stay empty until the
// caller sets them.
RunEvent Record(RecordType type) {
    RunEvent event;
    event.type = kKinds[static_cast<std::size_t>(type)].name;
    return event;
}

std::string RecordFields::TextOf(const RunEvent::Value& value) {
    // Picks the format by the type held. The types without a branch of their own (std::int64_t,
    // float and double) go to the last one, where fmt writes a floating-point number with the
    // fewest digits that give the same value back.
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, bool>) {
                // The table's rows compare with these exact words, as in f["shown"] == "true";
                // another spelling would turn those tests false.
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, glm::vec2>) {
                return fmt::format("({}, {})", v.x, v.y);
            } else if constexpr (std::is_same_v<V, glm::vec3>) {
                return fmt::format("({}, {}, {})", v.x, v.y, v.z);
            } else {
                return fmt::format("{}", v);
            }
        },
        value);
}

std::string RecordFields::operator[](std::string_view name) const {
    return Text(event.Find(name));
}

// Wants a glm::vec3: any other type, glm::vec2 included, gives "?" like a missing field.
std::string RecordFields::Place(std::string_view name) const {
    const RunEvent::Value* value = event.Find(name);
    if (value == nullptr || !std::holds_alternative<glm::vec3>(*value)) {
        return "?";
    }
    const glm::vec3& v = std::get<glm::vec3>(*value);
    // A place of (12.34, 0, -5.67) becomes "(12.3, 0.0, -5.7)".
    return fmt::format("({:.1f}, {:.1f}, {:.1f})", v.x, v.y, v.z);
}

// Goes through the rows in order; the name must match exactly. The pointer leads into the constant
// table, so it stays valid for the whole run and is not the caller's to delete. An unknown name
// gives null, which the caller has to check for.
const RecordKind* FindRecordKind(std::string_view name) {
    for (const RecordKind& kind : kKinds) {
        if (kind.name == name) {
            return &kind;
        }
    }
    return nullptr;
}

}  // namespace TheGame::Sim
