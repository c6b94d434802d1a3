/*
 * Picks the directory for the player's files from the command line or the environment. FromProcess
 * snapshots the variables, Locate turns them and the flag into a path without touching the disk,
 * and Prepare runs Locate and then has the file system create and check the result.
 */
#include "platform/storage/DataDirectory.h"

#include <cstdlib>

namespace Engine {

namespace {

// Unset and empty both come back as an empty string, so Locate needs one test for either.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

DataDirectory::Environment DataDirectory::Environment::FromProcess() {
    return Environment{Variable("THEGAME_DATA_DIR"), Variable("XDG_DATA_HOME"), Variable("HOME")};
}

DataDirectory::Located DataDirectory::Locate(std::string_view flag, const Environment& environment) {
    if (!flag.empty()) {
        return Located{std::filesystem::path(flag), std::nullopt};
    }
    if (!environment.dataDir.empty()) {
        return Located{std::filesystem::path(environment.dataDir), std::nullopt};
    }
    // A relative value falls through to HOME: with "data" here and HOME "/home/p", the result is
    // "/home/p/.local/share/thegame".
    if (!environment.xdgDataHome.empty() && std::filesystem::path(environment.xdgDataHome).is_absolute()) {
        return Located{std::filesystem::path(environment.xdgDataHome) / "thegame", std::nullopt};
    }
    if (!environment.home.empty()) {
        return Located{std::filesystem::path(environment.home) / ".local" / "share" / "thegame",
                       std::nullopt};
    }
    return Located{
        {},
        FileError{{}, "no data directory: give --data-dir, or set THEGAME_DATA_DIR, XDG_DATA_HOME or HOME"}};
}

DataDirectory::Located DataDirectory::Prepare(std::string_view flag, const Environment& environment,
                                              FileSystem& files) {
    Located located = Locate(flag, environment);
    if (located.Ok()) {
        // On failure the path stays set beside the error, so callers must test Ok() first.
        if (std::optional<FileError> error = files.PrepareDirectory(located.path)) {
            error->message = "cannot be used as the data directory: " + error->message;
            located.error = std::move(error);
        }
    }
    return located;
}

}  // namespace Engine
