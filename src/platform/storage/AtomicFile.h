#pragma once

// The way prefs.json reaches the disk without the frame waiting for it: a file that is only ever
// replaced whole. A new text is appended to a journal beside the file, which from then on survives
// the process being killed; a background thread writes the newest text to a temporary file,
// flushes it to the disk and renames it over the file, so that the file is never torn, not even by
// a power loss.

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

#include "platform/storage/FileError.h"
#include "platform/storage/FileSystem.h"

namespace Engine {

/// One file replaced whole, durably and off the calling thread.
///
/// - Replace appends the new text to this instance's journal, `<file>.journal-<process>-<instance>-<n>`,
///   in one write to a file it keeps open, and returns: a few microseconds, no flush. From then on
///   a process killed at any moment loses nothing: the next run finds the newest text in the
///   journal of the ended run and puts it in place (TakeLeftover, then Adopt).
/// - The background thread writes the newest text to `<file>.tmp-<process>-<instance>`, flushes it
///   (fsync), renames it over the file and flushes the directory; then, when no newer text came
///   meanwhile, it empties the journal. A flush that fails, of the file or of the directory, fails
///   the install: the journal keeps the text, and Flush reports it. Texts replaced faster than the disk
///   flushes are skipped, never queued: one flush serves them all.
/// - A power loss costs at most the texts whose flush had not finished (a fraction of a second on
///   a sound disk); the file holds the old text or a newer one, whole.
///
/// Runs sharing the directory never write one file; what ended runs left behind is removed by the
/// next one.
class AtomicFile {
public:
    AtomicFile(std::filesystem::path file, std::shared_ptr<FileSystem> files);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    /// Installs what is still pending, then stops the background thread and removes the journal.
    ~AtomicFile();

    const std::filesystem::path& Path() const { return file; }

    /// Whether the directory entry `entry` is a journal or a temporary file of a file named
    /// `fileName` (of any run).
    static bool Companion(std::string_view fileName, std::string_view entry);

    /// The newest text that a run which ended handed over and may not have put in place.
    struct Leftover {
        std::filesystem::path journal;
        std::string text;
    };
    /// Looks at what runs that have ended left beside the file: the newest text of their journals
    /// that `complete` accepts is returned (a journal holds nothing older than what its run put in
    /// place); every other journal and temporary file of theirs is removed. Call before the first
    /// Replace.
    std::optional<Leftover> TakeLeftover(const std::function<bool(std::string_view)>& complete);
    /// Puts a leftover in place of the file, flushed, and removes its journal.
    std::optional<FileError> Adopt(const Leftover& leftover);

    /// Hands a new text to the file. An error only when it could not even be appended to the
    /// journal (a full disk); the journal and the file are then as they were.
    std::optional<FileError> Replace(std::string text);
    /// Waits until the newest text is installed and on the disk; tries once more when installing it
    /// had failed. The error when it still cannot be.
    std::optional<FileError> Flush();

private:
    void Work();
    bool Due() const;
    std::optional<FileError> Install(const std::string& text);
    std::optional<FileError> OpenJournal();

    const std::filesystem::path file;
    const std::filesystem::path directory;
    const std::shared_ptr<FileSystem> files;
    const unsigned instance;

    std::mutex mutex;
    std::condition_variable work;  // the background thread waits for a text to install
    std::condition_variable done;  // Flush waits for an install to end
    std::unique_ptr<FileSystem::AppendedFile> journal;
    std::filesystem::path journalPath;
    std::uint64_t journalGeneration = 0;
    std::size_t journalSize = 0;
    std::string latest;              // the newest text handed over
    std::uint64_t latestNumber = 0;  // how many texts were handed over
    std::uint64_t installedNumber = 0;
    std::uint64_t failedNumber = 0;  // the text whose install failed last; 0 for none
    std::optional<FileError> failure;
    bool stopping = false;
    std::thread worker;
};

}  // namespace Engine
