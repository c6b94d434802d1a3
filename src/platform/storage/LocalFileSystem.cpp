#include "platform/storage/LocalFileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace Engine {

namespace {

FileError ErrnoError(const std::filesystem::path& path, std::string_view doing, int error) {
    return FileError{path,
                     std::string(doing) + ": " + std::error_code(error, std::generic_category()).message()};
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
        const int result = ::close(fd);
        fd = -1;
        return result;
    }

private:
    int fd;
};

}  // namespace

FileSystem& FileSystem::Local() {
    static LocalFileSystem local;  // stateless: nothing here differs between engine contexts
    return local;
}

bool LocalFileSystem::Exists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

std::optional<FileError> LocalFileSystem::ReadFile(const std::filesystem::path& path, std::string& contents) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        return ErrnoError(path, "cannot be opened", errno);
    }
    contents.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ErrnoError(path, "cannot be read", errno);
        }
        if (got == 0) {
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return std::nullopt;
}

std::optional<FileError> LocalFileSystem::WriteFileDurably(const std::filesystem::path& path,
                                                           std::string_view contents) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.Get() < 0) {
        return ErrnoError(path, "cannot be created", errno);
    }
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t put = ::write(file.Get(), contents.data() + written, contents.size() - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ErrnoError(path, "cannot be written", errno);
        }
        written += static_cast<std::size_t>(put);
    }
    if (::fsync(file.Get()) != 0) {
        return ErrnoError(path, "cannot be flushed to disk", errno);
    }
    if (file.Close() != 0) {
        return ErrnoError(path, "cannot be closed", errno);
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

std::optional<FileError> LocalFileSystem::Remove(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return ErrnoError(path, "cannot be removed", errno);
    }
    return std::nullopt;
}

void LocalFileSystem::SyncDirectory(const std::filesystem::path& directory) {
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        // Some file systems refuse to sync a directory; the rename itself has happened either way.
        static_cast<void>(::fsync(dir.Get()));
    }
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
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        return ErrnoError(directory, "cannot be written in", errno);
    }
    return std::nullopt;
}

}  // namespace Engine
