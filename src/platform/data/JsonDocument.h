#pragma once

// Parses JSON text or a JSON file into a tree of JsonValue, or says why it could not: a clear
// message that names the file and the line and column of the fault. Parsing takes time in
// proportion to the text, and refuses values nested deeper than any file of the game needs.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/JsonError.h"
#include "platform/data/JsonValue.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

/// The outcome of parsing one JSON text: its root value, or the error that kept it from being read.
class JsonDocument {
public:
    /// The deepest that arrays and objects may nest. Far beyond any real file, and shallow
    /// enough that no walk of the tree, recursive or not, runs out of stack.
    static constexpr std::size_t kMaxDepth = 256;

    /// Parses `text`; `source` names it in every error (a file name, "saved progress", ...).
    static JsonDocument Parse(std::string_view text, std::string source);
    /// Reads and parses a regular file of at most `maxBytes`; the file's path names it in every
    /// error.
    static JsonDocument ReadFile(const std::filesystem::path& path,
                                 std::size_t maxBytes = FileSystem::kMaxFileBytes);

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
