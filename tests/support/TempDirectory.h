/*
 * Ties a directory's life to an object's: the constructor creates it under a unique name, the
 * destructor deletes it. The static helpers take any path and work in binary mode, so bytes pass
 * unchanged.
 */
#pragma once

// A fresh directory under the system's temporary directory, removed with everything in it when
// the test ends.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace TestSupport {

class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "thegame-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, hence the writable buffer; if it fails, path stays
        // empty.
        if (::mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    // A copy would delete the directory while the other object still used it.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    ~TempDirectory() {
        // The error_code overload reports a failed removal without throwing from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    const std::filesystem::path& Path() const { return path; }

    static void WriteFile(const std::filesystem::path& file, const std::string& contents) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << contents;
    }
    static std::string ReadFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path path;
};

}  // namespace TestSupport
