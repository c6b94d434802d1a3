#pragma once

// The parsed tree that JsonDocument and JsonValue share. Private to the engine's JSON sources: it
// is the one header of this folder that names the JSON library.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/data/JsonValue.h"

namespace Engine {

/// Hashes std::string and std::string_view alike, so that a look-up needs no copy of the name.
struct JsonNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
/// Member name to its place among an object's members.
using JsonMemberIndex = std::unordered_map<std::string, std::size_t, JsonNameHash, std::equal_to<>>;
/// The index of each large object, by the address of its members. Without it, finding a member
/// walks the members, and reading every member of an object would take the square of its size.
using JsonObjectIndexes = std::unordered_map<const void*, JsonMemberIndex>;

struct JsonValue::Document {
    std::string source;
    /// The text it was parsed from, for the lines that faults name (JsonValue::Line).
    std::string text;
    nlohmann::ordered_json root;
    JsonObjectIndexes index;
};

}  // namespace Engine
