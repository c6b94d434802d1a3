#pragma once

// Builds a JSON value (an object whose members keep the order they were set in, an array, or a
// plain value) and writes it as compact text: no spaces, no line breaks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

/// A JSON value under construction. Setting a member that exists replaces its value in place.
class JsonBuilder {
public:
    static JsonBuilder Object();
    static JsonBuilder Array();

    JsonBuilder(bool value);                // NOLINT(google-explicit-constructor)
    JsonBuilder(int value);                 // NOLINT(google-explicit-constructor)
    JsonBuilder(std::int64_t value);        // NOLINT(google-explicit-constructor)
    JsonBuilder(float value);               // NOLINT(google-explicit-constructor)
    JsonBuilder(double value);              // NOLINT(google-explicit-constructor)
    JsonBuilder(std::string_view value);    // NOLINT(google-explicit-constructor)
    JsonBuilder(const char* value);         // NOLINT(google-explicit-constructor)
    JsonBuilder(const std::string& value);  // NOLINT(google-explicit-constructor)

    JsonBuilder(const JsonBuilder& other);
    JsonBuilder& operator=(const JsonBuilder& other);
    JsonBuilder(JsonBuilder&& other) noexcept;
    JsonBuilder& operator=(JsonBuilder&& other) noexcept;
    ~JsonBuilder();

    /// Sets a member of an object (this must be an object).
    JsonBuilder& Set(std::string_view name, JsonBuilder value);
    /// Appends an element to an array (this must be an array).
    JsonBuilder& Add(JsonBuilder value);

    /// Compact JSON text. Bytes of a string that are not UTF-8 are written as U+FFFD.
    std::string Dump() const;
    /// The same, laid out for reading: one member or element a line, indented by `indent` spaces a
    /// level.
    std::string DumpIndented(int indent) const;

private:
    struct Node;
    explicit JsonBuilder(std::unique_ptr<Node> node);

    std::unique_ptr<Node> node;
};

}  // namespace Engine
