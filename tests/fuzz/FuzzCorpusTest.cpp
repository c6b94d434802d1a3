// Every input kept in fuzz/corpus/<target>/ (seeds, and each input that once broke a promise)
// replayed through its fuzz target, with the target's promises checked as when fuzzing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "platform/storage/FileSystem.h"

namespace {
namespace THEGAME_FILE_ID {

// A type of its own lets the replay loop catch a broken promise alone. Another exception from a
// target is not caught there, so it leaves the loop and the remaining inputs are not replayed.
struct BrokenPromise : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Throw(const std::string& what) {
    throw BrokenPromise(what);
}

class FuzzCorpus : public testing::TestWithParam<Fuzz::NamedTarget> {
protected:
    // Runs before each target's test, so a failed check throws out of the target and comes back to
    // the loop with its message.
    void SetUp() override { Fuzz::SetFailureHandler(Throw); }
};

TEST_P(FuzzCorpus, EveryInputKeepsTheLoadersPromises) {
    const Fuzz::NamedTarget& target = GetParam();
    const std::filesystem::path folder = std::filesystem::path(THEGAME_FUZZ_CORPUS) / target.name;
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        inputs.push_back(entry.path());
    }
    // A directory is listed in no fixed order, so sorting makes the failures come out in the same
    // order on each run.
    std::sort(inputs.begin(), inputs.end());
    // An empty folder would otherwise pass without having replayed anything.
    ASSERT_FALSE(inputs.empty()) << "no corpus in " << folder;
    for (const std::filesystem::path& input : inputs) {
        std::string bytes;
        ASSERT_FALSE(Engine::FileSystem::Local().ReadFile(input, bytes).has_value()) << input;
        try {
            target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        } catch (const BrokenPromise& broken) {
            // A non-fatal failure, so the inputs after this one are still replayed.
            ADD_FAILURE() << input.filename().string() << ": " << broken.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(Fuzz::kTargets),
                         [](const testing::TestParamInfo<Fuzz::NamedTarget>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace THEGAME_FILE_ID
}  // namespace
