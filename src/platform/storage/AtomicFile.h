#pragma once

// The way prefs.json reaches the disk without the frame waiting for it: a file that is only ever
// replaced whole. A new text goes to a fresh temporary file beside it, which from then on survives
// the process being killed; a background thread flushes the newest of them to the disk and
// renames it over the file, so that the file is never torn, not even by a power loss.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/storage/FileError.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

/// One file replaced whole, durably and off the calling thread.
///
/// - Replace returns once the new text is written to a temporary file (tens of microseconds). From
///   then on a process killed at any moment loses nothing: the next run adopts the newest complete
///   temporary file (TakeLeftover, then Adopt) when its own was never installed.
/// - The background thread flushes (fsync) the newest temporary file, removes the older ones it
///   overtook, renames it over the file and flushes the directory. Texts replaced faster than the
///   disk flushes are skipped, never queued: one flush serves them all.
/// - A power loss costs at most the texts whose flush had not finished (a fraction of a second on
///   a sound disk); the file holds the old text or the new, whole.
///
/// Temporary files are named `<file>.tmp-<process>-<instance>-<n>`, so that runs sharing the
/// directory never write one file; those of runs that ended are removed by the next one.
class AtomicFile {
public:
    AtomicFile(std::filesystem::path file, std::shared_ptr<FileSystem> files);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    /// Installs what is still pending, then stops the background thread.
    ~AtomicFile();

    const std::filesystem::path& Path() const { return file; }

    /// A complete text that a run which ended left in a temporary file, newer than the file.
    struct Leftover {
        std::filesystem::path path;
        std::string text;
    };
    /// Looks at the temporary files of runs that have ended: the newest one whose text `complete`
    /// accepts is returned when it is newer than the file; all others are removed. Call before the
    /// first Replace.
    std::optional<Leftover> TakeLeftover(const std::function<bool(std::string_view)>& complete);
    /// Puts a leftover in place of the file, flushed.
    std::optional<FileError> Adopt(const Leftover& leftover);

    /// Hands a new text to the file. An error only when it could not even be written to its
    /// temporary file (a full disk); the file is then as it was.
    std::optional<FileError> Replace(std::string text);
    /// Waits until the newest text is installed and on the disk; retries once when installing it
    /// had failed. The error when it still cannot be.
    std::optional<FileError> Flush();

private:
    struct Version {
        std::uint64_t number = 0;
        std::filesystem::path path;
        std::string text;  // kept for a retry
    };

    void Work();
    bool Due() const;
    /// Flushes the newest, removes the older (then sets `olderRemoved`) and renames the newest over
    /// the file.
    std::optional<FileError> Install(const std::filesystem::path& newest,
                                     const std::vector<std::filesystem::path>& older, bool& olderRemoved);
    std::filesystem::path TemporaryName(std::uint64_t number) const;

    const std::filesystem::path file;
    const std::filesystem::path directory;
    const std::shared_ptr<FileSystem> files;
    const unsigned instance;

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Version> pending;  // written, not installed; oldest first
    std::uint64_t lastNumber = 0;
    std::uint64_t failedNumber = 0;  // the version whose install failed last; 0 for none
    std::optional<FileError> failure;
    bool stopping = false;
    std::thread worker;
};

}  // namespace Engine
