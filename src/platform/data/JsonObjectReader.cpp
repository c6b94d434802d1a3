/*
 * Turns JSON values into C++ fields and appends every fault to a list the caller owns. The
 * ReadJson overloads write their output only on success, which is what lets defaults survive.
 * JsonObjectReader looks members up through Find, which also remembers each name asked for; Finish
 * compares those names with the members present, so it has to come after the last read.
 */
#include "platform/data/JsonObjectReader.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/data/NameSuggestion.h"

namespace Engine {

namespace {

// "a string (\"3\")": the kind, and the value itself when it is short enough to help.
std::string Found(const JsonValue& value) {
    std::string text(value.KindName());
    // Arrays and objects are ruled out before Dump, so a large subtree is not turned into text
    // only to be found too long. Null has no value beyond its kind.
    if (!value.IsArray() && !value.IsObject() && !value.IsNull()) {
        const std::string dumped = value.Dump();
        if (dumped.size() <= 40) {
            text += " (" + dumped + ")";
        }
    }
    return text;
}

// Returns false every time, so that a reader can note the fault and report failure in one
// statement.
bool WrongType(const JsonValue& value, std::string_view expected, std::vector<JsonError>& errors) {
    errors.push_back(value.Error("expected " + std::string(expected) + ", found " + Found(value)));
    return false;
}

}  // namespace

bool ReadJson(const JsonValue& value, bool& out, std::vector<JsonError>& errors) {
    if (std::optional<bool> read = value.GetBool()) {
        out = *read;
        return true;
    }
    return WrongType(value, "a boolean", errors);
}

bool ReadJson(const JsonValue& value, int& out, std::vector<JsonError>& errors) {
    if (std::optional<int> read = value.GetInt()) {
        out = *read;
        return true;
    }
    // An integer that gave no int lies outside its range, such as 3000000000 where int has 32
    // bits. Testing this first avoids the puzzling message that an integer was expected and an
    // integer found.
    if (value.IsInteger()) {
        errors.push_back(value.Error("the integer " + value.Dump() + " is out of range"));
        return false;
    }
    return WrongType(value, "an integer", errors);
}

bool ReadJson(const JsonValue& value, std::int64_t& out, std::vector<JsonError>& errors) {
    if (std::optional<std::int64_t> read = value.GetInt64()) {
        out = *read;
        return true;
    }
    if (value.IsInteger()) {
        errors.push_back(value.Error("the integer " + value.Dump() + " is out of range"));
        return false;
    }
    return WrongType(value, "an integer", errors);
}

bool ReadJson(const JsonValue& value, float& out, std::vector<JsonError>& errors) {
    if (std::optional<double> read = value.GetDouble()) {
        // The range is tested as a double because converting a value beyond float's range is
        // undefined. 1e39 is refused, the largest float being about 3.4e38; digits a float cannot
        // hold are rounded away without a fault.
        if (std::fabs(*read) > static_cast<double>(std::numeric_limits<float>::max())) {
            errors.push_back(value.Error("the number " + value.Dump() + " is out of range"));
            return false;
        }
        out = static_cast<float>(*read);
        return true;
    }
    return WrongType(value, "a number", errors);
}

bool ReadJson(const JsonValue& value, double& out, std::vector<JsonError>& errors) {
    if (std::optional<double> read = value.GetDouble()) {
        out = *read;
        return true;
    }
    return WrongType(value, "a number", errors);
}

bool ReadJson(const JsonValue& value, std::string& out, std::vector<JsonError>& errors) {
    if (std::optional<std::string> read = value.GetString()) {
        out = std::move(*read);
        return true;
    }
    return WrongType(value, "a string", errors);
}

// The error count is taken before the type check, so a value that is not an object makes Finish
// return false. The sink is held by reference and must outlive the reader.
JsonObjectReader::JsonObjectReader(JsonValue value, std::vector<JsonError>& sink)
    : object(std::move(value)), errors(sink), errorsBefore(sink.size()) {
    if (!object.IsObject()) {
        WrongType(object, "an object", errors);
    }
}

std::optional<JsonValue> JsonObjectReader::Find(std::string_view name, bool required) {
    // Recorded before the look-up, so a member of the wrong type is not reported again as unknown,
    // and a missing one can still be suggested for a misspelt name.
    known.emplace(name);
    // The constructor has already noted this fault; a missing-member fault for each required name
    // would only bury it.
    if (!object.IsObject()) {
        return std::nullopt;
    }
    std::optional<JsonValue> member = object.Member(name);
    if (!member && required) {
        errors.push_back(object.Error("missing member \"" + std::string(name) + "\""));
    }
    return member;
}

std::optional<JsonValue> JsonObjectReader::OptionalMember(std::string_view name) {
    return Find(name, false);
}

std::optional<JsonValue> JsonObjectReader::RequiredMember(std::string_view name) {
    return Find(name, true);
}

void JsonObjectReader::Fault(std::string_view name, std::string message) {
    // A member that is absent, perhaps because a default applied, has no place of its own, so the
    // fault goes to the object.
    std::optional<JsonValue> member = object.IsObject() ? object.Member(name) : std::nullopt;
    errors.push_back(member ? member->Error(std::move(message)) : object.Error(std::move(message)));
}

bool JsonObjectReader::Finish() {
    for (const std::string& name : object.MemberNames()) {
        if (!known.contains(name)) {
            // The members nobody asked for are most often typos of one that was asked for.
            const std::vector<std::string_view> candidates(known.begin(), known.end());
            // The candidates are views into the strings of known, which must not change while they
            // are in use.
            const std::string best = ClosestName(name, candidates);
            errors.push_back(
                object.Member(name)->Error("unknown member \"" + name + "\"" +
                                           (best.empty() ? "" : "; did you mean \"" + best + "\"?")));
        }
    }
    // The list may hold earlier faults, so only growth counts: with 2 at construction, 2 now gives
    // true and 3 gives false. Faults that nested readers add to the same list in between count
    // too.
    return errors.size() == errorsBefore;
}

}  // namespace Engine
