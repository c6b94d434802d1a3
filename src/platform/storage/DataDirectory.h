#pragma once

// Finds the directory that holds the player's files: the first that is given of the command
// line's --data-dir, $THEGAME_DATA_DIR, $XDG_DATA_HOME/thegame and ~/.local/share/thegame.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/FileError.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

/// The data directory and its preference store.
class DataDirectory {
public:
    /// The variables the choice depends on; an empty one counts as unset.
    struct Environment {
        std::string dataDir;      // THEGAME_DATA_DIR
        std::string xdgDataHome;  // XDG_DATA_HOME; ignored unless absolute, as the XDG rules ask
        std::string home;         // HOME

        static Environment FromProcess();
    };

    /// The chosen directory, or why none could be chosen or used.
    struct Located {
        std::filesystem::path path;
        std::optional<FileError> error;

        bool Ok() const { return !error.has_value(); }
    };

    /// Chooses the directory without touching the disk. `flag` is --data-dir's value, empty when
    /// not given.
    static Located Locate(std::string_view flag, const Environment& environment);
    /// Chooses the directory, creates it when missing, and checks that it can be written in.
    static Located Prepare(std::string_view flag, const Environment& environment, FileSystem& files);
};

}  // namespace Engine
