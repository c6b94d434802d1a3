#include "platform/storage/AtomicFile.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace Engine {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::string_view kJournalMark = ".journal-";
// A journal this long starts over, in a new file holding the newest text alone: its thread empties
// it whenever it has caught up, so only a stream of saves that never lets it catch up gets here.
constexpr std::size_t kJournalLimit = std::size_t{1} << 20;

// The live instances of this process, so that a new one can tell the files of an instance that is
// still at work from those an ended run left behind.
struct LiveInstances {
    std::mutex mutex;
    std::map<unsigned, AtomicFile*> live;
    unsigned last = 0;

    static LiveInstances& Get() {
        static LiveInstances instances;
        return instances;
    }
};

bool ProcessAlive(std::uint64_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "12-3-4" as {12, 3, 4}; nothing unless every field is a number.
std::optional<std::vector<std::uint64_t>> Numbers(std::string_view text) {
    std::vector<std::uint64_t> numbers;
    for (std::size_t start = 0;;) {
        const std::size_t dash = text.find('-', start);
        std::optional<std::uint64_t> number =
            Number(text.substr(start, dash == std::string_view::npos ? text.npos : dash - start));
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (dash == std::string_view::npos) {
            return numbers;
        }
        start = dash + 1;
    }
}

// One text in a journal: its length on a line of its own, then the text and a line break. A record
// cut short by a kill is told by its length.
std::string Record(std::string_view text) {
    std::string record = std::to_string(text.size());
    record += '\n';
    record += text;
    record += '\n';
    return record;
}

// The last whole record of a journal that `complete` accepts.
std::optional<std::string> LastRecord(std::string_view journal,
                                      const std::function<bool(std::string_view)>& complete) {
    std::vector<std::string_view> records;
    for (std::size_t at = 0; at < journal.size();) {
        const std::size_t lineEnd = journal.find('\n', at);
        if (lineEnd == std::string_view::npos) {
            break;
        }
        const std::optional<std::uint64_t> length = Number(journal.substr(at, lineEnd - at));
        const std::size_t rest = journal.size() - lineEnd - 1;
        if (!length || *length >= rest || journal[lineEnd + 1 + *length] != '\n') {
            break;  // cut short, or not a journal at all
        }
        records.push_back(journal.substr(lineEnd + 1, *length));
        at = lineEnd + 1 + *length + 1;
    }
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (complete(*record)) {
            return std::string(*record);
        }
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

bool AtomicFile::Companion(std::string_view fileName, std::string_view entry) {
    if (!entry.starts_with(fileName)) {
        return false;
    }
    const std::string_view rest = entry.substr(fileName.size());
    return rest.starts_with(kTemporaryMark) || rest.starts_with(kJournalMark);
}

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
    work.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
    // A journal whose text is in place is needed no more; one whose text is not stays for the next
    // run to adopt.
    if (journal) {
        journal.reset();
        if (installedNumber == latestNumber) {
            static_cast<void>(files->Remove(journalPath));
        }
    }
}

std::optional<AtomicFile::Leftover> AtomicFile::TakeLeftover(
    const std::function<bool(std::string_view)>& complete) {
    const std::string name = file.filename().string();
    const std::string temporaryPrefix = name + std::string(kTemporaryMark);
    const std::string journalPrefix = name + std::string(kJournalMark);
    const auto ownPid = static_cast<std::uint64_t>(::getpid());
    struct Journal {
        std::int64_t modified;
        std::vector<std::uint64_t> name;  // process, instance, generation
        std::filesystem::path path;
    };
    std::vector<Journal> journals;
    std::vector<std::filesystem::path> stale;
    {
        LiveInstances& instances = LiveInstances::Get();
        std::lock_guard lock(instances.mutex);
        // Ended: of another process that is gone, or of this one but of no live instance.
        const auto ended = [&](const std::vector<std::uint64_t>& fields) {
            return fields[0] == ownPid
                       ? fields.size() < 2 || !instances.live.contains(static_cast<unsigned>(fields[1]))
                       : !ProcessAlive(fields[0]);
        };
        for (const FileSystem::Entry& entry : files->List(directory)) {
            const bool temporary = entry.name.starts_with(temporaryPrefix);
            const bool isJournal = entry.name.starts_with(journalPrefix);
            if (!temporary && !isJournal) {
                continue;
            }
            std::optional<std::vector<std::uint64_t>> fields = Numbers(
                std::string_view(entry.name).substr((temporary ? temporaryPrefix : journalPrefix).size()));
            if (!fields || !ended(*fields)) {
                continue;  // not one of ours, or still at work
            }
            const std::filesystem::path path = directory / entry.name;
            if (isJournal && fields->size() == 3 && entry.regular) {
                journals.push_back(Journal{entry.modified, std::move(*fields), path});
            } else {
                stale.push_back(path);  // a temporary file is never the only copy of a text
            }
        }
    }
    // A run's journal holds nothing older than what it put in place, so its newest text is the newest
    // there is, unless two runs saved at once. Newest first; file times are coarse (a few
    // milliseconds), so within one run its own numbering decides.
    std::sort(journals.begin(), journals.end(), [](const Journal& a, const Journal& b) {
        return std::tie(a.modified, a.name) > std::tie(b.modified, b.name);
    });
    std::optional<Leftover> found;
    for (const Journal& journal : journals) {
        if (!found) {
            std::string text;
            if (!files->ReadFile(journal.path, text, FileSystem::kMaxFileBytes, FileSystem::Links::Refuse)) {
                if (std::optional<std::string> newest = LastRecord(text, complete)) {
                    found = Leftover{journal.path, std::move(*newest)};
                    continue;
                }
            }
        }
        stale.push_back(journal.path);  // empty, torn at its first record, or overtaken
    }
    for (const std::filesystem::path& path : stale) {
        static_cast<void>(files->Remove(path));
    }
    return found;
}

std::optional<FileError> AtomicFile::Adopt(const Leftover& leftover) {
    if (std::optional<FileError> error = Install(leftover.text)) {
        return error;
    }
    static_cast<void>(files->Remove(leftover.journal));
    return std::nullopt;
}

std::optional<FileError> AtomicFile::OpenJournal() {
    std::filesystem::path next = file;
    next += std::string(kJournalMark) + std::to_string(::getpid()) + "-" + std::to_string(instance) + "-" +
            std::to_string(journalGeneration + 1);
    std::optional<FileError> error;
    std::unique_ptr<FileSystem::AppendedFile> opened = files->OpenAppended(next, error);
    if (!opened) {
        return error;
    }
    // The newest text goes into the new journal before the old one goes, so that one of them always
    // holds it.
    if (std::optional<FileError> appended = opened->Append(Record(latest))) {
        opened.reset();
        static_cast<void>(files->Remove(next));
        return appended;
    }
    const std::filesystem::path previous = journalPath;  // also one dropped after a failed append
    journal = std::move(opened);
    journalPath = std::move(next);
    journalSize = Record(latest).size();
    ++journalGeneration;
    if (!previous.empty()) {
        static_cast<void>(files->Remove(previous));
    }
    return std::nullopt;
}

std::optional<FileError> AtomicFile::Replace(std::string text) {
    const std::string record = Record(text);
    {
        std::lock_guard lock(mutex);
        if (!journal || journalSize + record.size() > kJournalLimit) {
            std::string previous = std::exchange(latest, std::move(text));
            if (std::optional<FileError> error = OpenJournal()) {
                latest = std::move(previous);
                return error;
            }
        } else {
            if (std::optional<FileError> error = journal->Append(record)) {
                // A record cut short would hide every later one: cut it off, or start a new journal.
                if (journal->Truncate(journalSize)) {
                    journal.reset();
                }
                return error;
            }
            journalSize += record.size();
            latest = std::move(text);
        }
        ++latestNumber;
        if (!worker.joinable()) {
            worker = std::thread([this] { Work(); });
        }
    }
    work.notify_one();
    return std::nullopt;
}

std::optional<FileError> AtomicFile::Flush() {
    std::unique_lock lock(mutex);
    if (latestNumber != installedNumber && latestNumber == failedNumber) {
        failedNumber = 0;  // once more, from the text itself
        work.notify_one();
    }
    done.wait(lock, [this] { return latestNumber == installedNumber || latestNumber == failedNumber; });
    return latestNumber == installedNumber ? std::nullopt : failure;
}

bool AtomicFile::Due() const {
    return latestNumber != installedNumber && latestNumber != failedNumber;
}

void AtomicFile::Work() {
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [this] { return stopping || Due(); });
        if (!Due()) {
            return;  // stopping, with nothing left that can be installed
        }
        const std::uint64_t number = latestNumber;
        const std::string text = latest;
        lock.unlock();
        std::optional<FileError> error = Install(text);
        lock.lock();
        if (error) {
            failure = std::move(error);
            failedNumber = number;
        } else {
            installedNumber = number;
            failure.reset();
            // Caught up: nothing in the journal is newer than the file.
            if (number == latestNumber && journal && !journal->Truncate(0)) {
                journalSize = 0;
            }
        }
        done.notify_all();
    }
}

std::optional<FileError> AtomicFile::Install(const std::string& text) {
    std::filesystem::path temporary = file;
    temporary += std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(instance);
    std::optional<FileError> error = files->WriteFile(temporary, text);
    if (!error) {
        error = files->SyncFile(temporary);
    }
    if (!error) {
        error = files->Rename(temporary, file);
    }
    if (error) {
        static_cast<void>(files->Remove(temporary));
        return error;
    }
    // Until the directory is on the disk, a power loss may bring the old file back: the save is not
    // made, and the journal keeps the text.
    return files->SyncDirectory(directory);
}

}  // namespace Engine
