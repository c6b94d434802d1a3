/*
 * Gives each operation of the FileSystem interface its implementation on the real disk and adds no
 * members of its own. With no state to share, one object can serve the whole process, and
 * FileSystem::Local() returns such an object. What an operation needs comes in its arguments, and
 * a file that stays open between calls belongs to the AppendedFile that OpenAppended returns.
 */
#pragma once

// The file operations of the engine's storage on the process's own file system (POSIX).

#include "platform/storage/FileSystem.h"

namespace Engine {

/// FileSystem on the real disk.
class LocalFileSystem : public FileSystem {
public:
    bool Exists(const std::filesystem::path& path) override;
    // Default arguments go by the static type a call is made through and are not taken over by an
    // override. These have to stay equal to the ones in FileSystem, or the same call would mean
    // different limits through the two types.
    std::optional<FileError> ReadFile(const std::filesystem::path& path, std::string& contents,
                                      std::size_t maxBytes = kMaxFileBytes,
                                      Links links = Links::Follow) override;
    std::optional<FileError> WriteFile(const std::filesystem::path& path, std::string_view contents) override;
    std::optional<FileError> WriteFileDurably(const std::filesystem::path& path,
                                              std::string_view contents) override;
    std::optional<FileError> WriteNewFileDurably(const std::filesystem::path& path,
                                                 std::string_view contents) override;
    std::unique_ptr<AppendedFile> OpenAppended(const std::filesystem::path& path,
                                               std::optional<FileError>& error) override;
    std::optional<FileError> SyncFile(const std::filesystem::path& path) override;
    std::optional<FileError> Rename(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override;
    std::optional<FileError> RenameToNewName(const std::filesystem::path& from,
                                             const std::filesystem::path& to) override;
    std::optional<FileError> Link(const std::filesystem::path& from,
                                  const std::filesystem::path& to) override;
    std::optional<FileError> Remove(const std::filesystem::path& path) override;
    std::optional<FileError> SyncDirectory(const std::filesystem::path& directory) override;
    std::vector<Entry> List(const std::filesystem::path& directory) override;
    std::optional<std::string> DescribeLink(const std::filesystem::path& path) override;
    std::optional<FileError> PrepareDirectory(const std::filesystem::path& directory) override;
};

}  // namespace Engine
