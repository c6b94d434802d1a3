#pragma once

// Where the benchmarks find the game's assets, from whatever directory they are started in: the
// repository's own folder, whose path the build compiles in, or the folder $THEGAME_ASSETS_DIR names.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace BenchAssets {

/// The assets folder: $THEGAME_ASSETS_DIR when it is set and not empty, else the repository's.
inline std::filesystem::path Root() {
    if (const char* named = std::getenv("THEGAME_ASSETS_DIR"); named != nullptr && *named != '\0') {
        return named;
    }
    return THEGAME_BENCH_ASSETS_DIR;
}

/// The assets folder, once it and each of `files` in it are known to be there. When one is not, the
/// benchmark cannot measure what it says it does: the program says which path is missing and where
/// the folder came from on standard error, and ends with exit code 2.
inline std::filesystem::path Folder(std::initializer_list<std::string_view> files = {}) {
    const std::filesystem::path root = Root();
    const auto missing = [&](const std::filesystem::path& path) {
        std::error_code failed;
        if (std::filesystem::exists(path, failed)) {
            return false;
        }
        const char* named = std::getenv("THEGAME_ASSETS_DIR");
        const char* from = named != nullptr && *named != '\0'
                               ? "named by THEGAME_ASSETS_DIR"
                               : "the repository's, as built; THEGAME_ASSETS_DIR can name another";
        std::fprintf(stderr, "benchmarks: %s is not there (the assets folder %s is %s)\n", path.c_str(),
                     root.c_str(), from);
        return true;
    };
    bool complete = !missing(root);
    for (const std::string_view file : files) {
        complete = complete && !missing(root / file);
    }
    if (!complete) {
        std::exit(2);
    }
    return root;
}

}  // namespace BenchAssets
