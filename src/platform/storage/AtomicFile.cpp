#include "platform/storage/AtomicFile.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <tuple>

namespace Engine {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

// The live instances of this process, so that a new one can tell the temporary files of an
// instance that is still at work from those an ended run left behind.
struct LiveInstances {
    std::mutex mutex;
    std::map<unsigned, AtomicFile*> live;
    unsigned last = 0;

    static LiveInstances& Get() {
        static LiveInstances instances;
        return instances;
    }
};

bool ProcessAlive(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "<pid>-<instance>-<n>", or "<pid>" as earlier versions named theirs.
struct TemporaryFields {
    std::uint64_t pid = 0;
    std::optional<std::uint64_t> instance;
    std::uint64_t number = 0;
};

std::optional<TemporaryFields> ParseTemporaryName(std::string_view rest) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t dash = rest.find('-', start);
        fields.push_back(rest.substr(start, dash == std::string_view::npos ? rest.npos : dash - start));
        if (dash == std::string_view::npos) {
            break;
        }
        start = dash + 1;
    }
    std::vector<std::uint64_t> numbers;
    for (std::string_view field : fields) {
        std::optional<std::uint64_t> number = Number(field);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    if (numbers.size() == 1) {
        return TemporaryFields{numbers[0], std::nullopt, 0};
    }
    if (numbers.size() == 3) {
        return TemporaryFields{numbers[0], numbers[1], numbers[2]};
    }
    return std::nullopt;
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path path, std::shared_ptr<FileSystem> fileSystem)
    : file(std::move(path)), directory(file.parent_path()), files(std::move(fileSystem)), instance([this] {
          LiveInstances& instances = LiveInstances::Get();
          std::lock_guard lock(instances.mutex);
          // What another instance of this process has handed to the file is there to be read.
          for (auto& [number, other] : instances.live) {
              if (other->file == file) {
                  static_cast<void>(other->Flush());
              }
          }
          const unsigned number = ++instances.last;
          instances.live.emplace(number, this);
          return number;
      }()) {}

AtomicFile::~AtomicFile() {
    {
        LiveInstances& instances = LiveInstances::Get();
        std::lock_guard lock(instances.mutex);
        instances.live.erase(instance);
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

std::filesystem::path AtomicFile::TemporaryName(std::uint64_t number) const {
    std::filesystem::path name = file;
    name += std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(instance) + "-" +
            std::to_string(number);
    return name;
}

std::optional<AtomicFile::Leftover> AtomicFile::TakeLeftover(
    const std::function<bool(std::string_view)>& complete) {
    const std::string prefix = file.filename().string() + std::string(kTemporaryMark);
    const auto ownPid = static_cast<std::uint64_t>(::getpid());
    std::int64_t fileModified = std::numeric_limits<std::int64_t>::min();
    struct Candidate {
        std::int64_t modified;
        TemporaryFields name;
        std::filesystem::path path;
    };
    std::vector<Candidate> candidates;
    std::vector<std::filesystem::path> stale;
    {
        LiveInstances& instances = LiveInstances::Get();
        std::lock_guard lock(instances.mutex);
        for (const FileSystem::Entry& entry : files->List(directory)) {
            if (entry.name == file.filename().string()) {
                fileModified = entry.modified;
                continue;
            }
            if (!entry.name.starts_with(prefix)) {
                continue;
            }
            std::optional<TemporaryFields> name =
                ParseTemporaryName(std::string_view(entry.name).substr(prefix.size()));
            if (!name) {
                continue;  // not one of ours
            }
            const bool ended =
                name->pid == ownPid
                    ? !name->instance || !instances.live.contains(static_cast<unsigned>(*name->instance))
                    : !ProcessAlive(static_cast<pid_t>(name->pid));
            if (!ended) {
                continue;
            }
            const std::filesystem::path path = directory / entry.name;
            if (entry.regular && name->instance) {
                candidates.push_back(Candidate{entry.modified, *name, path});
            } else {
                stale.push_back(path);  // an earlier version's: flushed before renaming, so never newer
            }
        }
    }
    // Newest first. File times are coarse (a few milliseconds), so within one run its own numbering
    // decides.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.modified, a.name.pid, *a.name.instance, a.name.number) >
               std::tie(b.modified, b.name.pid, *b.name.instance, b.name.number);
    });
    std::optional<Leftover> found;
    for (const Candidate& candidate : candidates) {
        if (!found && candidate.modified >= fileModified) {
            std::string text;
            if (!files->ReadFile(candidate.path, text) && complete(text)) {
                found = Leftover{candidate.path, std::move(text)};
                continue;
            }
        }
        stale.push_back(candidate.path);  // torn by the kill, or overtaken
    }
    for (const std::filesystem::path& path : stale) {
        static_cast<void>(files->Remove(path));
    }
    return found;
}

std::optional<FileError> AtomicFile::Adopt(const Leftover& leftover) {
    if (std::optional<FileError> error = files->SyncFile(leftover.path)) {
        return error;
    }
    if (std::optional<FileError> error = files->Rename(leftover.path, file)) {
        return error;
    }
    files->SyncDirectory(directory);
    return std::nullopt;
}

std::optional<FileError> AtomicFile::Replace(std::string text) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex);
        number = ++lastNumber;
        if (!worker.joinable()) {
            worker = std::thread([this] { Work(); });
        }
    }
    const std::filesystem::path path = TemporaryName(number);
    if (std::optional<FileError> error = files->WriteFile(path, text)) {
        static_cast<void>(files->Remove(path));
        return error;
    }
    {
        std::lock_guard lock(mutex);
        pending.push_back(Version{number, path, std::move(text)});
    }
    changed.notify_all();
    return std::nullopt;
}

