#pragma once

// Parses JSON text or a JSON file into a tree of JsonValue, or says why it could not: a clear
// message that names the file and the line and column of the fault.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/JsonError.h"
#include "platform/data/JsonValue.h"

namespace Engine {

/// The outcome of parsing one JSON text: its root value, or the error that kept it from being read.
class JsonDocument {
public:
    /// Parses `text`; `source` names it in every error (a file name, "saved progress", ...).
    static JsonDocument Parse(std::string_view text, std::string source);
    /// Reads and parses a file; the file's path names it in every error.
    static JsonDocument ReadFile(const std::filesystem::path& path);

    bool Ok() const { return root.has_value(); }
    /// The root value; only when Ok().
    const JsonValue& Root() const { return *root; }
    /// Why the text could not be read; only when not Ok().
    const JsonError& Error() const { return error; }

private:
    JsonDocument() = default;

    std::optional<JsonValue> root;
    JsonError error;
};

}  // namespace Engine
