/*
 * Boils the events of a run down to a Result: when its milestones were first reached, and its
 * coins, purchases and deaths. Write takes the events one at a time, in the order they happened,
 * and sorts them by type; for a "value" event the field's name decides. ToJson and FromJson carry
 * a Result to text and back, so they have to agree on the names and on which entries may be
 * absent.
 */
#include "sim/RunSummary.h"

#include <fmt/format.h>

#include <limits>

#include "platform/data/JsonBuilder.h"
#include "platform/data/JsonObjectReader.h"
#include "platform/data/JsonValue.h"

namespace TheGame::Sim {

namespace {

// Gives a pointer into the event, good only as long as the event's fields are unchanged, or null
// when the field is missing or holds another type. Numbers are not converted.
template <typename T>
const T* As(const RunEvent& event, std::string_view field) {
    const RunEvent::Value* value = event.Find(field);
    return value != nullptr ? std::get_if<T>(value) : nullptr;
}

}  // namespace

RunSummary::RunSummary(std::uint32_t seed) {
    result.seed = seed;
}

void RunSummary::Write(const RunEvent& event) {
    // Comes before the type is looked at, so that even events the rest passes over hand on their
    // time.
    SetPlayed(event.time);
    if (event.type == "death") {
        const bool* hero = As<bool>(event, "hero");
        result.deaths += hero != nullptr && *hero ? 1 : 0;
        return;
    }
    if (event.type == "win") {
        const bool* shown = As<bool>(event, "shown");
        if (shown != nullptr && *shown && !result.levelComplete) {
            result.levelComplete = event.time;
            Advanced(event.time);
        }
        return;
    }
    if (event.type == "purchase") {
        const std::string* row = As<std::string>(event, "row");
        const std::int64_t* level = As<std::int64_t>(event, "level");
        if (row != nullptr && level != nullptr) {
            // try_emplace keeps the first time when the same row and level come again.
            result.purchases.try_emplace({*row, static_cast<int>(*level)}, event.time);
        }
        return;
    }
    if (event.type != "value") {
        return;
    }
    const std::string* field = As<std::string>(event, "field");
    if (field == nullptr) {
        return;
    }
    if (*field == "firstArrested" || *field == "tutorialCompleted") {
        const bool* value = As<bool>(event, "value");
        // Both fields share the steps below; the reference picks which time they fill, and a time
        // once set is kept.
        std::optional<double>& reached = *field == "firstArrested" ? result.firstArrest : result.tutorialEnd;
        if (value != nullptr && *value && !reached) {
            reached = event.time;
            Advanced(event.time);
        }
        return;
    }
    // The remaining fields are whole numbers weighed against their previous value, so both have to
    // be there.
    const std::int64_t* value = As<std::int64_t>(event, "value");
    const std::int64_t* previous = As<std::int64_t>(event, "previous");
    if (value == nullptr || previous == nullptr) {
        return;
    }
    if (*field == "currentCoins") {
        // The balance follows each change, the earned sum only the rises: going from 10 to 15, to
        // 5, to 8 leaves coins at 8 and adds 5 + 3 = 8 to coinsEarned.
        result.coins = *value;
        if (*value > *previous) {
            result.coinsEarned += *value - *previous;
            Advanced(event.time);
        }
    } else if (*field == "currentStage" && *value > *previous) {
        // A jump over several stages gives each one the same time: from 1 to 3 sets stages 2 and
        // 3. A stage already reached keeps its first time.
        for (int stage = static_cast<int>(*previous) + 1; stage <= *value; ++stage) {
            result.stages.try_emplace(stage, event.time);
        }
        Advanced(event.time);
    } else if (*field == "currentPass" && *value > *previous && !result.passed) {
        // A completed level raises the pass; the saved level alone also changes when a fresh
        // player's level 0 is first named (the reload after a stage saves the level in play).
        result.passed = event.time;
        Advanced(event.time);
    }
}

std::string RunSummary::Result::ToJson() const {
    // Doubles are written in their shortest exact form, so a result read back equals the one written.
    Engine::JsonBuilder json = Engine::JsonBuilder::Object();
    json.Set("seed", static_cast<std::int64_t>(seed));
    // A milestone that was not reached is left out instead of written as null; FromJson reads
    // these names as optional.
    const auto time = [&json](std::string_view name, const std::optional<double>& value) {
        if (value) {
            json.Set(name, *value);
        }
    };
    time("firstArrest", firstArrest);
    time("tutorialEnd", tutorialEnd);
    Engine::JsonBuilder stageTimes = Engine::JsonBuilder::Array();
    for (const auto& [count, at] : stages) {
        stageTimes.Add(Engine::JsonBuilder::Object().Set("stage", count).Set("time", at));
    }
    json.Set("stages", std::move(stageTimes));
    time("levelComplete", levelComplete);
    time("passed", passed);
    json.Set("deaths", deaths).Set("coins", coins).Set("coinsEarned", coinsEarned);
    Engine::JsonBuilder bought = Engine::JsonBuilder::Array();
    for (const auto& [what, at] : purchases) {
        bought.Add(
            Engine::JsonBuilder::Object().Set("row", what.first).Set("level", what.second).Set("time", at));
    }
    json.Set("purchases", std::move(bought));
    json.Set("stage", stage).Set("played", played).Set("lastProgress", lastProgress).Set("gaveUp", gaveUp);
    return json.Dump();
}

std::optional<RunSummary::Result> RunSummary::Result::FromJson(const Engine::JsonValue& value,
                                                               std::vector<Engine::JsonError>& errors) {
    // The caller's list may hold faults already; only those added from here on decide the outcome.
    const std::size_t before = errors.size();
    Result read;
    Engine::JsonObjectReader reader(value, errors);
    // Read into 64 bits first, so that a negative or too large number is seen before the cast:
    // 4294967296 would wrap to 0.
    std::int64_t seed = 0;
    if (reader.Required("seed", seed) && (seed < 0 || seed > std::numeric_limits<std::uint32_t>::max())) {
        reader.Fault("seed", "not a seed (a whole number from 0 to 4294967295)");
    }
    read.seed = static_cast<std::uint32_t>(seed);
    const auto time = [&reader](std::string_view name, std::optional<double>& out) {
        double at = 0.0;
        if (reader.Optional(name, at)) {
            out = at;
        }
    };
    time("firstArrest", read.firstArrest);
    time("tutorialEnd", read.tutorialEnd);
    time("levelComplete", read.levelComplete);
    time("passed", read.passed);
    const auto list = [&reader, &errors](std::string_view name, auto readOne) {
        const std::optional<Engine::JsonValue> items = reader.RequiredMember(name);
        if (items && !items->IsArray()) {
            errors.push_back(items->Error(fmt::format("expected an array, found {}", items->KindName())));
            return;
        }
        for (std::size_t i = 0; items && i < items->Size(); ++i) {
            Engine::JsonObjectReader item(*items->At(i), errors);
            readOne(item);
            item.Finish();
        }
    };
    list("stages", [&read](Engine::JsonObjectReader& item) {
        int count = 0;
        double at = 0.0;
        // The single & evaluates both sides, so that an entry with two faults has both looked at;
        // && would stop at the first.
        if (item.Required("stage", count) & item.Required("time", at)) {
            read.stages[count] = at;
        }
    });
    list("purchases", [&read](Engine::JsonObjectReader& item) {
        std::string row;
        int level = 0;
        double at = 0.0;
        if (item.Required("row", row) & item.Required("level", level) & item.Required("time", at)) {
            read.purchases[{row, level}] = at;
        }
    });
    reader.Required("deaths", read.deaths);
    reader.Required("coins", read.coins);
    reader.Required("coinsEarned", read.coinsEarned);
    reader.Required("stage", read.stage);
    reader.Required("played", read.played);
    reader.Required("lastProgress", read.lastProgress);
    reader.Required("gaveUp", read.gaveUp);
    reader.Finish();
    // Tested only after the whole object is read, so that the caller gets its faults together; one
    // new fault is enough to give no Result.
    if (errors.size() != before) {
        return std::nullopt;
    }
    return read;
}

}  // namespace TheGame::Sim