std::optional<FileError> AtomicFile::Flush() {
    std::unique_lock lock(mutex);
    if (!pending.empty() && pending.back().number == failedNumber) {
        std::string text = pending.back().text;
        lock.unlock();
        if (std::optional<FileError> error = Replace(std::move(text))) {
            return error;
        }
        lock.lock();
    }
    changed.wait(lock, [this] { return pending.empty() || pending.back().number == failedNumber; });
    return pending.empty() ? std::nullopt : failure;
}

bool AtomicFile::Due() const {
    return !pending.empty() && pending.back().number != failedNumber;
}

void AtomicFile::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || Due(); });
        if (!Due()) {
            return;  // stopping, with nothing left that can be installed
        }
        const std::uint64_t newest = pending.back().number;
        const std::filesystem::path newestPath = pending.back().path;
        std::vector<std::filesystem::path> older;
        for (const Version& version : pending) {
            if (version.number < newest) {
                older.push_back(version.path);
            }
        }
        lock.unlock();
        bool olderRemoved = false;
        std::optional<FileError> error = Install(newestPath, older, olderRemoved);
        lock.lock();
        // What was overtaken is gone from the disk whether or not the newest made it into place, and
        // is forgotten, so that a disk that keeps failing does not make the versions pile up.
        const std::uint64_t done = error ? (olderRemoved ? newest - 1 : 0) : newest;
        std::erase_if(pending, [done](const Version& version) { return version.number <= done; });
        if (error) {
            failure = std::move(error);
            failedNumber = newest;
        } else {
            failure.reset();
        }
        changed.notify_all();
    }
}

std::optional<FileError> AtomicFile::Install(const std::filesystem::path& newest,
                                             const std::vector<std::filesystem::path>& older,
                                             bool& olderRemoved) {
    if (std::optional<FileError> error = files->SyncFile(newest)) {
        return error;
    }
    // The versions it overtook go first: a temporary file that is left must always be newer than
    // the file, or the next run would adopt an old text.
    for (const std::filesystem::path& path : older) {
        if (std::optional<FileError> error = files->Remove(path)) {
            return error;
        }
    }
    olderRemoved = true;
    if (std::optional<FileError> error = files->Rename(newest, file)) {
        return error;
    }
    files->SyncDirectory(directory);
    return std::nullopt;
}

}  // namespace Engine
