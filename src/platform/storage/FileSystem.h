#pragma once

// The few file operations the engine's storage needs, behind an interface so that tests can make
// any one of them fail (a full disk, a read-only directory, a rename that does not happen).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/FileError.h"

namespace Engine {

/// File operations. Each returns nothing on success and the error otherwise.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    /// The process's own file system.
    static FileSystem& Local();

    virtual bool Exists(const std::filesystem::path& path) = 0;
    virtual std::optional<FileError> ReadFile(const std::filesystem::path& path, std::string& contents) = 0;
    /// Creates or truncates the file, writes all of `contents` and flushes it to the disk (fsync)
    /// before returning, so that a rename over another file afterwards cannot expose a torn file.
    virtual std::optional<FileError> WriteFileDurably(const std::filesystem::path& path,
                                                      std::string_view contents) = 0;
    /// Atomically replaces `to` with `from` (both in the same directory).
    virtual std::optional<FileError> Rename(const std::filesystem::path& from,
                                            const std::filesystem::path& to) = 0;
    virtual std::optional<FileError> Remove(const std::filesystem::path& path) = 0;
    /// Flushes a directory's entries, making a rename inside it durable. Best effort.
    virtual void SyncDirectory(const std::filesystem::path& directory) = 0;
    /// Creates the directory and its parents when missing; fails when the path is not a directory
    /// or cannot be written in.
    virtual std::optional<FileError> PrepareDirectory(const std::filesystem::path& directory) = 0;
};

}  // namespace Engine
