/*
 * Turns the events of a run into lines of text, one event at a time, in one of two styles. Write
 * is the entry: in story mode it hands the event to Story, which tells only the turning points of
 * the game; otherwise it prints nearly everything. The full style holds back a message to count
 * its repeats within a frame, so Finish has to be called after the last event or the held line is
 * lost. Story carries its own memory from event to event, and therefore needs them in the order
 * they happened.
 */
#include "sim/TimelineWriter.h"

#include <fmt/format.h>

#include <glm/glm.hpp>
#include <utility>

namespace TheGame::Sim {

namespace {

// Gives any field value as text. A missing field becomes "?", which keeps the line readable and
// also makes comparisons such as field("hit") == "true" come out false when the field is absent.
std::string Text(const RunEvent::Value* value) {
    if (value == nullptr) {
        return "?";
    }
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, bool>) {
                // The writers below compare with these exact words to test flags, so changing them
                // would change which branches are taken.
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, glm::vec2>) {
                return fmt::format("({}, {})", v.x, v.y);
            } else if constexpr (std::is_same_v<V, glm::vec3>) {
                return fmt::format("({}, {}, {})", v.x, v.y, v.z);
            } else {
                // What is left are the numbers, printed in the shortest form that reads back as
                // the same value: 0.5 stays "0.5".
                return fmt::format("{}", v);
            }
        },
        *value);
}

// The saved values a player knows by another name.
std::string FieldLabel(const std::string& field) {
    // Used for display in the full timeline only; Story compares the raw names.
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

// A place as a designer reads it: one decimal is enough on a level's scale.
std::string Place(const RunEvent::Value* value) {
    // A value of another type gives "?" as well, since std::get would throw on it. A vector of
    // 1.26, 0 and -3.04 reads "(1.3, 0.0, -3.0)".
    if (value == nullptr || !std::holds_alternative<glm::vec3>(*value)) {
        return "?";
    }
    const glm::vec3& v = std::get<glm::vec3>(*value);
    return fmt::format("({:.1f}, {:.1f}, {:.1f})", v.x, v.y, v.z);
}

// Triggers of every hit: the health lines already tell them.
bool IsHitTrigger(const std::string& name) {
    return name == "Attack" || name == "GetDamage";
}

}  // namespace

// Right-aligns the time in nine columns with three decimals, so 12.5 is printed as "   12.500".
// The column header written at the start uses the same width.
void TimelineWriter::Line(double time, const std::string& text) {
    out << fmt::format("{:9.3f}  {}\n", time, text);
}

// Prints the held message, if there is one, and forgets it. Calling it with nothing held does
// nothing, so callers need no check of their own.
void TimelineWriter::FlushMessages() {
    if (!messages) {
        return;
    }
    // The line carries the time of the first of the repeats, which all fall in the same frame.
    Line(messages->time, messages->count > 1
                             ? fmt::format("message {} (x{})", messages->name, messages->count)
                             : fmt::format("message {}", messages->name));
    messages.reset();
}

