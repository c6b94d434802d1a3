#pragma once

// The player's key-value preferences: string keys to string values, kept as one JSON object in
// prefs.json under the data directory. Every write replaces the whole file through a flushed
// temporary file renamed over it, so that a crash at any moment leaves the old or the new file
// whole, never a torn or empty one.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/FileError.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

/// Preferences held in memory and written through to disk on every change. A write that fails
/// (a full disk, a read-only directory) leaves the file as it was and is returned to the caller;
/// the value stays in memory and reaches the disk with the next write that succeeds.
///
/// A prefs.json that cannot be read as a JSON object of strings is never overwritten: the store
/// starts with the string members it could read, reports the fault in Problems(), and moves the
/// file aside (prefs.json.unreadable, or .unreadable.1, ...) before its first write.
class PreferenceStore {
public:
    static constexpr std::string_view kFileName = "prefs.json";

    /// The store of an existing data directory (see DataDirectory), reading its prefs.json.
    static std::shared_ptr<PreferenceStore> Open(std::filesystem::path directory,
                                                 std::shared_ptr<FileSystem> files = nullptr);
    /// A store kept only in memory, for tests and tools that must not touch the player's files.
    static std::shared_ptr<PreferenceStore> InMemory();
    /// A store that cannot keep anything on disk: every write keeps the value in memory and
    /// returns `why`, which is also its one problem.
    static std::shared_ptr<PreferenceStore> Unavailable(FileError why);

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool HasKey(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;
    /// Sets the value and writes the file. Nothing on success; the error otherwise. A key or value
    /// that is not UTF-8 text is refused and not set.
    std::optional<FileError> SetString(std::string_view key, std::string value);
    std::optional<FileError> DeleteKey(std::string_view key);
    /// Every entry, in key order.
    const std::map<std::string, std::string, std::less<>>& Entries() const { return entries; }

    /// What was wrong with prefs.json when it was opened (or why there is no file to keep the
    /// preferences in); empty when it was sound or absent.
    const std::vector<std::string>& Problems() const { return problems; }
    /// prefs.json; empty for a store kept in memory.
    const std::filesystem::path& FilePath() const { return file; }

private:
    PreferenceStore() = default;

    void ReadFile();
    std::optional<FileError> Persist();
    std::optional<FileError> MoveUnreadableAside();
    std::filesystem::path UnreadableName() const;

    std::shared_ptr<FileSystem> files;  // null for a store in memory
    std::filesystem::path directory;
    std::filesystem::path file;
    std::map<std::string, std::string, std::less<>> entries;
    std::vector<std::string> problems;
    std::optional<FileError> unavailable;
    bool unreadableOnDisk = false;  // prefs.json must be moved aside before it is written
};

}  // namespace Engine
