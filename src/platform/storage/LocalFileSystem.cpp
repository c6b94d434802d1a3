/*
 * Carries out the engine's file operations with POSIX calls, and with std::filesystem for listing,
 * describing links and creating directories. Where a failed system call is reported, ErrnoError
 * turns its errno into text, so errno has to be read before another call can change it. The three
 * whole-file writers share WriteAll, and OpenAppended uses the same CreateAnew to make its file.
 * Nothing is kept between calls, so replacing a file without losing the old one is the caller's
 * sequence: write durably under another name, Rename, then SyncDirectory.
 */
#include "platform/storage/LocalFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace Engine {

namespace {

// The code is passed in rather than read from errno here, so that a caller can save it before its
// clean-up calls overwrite it.
FileError ErrnoError(const std::filesystem::path& path, std::string_view doing, int error) {
    return FileError{path,
                     std::string(doing) + ": " + std::error_code(error, std::generic_category()).message()};
}

// "12 MiB" for whole mebibytes, else the bytes.
std::string Size(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// A path with a NUL byte would name a shorter path at the system call; refuse it instead.
std::optional<FileError> RefuseNul(const std::filesystem::path& path) {
    if (path.native().find('\0') != std::string::npos) {
        return FileError{path, "is no usable path: it holds a NUL byte"};
    }
    return std::nullopt;
}

std::string_view NotRegular(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "is a directory, not a file";
    }
    if (S_ISFIFO(mode)) {
        return "is a named pipe, not a regular file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "is a device, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "is a socket, not a regular file";
    }
    return "is not a regular file";
}

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int Get() const { return fd; }
    /// Closes now and reports the outcome: a late write error can surface only here.
    int Close() {
        const int result = fd >= 0 ? ::close(fd) : 0;
        // Forgetting the number keeps the destructor from closing it again, when another thread
        // may already have been given the same number for its own file.
        fd = -1;
        return result;
    }

private:
    int fd;
};

// A new file of that name, open: whatever had the name is removed first (a link as a link), and
// the file is made only if nothing has the name then, so that no link made meanwhile is followed.
int CreateAnew(const std::filesystem::path& path, int access) {
    // A missing name is fine. Any other failure, such as a directory of that name, returns with
    // errno as unlink set it, for the caller to report.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return -1;
    }
    return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// How WriteAll makes its file: in place of whatever had the name, or only where nothing has it.
enum class Making { Anew, OnlyNew };

// The order is fixed: create, write, flush if asked, close, and only then success. Empty
// `contents` skip the loop and leave an empty file. With Making::Anew the old file is gone from
// the first step on, and a later failure leaves the unfinished one under the name.
std::optional<FileError> WriteAll(const std::filesystem::path& path, std::string_view contents, bool durably,
                                  Making making = Making::Anew) {
    if (std::optional<FileError> refused = RefuseNul(path)) {
        return refused;
    }
    Descriptor file(making == Making::Anew
                        ? CreateAnew(path, O_WRONLY)
                        : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.Get() < 0) {
        return ErrnoError(path, "cannot be created", errno);
    }
    // A new file that could not be filled is this call's own: it goes again.
    const auto failed = [&](std::string_view doing, int error) {
        if (making == Making::OnlyNew) {
            file.Close();
            ::unlink(path.c_str());
        }
        return ErrnoError(path, doing, error);
    };
    std::size_t written = 0;
    // One write may take fewer bytes than asked: if it takes 4 of 10, `written` becomes 4 and the
    // next call asks for the remaining 6.
    while (written < contents.size()) {
        const ssize_t put = ::write(file.Get(), contents.data() + written, contents.size() - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed("cannot be written", errno);
        }
        written += static_cast<std::size_t>(put);
    }
    // The flush needs the descriptor, so it comes before the close. It covers the file's content,
    // not the directory entry that names it; that is SyncDirectory's part.
    if (durably && ::fsync(file.Get()) != 0) {
        return failed("cannot be flushed to disk", errno);
    }
    // Close has forgotten the descriptor even when it fails, so the second Close in `failed` does
    // nothing and an OnlyNew file is still removed.
    if (file.Close() != 0) {
        return failed("cannot be closed", errno);
    }
    return std::nullopt;
}

// A descriptor opened for appending.
class LocalAppendedFile : public FileSystem::AppendedFile {
public:
    LocalAppendedFile(std::filesystem::path path, int fd) : path(std::move(path)), file(fd) {}