// Tells the run as a player would follow it. Many branches test a field besides the type, and an
// event that passes no branch is dropped without a word, so a new kind of event stays out of the
// story until it gets a branch here.
void TimelineWriter::Story(const RunEvent& event) {
    const auto field = [&](std::string_view name) { return Text(event.Find(name)); };
    const std::string& type = event.type;
    if (type == "start") {
        out << fmt::format("thegame-sim: {} (seed {})\n", field("scene"), field("seed"));
    } else if (type == "scene") {
        // A level that loads right after the same level was left is a new stage of it, not a new
        // level. After the first completed stage, leaving and loading the same name gives "loaded
        // again for stage 2".
        const std::string name = field("name");
        Line(event.time,
             name == levelLeft
                 ? fmt::format("level {} loaded again for stage {}: a new hero, a new boss, fresh "
                               "bandits",
                               name, stagesCompleted + 1)
                 : fmt::format("level {} loaded", name));
        // Cleared after any scene load, so the next load counts as a repeat only if another unload
        // comes before it.
        levelLeft.clear();
    } else if (type == "unload") {
        levelLeft = field("name");
        Line(event.time, fmt::format("level {} left", levelLeft));
    } else if (type == "loading" && field("again") == "true") {
        Line(event.time, "the loading screen shows: the level switches");
    } else if (type == "spawned") {
        Line(event.time, fmt::format("{} spawned at {}", field("node"), Place(event.Find("position"))));
    } else if (type == "death") {
        // Only the presence of the `hero` field counts here, not its value.
        Line(event.time, event.Find("hero") ? fmt::format("{} is beaten: the hero loses what he carried", field("node"))
                                            : fmt::format("{} is beaten", field("node")));
    } else if (type == "revive") {
        Line(event.time, fmt::format("{} is back on his feet at {}", field("node"), Place(event.Find("position"))));
    } else if (type == "stacked") {
        Line(event.time, fmt::format("{} stacked on the hero's back", field("node")));
    } else if (type == "delivery") {
        Line(event.time, fmt::format("{} delivered to the police: +{} coins", field("node"), field("coins")));
    } else if (type == "purchase") {
        Line(event.time, fmt::format("bought {} level {} for {} coins", field("row"), field("level"), field("price")));
    } else if (type == "tutor") {
        const std::string text = field("text");
        // Only a text that is really empty counts as cleared; a missing field would arrive as "?"
        // and be quoted.
        Line(event.time, text.empty() ? std::string("tutor text cleared") : fmt::format("tutor text \"{}\"", text));
    } else if (type == "message" && field("name") == "OpenBossRequest") {
        // The request may come again while the stage lasts; the flag lets just the first one
        // through, until a change of currentStage resets it. The test sits inside the branch so
        // that repeats end here.
        if (!std::exchange(bossOpened, true)) {
            Line(event.time, "the stage's goal is reached: the boss opens");
        }
    } else if (type == "message" && field("name") == "BossDieMessage") {
        Line(event.time, "the boss is beaten: the jump points open");
    } else if (type == "hook") {
        Line(event.time, fmt::format("{} shoots the hook up the skyscraper", field("node")));
    } else if (type == "climb" && field("phase") == "end") {
        Line(event.time, fmt::format("{} climbs onto the roof at {}: the fight with the boss", field("node"),
                                     Place(event.Find("position"))));
    } else if (type == "jump" && field("phase") == "start") {
        Line(event.time, fmt::format("{} jumps down from {}", field("node"), Place(event.Find("position"))));
    } else if (type == "jump" && field("phase") == "end") {
        Line(event.time, fmt::format("{} lands at {}", field("node"), Place(event.Find("position"))));
    } else if (type == "blast" && field("hit") == "true") {
        Line(event.time, fmt::format("{}'s danger zone hits {}", field("node"), field("target")));
    } else if (type == "value" && field("field") == "currentStage") {
        // The next stage has its own boss, so its opening may be announced again.
        bossOpened = false;
        if (const RunEvent::Value* value = event.Find("value");
            value != nullptr && std::holds_alternative<std::int64_t>(*value)) {
            // Kept for the "loaded again" line of a later scene event. A value that is not a
            // 64-bit integer leaves the last known number in place.
            stagesCompleted = std::get<std::int64_t>(*value);
        }
        Line(event.time, fmt::format("stage {} completed", field("value")));
    } else if (type == "value" && field("field") == "currentPass") {
        // Prints nothing; it only notes the frame for the currentLevel branch that follows.
        passRoseIn = event.frame;
    } else if (type == "value" && field("field") == "currentLevel" && passRoseIn == event.frame) {
        Line(event.time, fmt::format("level advanced to {}", field("value")));
    } else if (type == "value" && field("field") == "tutorialCompleted" && field("value") == "true") {
        Line(event.time, "tutorial completed");
    } else if (type == "tile" && field("look") == "open") {
        // Only openings are told, and the stage is named only when the event has one.
        Line(event.time, fmt::format("{} {} opens", event.Find("stage") ? fmt::format("stage {} tile", field("stage")) : "tile",
                                     field("node")));
    } else if (type == "win") {
        Line(event.time, field("shown") == "true" ? "win screen shown: every stage of the level completed"
                                                  : "win screen closed: on to the next level");
    } else if (type == "stuck") {
        Line(event.time, fmt::format("STUCK: {}", field("where")));
    } else if (type == "end") {
        // The event's own frame number serves as the count of frames. Like the opening line, it
        // has no time column.
        out << fmt::format("end of run: {} frames, {:.3f} s of game time\n", event.frame, event.time);
    }
}

