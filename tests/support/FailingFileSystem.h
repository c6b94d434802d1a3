#pragma once

// The local file system with faults on demand: a write that stops half way (a full disk), a
// rename or link that does not happen, a directory that cannot be written in, a flush to the disk
// that waits until the test lets it go, and another run taking a name just before it is taken. The store's
// background thread calls it too, so its switches and counts are atomic.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/storage/LocalFileSystem.h"

namespace TestSupport {

class FailingFileSystem : public Engine::LocalFileSystem {
public:
    std::atomic<bool> failWrites = false;          // writes half of the file, then fails as a full disk does
    std::atomic<bool> failRenames = false;         // every rename fails and changes nothing
    std::atomic<bool> failLinks = false;           // every hard link fails, as on a file system without them
    std::atomic<bool> failSyncs = false;           // every flush to the disk fails, as a failing disk does
    std::atomic<bool> failDirectorySyncs = false;  // every flush of a directory fails so
    std::atomic<bool> failPrepare = false;         // directories cannot be written in
    std::atomic<int> writes = 0;
    std::atomic<int> renames = 0;
    std::atomic<int> syncs = 0;
    /// Called with the name a link, a new file or a rename to a new name is about to take, before it
    /// is taken: what another run sharing the directory does meanwhile. Set it before the store's
    /// first use.
    std::function<void(const std::filesystem::path&)> beforeNewName;

    /// From now on every flush to the disk waits until Release().
    void HoldSyncs() {
        std::lock_guard lock(mutex);
        holding = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        released.notify_all();
    }

    std::optional<Engine::FileError> WriteFile(const std::filesystem::path& path,
                                               std::string_view contents) override {
        ++writes;
        if (failWrites) {
            static_cast<void>(LocalFileSystem::WriteFile(path, contents.substr(0, contents.size() / 2)));
            return Engine::FileError{path, "cannot be written: No space left on device"};
        }
        return LocalFileSystem::WriteFile(path, contents);
    }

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

    std::optional<Engine::FileError> WriteNewFileDurably(const std::filesystem::path& path,
                                                         std::string_view contents) override {
        ++writes;
        NewName(path);
        if (failWrites) {
            // A full disk; the real one removes what it could not fill, so nothing is left.
            return Engine::FileError{path, "cannot be written: No space left on device"};
        }
        return LocalFileSystem::WriteNewFileDurably(path, contents);
    }

    std::unique_ptr<AppendedFile> OpenAppended(const std::filesystem::path& path,
                                               std::optional<Engine::FileError>& error) override {
        std::unique_ptr<AppendedFile> opened = LocalFileSystem::OpenAppended(path, error);
        return opened ? std::make_unique<FailingAppendedFile>(*this, path, std::move(opened)) : nullptr;
    }

    std::optional<Engine::FileError> SyncFile(const std::filesystem::path& path) override {
        {
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return !holding; });
        }
        ++syncs;
        if (failSyncs) {
            return Engine::FileError{path, "cannot be flushed to disk: Input/output error"};
        }
        return LocalFileSystem::SyncFile(path);
    }

    std::optional<Engine::FileError> SyncDirectory(const std::filesystem::path& directory) override {
        if (failDirectorySyncs) {
            return Engine::FileError{directory, "cannot be flushed to disk: Input/output error"};
        }
        return LocalFileSystem::SyncDirectory(directory);
    }

    std::optional<Engine::FileError> Rename(const std::filesystem::path& from,
                                            const std::filesystem::path& to) override {
        ++renames;
        if (failRenames) {
            return Engine::FileError{to, "cannot be replaced: Read-only file system"};
        }
        return LocalFileSystem::Rename(from, to);
    }

    std::optional<Engine::FileError> RenameToNewName(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) override {
        ++renames;
        NewName(to);
        if (failRenames) {
            return Engine::FileError{to, "cannot be made the new name: Read-only file system"};
        }
        return LocalFileSystem::RenameToNewName(from, to);
    }

    std::optional<Engine::FileError> Link(const std::filesystem::path& from,
                                          const std::filesystem::path& to) override {
        NewName(to);
        if (failLinks) {
            return Engine::FileError{to, "cannot be made a second name: Operation not permitted"};
        }
        return LocalFileSystem::Link(from, to);
    }

    std::optional<Engine::FileError> PrepareDirectory(const std::filesystem::path& directory) override {
        if (failPrepare) {
            return Engine::FileError{directory, "cannot be written in: Permission denied"};
        }
        return LocalFileSystem::PrepareDirectory(directory);
    }

private:
    void NewName(const std::filesystem::path& name) {
        if (beforeNewName) {
            beforeNewName(name);
        }
    }

    // Appends as the disk does: half of the bytes, then a full disk, while writes fail.
    class FailingAppendedFile : public AppendedFile {
    public:
        FailingAppendedFile(FailingFileSystem& owner, std::filesystem::path path,
                            std::unique_ptr<AppendedFile> inner)
            : owner(owner), path(std::move(path)), inner(std::move(inner)) {}
        std::optional<Engine::FileError> Append(std::string_view bytes) override {
            ++owner.writes;
            if (owner.failWrites) {
                static_cast<void>(inner->Append(bytes.substr(0, bytes.size() / 2)));
                return Engine::FileError{path, "cannot be written: No space left on device"};
            }
            return inner->Append(bytes);
        }
        std::optional<Engine::FileError> Truncate(std::size_t size) override { return inner->Truncate(size); }

    private:
        FailingFileSystem& owner;
        std::filesystem::path path;
        std::unique_ptr<AppendedFile> inner;
    };

    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
};

}  // namespace TestSupport
