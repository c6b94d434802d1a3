/*
 * Reads a JSON list of input events into a script ordered by time, and writes a script back as
 * such a list. Load and Add both keep equal times in the order the events came, and TakeDue relies
 * on that ordering because it stops at the first event that is not yet due. Load goes on past a
 * faulty entry to gather further faults, and gives a script only when it added none.
 */
#include "session/InputScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/data/JsonBuilder.h"
#include "platform/data/JsonDocument.h"
#include "platform/data/JsonObjectReader.h"

namespace TheGame::Session {

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file,
                                             std::vector<Engine::JsonError>& errors) {
    // The caller's list may already hold errors, so success is judged at the end by whether it
    // grew, not by whether it is empty.
    const std::size_t before = errors.size();
    Engine::JsonDocument document = Engine::JsonDocument::ReadFile(file);
    if (!document.Ok()) {
        errors.push_back(document.Error());
        return std::nullopt;
    }
    Engine::JsonObjectReader root(document.Root(), errors);
    std::optional<Engine::JsonValue> list = root.RequiredMember("events");
    root.Finish();
    if (list && !list->IsArray()) {
        errors.push_back(
            list->Error("expected an array of input events, found " + std::string(list->KindName())));
    }
    InputScript script;
    for (std::size_t i = 0; list && list->IsArray() && i < list->Size(); ++i) {
        const Engine::JsonValue item = *list->At(i);
        Engine::JsonObjectReader reader(item, errors);
        if (!reader.IsObject()) {
            continue;
        }
        Event event;
        event.source = item.Source() + ": " + item.Pointer();
        reader.Required("time", event.time);
        // The comparison is negated so that a NaN fails it as well. A NaN let through would leave
        // the sort below without a valid order.
        if (!(event.time >= 0.0) || !std::isfinite(event.time)) {
            reader.Fault("time", "the time is a number of seconds, 0 or more");
        }
        const bool joystick = reader.Optional("joystick", event.node);
        std::string pressed;
        const bool press = reader.Optional("press", pressed);
        // Equal flags mean that both members are there or neither is.
        if (joystick == press) {
            errors.push_back(
                item.Error("an input event has either \"joystick\" (with \"axes\") or \"press\""));
        } else if (joystick) {
            event.kind = Event::Kind::Joystick;
            std::optional<Engine::JsonValue> axes = reader.RequiredMember("axes");
            double x = 0.0;
            double y = 0.0;
            bool read = false;
            if (axes && axes->IsArray() && axes->Size() == 2) {
                const std::optional<double> first = axes->At(0)->GetDouble();
                const std::optional<double> second = axes->At(1)->GetDouble();
                read = first.has_value() && second.has_value();
                x = first.value_or(0.0);
                y = second.value_or(0.0);
            }
            if (axes && !read) {
                errors.push_back(axes->Error("expected the two joystick axes [x, y], each in -1..1"));
            } else if (axes && (std::abs(x) > 1.0 || std::abs(y) > 1.0)) {
                // The range is tested on the doubles, before narrowing: 1.00000001 is refused
                // here, but as a float it would round to 1 and pass.
                errors.push_back(axes->Error("the joystick axes lie in -1..1"));
            } else if (axes) {
                event.axes = glm::vec2(static_cast<float>(x), static_cast<float>(y));
            }
        } else {
            event.kind = Event::Kind::Press;
            event.node = pressed;
        }
        reader.Finish();
        // A faulty event is added as well; the count check after the loop then drops the whole
        // script.
        script.events.push_back(std::move(event));
    }
    if (errors.size() != before) {
        return std::nullopt;
    }
    // The sort must be stable: events at times 2, 1, 1 become 1, 1, 2 with the two at 1 still in
    // file order.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return script;
}

void InputScript::Add(Event event) {
    // Finds the first event that is strictly later. With times 1, 2, 2, 3 a new event at 2 goes in
    // at index 3, behind its equals and before the 3.
    const auto after = std::upper_bound(events.begin(), events.end(), event.time,
                                        [](double time, const Event& e) { return time < e.time; });
    events.insert(after, std::move(event));
}

namespace {

// The shortest text that reads back to the same float: [0.7, 1] rather than [0.699999988079071, 1].
double Shortest(float value) {
    // The float is printed with the fewest digits that identify it, and those digits are read as a
    // double, so Load's narrowing gives the same float again. Should the reading fail, `read`
    // keeps the plain widened value.
    const std::string text = fmt::format("{}", value);
    double read = static_cast<double>(value);
    std::from_chars(text.data(), text.data() + text.size(), read);
    return read;
}

}  // namespace

// `source` is not written, since Load makes a new one from the place in the file. An empty script
// gives a list that opens and closes on one line.
std::string InputScript::ToText() const {
    std::string text = "{\"events\": [";
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& event = events[i];
        Engine::JsonBuilder item = Engine::JsonBuilder::Object();
        item.Set("time", event.time);
        if (event.kind == Event::Kind::Joystick) {
            item.Set("joystick", event.node);
            item.Set("axes",
                     Engine::JsonBuilder::Array().Add(Shortest(event.axes.x)).Add(Shortest(event.axes.y)));
        } else {
            item.Set("press", event.node);
        }
        text += (i == 0 ? "\n    " : ",\n    ") + item.Dump();
    }
    text += events.empty() ? "]}\n" : "\n]}\n";
    return text;
}

}  // namespace TheGame::Session
