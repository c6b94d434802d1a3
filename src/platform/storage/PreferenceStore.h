#pragma once

// The player's key-value preferences: string keys to string values, kept as one JSON object in
// prefs.json under the data directory. A write costs the frame one append to a journal beside the
// file; from then on the text survives the process being killed, and a background thread makes it
// durable and puts it in place (see AtomicFile), so that prefs.json is never torn or missing.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileError.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

/// Preferences held in memory and written through to disk on every change. A write that fails
/// (a full disk, a read-only directory) leaves the file as it was and is returned to the caller;
/// the value stays in memory, every later write tries again to write everything, and Flush says
/// whether it has reached the disk in the end.
///
/// A prefs.json that cannot be read as a JSON object of strings is never overwritten: the store
/// starts with the string members it could read, reports the fault in Problems(), and keeps the
/// file as prefs.json.unreadable (or .unreadable.1, ...) before its first write, under a second
/// name, so that prefs.json holds the old text until the new one replaces it. A prefs.json that is
/// a symbolic link is written through to the file it leads to.
class PreferenceStore {
public:
    static constexpr std::string_view kFileName = "prefs.json";

    /// The store of an existing data directory (see DataDirectory), reading its prefs.json; a
    /// newer text that a killed run left in a temporary file is put in its place first.
    static std::shared_ptr<PreferenceStore> Open(std::filesystem::path directory,
                                                 std::shared_ptr<FileSystem> files = nullptr);
    /// A store kept only in memory, for tests and tools that must not touch the player's files.
    static std::shared_ptr<PreferenceStore> InMemory();
    /// A store that cannot keep anything on disk: every write keeps the value in memory and
    /// returns `why`, which is also its one problem.
    static std::shared_ptr<PreferenceStore> Unavailable(FileError why);

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;
    /// Waits for the last write to reach the disk.
    ~PreferenceStore();

    bool HasKey(std::string_view key) const;
    std::optional<std::string> GetString(std::string_view key) const;
    /// Sets the value and hands the whole file to the disk. Nothing on success; the error otherwise.
    /// A key or value that is not UTF-8 text is refused and not set.
    std::optional<FileError> SetString(std::string_view key, std::string value);
    std::optional<FileError> DeleteKey(std::string_view key);
    /// Every entry, in key order.
    const std::map<std::string, std::string, std::less<>>& Entries() const { return entries; }

    /// Waits until everything set so far is durably in prefs.json, writing it again when an earlier
    /// write failed. The error when it cannot get there; a run that ends on one has lost what it
    /// set since the last write that succeeded.
    std::optional<FileError> Flush();

    /// What was wrong with prefs.json when it was opened (or why there is no file to keep the
    /// preferences in); empty when it was sound or absent.
    const std::vector<std::string>& Problems() const { return problems; }
    /// Why the store's directory is refused: a symbolic link where its files are. It is also the
    /// store's one problem and what every write returns.
    const std::optional<FileError>& Refused() const { return refused; }
    /// prefs.json; empty for a store kept in memory.
    const std::filesystem::path& FilePath() const { return file; }

private:
    PreferenceStore() = default;

    std::optional<FileError> FindLink(const std::filesystem::path& directory) const;
    void ReadFile();
    void TakeLeftover();
    std::optional<FileError> Persist();
    std::optional<FileError> KeepUnreadable();
    std::optional<FileError> KeepUnder(
        const std::function<std::optional<FileError>(const std::filesystem::path&)>& keep);
    std::filesystem::path UnreadableName(int n) const;
    /// The first of the names that is free now.
    std::filesystem::path UnreadableName() const;
    std::string Text() const;

    std::shared_ptr<FileSystem> files;  // null for a store in memory
    std::filesystem::path file;
    std::unique_ptr<AtomicFile> disk;
    std::map<std::string, std::string, std::less<>> entries;
    std::vector<std::string> problems;
    std::optional<FileError> unavailable;
    std::optional<FileError> refused;
    bool unreadableOnDisk = false;  // prefs.json must be kept aside before it is replaced
    bool unwritten = false;         // the last write failed: what is in memory is not on disk
};

}  // namespace Engine
