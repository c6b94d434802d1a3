#pragma once

// An assets folder of a test's own, in a temporary directory: scene files, templates, a build list.

#include <filesystem>
#include <string>

#include "support/TempDirectory.h"

namespace TestSupport {

class SceneAssets {
public:
    const std::filesystem::path& Root() const { return directory.Path(); }
    std::filesystem::path PathOf(const std::string& relative) const { return Root() / relative; }

    /// Writes a file under the folder, making the directories on its way.
    std::filesystem::path Write(const std::string& relative, const std::string& contents) const {
        const std::filesystem::path file = PathOf(relative);
        std::filesystem::create_directories(file.parent_path());
        TempDirectory::WriteFile(file, contents);
        return file;
    }

private:
    TempDirectory directory;
};

}  // namespace TestSupport
