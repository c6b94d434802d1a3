// thegame-sim's command line as any words (the input split at NUL bytes and line breaks): a run's
// options or an exit code of 0 or 2, never a throw; a run never plays more frames than a run may
// and never takes an empty path for none; a count or seed it takes is the decimal number written.

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "sim/SimOptions.h"

namespace Fuzz {

int Options(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"thegame-sim"};
    std::string word;
    for (const char c : Text(data, size)) {
        if (c == '\0' || c == '\n') {
            words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(std::move(word));
    std::vector<const char*> argv;
    for (const std::string& each : words) {
        argv.push_back(each.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    using TheGame::Sim::SimOptions;
    const std::variant<SimOptions, int> parsed =
        TheGame::Sim::ParseOptions(static_cast<int>(argv.size()), argv.data(), out, err);
    if (const int* code = std::get_if<int>(&parsed)) {
        FUZZ_EXPECT(*code == 0 || *code == 2, "exit code " + std::to_string(*code));
        FUZZ_EXPECT(*code == 0 || err.str().starts_with("thegame-sim: "),
                    "a refusal that does not say so: " + err.str());
        return 0;
    }
    const SimOptions& options = std::get<SimOptions>(parsed);
    FUZZ_EXPECT(options.FrameCount() <= SimOptions::kMaxFrames,
                "a run of " + std::to_string(options.FrameCount()) + " frames");
    FUZZ_EXPECT(options.frameTime >= 1e-4 && options.frameTime <= 1.0,
                "a frame time of " + std::to_string(options.frameTime));
    for (const std::string* path : {&options.assets}) {
        FUZZ_EXPECT(!path->empty(), "an empty path taken");
    }
    if (options.shard) {
        FUZZ_EXPECT(
            options.shard->index >= 1 && options.shard->index <= options.shard->count &&
                options.shard->count <= SimOptions::kMaxShards && !options.sweepSeeds.empty(),
            "shard " + std::to_string(options.shard->index) + " of " + std::to_string(options.shard->count));
    }
    FUZZ_EXPECT(options.report.empty() || !options.sweepSeeds.empty() || !options.sweepMerge.empty(),
                "a report of no sweep");
    for (const std::string& watch : options.watch) {
        FUZZ_EXPECT(!watch.empty(), "an empty node id taken");
    }
    // A count taken is the decimal number written, leading zeros and all.
    const auto written = [&words](std::string_view flag) -> std::optional<std::string> {
        std::optional<std::string> value;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == flag && i + 1 < words.size()) {
                value = words[i + 1];
            } else if (words[i].starts_with(flag)) {
                return std::nullopt;  // --frames=10 or a longer name: not followed here
            }
        }
        return value;
    };
    const auto decimal = [](std::string text) {
        text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
        return text;
    };
    if (options.frames) {
        if (const std::optional<std::string> text = written("--frames")) {
            FUZZ_EXPECT(decimal(*text) == std::to_string(*options.frames),
                        "--frames " + *text + " taken as " + std::to_string(*options.frames));
        }
    }
    if (const std::optional<std::string> text = written("--seed")) {
        FUZZ_EXPECT(decimal(*text) == std::to_string(options.seed),
                    "--seed " + *text + " taken as " + std::to_string(options.seed));
    }
    return 0;
}

}  // namespace Fuzz
