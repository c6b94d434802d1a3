#pragma once

// What a fuzz target promises, checked on every input. A broken promise stops the fuzzer with the
// input that broke it, and fails the corpus test that replays it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Fuzz {

/// Told of every broken promise. The fuzzer's own handler prints it and aborts, so that libFuzzer
/// keeps the input; the corpus test's throws, so that it can name the file and go on.
using FailureHandler = void (*)(const std::string& what);
void SetFailureHandler(FailureHandler handler);
void Fail(const std::string& what);

/// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// A directory of this process's own for the files a target writes, emptied on every call and
/// removed when the process ends. Named directories of one process never share files.
std::filesystem::path Scratch(std::string_view name);

/// A copy of the project's assets folder for targets that load files next to others of the game
/// (templates, scenes); made once a process, beside the scratch directories.
const std::filesystem::path& AssetsCopy();

/// The project's own assets folder (the fuzzers and the tests run in the project's root).
std::filesystem::path ProjectAssets();

}  // namespace Fuzz

/// Checks a promise; the message (any expression that gives a std::string) is only made when it
/// is broken.
#define FUZZ_EXPECT(promise, message) \
    do {                              \
        if (!(promise)) {             \
            ::Fuzz::Fail(message);    \
        }                             \
    } while (false)
