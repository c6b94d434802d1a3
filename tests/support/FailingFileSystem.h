#pragma once

// The local file system with faults on demand: a write that stops half way (a full disk), a
// rename that does not happen, a directory that cannot be written in.

#include <string>

#include "platform/storage/LocalFileSystem.h"

namespace TestSupport {

class FailingFileSystem : public Engine::LocalFileSystem {
public:
    bool failWrites = false;   // writes half of the file, then fails as a full disk does
    bool failRenames = false;  // every rename fails and changes nothing
    bool failPrepare = false;  // directories cannot be written in
    int writes = 0;
    int renames = 0;

    std::optional<Engine::FileError> WriteFileDurably(const std::filesystem::path& path,
                                                      std::string_view contents) override {
        ++writes;
        if (failWrites) {
            static_cast<void>(
                LocalFileSystem::WriteFileDurably(path, contents.substr(0, contents.size() / 2)));
            return Engine::FileError{path, "cannot be written: No space left on device"};
        }
        return LocalFileSystem::WriteFileDurably(path, contents);
    }

    std::optional<Engine::FileError> Rename(const std::filesystem::path& from,
                                            const std::filesystem::path& to) override {
        ++renames;
        if (failRenames) {
            return Engine::FileError{to, "cannot be replaced: Read-only file system"};
        }
        return LocalFileSystem::Rename(from, to);
    }

    std::optional<Engine::FileError> PrepareDirectory(const std::filesystem::path& directory) override {
        if (failPrepare) {
            return Engine::FileError{directory, "cannot be written in: Permission denied"};
        }
        return LocalFileSystem::PrepareDirectory(directory);
    }
};

}  // namespace TestSupport