// Handles one event. In the full style the order of the first steps matters: messages are grouped,
// positions skipped, and any other event first pushes out the held message, so the lines keep the
// order of the events.
void TimelineWriter::Write(const RunEvent& event) {
    // Story mode leaves before the grouping, so no message is ever held in it.
    if (story) {
        Story(event);
        return;
    }
    const auto field = [&](std::string_view name) { return Text(event.Find(name)); };
    if (event.type == "message") {
        const std::string name = field("name");
        // Only neighbours are merged: A, A, B, A in one frame gives "message A (x2)", "message B"
        // and "message A". The same name in the next frame starts a new line.
        if (messages && messages->frame == event.frame && messages->name == name) {
            ++messages->count;
            return;
        }
        FlushMessages();
        messages = Repeated{event.frame, event.time, name, 1};
        return;
    }
    // Returns before the flush, so a position between two equal messages does not split their
    // count.
    if (event.type == "position") {
        return;  // every frame: for the trace, not for reading
    }
    FlushMessages();
    if (event.type == "start") {
        // The frame time is printed only if it is stored as a double, and as 0 otherwise. Six
        // significant digits turn a sixtieth of a second into 0.0166667.
        const RunEvent::Value* frameTime = event.Find("frameTime");
        out << fmt::format("thegame-sim: {} (seed {}, {} frames of {:.6g} s)\n", field("scene"),
                           field("seed"), field("frames"),
                           frameTime != nullptr && std::holds_alternative<double>(*frameTime)
                               ? std::get<double>(*frameTime)
                               : 0.0);
        out << fmt::format("{:>9}  {}\n", "time", "event");
    } else if (event.type == "scene") {
        Line(event.time, fmt::format("scene {} loaded", field("name")));
    } else if (event.type == "log") {
        Line(event.time, fmt::format("log \"{}\"", field("text")));
    } else if (event.type == "value") {
        Line(event.time,
             fmt::format("{} {} -> {}", FieldLabel(field("field")), field("previous"), field("value")));
    } else if (event.type == "save") {
        // The `error` field marks a failed save by being there at all.
        Line(event.time, event.Find("error") ? fmt::format("save FAILED: {}", field("error")) : "saved");
    } else if (event.type == "input") {
        std::string text;
        // An input event without `press` is a joystick move. For both kinds a `problem` field
        // means that the step was skipped, and it is looked at before `taken`.
        if (!event.Find("press")) {
            text = fmt::format("joystick {} {}", field("joystick"), field("axes"));
            if (event.Find("problem")) {
                text += fmt::format(" (skipped: {})", field("problem"));
            }
        } else if (event.Find("problem")) {
            text = fmt::format("pressed {}: skipped ({})", field("press"), field("problem"));
        } else {
            const RunEvent::Value* taken = event.Find("taken");
            // A missing or non-boolean `taken` counts as false, so the line then says the press
            // was ignored.
            const bool did =
                taken != nullptr && std::holds_alternative<bool>(*taken) && std::get<bool>(*taken);
            text = did ? fmt::format("pressed {}: did something", field("press"))
                       : fmt::format("pressed {}: ignored (the button is hidden or not interactable)",
                                     field("press"));
        }
        Line(event.time, text);
    } else if (event.type == "instance") {
        Line(event.time, fmt::format("{} appears at {} ({})", field("node"), Place(event.Find("position")),
                                     field("template")));
    } else if (event.type == "destroyed") {
        Line(event.time, fmt::format("{} is gone", field("node")));
    } else if (event.type == "health") {
        Line(event.time, fmt::format("{} health {}", field("node"), field("value")));
    } else if (event.type == "death") {
        Line(event.time,
             fmt::format("{} dies{}", field("node"), field("limp") == "true" ? " and goes limp" : ""));
    } else if (event.type == "revive") {
        Line(event.time, fmt::format("{} revives at {}", field("node"), Place(event.Find("position"))));
    } else if (event.type == "animation") {
        const std::string name = field("name");
        // With a value it is a switch that goes on or off; without one it is a trigger, shown with
        // an exclamation mark unless it belongs to a hit.
        if (event.Find("value")) {
            Line(event.time,
                 fmt::format("{} {} {}", field("node"), name, field("value") == "true" ? "on" : "off"));
        } else if (!IsHitTrigger(name)) {
            Line(event.time, fmt::format("{} {}!", field("node"), name));
        }
    } else if (event.type == "corner") {
        Line(event.time, fmt::format("{} heads for corner {}", field("node"), field("corner")));
    } else if (event.type == "facing") {
        Line(event.time, fmt::format("{} turns to {}°", field("node"), field("yaw")));
    } else if (event.type == "unload") {
        Line(event.time, fmt::format("scene {} unloaded", field("name")));
    } else if (event.type == "loading") {
        Line(event.time, field("shown") == "true" ? "loading screen shown" : "loading screen hidden");
    } else if (event.type == "tutor") {
        const std::string text = field("text");
        Line(event.time,
             text.empty() ? std::string("tutor text cleared") : fmt::format("tutor text \"{}\"", text));
    } else if (event.type == "progress") {
        const RunEvent::Value* fill = event.Find("fill");
        // The fill is a fraction, so 0.25 reads "25%". It has to be stored as a float; anything
        // else prints 0%.
        Line(event.time,
             fmt::format("progress bar {:.0f}%", fill != nullptr && std::holds_alternative<float>(*fill)
                                                     ? std::get<float>(*fill) * 100.0f
                                                     : 0.0f));
    } else if (event.type == "tile") {
        const std::string stage = event.Find("stage") ? fmt::format("stage {} tile", field("stage")) : "tile";
        Line(event.time,
             fmt::format("{} {} {}", stage, field("node"), field("look") == "open" ? "opens" : "closes"));
    } else if (event.type == "delivery") {
        Line(event.time, fmt::format("{} delivered to the police: +{} coins", field("node"), field("coins")));
    } else if (event.type == "guide") {
        // No goal means that the arrow has nothing to point at and is hidden.
        Line(event.time, event.Find("goal") ? fmt::format("guide arrow points at {}", field("goal"))
                                            : std::string("guide arrow hidden"));
    } else if (event.type == "panel") {
        Line(event.time, field("open") == "true" ? "upgrade panel opens" : "upgrade panel closes");
    } else if (event.type == "autopilot") {
        Line(event.time, fmt::format("autopilot: {}", field("intent")));
    } else if (event.type == "stuck") {
        Line(event.time, fmt::format("STUCK: {}", field("where")));
    } else if (event.type == "hook") {
        Line(event.time, fmt::format("{} shoots the hook up to {}", field("node"), Place(event.Find("aim"))));
    } else if (event.type == "climb" || event.type == "jump") {
        // Climb and jump share one line, and any phase other than "start" reads as the end.
        const bool start = field("phase") == "start";
        Line(event.time, fmt::format("{} {} {} at {}", field("node"), start ? "starts" : "ends",
                                     event.type == "climb" ? "the climb" : "the jump down",
                                     Place(event.Find("position"))));
    } else if (event.type == "zone") {
        Line(event.time, fmt::format("{} drops a danger zone on {} at {}", field("node"), field("target"),
                                     Place(event.Find("position"))));
    } else if (event.type == "blast") {
        // Tells misses too, whereas Story keeps only the blasts that hit.
        Line(event.time,
             fmt::format("{}'s danger zone at {} blasts: {}", field("node"), Place(event.Find("position")),
                         field("hit") == "true" ? fmt::format("{} is hit", field("target"))
                                                : std::string("nobody in it")));
    } else if (event.type == "zoom") {
        Line(event.time, fmt::format("camera {} zoom level {}", field("node"), field("level")));
    } else if (event.type == "obstacle") {
        Line(event.time, field("faded") == "true"
                             ? fmt::format("{} fades out of the camera's way", field("node"))
                             : fmt::format("{} shows again", field("node")));
    } else if (event.type == "building") {
        // Two changes share this type: with `look` the building changed its appearance, otherwise
        // its roof moved and `roof` completes the sentence.
        if (event.Find("look")) {
            Line(event.time, fmt::format("building {} shows its {} look", field("node"), field("look")));
        } else {
            Line(event.time, fmt::format("building {}'s roof slides {}", field("node"), field("roof")));
        }
    } else if (event.type == "end") {
        out << fmt::format("end of run: {} frames, {:.3f} s of game time\n", event.frame, event.time);
    } else {
        // A type without a branch is still shown, as its name and its fields in stored order, such
        // as "door id=4 open=true". New events therefore appear in the full timeline without any
        // change here.
        std::string text = event.type;
        for (const auto& [name, value] : event.fields) {
            text += fmt::format(" {}={}", name, Text(&value));
        }
        Line(event.time, text);
    }
}

// To be called once the events are over: it writes a message still waiting for repeats, then
// flushes the stream so the text is out before the caller goes on.
void TimelineWriter::Finish() {
    FlushMessages();
    out.flush();
}

}  // namespace TheGame::Sim