    std::optional<FileError> Append(std::string_view bytes) override {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t put = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // The error does not say how much was written: the caller has to know the size
                // from before the Append to pass it to Truncate.
                return ErrnoError(path, "cannot be written", errno);
            }
            written += static_cast<std::size_t>(put);
        }
        return std::nullopt;
    }

    // ftruncate leaves the file offset alone, but the descriptor was opened with O_APPEND, so the
    // next Append starts at the new end: after a cut from 100 bytes to 60 it writes from byte 60,
    // with no gap.
    std::optional<FileError> Truncate(std::size_t size) override {
        if (::ftruncate(file.Get(), static_cast<off_t>(size)) != 0) {
            return ErrnoError(path, "cannot be cut short", errno);
        }
        return std::nullopt;
    }

private:
    std::filesystem::path path;
    Descriptor file;
};

}  // namespace

FileSystem& FileSystem::Local() {
    static LocalFileSystem local;  // stateless: nothing here differs between engine contexts
    return local;
}

// lstat looks at the name itself, so a link counts even when it leads nowhere. A failed lookup of
// any kind gives false.
bool LocalFileSystem::Exists(const std::filesystem::path& path) {
    struct stat status {};
    return !RefuseNul(path) && ::lstat(path.c_str(), &status) == 0;
}

std::optional<FileError> LocalFileSystem::ReadFile(const std::filesystem::path& path, std::string& contents,
                                                   std::size_t maxBytes, Links links) {
    // Cleared first, and again when reading fails later, so that a caller never finds old or
    // partial text beside an error.
    contents.clear();
    if (std::optional<FileError> refused = RefuseNul(path)) {
        return refused;
    }
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    // O_NOFOLLOW concerns only the last name of the path; links among its directories are followed
    // under either setting. O_NOCTTY keeps a terminal from becoming the process's controlling one.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow));
    if (file.Get() < 0) {
        // With O_NOFOLLOW, this is how open refuses a link. Under Links::Follow the same code
        // means links that go round or are too many, which gets the ordinary message.
        if (errno == ELOOP && links == Links::Refuse) {
            return FileError{path, "is a symbolic link, which is not followed here"};
        }
        return ErrnoError(path, "cannot be read", errno);
    }
    struct stat status {};
    // Asks about the open descriptor rather than the path, so that kind and size belong to the
    // very file read below, even if the name passes to another meanwhile.
    if (::fstat(file.Get(), &status) != 0) {
        return ErrnoError(path, "cannot be read", errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return FileError{path, std::string(NotRegular(status.st_mode))};
    }
    const auto tooLarge = [&] {
        return FileError{path, "is larger than the " + Size(maxBytes) + " a file of this kind may hold"};
    };
    // Refuses by the reported size before any memory is set aside. A file of exactly `maxBytes`
    // passes.
    if (status.st_size > 0 && static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        return tooLarge();
    }
    contents.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            contents.clear();
            return ErrnoError(path, "cannot be read", error);
        }
        if (got == 0) {
            break;
        }
        // A file that grows while it is read (or reports no size, as /proc does) is still bounded.
        if (contents.size() + static_cast<std::size_t>(got) > maxBytes) {
            // With a limit of 100000, a first read of 65536 bytes passes; a second of 40000 would
            // make 105536, so everything is dropped.
            contents.clear();
            return tooLarge();
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return std::nullopt;
}

std::optional<FileError> LocalFileSystem::WriteFile(const std::filesystem::path& path,
                                                    std::string_view contents) {
    return WriteAll(path, contents, false);
}

std::optional<FileError> LocalFileSystem::WriteFileDurably(const std::filesystem::path& path,
                                                           std::string_view contents) {
    return WriteAll(path, contents, true);
}

std::optional<FileError> LocalFileSystem::WriteNewFileDurably(const std::filesystem::path& path,
                                                              std::string_view contents) {
    return WriteAll(path, contents, true, Making::OnlyNew);
}

std::unique_ptr<FileSystem::AppendedFile> LocalFileSystem::OpenAppended(const std::filesystem::path& path,
                                                                        std::optional<FileError>& error) {
    if ((error = RefuseNul(path))) {
        return nullptr;
    }
    const int fd = CreateAnew(path, O_WRONLY | O_APPEND);
    if (fd < 0) {
        error = ErrnoError(path, "cannot be created", errno);
        return nullptr;
    }
    return std::make_unique<LocalAppendedFile>(path, fd);
}

std::optional<FileError> LocalFileSystem::SyncFile(const std::filesystem::path& path) {
    // fsync flushes the file whichever descriptor wrote it, so one opened just for this, and only
    // for reading, is enough. O_NONBLOCK keeps a named pipe from holding up the open.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0) {
        return ErrnoError(path, "cannot be flushed to disk", errno);
    }
    if (::fsync(file.Get()) != 0) {
        return ErrnoError(path, "cannot be flushed to disk", errno);
    }
    return std::nullopt;
}

