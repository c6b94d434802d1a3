#pragma once

// A read-only view of one value inside a parsed JSON document, with typed access that never
// throws: the game and the engine read configuration, scene data and saved texts through it
// without seeing the JSON library behind it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/JsonError.h"

namespace Engine {

/// One value of a JsonDocument. It keeps its document alive and knows its own JSON pointer, so
/// every fault found while reading it can name the document and the place.
class JsonValue {
public:
    enum class Kind { Null, Boolean, Integer, Number, String, Array, Object };

    Kind GetKind() const;
    /// "null", "a boolean", "an integer", "a number", "a string", "an array", "an object".
    static std::string_view KindName(Kind kind);
    std::string_view KindName() const { return KindName(GetKind()); }

    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsBoolean() const { return GetKind() == Kind::Boolean; }
    /// True for integers and for numbers with a fraction or exponent alike.
    bool IsNumber() const { return GetKind() == Kind::Integer || GetKind() == Kind::Number; }
    bool IsInteger() const { return GetKind() == Kind::Integer; }
    bool IsString() const { return GetKind() == Kind::String; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsObject() const { return GetKind() == Kind::Object; }

    /// Where this value is in its document, as a JSON pointer ("" for the root).
    const std::string& Pointer() const { return pointer; }
    /// The file name or other label of the document, as given when it was parsed.
    const std::string& Source() const;
    /// The whole text of the document.
    std::string_view Text() const;
    /// The line of the text that this value starts on, counted from 1.
    std::size_t Line() const;

    /// The value when it has the asked type (and, for integers, fits); nothing otherwise.
    std::optional<bool> GetBool() const;
    std::optional<int> GetInt() const;
    std::optional<std::int64_t> GetInt64() const;
    /// Any number, integer or not.
    std::optional<double> GetDouble() const;
    std::optional<std::string> GetString() const;

    /// Elements of an array or members of an object; 0 for anything else.
    std::size_t Size() const;
    /// The element at `index` of an array; nothing when out of range or not an array.
    std::optional<JsonValue> At(std::size_t index) const;
    /// The member `name` of an object; nothing when absent or not an object.
    std::optional<JsonValue> Member(std::string_view name) const;
    /// The member names of an object, in the order of the text.
    std::vector<std::string> MemberNames() const;
    /// The members of an object with their values, in the order of the text.
    std::vector<std::pair<std::string, JsonValue>> Members() const;

    /// A fault at this value, for reporting.
    JsonError Error(std::string message) const;

    /// The value written back as compact JSON text.
    std::string Dump() const;

private:
    friend class JsonDocument;
    struct Document;

    JsonValue(std::shared_ptr<const Document> document, const void* node, std::string pointer);

    std::shared_ptr<const Document> document;
    const void* node;  // the library's value inside `document`; kept opaque to keep the library out
    std::string pointer;
};

}  // namespace Engine
