#pragma once

// The few file operations the engine's storage needs, behind an interface so that tests can make
// any one of them fail (a full disk, a read-only directory, a rename that does not happen) or wait.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/FileError.h"

namespace Engine {

/// File operations. Each returns nothing on success and the error otherwise. Safe to call from
/// several threads at once.
class FileSystem {
public:
    /// The most a file of the game's data may hold unless a reader asks for less: far beyond any
    /// real one, and small enough that a wrong file never exhausts the memory.
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    /// One entry of a directory listing, as the entry itself is (a link is a link, whatever it leads to).
    struct Entry {
        std::string name;
        bool regular = false;
        bool link = false;
        /// Last modification, in nanoseconds since the epoch.
        std::int64_t modified = 0;
    };

    /// A file kept open to append to (a journal). An Append writes all of `bytes` or fails; a failed
    /// one may leave a part of them, which the caller cuts off again with Truncate.
    class AppendedFile {
    public:
        virtual ~AppendedFile() = default;
        virtual std::optional<FileError> Append(std::string_view bytes) = 0;
        /// Cuts the file to its first `size` bytes.
        virtual std::optional<FileError> Truncate(std::size_t size) = 0;
    };

    virtual ~FileSystem() = default;

    /// The process's own file system.
    static FileSystem& Local();

    virtual bool Exists(const std::filesystem::path& path) = 0;
    /// Whether a name that is a symbolic link is read through to what it leads to.
    enum class Links { Follow, Refuse };

    /// Reads a whole regular file of at most `maxBytes`. Anything else (a directory, a named pipe,
    /// a device) is refused without being opened for long, so that it can neither block nor feed
    /// bytes without end; so is a symbolic link, unless `links` follows it.
    virtual std::optional<FileError> ReadFile(const std::filesystem::path& path, std::string& contents,
                                              std::size_t maxBytes = kMaxFileBytes,
                                              Links links = Links::Follow) = 0;
    /// Makes a new file of that name and writes all of `contents`; the kernel holds it from then
    /// on, so that it survives the process being killed, but not yet a power loss. Whatever had the
    /// name before (a file, a symbolic link) is replaced, never written through: what a link led to
    /// stays as it was.
    virtual std::optional<FileError> WriteFile(const std::filesystem::path& path,
                                               std::string_view contents) = 0;
    /// As WriteFile, and flushed to the disk (fsync) before returning.
    virtual std::optional<FileError> WriteFileDurably(const std::filesystem::path& path,
                                                      std::string_view contents) = 0;
    /// Makes a file of that name only when nothing has the name yet (not even a link), writes all of
    /// `contents` and flushes it to the disk. Fails, changing nothing, when the name is taken; a
    /// file it made but could not fill is removed again.
    virtual std::optional<FileError> WriteNewFileDurably(const std::filesystem::path& path,
                                                         std::string_view contents) = 0;
    /// Makes a new, empty file of that name, as WriteFile does, and keeps it open for appending;
    /// null, with `error` set, when it cannot be.
    virtual std::unique_ptr<AppendedFile> OpenAppended(const std::filesystem::path& path,
                                                       std::optional<FileError>& error) = 0;
    /// Flushes a file written earlier to the disk (fsync); a symbolic link is not followed.
    virtual std::optional<FileError> SyncFile(const std::filesystem::path& path) = 0;
    /// Atomically replaces `to` with `from` (both in the same directory). Links are names like any
    /// other here: a link named `to` is replaced, not what it leads to.
    virtual std::optional<FileError> Rename(const std::filesystem::path& from,
                                            const std::filesystem::path& to) = 0;
    /// As Rename, but only when nothing has the name `to` yet: fails, changing nothing, when
    /// something has it.
    virtual std::optional<FileError> RenameToNewName(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) = 0;
    /// Makes `to` a second name of the file `from` (a hard link; of a symbolic link itself, not of
    /// what it leads to); fails when `to` exists.
    virtual std::optional<FileError> Link(const std::filesystem::path& from,
                                          const std::filesystem::path& to) = 0;
    virtual std::optional<FileError> Remove(const std::filesystem::path& path) = 0;
    /// Flushes a directory's entries, making a rename inside it durable. The error when the disk
    /// failed to; nothing also on a file system that cannot flush a directory at all (its renames are
    /// as durable as they can be made).
    virtual std::optional<FileError> SyncDirectory(const std::filesystem::path& directory) = 0;
    /// The entries of a directory (without "." and ".."); empty when it cannot be read.
    virtual std::vector<Entry> List(const std::filesystem::path& directory) = 0;
    /// Nothing when `path` is not a symbolic link (a file, anything else, or no entry at all); else
    /// what the link is, for a message: "a symbolic link to /home/p/notes.txt, a file outside its
    /// directory".
    virtual std::optional<std::string> DescribeLink(const std::filesystem::path& path) = 0;
    /// Creates the directory and its parents when missing; fails when the path is not a directory
    /// or cannot be written in.
    virtual std::optional<FileError> PrepareDirectory(const std::filesystem::path& directory) = 0;
};

}  // namespace Engine