std::optional<FileError> LocalFileSystem::Rename(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return ErrnoError(to, "cannot be replaced by " + from.filename().string(), errno);
    }
    return std::nullopt;
}

std::optional<FileError> LocalFileSystem::RenameToNewName(const std::filesystem::path& from,
                                                          const std::filesystem::path& to) {
    const auto refused = [&](int error) {
        return ErrnoError(to, "cannot be made the new name of " + from.filename().string(), error);
    };
    // The kernel checks and renames in one step, so a file that appears as `to` in the meantime is
    // not replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return std::nullopt;
    }
    // EINVAL comes from a file system without this flag, ENOSYS from a kernel without the call.
    // Any other error, EEXIST included, is final.
    if (errno != EINVAL && errno != ENOSYS) {
        return refused(errno);
    }
    // A file system that cannot rename without replacing: the name is looked up first.
    if (Exists(to)) {
        return refused(EEXIST);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return refused(errno);
    }
    return std::nullopt;
}

std::optional<FileError> LocalFileSystem::Link(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        return ErrnoError(to, "cannot be made a second name of " + from.filename().string(), errno);
    }
    return std::nullopt;
}

std::optional<FileError> LocalFileSystem::Remove(const std::filesystem::path& path) {
    // A name that is already gone counts as removed, so removing twice is no error.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return ErrnoError(path, "cannot be removed", errno);
    }
    return std::nullopt;
}

std::optional<FileError> LocalFileSystem::SyncDirectory(const std::filesystem::path& directory) {
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
        return ErrnoError(directory, "cannot be flushed to disk", errno);
    }
    if (::fsync(dir.Get()) != 0) {
        // A file system that cannot flush a directory says so with these; nothing more can be done
        // there, and the rename has happened.
        if (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP) {
            return std::nullopt;
        }
        return ErrnoError(directory, "cannot be flushed to disk", errno);
    }
    return std::nullopt;
}

std::vector<FileSystem::Entry> LocalFileSystem::List(const std::filesystem::path& directory) {
    std::vector<Entry> entries;
    std::error_code error;
    // The error_code forms keep an unreadable directory from throwing. An error midway ends the
    // loop, and the entries gathered so far are returned.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        Entry entry;
        entry.name = it->path().filename().string();
        struct stat status {};
        // An entry removed since it was listed keeps its name, with both flags false and a time of
        // 0.
        if (::lstat(it->path().c_str(), &status) == 0) {
            entry.regular = S_ISREG(status.st_mode);
            entry.link = S_ISLNK(status.st_mode);
            entry.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                             static_cast<std::int64_t>(status.st_mtim.tv_nsec);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::string> LocalFileSystem::DescribeLink(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) {
        return std::nullopt;
    }
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) {
        return "a symbolic link that cannot be read (" + error.message() + ")";
    }
    std::string described = "a symbolic link to " + target.string();
    struct stat status {};
    // stat follows the whole chain, whereas read_symlink gave only its first step, so a link to a
    // link is judged by where it ends.
    if (::stat(path.c_str(), &status) != 0) {
        return described + (errno == ELOOP ? ", which leads round in a loop" : ", which leads nowhere");
    }
    if (!S_ISREG(status.st_mode)) {
        return described + ", which " + std::string(NotRegular(status.st_mode));
    }
    // Both sides are made canonical, so that ".." or linked directories on the way do not make one
    // directory look like two. A link /d/a leading to ./b gives /d on both sides.
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    const std::filesystem::path directory = std::filesystem::canonical(path.parent_path(), error);
    return described + (!error && file.parent_path() == directory ? ", a file in the same directory"
                                                                  : ", a file outside its directory");
}

std::optional<FileError> LocalFileSystem::PrepareDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(directory, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_directory(status)) {
            return FileError{directory, "is not a directory"};
        }
    } else {
        std::filesystem::create_directories(directory, error);
        if (error) {
            return FileError{directory, "cannot be created: " + error.message()};
        }
    }
    // Making or renaming an entry needs write and search permission together. New directories are
    // checked as well, since the umask can narrow their mode.
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        return ErrnoError(directory, "cannot be written in", errno);
    }
    return std::nullopt;
}

}  // namespace Engine
