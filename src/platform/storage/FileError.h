#pragma once

// What went wrong with a file or a directory, in words a player or a tool can act on.

#include <filesystem>
#include <string>

#include "platform/diagnostics/OneLine.h"

namespace Engine {

/// A failed file operation: the path it was about and why it failed.
struct FileError {
    std::filesystem::path path;
    std::string message;

    /// "/home/p/.local/share/thegame/prefs.json: cannot be written: No space left on device"
    /// Always one line (control characters in the path are escaped).
    std::string ToString() const { return OneLine(path.empty() ? message : path.string() + ": " + message); }
};

}  // namespace Engine
