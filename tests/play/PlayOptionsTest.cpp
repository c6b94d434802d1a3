/*
 * Checks how command lines for the play program turn into PlayOptions, or into an exit code with
 * an error text. The tests go through Parse, which supplies the program name and catches both
 * streams. Accepted flags are compared field by field, refused ones by exit code 2 and a single
 * line of error. The last test hands the same faulty arguments to the runner's parser as well and
 * compares the two messages, so a change to a shared flag has to keep both programs in step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "play/PlayOptions.h"
#include "sim/SimOptions.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Play::ParsePlayOptions;
using TheGame::Play::PlayOptions;

// Gives the parsed options, or the exit code when the parser ends the program. The error text is
// copied to err if the caller passes one; what goes to the output stream is dropped.
std::variant<PlayOptions, int> Parse(std::vector<std::string> args, std::string* err = nullptr) {
    args.insert(args.begin(), "thegame-play");
    // The pointers are taken after the program name has been inserted, because the insertion may
    // move the strings. From here until the parser returns, args must not change.
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream errors;
    auto parsed = ParsePlayOptions(static_cast<int>(argv.size()), argv.data(), out, errors);
    if (err != nullptr) {
        *err = errors.str();
    }
    return parsed;
}

TEST(PlayOptions, TakesTheRunnersLevelFlagsAndTheWindowsOwn) {
    auto parsed = Parse({"--scene", "a.json", "--seed", "7", "--data-dir", "/tmp/x", "--frames", "300",
                         "--screenshot", "shot.png", "--record", "r.json", "--width", "640", "--height",
                         "360", "--no-vsync", "--frame-time", "0.025"});
    ASSERT_TRUE(std::holds_alternative<PlayOptions>(parsed));
    const PlayOptions& options = std::get<PlayOptions>(parsed);
    EXPECT_EQ(options.scene, "a.json");
    EXPECT_EQ(options.seed, 7u);
    EXPECT_EQ(options.dataDir, "/tmp/x");
    EXPECT_EQ(options.frames, 300u);
    EXPECT_EQ(options.screenshot, "shot.png");
    EXPECT_EQ(options.record, "r.json");
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_FALSE(options.vsync);
    // The exact comparison of doubles holds as long as the text 0.025 is read to the nearest
    // double, which is also what the literal becomes.
    EXPECT_EQ(options.frameTime, 0.025);
    EXPECT_TRUE(std::get<PlayOptions>(Parse({})).vsync);
    EXPECT_FALSE(std::get<PlayOptions>(Parse({})).frameTime.has_value());
    // These paths name real assets, because the parser refuses an --input or --start-save file
    // that does not exist, as the list of faults further down shows. They are relative, so the
    // test has to run in a directory that holds assets.
    const std::string input = "assets/input/first_delivery.json";
    const std::string save = "assets/saves/mid_tutorial.json";
    EXPECT_EQ(std::get<PlayOptions>(Parse({"--input", input})).input, input);
    EXPECT_EQ(std::get<PlayOptions>(Parse({"--start-save", save})).startSave, save);
    EXPECT_FALSE(std::get<PlayOptions>(Parse({})).autopilot);
    EXPECT_TRUE(std::get<PlayOptions>(Parse({"--autopilot", "--seed", "3"})).autopilot);
    EXPECT_FALSE(std::get<PlayOptions>(Parse({})).overlay);
    EXPECT_TRUE(std::get<PlayOptions>(Parse({"--overlay"})).overlay);
    // A shot splits at its first colon, so 7:b:c.png is frame 7 and file b:c.png. The shots keep
    // the order of the command line, with frame 30 ahead of frame 7.
    const auto shots = std::get<PlayOptions>(Parse({"--shot", "30:a.png", "--shot", "7:b:c.png"})).shots;
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].frame, 30u);
    EXPECT_EQ(shots[0].file, "a.png");
    EXPECT_EQ(shots[1].frame, 7u);
    EXPECT_EQ(shots[1].file, "b:c.png");
    // Strong is the style when --autopilot comes without --pilot-style.
    EXPECT_EQ(std::get<PlayOptions>(Parse({"--autopilot"})).pilotStyle,
              TheGame::Autopilot::Autopilot::Style::Strong);
    EXPECT_EQ(std::get<PlayOptions>(Parse({"--autopilot", "--pilot-style", "wander"})).pilotStyle,
              TheGame::Autopilot::Autopilot::Style::Wander);
}

// Whole numbers are decimal, leading zeros and all: "010" is ten, not the octal eight.
TEST(PlayOptions, WholeNumbersAreDecimal) {
    auto parsed = Parse({"--frames", "010", "--seed", "010"});
    ASSERT_TRUE(std::holds_alternative<PlayOptions>(parsed));
    EXPECT_EQ(std::get<PlayOptions>(parsed).frames, 10u);
    EXPECT_EQ(std::get<PlayOptions>(parsed).seed, 10u);
}

// One refused command line. The name becomes the last part of the test's name, so it must be
// unique in the list and made of letters, digits and underscores; says is a piece of text the
// error must contain.
struct BadFlags {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

class PlayOptionsFault : public ::testing::TestWithParam<BadFlags> {};

TEST_P(PlayOptionsFault, EndsWithTwoAndOneLineNamingTheFault) {
    std::string err;
    auto parsed = Parse(GetParam().args, &err);
    ASSERT_TRUE(std::holds_alternative<int>(parsed));
    EXPECT_EQ(std::get<int>(parsed), 2);
    EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
    // Counting the line breaks rules out a usage text or a second message after the fault, and
    // also a message left without its line end.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Some rows sit right at a limit. 4294967296 is 2 to the power of 32, one more than a 32-bit
// unsigned seed can hold. With --frames 10 the shot at frame 10 is allowed and the one at 11 is
// refused, which the expected text shows by naming the second shot.
INSTANTIATE_TEST_SUITE_P(
    Faults, PlayOptionsFault,
    ::testing::Values(
        BadFlags{"ScreenshotWithoutFrames", {"--screenshot", "a.png"}, "--frames"},
        BadFlags{"NoFrames", {"--frames", "0"}, "--frames"},
        BadFlags{"FramesNoNumber", {"--frames", "many"}, "--frames"},
        BadFlags{"TinyWindow", {"--width", "10"}, "--width"},
        BadFlags{"UnknownFlag", {"--fullscreen"}, "--fullscreen"},
        BadFlags{"FramesInHex", {"--frames", "0x10"}, "--frames"},
        BadFlags{"FramesBeyondEveryNumber", {"--frames", "99999999999999999999"}, "--frames"},
        BadFlags{"SeedBeyondItsRange", {"--seed", "4294967296"}, "--seed"},
        BadFlags{"EmptyDataDirectory", {"--data-dir", ""}, "--data-dir"},
        BadFlags{"EmptyScene", {"--scene", ""}, "--scene"},
        BadFlags{"ShotWithoutFile", {"--shot", "30"}, "FRAME:FILE"},
        BadFlags{"ShotAtFrameZero", {"--shot", "0:a.png"}, "counted from 1"},
        BadFlags{"ShotAtNoNumber", {"--shot", "x:a.png"}, "FRAME:FILE"},
        BadFlags{"ShotAfterTheLastFrame",
                 {"--frames", "10", "--shot", "10:a.png", "--shot", "11:b.png"},
                 "--shot 11:b.png: the session ends at frame 10"},
        BadFlags{"RecordWhileReplaying", {"--record", "r.json", "--input", "i.json"}, "--input"},
        BadFlags{"AutopilotWhileReplaying", {"--autopilot", "--input", "i.json"}, "--input"},
        BadFlags{"AutopilotWhileRecording", {"--record", "r.json", "--autopilot"}, "--record"},
        BadFlags{"FrameTimeTooLong", {"--frame-time", "2"}, "--frame-time"},
        BadFlags{"FrameTimeNotANumber", {"--frame-time", "nan"}, "--frame-time"},
        BadFlags{"PilotStyleWithoutTheAutopilot", {"--pilot-style", "weak"}, "--pilot-style"},
        BadFlags{"UnknownPilotStyle", {"--autopilot", "--pilot-style", "best"}, "--pilot-style"}),
    [](const ::testing::TestParamInfo<BadFlags>& param) { return std::string(param.param.name); });

// The flags both programs take are one declaration: what the runner refuses, the window refuses alike.
TEST(PlayOptions, RefusesWhatTheRunnerRefusesOfTheFlagsBothTake) {
    // Each row needs at least two entries, since the failure messages below print args[0] and
    // args[1].
    const std::vector<std::vector<std::string>> faults = {
        {"--frame-time", "nan"},
        {"--frame-time", "inf"},
        {"--frame-time", "0"},
        {"--seed", "010x"},
        {"--seed", "-1"},
        {"--assets", ""},
        {"--data-dir", ""},
        {"--scene", ""},
        {"--start-save", "no-such-save.json"},
        {"--input", "no.json"},
        {"--autopilot", "--input", "assets/input/first_delivery.json"},
    };
    for (const std::vector<std::string>& args : faults) {
        std::string err;
        EXPECT_TRUE(std::holds_alternative<int>(Parse(args, &err))) << args[0] << " " << args[1];
        // The runner's parser gets the same arguments behind its own name. The pointers borrow
        // from args, which outlives the call.
        std::vector<const char*> argv{"thegame-sim"};
        for (const std::string& arg : args) {
            argv.push_back(arg.c_str());
        }
        std::ostringstream out;
        std::ostringstream runnerErr;
        const auto runner =
            TheGame::Sim::ParseOptions(static_cast<int>(argv.size()), argv.data(), out, runnerErr);
        EXPECT_TRUE(std::holds_alternative<int>(runner)) << args[0] << " " << args[1];
        // The same fault, in the same words, under each program's name.
        std::string runnerSays = runnerErr.str();
        // Swaps the name at the very start, the first 11 characters, and leaves the rest alone. An
        // empty runner message would turn into thegame-play and fail the comparison instead of
        // matching an empty one.
        runnerSays.replace(0, std::string("thegame-sim").size(), "thegame-play");
        EXPECT_EQ(err, runnerSays);
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
