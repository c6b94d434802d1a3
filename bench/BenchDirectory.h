#pragma once

// A directory of a benchmark's own under the system's temporary directory, removed with everything
// in it when the object goes: on every way out of the benchmark, its early returns included. A
// process killed meanwhile leaves it for a later run to remove (Engine::ScratchDirectory).

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/storage/ScratchDirectory.h"

class BenchDirectory {
public:
    BenchDirectory() {
        if (!scratch.Made()) {
            throw std::runtime_error("no directory for the benchmark's files: " + scratch.Error());
        }
    }

    const std::filesystem::path& Path() const { return scratch.Path(); }

    /// Writes `text` to `name` (folders made as needed) under the directory; the file's path.
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        const std::filesystem::path file = Path() / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    /// Removes the directory and its files now, before the benchmark ends.
    void Remove() { scratch.Remove(); }

private:
    Engine::ScratchDirectory scratch{"thegame-bench"};
};
