/*
 * Gives one process a directory with a name of its own and deletes it when the owning object goes.
 * The constructor settles the parent, sweeps away leftovers once per kind and parent, then lets
 * mkdtemp create the directory; a failure becomes text in `error`, not an exception. The process
 * id put into the name is what a later sweep parses back to learn whether the owner still runs. An
 * empty path means nothing is owned, so a failed, moved-from or already removed object deletes
 * nothing.
 */
#include "platform/storage/ScratchDirectory.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace Engine {

namespace {

// Whether the process of that id may still be running: one of another user counts as running.
bool Running(pid_t pid) {
    // Signal 0 is not delivered; the call only checks that the process exists, and ESRCH alone
    // means it does not.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The process id in `name` when it is "KIND-PID-XXXXXX", else 0.
pid_t OwnerOf(std::string_view name, std::string_view kind) {
    if (!name.starts_with(kind) || name.size() <= kind.size() + 1 || name[kind.size()] != '-') {
        return 0;
    }
    const std::string_view rest = name.substr(kind.size() + 1);
    const std::size_t dash = rest.find('-');
    // Nine digits at most keep the id within a 32-bit pid_t, and 6 is the length of mkdtemp's
    // suffix. "4242-a8Xq0c" has its dash at 4, and 11 - 4 - 1 = 6.
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || rest.size() - dash - 1 != 6) {
        return 0;
    }
    pid_t pid = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Whether this process has already looked for leftovers of `kind` under `parent`; marks it so.
bool LookedBefore(std::string_view kind, const std::filesystem::path& parent) {
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> looked;
    std::lock_guard lock(mutex);
    // The lock makes looking and marking one step, so two threads cannot both be first.
    return !looked.emplace(std::string(kind), parent.string()).second;
}

}  // namespace

ScratchDirectory::ScratchDirectory(std::string_view kind, std::filesystem::path parent) {
    std::error_code failed;
    if (parent.empty()) {
        parent = std::filesystem::temp_directory_path(failed);
        if (failed) {
            error = "no temporary directory: " + failed.message();
            return;
        }
    }
    if (!LookedBefore(kind, parent)) {
        RemoveLeftovers(kind, parent);
    }
    // mkdtemp overwrites the six X in place, so `pattern` holds the real name afterwards.
    std::string pattern =
        (parent / (std::string(kind) + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = parent.string() + ": " + std::strerror(errno);
        return;
    }
    path = pattern;
}

// A moved-from path need not be empty; the exchange makes it so, or both destructors could remove
// the same directory.
ScratchDirectory::ScratchDirectory(ScratchDirectory&& other) noexcept
    : path(std::exchange(other.path, {})), error(std::move(other.error)) {}

ScratchDirectory& ScratchDirectory::operator=(ScratchDirectory&& other) noexcept {
    if (this != &other) {
        Remove();
        path = std::exchange(other.path, {});
        error = std::move(other.error);
    }
    return *this;
}

ScratchDirectory::~ScratchDirectory() {
    Remove();
}

void ScratchDirectory::Remove() {
    if (path.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    path.clear();
}

void ScratchDirectory::RemoveLeftovers(std::string_view kind, const std::filesystem::path& parent,
                                       std::chrono::seconds age) {
    std::error_code failed;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (std::filesystem::directory_iterator it(parent, failed), end; !failed && it != end;
         it.increment(failed)) {
        const pid_t owner = OwnerOf(it->path().filename().native(), kind);
        std::error_code unknown;
        // is_directory follows links, so a link to a directory needs its own test.
        if (owner <= 0 || owner == ::getpid() || Running(owner) || !it->is_directory(unknown) ||
            it->is_symlink(unknown)) {
            continue;
        }
        const auto changed = std::filesystem::last_write_time(it->path(), unknown);
        if (unknown || now - changed < age) {
            continue;
        }
        std::filesystem::remove_all(it->path(), unknown);
    }
}

}  // namespace Engine
