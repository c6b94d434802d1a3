/*
 * Routes broken promises to a replaceable handler and gives targets files to work on under one
 * temporary root per process. That root is made on first use, by Scratch or AssetsCopy, and both
 * work inside it. Trouble in preparing these directories skips the handler and aborts at once,
 * since no input caused it.
 */
#include "FuzzCheck.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>

namespace Fuzz {

namespace {

void PrintAndAbort(const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    // Abort runs no static destructors, so the scratch root stays on disk after this.
    std::abort();
}

FailureHandler handler = PrintAndAbort;

// The scratch directories of this process, removed at its end.
struct ScratchRoot {
    std::filesystem::path path;
    std::filesystem::path assets;

    ScratchRoot() {
        std::error_code error;
        // Memory-backed when the system has it: the targets write a file for every input.
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        // mkdtemp overwrites the six X characters in this very string, so afterwards the pattern
        // holds the real directory name.
        std::string pattern = (base / "thegame-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            PrintAndAbort("no scratch directory under " + base.string());
        }
        path = pattern;
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;
    ~ScratchRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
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
