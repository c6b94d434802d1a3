#pragma once

// A fresh directory of a process's own under the system's temporary directory, for files that live
// only as long as a run, a test or a benchmark: removed with everything in it when the object goes.
//
// Its name says whose it is: "KIND-PID-XXXXXX" (thegame-sweep-4242-a8Xq0c). A process that ends
// without removing its own (killed, or stopped by a crash) leaves it behind; the next directory of
// the same kind made on the machine removes those left by processes that have ended, once they are
// an hour old (a name's process could be alive in another process namespace that shares the
// folder, and an hour is far longer than a test may run).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

class ScratchDirectory {
public:
    /// How old a directory left by an ended process must be before it is removed.
    static constexpr std::chrono::hours kLeftoverAge{1};

    /// Makes the directory under `parent` (by default the system's temporary directory, which
    /// $TMPDIR names). When it cannot be made, Path() is empty and Error() says why.
    explicit ScratchDirectory(std::string_view kind, std::filesystem::path parent = {});
    ScratchDirectory(ScratchDirectory&& other) noexcept;
    ScratchDirectory& operator=(ScratchDirectory&& other) noexcept;
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory();

    const std::filesystem::path& Path() const { return path; }
    bool Made() const { return !path.empty(); }
    /// Why the directory could not be made: "/tmp: Permission denied".
    const std::string& Error() const { return error; }
    /// Removes the directory and everything in it now (the destructor then has nothing to do).
    void Remove();

    /// Removes the directories of `kind` under `parent` whose process has ended and that have not
    /// changed for `age`; what cannot be removed is left. Each new directory does this once for its
    /// kind and parent in a process.
    static void RemoveLeftovers(std::string_view kind, const std::filesystem::path& parent,
                                std::chrono::seconds age = kLeftoverAge);

private:
    std::filesystem::path path;
    std::string error;
};

}  // namespace Engine
