#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>

#include "platform/storage/ScratchDirectory.h"

namespace Fuzz {

namespace {

void PrintAndAbort(const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    // Abort runs no static destructors, so the scratch root stays on disk after this.
    std::abort();
}

FailureHandler handler = PrintAndAbort;

// The scratch directories of this process, removed at its end. A run that a crash stops leaves
// its root behind; a later run removes it once it is an hour old (Engine::ScratchDirectory).
struct ScratchRoot {
    Engine::ScratchDirectory directory;
    std::filesystem::path path;
    std::filesystem::path assets;

    ScratchRoot() : directory("thegame-fuzz", Base()), path(directory.Path()) {
        if (!directory.Made()) {
            PrintAndAbort("no scratch directory: " + directory.Error());
        }
    }

    // Memory-backed when the system has it: the targets write a file for every input.
    static std::filesystem::path Base() {
        std::error_code error;
        return std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                                : std::filesystem::path();
    }

    static ScratchRoot& Get() {
        static ScratchRoot root;
        return root;
    }
};

}  // namespace

void SetFailureHandler(FailureHandler next) {
    handler = next;
}

void Fail(const std::string& what) {
    // A handler that throws leaves here, and the abort below is never reached.
    handler(what);
    PrintAndAbort(what);  // a handler that returns does not let the input pass
}

std::filesystem::path Scratch(std::string_view name) {
    // The name "assets" is taken by AssetsCopy; passing it here would empty that copy.
    const std::filesystem::path directory = ScratchRoot::Get().path / name;
    std::error_code error;
    std::filesystem::remove_all(directory, error);
    std::filesystem::create_directories(directory, error);
    if (error) {
        PrintAndAbort("scratch directory " + directory.string() + ": " + error.message());
    }
    return directory;
}

std::filesystem::path ProjectAssets() {
    return std::filesystem::current_path() / "assets";
}

const std::filesystem::path& AssetsCopy() {
    ScratchRoot& root = ScratchRoot::Get();
    // The empty path marks a copy not yet made; a failed copy aborts, so later calls never get a
    // partial one.
    if (root.assets.empty()) {
        root.assets = root.path / "assets";
        std::error_code error;
        std::filesystem::copy(ProjectAssets(), root.assets, std::filesystem::copy_options::recursive, error);
        if (error) {
            PrintAndAbort("the assets folder cannot be copied from " + ProjectAssets().string() + ": " +
                          error.message() + " (run in the project's root)");
        }
    }
    return root.assets;
}

}  // namespace Fuzz
