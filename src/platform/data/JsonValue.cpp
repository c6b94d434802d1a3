/*
 * Reads a parsed JSON tree through small handles, each made of a shared document, an untyped
 * address inside its tree and the pointer text leading there. Every read turns the address back
 * into a library value and tests its type before taking anything out, so a wrong type gives an
 * empty optional, zero or an empty list. Stepping into an array or object makes a new handle that
 * shares the document and extends the pointer by one token. That pointer later serves to report a
 * fault and to find the value's line in the source text.
 */
#include "platform/data/JsonValue.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/data/JsonDocumentData.h"
#include "platform/data/JsonTextPlace.h"

namespace Engine {

namespace {

using ObjectMembers = nlohmann::ordered_json::object_t;

// Undoes the type erasure of the header. The address must come from an ordered_json node and must
// not be null, since it is dereferenced unchecked.
const nlohmann::ordered_json& AsJson(const void* node) {
    return *static_cast<const nlohmann::ordered_json*>(node);
}

// A member name written into a JSON pointer: '~' and '/' are escaped as the pointer syntax asks.
std::string EscapePointerToken(std::string_view token) {
    std::string escaped;
    escaped.reserve(token.size());
    // One pass over the input keeps the two escapes apart: the '~' that "~1" brings in is not
    // escaped again. "a/b~c" becomes "a~1b~0c".
    for (char c : token) {
        if (c == '~') {
            escaped += "~0";
        } else if (c == '/') {
            escaped += "~1";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

// The node is a bare address into the owner's tree, so it stays valid only because the handle
// holds a share of that owner. The pointer text must lead to this same node, or faults and line
// numbers would name another place.
JsonValue::JsonValue(std::shared_ptr<const Document> owner, const void* value, std::string at)
    : document(std::move(owner)), node(value), pointer(std::move(at)) {}

JsonValue::Kind JsonValue::GetKind() const {
    const nlohmann::ordered_json& json = AsJson(node);
    switch (json.type()) {
        case nlohmann::ordered_json::value_t::boolean:
            return Kind::Boolean;
        case nlohmann::ordered_json::value_t::number_integer:
        // The library stores signed and unsigned integers as separate types; callers see one kind,
        // and GetInt64 deals with the difference in range.
        case nlohmann::ordered_json::value_t::number_unsigned:
            return Kind::Integer;
        case nlohmann::ordered_json::value_t::number_float:
            return Kind::Number;
        case nlohmann::ordered_json::value_t::string:
            return Kind::String;
        case nlohmann::ordered_json::value_t::array:
            return Kind::Array;
        case nlohmann::ordered_json::value_t::object:
            return Kind::Object;
        default:
            return Kind::Null;
    }
}

std::string_view JsonValue::KindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Boolean:
            return "a boolean";
        case Kind::Integer:
            return "an integer";
        case Kind::Number:
            return "a number";
        case Kind::String:
            return "a string";
        case Kind::Array:
            return "an array";
        case Kind::Object:
            return "an object";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "a value";
}

const std::string& JsonValue::Source() const {
    return document->source;
}

std::optional<bool> JsonValue::GetBool() const {
    const nlohmann::ordered_json& json = AsJson(node);
    if (!json.is_boolean()) {
        return std::nullopt;
    }
    return json.get<bool>();
}

std::optional<std::int64_t> JsonValue::GetInt64() const {
    const nlohmann::ordered_json& json = AsJson(node);
    // The unsigned case must come first, because is_number_integer is true for unsigned values
    // too, and a large one would then be converted without the range check. 9223372036854775807
    // passes; 9223372036854775808 gives nothing.
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }
    if (json.is_number_integer()) {
        return json.get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<int> JsonValue::GetInt() const {
    const std::optional<std::int64_t> value = GetInt64();
    // Narrows the 64-bit answer, so a number too large for int gives nothing rather than a wrapped
    // value.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<double> JsonValue::GetDouble() const {
    const nlohmann::ordered_json& json = AsJson(node);
    // Integers are accepted as well and converted, so a very large one may be rounded to the
    // nearest double.
    if (!json.is_number()) {
        return std::nullopt;
    }
    return json.get<double>();
}

std::optional<std::string> JsonValue::GetString() const {
    const nlohmann::ordered_json& json = AsJson(node);
    if (!json.is_string()) {
        return std::nullopt;
    }
    return json.get<std::string>();
}

std::size_t JsonValue::Size() const {
    const nlohmann::ordered_json& json = AsJson(node);
    return json.is_array() || json.is_object() ? json.size() : 0;
}

std::optional<JsonValue> JsonValue::At(std::size_t index) const {
    const nlohmann::ordered_json& json = AsJson(node);
    // The bound is tested here because the library's const operator[] does not report an index
    // past the end.
    if (!json.is_array() || index >= json.size()) {
        return std::nullopt;
    }
    return JsonValue(document, &json[index], pointer + "/" + std::to_string(index));
}

std::optional<JsonValue> JsonValue::Member(std::string_view name) const {
    const nlohmann::ordered_json& json = AsJson(node);
    if (!json.is_object()) {
        return std::nullopt;
    }
    const ObjectMembers& members = json.get_ref<const ObjectMembers&>();
    const nlohmann::ordered_json* found = nullptr;
    // The document's index is keyed by the address of the member container and maps a name to its
    // position there. An object with an entry is answered from it alone: a name absent from the
    // entry is absent, with no scan afterwards.
    if (auto index = document->index.find(&members); index != document->index.end()) {
        if (auto place = index->second.find(name); place != index->second.end()) {
            // ordered_json keeps members in a vector-like sequence, so a position can be added to
            // begin().
            found = &(members.begin() + static_cast<std::ptrdiff_t>(place->second))->second;
        }
    } else {
        // An object without an index entry is scanned in order, stopping at the first match.
        for (const auto& member : members) {
            if (member.first == name) {
                found = &member.second;
                break;
            }
        }
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    return JsonValue(document, found, pointer + "/" + EscapePointerToken(name));
}

std::vector<std::string> JsonValue::MemberNames() const {
    std::vector<std::string> names;
    const nlohmann::ordered_json& json = AsJson(node);
    if (json.is_object()) {
        for (const auto& member : json.get_ref<const ObjectMembers&>()) {
            names.push_back(member.first);
        }
    }
    return names;
}

std::vector<std::pair<std::string, JsonValue>> JsonValue::Members() const {
    std::vector<std::pair<std::string, JsonValue>> found;
    const nlohmann::ordered_json& json = AsJson(node);
    if (json.is_object()) {
        for (const auto& member : json.get_ref<const ObjectMembers&>()) {
            // Each handle takes its own share of the document, so the list may outlive the value
            // it came from.
            found.emplace_back(member.first, JsonValue(document, &member.second,
                                                       pointer + "/" + EscapePointerToken(member.first)));
        }
    }
    return found;
}

std::string_view JsonValue::Text() const {
    return document->text;
}

// Walks the text on each call, so it suits fault reports rather than regular reading. A pointer
// that is not found falls back to offset 0, the start of the text.
std::size_t JsonValue::Line() const {
    return JsonTextPlace::LineAt(document->text,
                                 JsonTextPlace::OffsetOf(document->text, pointer).value_or(0));
}

JsonError JsonValue::Error(std::string message) const {
    return JsonError{Source(), pointer, std::move(message)};
}

std::string JsonValue::Dump() const {
    return AsJson(node).dump();
}

}  // namespace Engine
