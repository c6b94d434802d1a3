#pragma once

// A fresh directory under the system's temporary directory, removed with everything in it when
// the test ends (and, when the test's process was killed before that, by a later test run once it is
// an hour old: see Engine::ScratchDirectory).

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/storage/ScratchDirectory.h"

namespace TestSupport {

class TempDirectory {
public:
    TempDirectory() = default;
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return directory.Path(); }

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
    Engine::ScratchDirectory directory{"thegame-test"};
};

}  // namespace TestSupport
