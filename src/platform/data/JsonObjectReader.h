#pragma once

// Reads the members of one JSON object into typed fields and notes every fault on the way: a
// member of the wrong type, a required member that is missing, and (at Finish) members that
// nobody asked for, which are usually typos. Faults are collected, never thrown.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/JsonError.h"
#include "platform/data/JsonValue.h"

namespace Engine {

/// A strict reader of one object. A field whose member is absent or of the wrong type keeps the
/// value it had, so that defaults set beforehand apply.
///
///     JsonObjectReader reader(value, errors);
///     reader.Optional("DefaultMoveSpeed", config.DefaultMoveSpeed);
///     reader.Required("Price", row.Price);
///     reader.Finish();
class JsonObjectReader {
public:
    /// Notes a fault at once when `value` is not an object; then every read finds nothing.
    JsonObjectReader(JsonValue value, std::vector<JsonError>& errors);

    bool IsObject() const { return object.IsObject(); }
    const JsonValue& Value() const { return object; }

    /// Reads a member when present; true when `out` was set. Supported types: bool, int,
    /// std::int64_t, float, double, std::string.
    template <typename T>
    bool Optional(std::string_view name, T& out);
    /// As Optional, and a missing member is a fault.
    template <typename T>
    bool Required(std::string_view name, T& out);

    /// A member of any type (an array, a nested object) for the caller to read further.
    std::optional<JsonValue> OptionalMember(std::string_view name);
    std::optional<JsonValue> RequiredMember(std::string_view name);

    /// Marks a member as known without reading it.
    void Accept(std::string_view name) { known.emplace(name); }

    /// Notes every member that was neither read nor accepted. Returns true when the object was
    /// read without any fault of its own.
    bool Finish();

    /// Notes a fault of the caller's own (a value out of range) at a member of this object.
    void Fault(std::string_view name, std::string message);

private:
    std::optional<JsonValue> Find(std::string_view name, bool required);

    JsonValue object;
    std::vector<JsonError>& errors;
    std::set<std::string, std::less<>> known;
    std::size_t errorsBefore;
};

/// Converts one value to a field type, or notes why it cannot.
bool ReadJson(const JsonValue& value, bool& out, std::vector<JsonError>& errors);
bool ReadJson(const JsonValue& value, int& out, std::vector<JsonError>& errors);
bool ReadJson(const JsonValue& value, std::int64_t& out, std::vector<JsonError>& errors);
bool ReadJson(const JsonValue& value, float& out, std::vector<JsonError>& errors);
bool ReadJson(const JsonValue& value, double& out, std::vector<JsonError>& errors);
bool ReadJson(const JsonValue& value, std::string& out, std::vector<JsonError>& errors);

template <typename T>
bool JsonObjectReader::Optional(std::string_view name, T& out) {
    std::optional<JsonValue> member = Find(name, false);
    return member.has_value() && ReadJson(*member, out, errors);
}

template <typename T>
bool JsonObjectReader::Required(std::string_view name, T& out) {
    std::optional<JsonValue> member = Find(name, true);
    return member.has_value() && ReadJson(*member, out, errors);
}

}  // namespace Engine
