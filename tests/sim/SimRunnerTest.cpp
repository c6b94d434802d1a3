/*
 * Plays scenes through the simulator and checks what a user gets from a run: the exit code,
 * standard output, standard error, the trace and the stored progress. Most tests call RunSim in
 * this process through the fixture's Run, which captures both streams; those about the shell's
 * view, a full disk or standard output that cannot be written start the built program instead.
 * Progress reaches a run through prefs.json in the test's data directory, so a test stores it
 * before it runs. Two small behaviours registered with the runner make events happen in frames the
 * scene chooses. Exit code 0 is a finished run, 2 a refused or failed one, and 3 a goal of --until
 * that was not reached.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "carry/UnstackCounter.h"
#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "framework/messages/OpenBossRequest.h"
#include "platform/core/Context.h"
#include "platform/data/JsonDocument.h"
#include "platform/scene/Behaviour.h"
#include "platform/scenedata/TypeRegistry.h"
#include "progress/DataManager.h"
#include "progress/Level.h"
#include "progress/LevelManager.h"
#include "sim/SimRunner.h"
#include "support/SceneAssets.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"
#include "support/TextEdit.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::SceneAssets;
using TestSupport::TempDirectory;

using TestSupport::kAssets;
using TestSupport::ReplaceOnce;
// The record a reset stores, character for character. Other tests make theirs from it by replacing
// one piece of text such as "currentStage":0, so its spacing and member order matter as well as
// its values.
const std::string kFreshRecord =
    R"({"currentPass":0,"currentLevel":0,"currentStage":0,"tutorialCompleted":{"value":false},)"
    R"("firstArrested":{"value":false},"firstUpgraded":{"value":false},"currentCoins":{"value":20},)"
    R"("currentUpgradeLevel":{"value":0},"currentUpgradeSpeed":{"value":0},"currentUpgradeStack":{"value":0},)"
    R"("currentUpgradeIncome":{"value":0}})";

/// In frame `atFrame`: earns a random number of coins, completes a stage, saves, logs and opens the
/// boss; what a run of the real game does at its own moments, so the trace has all of it to show.
class Earner : public Engine::Behaviour {
public:
    // The default 2 is also expected by the test of --list-types, which reads it from the
    // registered field.
    int atFrame = 2;

protected:
    // Compares for equality and not for "at least", so the coins are earned and the stage is
    // counted in one frame of the run.
    void OnFrame(float) override {
        if (static_cast<int>(GetContext().Time().frame) != atFrame) {
            return;
        }
        // The order of these steps is the order of the trace: two value records, then save, log
        // and message. The trace test lists them so, and moving a step here breaks it.
        TheGame::Data::Data& data = TheGame::Data::DataManager::Current();
        // The amount comes from the run's own random numbers, which is what makes traces of
        // different seeds differ. It is at least 1, so the coins change and a value record is
        // written.
        data.currentCoins.SetValue(data.currentCoins.Value() + GetContext().GetRandom().Range(1, 1000));
        data.currentStage += 1;
        TheGame::Data::DataManager::Save();
        GetContext().GetLog().Write("St");
        GetContext().Bus().Publish(TheGame::Messages::OpenBossRequest{});
    }
};

/// Does what the carried stack does at its own moments: a delivery at the police point in frame
/// `countAtFrame`, the delivery of the beaten boss (the level's Complete) in `completeAtFrame`.
class Deliverer : public Engine::Behaviour {
public:
    int countAtFrame = 0;
    int completeAtFrame = 0;

protected:
    void OnFrame(float) override {
        const int frame = static_cast<int>(GetContext().Time().frame);
        if (frame == countAtFrame) {
            // Asks every model in the registry for a counter and passes over those without one, so
            // the deliverer needs no reference to the police point. With several counters in the
            // scene all of them would count.
            for (TheGame::Models::Model* model :
                 GetContext().Service<TheGame::Models::ModelRegistry>().All()) {
                TheGame::Components::UnstackCounter* counter = nullptr;
                if (model->TryGet(counter)) {
                    counter->Count();
                }
            }
        }
        if (frame == completeAtFrame) {
            // There may be no current level, as in a scene without a Level behaviour; then the
            // delivery does nothing.
            if (TheGame::Levels::Level* level = TheGame::Levels::LevelManager::Current(GetContext())) {
                level->Complete();
            }
        }
    }
};

// Handed to RunSim as its last argument, so that scene files can name these types. The names given
// here are the ones the JSON in this file uses, and --list-types prints them too.
void RegisterEarner(Engine::TypeRegistry& registry) {
    registry.Behaviour<Earner>("Earner").Field("atFrame", &Earner::atFrame);
    registry.Behaviour<Deliverer>("Deliverer")
        .Field("countAtFrame", &Deliverer::countAtFrame)
        .Field("completeAtFrame", &Deliverer::completeAtFrame);
}

/// The shipped assets folder, copied whole, for a test to change.
void CopyShippedAssets(const SceneAssets& assets) {
    // Goes through the folders below as well and writes each regular file under its path relative
    // to the assets folder, so config/game_config.json stays config/game_config.json in the copy.
    // Changing the copy leaves the shipped files alone.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kAssets)) {
        if (entry.is_regular_file()) {
            assets.Write(std::filesystem::relative(entry.path(), kAssets).generic_string(),
                         TempDirectory::ReadFile(entry.path()));
        }
    }
}

struct Result {
    int code = -1;
    std::string out;
    std::string err;

    // Splits on line ends; the line end after the last message adds no empty entry. "a\nb\n" gives
    // two lines, so back() is the last message and not an empty text.
    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

// Each test has a new data directory and a new folder for scenes. Runs within one test share them,
// so a later run starts from the progress an earlier one saved unless the test stores it again.
class SimRunner : public testing::Test {
protected:
    /// Runs with the project's assets and the test's own data directory unless the arguments name
    /// others.
    Result Run(std::vector<std::string> args) {
        // Finds a flag only as an argument of its own: "--assets=x" would not be recognised, and
        // the default folder would be added beside it.
        const auto has = [&](const char* flag) {
            return std::find(args.begin(), args.end(), flag) != args.end();
        };
        // Takes the place of argv[0], the program's name, which comes before the first argument
        // proper.
        std::vector<std::string> all{"thegame-sim"};
        if (!has("--assets")) {
            all.insert(all.end(), {"--assets", kAssets.string()});
        }
        if (!has("--data-dir")) {
            all.insert(all.end(), {"--data-dir", data.Path().string()});
        }
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of all, so they are gathered after its last
        // insertion, which could move the strings. The loop takes each argument by reference for
        // the same reason: pointers into copies would be left dangling.
        std::vector<const char*> argv;
        for (const std::string& arg : all) {
            argv.push_back(arg.c_str());
        }
        std::ostringstream out;
        std::ostringstream err;
        Result result;
        // The arguments are parsed as on a command line, but both outputs go to string streams,
        // and the hook adds the tests' own types.
        result.code =
            TheGame::Sim::RunSim(static_cast<int>(argv.size()), argv.data(), out, err, RegisterEarner);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    std::string WriteScene(const std::string& name, const std::string& text) {
        return scenes.Write(name, text).string();
    }
    // The preferences hold the progress record as a string inside another JSON object, so its
    // quotes and backslashes are escaped. {"a":1} is stored as {"DATA":"{\"a\":1}"}. Other
    // characters, line ends among them, go in unchanged, so a record has to be one line.
    void StoreProgress(const std::string& record) {
        std::string escaped;
        for (char c : record) {
            if (c == '"' || c == '\\') {
                escaped += '\\';
            }
            escaped += c;
        }
        TempDirectory::WriteFile(data.Path() / "prefs.json", "{\"DATA\":\"" + escaped + "\"}");
    }
    // Reads the file anew, so it shows what reached the disk. Parsing undoes the escaping of
    // StoreProgress, and the result can be compared with a record directly. Preferences that
    // cannot be read give an empty text.
    std::string StoredProgress() {
        Engine::JsonDocument prefs = Engine::JsonDocument::ReadFile(data.Path() / "prefs.json");
        return prefs.Ok() ? prefs.Root().Member("DATA")->GetString().value_or("") : "";
    }

    TempDirectory data;
    SceneAssets scenes;  // scene files of the tests' own, outside the assets folder
};

// A scene with the engine parts and game types the runner knows, plus the tests' earner.
const char* kBusyScene = R"({"nodes": [
    {"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]},
    {"id": "earner", "behaviours": [{"type": "Earner", "atFrame": 2}]},
    {"id": "hero", "position": [1, 2, 3], "behaviours": [{"type": "UnitView"}]},
    {"id": "hud", "behaviours": [{"type": "UIView"}]},
    {"id": "stick", "behaviours": [{"type": "Joystick"}]},
    {"id": "buy", "behaviours": [{"type": "Button", "interactable": false}]}]})";

// A second at the default frame time is 60 frames. No scene is named and nothing is stored, so the
// run chooses the first level, the city. Standard error must be empty: a warning about a shipped
// asset fails this test even with exit code 0.
TEST_F(SimRunner, TheDefaultLevelPlaysAndPrintsItsTimeline) {
    const Result result = Run({"--seconds", "1"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("assets/scenes/city.json"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("scene city loaded"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("message RegisterViewRequest"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("end of run: 60 frames, 1.000 s of game time"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.err, "");
}

TEST_F(SimRunner, TheTimelineShowsCoinsStagesSavesLogLinesAndMessages) {
    const Result result = Run({"--scene", WriteScene("busy.json", kBusyScene), "--frames", "3"});
    ASSERT_EQ(result.code, 0) << result.err;
    // The coins line stops before the new amount, which is random. The scene holds two views, the
    // hero's UnitView and the HUD's UIView, and the timeline folds their two requests into one
    // line marked (x2).
    for (const char* line : {"coins 20 -> ", "stage 0 -> 1", "saved", "log \"St\"", "message OpenBossRequest",
                             "message RegisterViewRequest (x2)"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << " in\n" << result.out;
    }
}

TEST_F(SimRunner, TheTraceIsOneJsonObjectPerLineWithFrameAndTimeFirst) {
    // The events stand out of time order on purpose. With frames of 1/60 s, the press at 0.0 is
    // taken in frame 1, and those at 0.02 and 0.03 in frame 2, which ends at 0.033 s.
    const std::string input = scenes
                                  .Write("input.json", R"({"events": [
        {"time": 0.02, "joystick": "stick", "axes": [0.5, -1]},
        {"time": 0.0, "press": "buy"},
        {"time": 0.03, "press": "nobody"}]})")
                                  .string();
    const std::string trace = (scenes.Root() / "trace.jsonl").string();
    const Result result = Run({"--scene", WriteScene("busy.json", kBusyScene), "--frames", "3", "--trace",
                               trace, "--input", input, "--watch", "hero"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "") << "with --trace the timeline is not printed";
    // A press on a node that does not exist is told on standard error, yet the run goes on and
    // exits with 0.
    EXPECT_NE(result.err.find("no node with that id (\"nobody\")"), std::string::npos) << result.err;

    std::vector<std::string> types;
    std::istringstream lines(TempDirectory::ReadFile(trace));
    for (std::string line; std::getline(lines, line);) {
        Engine::JsonDocument document = Engine::JsonDocument::Parse(line, "trace");
        ASSERT_TRUE(document.Ok()) << line;
        const std::vector<std::string> names = document.Root().MemberNames();
        // Frame, time and type are read by index below, so there must be at least three members.
        // MemberNames gives them in the order of the file, which is what this test is about.
        ASSERT_GE(names.size(), 3u) << line;
        EXPECT_EQ(names[0], "frame");
        EXPECT_EQ(names[1], "time");
        EXPECT_EQ(names[2], "type");
        types.push_back(*document.Root().Member("type")->GetString());
        if (types.back() == "position") {
            // The hero is placed at 1, 2, 3 and nothing in this scene moves it, so every watched
            // position is the same.
            EXPECT_EQ(document.Root().Member("value")->Dump(), "[1,2,3]");
        }
        // Compares the whole line, which also fixes the order of the members and the rounding to
        // six decimals: frame 2 is at 2/60 s, written as 0.033333.
        if (types.back() == "value" && *document.Root().Member("field")->GetString() == "currentStage") {
            EXPECT_EQ(line, R"({"frame":2,"time":0.033333,"type":"value","field":"currentStage","value":1,)"
                            R"("previous":0})");
        }
        // Joystick events also give input records but carry no press, so they are left out of this
        // check.
        if (types.back() == "input" && document.Root().Member("press")) {
            EXPECT_TRUE(document.Root().Member("taken") || document.Root().Member("problem")) << line;
        }
    }
    // Read by frames: the start and two scenes, base and busy; in frame 1 an input, two messages
    // and the hero's position; in frame 2 two inputs, what the earner does and a position; in
    // frame 3 a position alone; then the end.
    const std::vector<std::string> expected{
        "start", "scene", "scene", "input", "message", "message",  "position", "input", "input",
        "value", "value", "save",  "log",   "message", "position", "position", "end"};
    EXPECT_EQ(types, expected);
}

// Presses of one frame keep the order of the input file. A hidden button and one that is not
// interactable share one message, while an id no node has is reported as skipped. None of the
// three makes the run fail.
TEST_F(SimRunner, TheTimelineSaysOfEachPressWhetherItDidSomething) {
    const std::string scene = WriteScene("buttons.json", R"({"nodes": [
        {"id": "buy", "behaviours": [{"type": "Button", "interactable": false}]},
        {"id": "ok", "behaviours": [{"type": "Button"}]},
        {"id": "hidden", "active": false, "behaviours": [{"type": "Button"}]}]})");
    const std::string input = scenes
                                  .Write("presses.json", R"({"events": [
        {"time": 0.0, "press": "ok"}, {"time": 0.0, "press": "buy"},
        {"time": 0.02, "press": "hidden"}, {"time": 0.02, "press": "nobody"}]})")
                                  .string();
    const Result result = Run({"--scene", scene, "--frames", "3", "--input", input});
    ASSERT_EQ(result.code, 0) << result.err;
    std::vector<std::string> presses;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("pressed ") != std::string::npos) {
            presses.push_back(line);
        }
    }
    // The times are those of the frame that took the press and not of the event: 0.0 is shown as
    // 0.017 and 0.02 as 0.033.
    EXPECT_EQ(presses, (std::vector<std::string>{
                           "    0.017  pressed ok: did something",
                           "    0.017  pressed buy: ignored (the button is hidden or not interactable)",
                           "    0.033  pressed hidden: ignored (the button is hidden or not interactable)",
                           "    0.033  pressed nobody: skipped (no node with that id)"}))
        << result.out;
}

TEST_F(SimRunner, OneSeedGivesTheSameTraceByteForByte) {
    const std::string scene = WriteScene("busy.json", kBusyScene);
    const auto trace = [&](const std::string& seed, const std::string& name) {
        const std::string file = (scenes.Root() / name).string();
        // The earner saves more coins and a higher stage in each run. Without storing the fresh
        // record again, the second run would start from those and its trace would differ under the
        // same seed.
        StoreProgress(kFreshRecord);
        const Result result =
            Run({"--scene", scene, "--frames", "4", "--seed", seed, "--trace", file, "--watch", "hero"});
        EXPECT_EQ(result.code, 0) << result.err;
        return TempDirectory::ReadFile(file);
    };
    const std::string first = trace("7", "a.jsonl");
    const std::string second = trace("7", "b.jsonl");
    // Two empty texts would be equal as well, so the comparison below means something only when a
    // trace was written.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, trace("8", "c.jsonl")) << "the seed reaches the game's random numbers";
}

TEST_F(SimRunner, TheLevelComesFromTheSavedProgressAndZeroOrOutsideTheListMeansOne) {
    // The run needs the configuration and the other assets beside its scenes, so the whole folder
    // is copied and then only the scenes and the build list are changed.
    SceneAssets assets;
    CopyShippedAssets(assets);
    assets.Write("scenes/one.json", R"({"nodes": [{"id": "one"}]})");
    assets.Write("scenes/two.json", R"({"nodes": [{"id": "two"}]})");
    assets.Write("build_list.json",
                 R"({"scenes": ["scenes/base.json", "scenes/one.json", "scenes/two.json"]})");
    // Index 0 of the build list is the base scene, so the levels are 1 and 2. A stored 0, a 3 past
    // the end and a negative number all lead to level 1.
    const std::pair<int, const char*> cases[] = {{0, "one"}, {1, "one"}, {2, "two"}, {3, "one"}, {-4, "one"}};
    for (const auto& [level, scene] : cases) {
        const std::string record =
            ReplaceOnce(kFreshRecord, "\"currentLevel\":0", "\"currentLevel\":" + std::to_string(level));
        StoreProgress(record);
        // With no frames to play the run still loads its scenes, which is enough to see which
        // level was chosen, and no gameplay can change the stored record.
        Result result = Run({"--assets", assets.Root().string(), "--frames", "0"});
        EXPECT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.out.find(std::string("scene ") + scene + " loaded"), std::string::npos)
            << "currentLevel " << level << "\n"
            << result.out;
        EXPECT_NE(result.out.find("scene base loaded"), std::string::npos);
        EXPECT_EQ(StoredProgress(), record) << "choosing the level changes nothing stored";
    }
}

TEST_F(SimRunner, ResetStoresAFreshRecordAtOnceAndPrintSaveShowsTheStoredText) {
    const std::string rich =
        ReplaceOnce(kFreshRecord, "\"currentCoins\":{\"value\":20}", "\"currentCoins\":{\"value\":135}");
    StoreProgress(rich);
    // --trace takes the timeline off standard output, so what is left there is the printed record
    // and its line end, and the whole text can be compared.
    Result kept = Run({"--frames", "0", "--print-save", "--trace", (scenes.Root() / "t.jsonl").string()});
    ASSERT_EQ(kept.code, 0) << kept.err;
    EXPECT_EQ(kept.out, rich + "\n");

    // Uses the same data directory, where the record with 135 coins still lies. With no frames
    // played, the fresh record can only come from the reset itself.
    Result reset =
        Run({"--frames", "0", "--reset", "--print-save", "--trace", (scenes.Root() / "t.jsonl").string()});
    ASSERT_EQ(reset.code, 0) << reset.err;
    EXPECT_EQ(reset.out, kFreshRecord + "\n");
    // --print-save shows what the run says is stored; this reads the file to see that it is so.
    EXPECT_EQ(StoredProgress(), kFreshRecord);
}

TEST_F(SimRunner, AnUnreadableSaveIsKeptAndWarnedAbout) {
    TempDirectory::WriteFile(data.Path() / "prefs.json", R"({"DATA":"not json at all"})");
    Result result = Run({"--frames", "1"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.err.find("thegame-sim: warning: "), std::string::npos);
    // The text that could not be read is moved to a key of its own, unchanged, so the player's
    // data is still there after the run has gone on with other progress.
    Engine::JsonDocument prefs = Engine::JsonDocument::ReadFile(data.Path() / "prefs.json");
    ASSERT_TRUE(prefs.Ok());
    EXPECT_EQ(prefs.Root().Member("DATA.unreadable")->GetString(), "not json at all");
}

// Three frames of 0.3 s reach 0.9 s, short of the second asked for, so a fourth is played and the
// run ends at 1.2 s. The count is rounded up, not to the nearest.
TEST_F(SimRunner, AFrameTimeThatDoesNotDivideTheSecondsPlaysTheFrameThatCrossesTheEnd) {
    Result result = Run({"--seconds", "1", "--frame-time", "0.3"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("end of run: 4 frames"), std::string::npos) << result.out;
}

// Whole numbers are decimal, leading zeros and all: "010" is ten, not the octal eight.
TEST_F(SimRunner, FramesAndSeedWithLeadingZerosAreDecimal) {
    const Result padded = Run({"--frames", "010", "--seed", "010", "--print-save"});
    EXPECT_EQ(padded.code, 0) << padded.err;
    EXPECT_NE(padded.out.find("end of run: 10 frames"), std::string::npos) << padded.out;
    const Result plain = Run({"--frames", "10", "--seed", "10", "--print-save"});
    // Both runs use one data directory, so equal outputs also need the first to leave nothing
    // behind that changes the second.
    EXPECT_EQ(padded.out, plain.out) << "the seed 010 is the seed 10";
}

TEST_F(SimRunner, AnInputFileThatIsANamedPipeIsRefusedWithoutWaiting) {
    const std::filesystem::path pipe = scenes.Root() / "input.json";
    // Opening a pipe for reading waits until something opens it for writing, and nothing does
    // here. A runner that opened the file before looking at its kind would hang this test instead
    // of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Result result = Run({"--frames", "1", "--input", pipe.string()});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find(pipe.string() + ": is a named pipe, not a regular file"), std::string::npos)
        << result.err;
}

// One command line the runner must refuse. The name becomes part of the test's name, so it has to
// be unique and made of characters GoogleTest allows there. An argument that starts with @ stands
// for a path in the test's scene folder.
struct BadRun {
    std::string name;
    std::vector<std::string> args;
    std::string message;  // a part of the first line on standard error
};

// GoogleTest finds this function by the argument's type, so it has to stay in the namespace of
// BadRun; without it a failure would print the object's raw bytes.
void PrintTo(const BadRun& c, std::ostream* out) {
    *out << c.name;
}

class SimRunnerExit : public SimRunner, public testing::WithParamInterface<BadRun> {};

TEST_P(SimRunnerExit, BadFlagsAndFilesExitWithTwoAndSayWhy) {
    BadRun c = GetParam();
    for (std::string& arg : c.args) {
        // The folder is not known when the table of cases is built, so its paths are completed
        // here: "@typo.json" becomes typo.json in the scene folder and "@." the folder itself. The
        // argument list is a copy, since GetParam gives a constant reference.
        if (arg.starts_with("@")) {
            arg = (scenes.Root() / arg.substr(1)).string();
        }
    }
    // All the files are written for every case, whichever it names. "@nothing.json", "@nowhere"
    // and "@missing.json" are left unwritten, because their absence is the fault.
    scenes.Write("typo.json", R"({"nodes": [{"id": "hud", "behaviours": [{"type": "UIVeiw"}]}]})");
    scenes.Write("not_json.json", R"({"nodes": [)");
    scenes.Write(
        "mesh.json",
        R"({"nodes": [{"id": "crate", "behaviours": [{"type": "MeshRenderer", "mesh": "guide_arow"}]}]})");
    scenes.Write("bad_input.json", R"({"events": [{"time": -1, "press": "x"}]})");
    scenes.Write("bad_axes.json", R"({"events": [{"time": 1, "joystick": "stick", "axes": [2, 0]}]})");
    scenes.Write("a_file", "");
    // The length is given because a string made from the literal alone would stop at the NUL. The
    // object takes 13 characters, the NUL is the 14th, which is the column in the expected
    // message, and the 7 of "garbage" make 21.
    scenes.Write("nul.json", std::string("{\"nodes\": []}\0garbage", 21));
    const Result result = Run(c.args);
    EXPECT_EQ(result.code, 2) << result.out << result.err;
    // The first line has to hold the reason, as it is the one a user reads first; further lines
    // may follow and are not checked.
    const std::vector<std::string> lines = result.ErrLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("thegame-sim: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    // The end line is printed once a run has played, so its absence shows that the fault was found
    // before that.
    EXPECT_EQ(result.out.find("end of run"), std::string::npos);
}

// Several cases sit on an edge. Seed 4294967296 is 2^32, one more than 32 bits hold. 1000000000 s
// at 0.0001 s a frame would be 10^13 frames, though each value passes alone. The case of level 3
// relies on the shipped build list ending at level 2 and has to change with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimRunnerExit,
    testing::Values(
        BadRun{"UnknownFlag", {"--frames", "1", "--speed", "2"}, "--speed"},
        BadRun{"FramesAndSeconds", {"--frames", "1", "--seconds", "1"}, "excludes"},
        BadRun{"NegativeFrames", {"--frames", "-3"}, "--frames"},
        BadRun{"ZeroFrameTime", {"--frame-time", "0"}, "--frame-time"},
        BadRun{"FrameTimeNotANumber", {"--frame-time", "fast"}, "--frame-time"},
        BadRun{"MissingInputFile", {"--input", "@nothing.json"}, "--input"},
        BadRun{"MissingAssetsFolder", {"--assets", "@nowhere"}, "--assets"},
        BadRun{"TypoInASceneNamesIt",
               {"--scene", "@typo.json"},
               "typo.json:1: node \"hud\": /nodes/0/behaviours/0/type: unknown type \"UIVeiw\"; did you mean "
               "\"UIView\"?"},
        BadRun{"MeshTheCatalogueLacks",
               {"--scene", "@mesh.json"},
               "mesh.json:1: node \"crate\": /nodes/0/behaviours/0/mesh: MeshRenderer.mesh: no mesh "
               "\"guide_arow\" in "
               "the mesh catalogue"},
        BadRun{"LevelBeyondTheBuildList",
               {"--level", "3"},
               "--level 3: no level at that build index; " + (kAssets / "build_list.json").generic_string() +
                   " lists levels 1 to 2"},
        BadRun{"LevelZeroIsNoLevel", {"--level", "0"}, "--level 0: no level at that build index"},
        BadRun{"LevelThatIsNoNumber", {"--level", "docks"}, "--level: docks is not a build index"},
        BadRun{"SceneThatIsNotJson", {"--scene", "@not_json.json"}, "not_json.json: not JSON"},
        BadRun{"SceneThatIsMissing", {"--scene", "@missing.json"}, "missing.json: cannot be read"},
        BadRun{"SceneWithMoreAfterANul",
               {"--scene", "@nul.json"},
               "nul.json: not JSON: parse error at line 1, column 14: a NUL byte"},
        BadRun{"BadInputFile", {"--input", "@bad_input.json"}, "/events/0/time"},
        BadRun{"JoystickBeyondItsRange", {"--input", "@bad_axes.json"}, "/events/0/axes"},
        BadRun{"DataDirectoryThatIsAFile", {"--data-dir", "@a_file"}, "unusable data directory"},
        BadRun{"EmptyDataDirectory", {"--data-dir", "", "--reset"}, "--data-dir"},
        BadRun{"EmptyScene", {"--scene", ""}, "--scene"},
        BadRun{"SceneThatIsADirectory", {"--scene", "@."}, "is a directory, not a file"},
        BadRun{"FramesInHex", {"--frames", "0x10"}, "--frames"},
        BadRun{"FramesBeyondAnyRun", {"--frames", "1000000000000000"}, "--frames"},
        BadRun{"FramesBeyondEveryNumber",
               {"--frames", "99999999999999999999"},
               "99999999999999999999 is not a whole number of frames"},
        BadRun{"SecondsBeyondAnyRun", {"--seconds", "1e15"}, "1e15 is not a number of seconds from 0 to"},
        BadRun{"SecondsOfTooManyFrames",
               {"--seconds", "1000000000", "--frame-time", "0.0001"},
               "more than the 1000000000 a run may play"},
        BadRun{"SeedBeyondItsRange", {"--seed", "4294967296"}, "--seed"},
        BadRun{"UnknownPilotStyle", {"--autopilot", "--pilot-style", "clumsy"}, "--pilot-style"},
        BadRun{"PilotStyleWithoutTheAutopilot", {"--pilot-style", "weak"}, "--pilot-style"},
        BadRun{"PassesWithoutUntilPass", {"--until", "level", "--passes", "2"}, "--passes"},
        BadRun{"NoPasses", {"--until", "pass", "--passes", "0"}, "--passes"}),
    [](const testing::TestParamInfo<BadRun>& param) { return param.param.name; });

TEST_F(SimRunner, ABadBuildListOrSettingsOrConfigurationExitsWithTwo) {
    const std::pair<const char*, const char*> cases[] = {
        {"build_list.json", R"({"scenes": ["scenes/none.json"]})"},
        {"project_settings.json", R"({"fixedStep": -1})"},
        {"config/game_config.json", R"({"DefaultSceneIndex": "one"})"},
    };
    // Every round starts from a new copy of the assets, so just one file is wrong at a time and
    // the message must name that one.
    for (const auto& [broken, text] : cases) {
        SceneAssets assets;
        CopyShippedAssets(assets);
        assets.Write(broken, text);
        const Result result = Run({"--assets", assets.Root().string(), "--frames", "1"});
        EXPECT_EQ(result.code, 2) << broken;
        EXPECT_NE(result.err.find(broken), std::string::npos) << result.err;
    }
}

// The store follows no link among its files (its tests cover where links lead): the run stops
// before it plays, and the file the link leads to stays as it was.
TEST_F(SimRunner, APrefsFileThatIsALinkEndsTheRunWithTwoAndChangesNothing) {
    // The link's target has a folder of its own, so that a file created beside it would be noticed
    // too.
    TempDirectory elsewhere;
    const std::filesystem::path notes = elsewhere.Path() / "notes.txt";
    TempDirectory::WriteFile(notes, "the user's own notes");
    std::filesystem::create_symlink(notes, data.Path() / "prefs.json");
    // Run once plainly and once with --reset, which stores a record at once and so would be the
    // first to write through the link.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--frames", "5"}, std::vector<std::string>{"--frames", "5", "--reset"}}) {
        const Result result = Run(args);
        EXPECT_EQ(result.code, 2) << result.err;
        EXPECT_NE(result.err.find("prefs.json: is a symbolic link to " + notes.string()), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out.find("end of run"), std::string::npos);
        EXPECT_EQ(TempDirectory::ReadFile(notes), "the user's own notes");
        // The folder must still hold the notes and nothing else; a temporary or backup file made
        // next to the link's target would show up here.
        EXPECT_EQ(
            std::vector<std::filesystem::path>(std::filesystem::directory_iterator(elsewhere.Path()), {}),
            std::vector<std::filesystem::path>{notes});
        // Replacing the link by a regular file would leave the notes untouched as well, so the
        // link itself is checked too.
        EXPECT_TRUE(std::filesystem::is_symlink(data.Path() / "prefs.json"));
    }
}

// The real program: the exit codes a shell sees.
int RunProgram(const std::string& arguments, const std::filesystem::path& errFile,
               const std::filesystem::path& outFile) {
    // Note the order of the parameters: the file for standard error comes before the one for
    // standard output, the other way round from SimTests::RunSimProgram. Both have the same type,
    // so a swapped call compiles. The arguments go to the shell as they stand, and paths in them
    // need their own quotes.
    const std::string command = std::string("'") + THEGAME_SIM_PROGRAM + "' " + arguments + " >'" +
                                outFile.string() + "' 2>'" + errFile.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SimRunner, TheProgramExitsWithTwoOnABadFlagAndListsEveryFlagInItsHelp) {
    const auto err = scenes.Root() / "err.txt";
    const auto out = scenes.Root() / "out.txt";
    EXPECT_EQ(RunProgram("--frames 1 --no-such-flag", err, out), 2);
    // The whole text is compared, so a bad flag gives this one line and no help or usage after it.
    EXPECT_EQ(TempDirectory::ReadFile(err),
              "thegame-sim: The following argument was not expected: --no-such-flag (see --help)\n");

    // Asking for help is not an error: the text goes to standard output and the exit code is 0.
    // The flags below are a list kept by hand, so a new one is checked once it is added there.
    EXPECT_EQ(RunProgram("--help", err, out), 0);
    const std::string help = TempDirectory::ReadFile(out);
    for (const char* flag :
         {"--scene", "--frames", "--seconds", "--frame-time", "--seed", "--data-dir", "--reset", "--input",
          "--trace", "--watch", "--print-save", "--assets", "--list-types", "--sweep", "--jobs"}) {
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
    }
}

TEST_F(SimRunner, TheProgramPlaysTheDefaultLevel) {
    const auto err = scenes.Root() / "err.txt";
    const auto out = scenes.Root() / "out.txt";
    // The defaults of Run do not reach the program, so the assets and the data directory are named
    // here; otherwise the run would not use the test's own preferences.
    const std::string args =
        "--assets '" + kAssets.string() + "' --data-dir '" + data.Path().string() + "' --frames 2";
    EXPECT_EQ(RunProgram(args, err, out), 0) << TempDirectory::ReadFile(err);
    EXPECT_NE(TempDirectory::ReadFile(out).find("end of run: 2 frames"), std::string::npos);
}

// A full disk when the run keeps an unreadable saved text aside: the run must not pass for one
// that lost nothing. The file size limit makes every write of the preferences fail as a full
// disk does.
TEST_F(SimRunner, TheProgramFailsWhenWhatItMustSaveNeverReachesTheDisk) {
    // The shell's file size limit is counted in blocks, of 512 bytes in POSIX, so 600 characters
    // alone put a file that keeps this text aside over a limit of one block.
    StoreProgress("not json " + std::string(600, 'x'));
    const auto err = scenes.Root() / "err.txt";
    const auto out = scenes.Root() / "out.txt";
    const std::string args =
        "--assets '" + kAssets.string() + "' --data-dir '" + data.Path().string() + "' --frames 1";
    // A write over the limit raises SIGXFSZ, which would kill the program. An ignored signal stays
    // ignored across exec, so the write fails with an error the program can report. exec puts the
    // program in the shell's place, and the status is its own.
    const std::string command = "trap '' XFSZ; ulimit -f 1; exec '" + std::string(THEGAME_SIM_PROGRAM) +
                                "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // Being ended by a signal is not the failure wanted here: the program has to notice the error,
    // say so and exit by itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0) << TempDirectory::ReadFile(err);
    EXPECT_NE(TempDirectory::ReadFile(err).find("could not be saved"), std::string::npos)
        << TempDirectory::ReadFile(err);
}

// Build index 2 is the docks in the shipped list. The first line of output names the scene file,
// and the printed record must hold level 2, so a later run would go on from there and not from the
// level stored before.
TEST_F(SimRunner, LevelPlaysTheLevelOfThatBuildIndexAndTheProgressGoesOnFromIt) {
    const Result result = Run({"--level", "2", "--frames", "2", "--print-save"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("thegame-sim: " + (kAssets / "scenes/docks.json").generic_string()))
        << result.out;
    EXPECT_NE(result.out.find("scene docks loaded"), std::string::npos);
    EXPECT_NE(result.out.find("\"currentLevel\":2"), std::string::npos) << result.out;
}

TEST_F(SimRunner, ListTypesShowsEverySceneTypeWithItsSettingsAndDefaults) {
    const Result result = Run({"--list-types"});
    EXPECT_EQ(result.code, 0) << result.err;
    // The line ends and indentation are part of the search, so it also proves that the setting is
    // listed directly under its type.
    EXPECT_NE(result.out.find("UnitView (behaviour)\n    components: a list of: a component"),
              std::string::npos)
        << result.out;
    // Earner is known only through the registration hook, so this shows that types added there are
    // listed like the others; the 2 is the initial value of its member.
    EXPECT_NE(result.out.find("Earner (behaviour)\n    atFrame: an integer = 2"), std::string::npos);
    EXPECT_NE(result.out.find("Button (behaviour)\n    interactable: true or false = true"),
              std::string::npos);
    // A setting's range, the names of an enum's values and its line of meaning.
    EXPECT_NE(
        result.out.find("Mask (component)\n    mask: an integer (MaskType: 0 Player, 1 Bot, 2 UI, 3 "
                        "UnstackPoint, 4 Building, 5 UpgradePoint, 6 Skyscraper, 7 JumpPoint, 8 Spawn), "
                        "from 0 to 8 = 0\n        What kind of thing"),
        std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("    count: an integer, from 0 to 1000 = 0\n        Bandits a batch makes"),
              std::string::npos);
}

TEST_F(SimRunner, ATraceOrTimelineThatCannotBeWrittenIsNotAFinishedRun) {
    // On Linux this device can be opened, but every write to it fails as on a full disk. The error
    // therefore comes with the writing or flushing and not with the opening, which is the case
    // meant here.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    const Result trace = Run({"--frames", "2", "--trace", "/dev/full"});
    EXPECT_EQ(trace.code, 2);
    EXPECT_EQ(trace.ErrLines().back(), "thegame-sim: /dev/full: the trace cannot be written");

    const auto err = scenes.Root() / "err.txt";
    const std::string args =
        "--assets '" + kAssets.string() + "' --data-dir '" + data.Path().string() + "' --frames 2";
    // Needs the real program: Run gives RunSim a string stream for its output, which has no device
    // behind it that could be full.
    EXPECT_EQ(RunProgram(args, err, "/dev/full"), 2);
    EXPECT_EQ(TempDirectory::ReadFile(err), "thegame-sim: the output cannot be written\n");
}

TEST_F(SimRunner, ARunRefusedForABadSceneLeavesAnEarlierTraceAsItWas) {
    const auto trace = scenes.Root() / "run.jsonl";
    // Opening a file for writing usually empties it, so the earlier line survives only if the
    // scene is checked before the trace is opened.
    TempDirectory::WriteFile(trace, "{\"frame\":1}\n");
    const std::string bad =
        WriteScene("bad.json", R"({"nodes": [{"id": "x", "behaviours": [{"type": "Nope"}]}]})");
    const Result result = Run({"--scene", bad, "--frames", "2", "--trace", trace.string()});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(TempDirectory::ReadFile(trace), "{\"frame\":1}\n");
}

// A level of the test's own beside the shipped assets: a camera, the shipped HUD, a police point,
// and the deliverer doing a delivery in frame 2 and the boss's in frame 3.
const char* kLevelScene = R"({"nodes": [
    {"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]},
    {"id": "level", "behaviours": [{"type": "Level", "Environment": "environment"}]},
    {"id": "environment"},
    {"id": "camera", "behaviours": [{"type": "Camera"}]},
    {"id": "police", "behaviours": [{"type": "UnitView", "components": [
        {"type": "Mask", "mask": 3}, {"type": "UnstackCounter"}]}]},
    {"id": "deliverer", "behaviours": [{"type": "Deliverer", "countAtFrame": 2, "completeAtFrame": 3}]},
    {"id": "ui", "children": [{"id": "hud", "template": "templates/hud.json"}]}]})";

/// The trace's records of the given types, each as "<type> <member>=<value> ...", in order.
std::vector<std::string> Records(const std::string& trace, const std::vector<std::string>& types) {
    std::vector<std::string> found;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        Engine::JsonDocument document = Engine::JsonDocument::Parse(line, "trace");
        // A line that is not JSON gets an empty type and is passed over like a type that was not
        // asked for.
        const std::string type = document.Ok() ? *document.Root().Member("type")->GetString() : "";
        if (std::find(types.begin(), types.end(), type) == types.end()) {
            continue;
        }
        std::string text = type;
        for (const std::string& name : document.Root().MemberNames()) {
            // Frame and time are left out so that expectations are about order and content, not
            // moments. A record of type progress with fill 0.2 becomes "progress fill=0.2";
            // strings keep their JSON quotes, as in look="closed".
            if (name != "frame" && name != "time" && name != "type") {
                text += " " + name + "=" + document.Root().Member(name)->Dump();
            }
        }
        found.push_back(text);
    }
    return found;
}

TEST_F(SimRunner, TheTraceFollowsTheTutorTheProgressTheTilesAndTheSwitchToTheNextLevel) {
    // Two stages of three are done: a delivery counts one of the stage's 5, the boss's delivery
    // completes the last stage, and the win screen's next button goes to the next level, the city.
    StoreProgress(ReplaceOnce(kFreshRecord, "\"currentStage\":0", "\"currentStage\":2"));
    // 0.1 s is frame 6, after the boss's delivery in frame 3. The 12 frames of the run leave time
    // for the next level to load after the press.
    const std::string input =
        scenes.Write("next.json", R"({"events": [{"time": 0.1, "press": "hud_win_next"}]})").string();
    const std::string trace = (scenes.Root() / "trace.jsonl").string();
    const Result result = Run({"--scene", WriteScene("stage.json", kLevelScene), "--frames", "12", "--input",
                               input, "--trace", trace});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> records =
        Records(TempDirectory::ReadFile(trace), {"tutor", "progress", "tile", "unload", "scene", "input"});
    // The stage scene has build index -1 because --scene gave it and the build list does not hold
    // it. Tiles 0 and 1 open at the start for the two stages already done, and tile 2 opens when
    // the third is completed. One delivery of 5 is the fill of 0.2. The nodes of the next level
    // end in #2.
    const std::vector<std::string> expected{R"(scene name="base" buildIndex=0)",
                                            R"(scene name="stage" buildIndex=-1)",
                                            R"(tile node="tile0#1" stage=0 look="closed")",
                                            R"(tile node="tile1#1" stage=1 look="closed")",
                                            R"(tile node="tile2#1" stage=2 look="closed")",
                                            R"(tutor text="Beat Bandits")",
                                            R"(tile node="tile0#1" stage=0 look="open")",
                                            R"(tile node="tile1#1" stage=1 look="open")",
                                            R"(progress fill=0.2)",
                                            R"(tutor text="")",
                                            R"(tile node="tile2#1" stage=2 look="open")",
                                            R"(input press="hud_win_next" taken=true)",
                                            R"(unload name="stage" buildIndex=-1)",
                                            R"(scene name="city" buildIndex=1)",
                                            R"(tile node="tile0#2" stage=0 look="closed")",
                                            R"(tile node="tile1#2" stage=1 look="closed")",
                                            R"(tile node="tile2#2" stage=2 look="closed")",
                                            R"(tile node="tile0#2" stage=0 look="open")",
                                            R"(tile node="tile1#2" stage=1 look="open")",
                                            R"(tile node="tile2#2" stage=2 look="open")"};
    EXPECT_EQ(records, expected);
    // The completed stage raises the stored 2 to 3, and the win screen's next button leads to
    // level 1, the city; both must have reached the disk by the end of the run.
    EXPECT_NE(StoredProgress().find(R"("currentPass":1,"currentLevel":1,"currentStage":3)"),
              std::string::npos)
        << StoredProgress();
}

TEST_F(SimRunner, TheLevelLoadedAgainAfterAStageIsNoNextLevel) {
    // A level of the build list whose first stage of three is completed in frame 3: a tenth of a
    // second later it is loaded again for the second stage.
    SceneAssets assets;
    CopyShippedAssets(assets);
    std::string scene = kLevelScene;
    // The shorter delay brings the reload within the run: 0.1 s is 6 frames, so a stage completed
    // in frame 3 is loaded again well before frame 30.
    scene = ReplaceOnce(scene, R"("Environment": "environment")",
                        R"("Environment": "environment", "StageReloadDelay": 0.1)");
    assets.Write("scenes/stage.json", scene);
    assets.Write("build_list.json",
                 R"({"scenes": ["scenes/base.json", "scenes/stage.json", "scenes/docks.json"]})");
    struct Case {
        const char* until;
        int code;
    };
    // The same play is measured against two goals. Completing the stage meets "stage", and the run
    // ends with 0. Loading the same level again does not meet "level", so all 30 frames pass and
    // the code is 3.
    for (const Case& run : {Case{"stage", 0}, Case{"level", 3}}) {
        // The run before has saved a completed stage; both have to start from stage 0.
        StoreProgress(kFreshRecord);
        const std::string trace = (scenes.Root() / "trace.jsonl").string();
        const Result result = Run(
            {"--assets", assets.Root().string(), "--frames", "30", "--until", run.until, "--trace", trace});
        EXPECT_EQ(result.code, run.code) << run.until << ": " << result.err;
        const std::vector<std::string> records =
            Records(TempDirectory::ReadFile(trace), {"unload", "scene", "loading"});
        if (std::string(run.until) == "stage") {
            EXPECT_EQ(std::count(records.begin(), records.end(), R"(scene name="stage" buildIndex=1)"), 1)
                << "reached with the stage, before the reload";
            continue;
        }
        EXPECT_NE(result.err.find("--until level was not reached"), std::string::npos) << result.err;
        // The stage scene is unloaded and loaded under the same build index 1, with a loading
        // record before and after. A change to docks, the next level in this list, would show as
        // another name and index.
        const std::vector<std::string> expected{
            R"(scene name="base" buildIndex=0)",   R"(scene name="stage" buildIndex=1)",
            R"(loading shown=true again=false)",  // to the end
            R"(unload name="stage" buildIndex=1)", R"(scene name="stage" buildIndex=1)",
            R"(loading shown=true again=false)"};
        EXPECT_EQ(records, expected);
    }
}

TEST_F(SimRunner, UntilPassEndsOnceTheNextButtonHasLedOnSoManyTimes) {
    // Two levels of the test's own at their last stage: the first is completed in frame 3, the
    // second in frame 20; the input presses the win screen's next button in frames 6 and 30.
    SceneAssets assets;
    CopyShippedAssets(assets);
    assets.Write("scenes/first.json", kLevelScene);
    // Completes later than the first level, so that its own win screen comes between the two
    // presses: the first is taken in frame 6, the second level is completed in frame 20, and the
    // second press comes in frame 30.
    assets.Write("scenes/second.json",
                 ReplaceOnce(kLevelScene, R"("completeAtFrame": 3)", R"("completeAtFrame": 20)"));
    assets.Write("build_list.json",
                 R"({"scenes": ["scenes/base.json", "scenes/first.json", "scenes/second.json"]})");
    const std::string input = scenes
                                  .Write("next.json", R"({"events": [{"time": 0.1, "press": "hud_win_next"},
                                                 {"time": 0.5, "press": "hud_win_next"}]})")
                                  .string();
    struct Case {
        const char* passes;
        int code;
        std::vector<std::string> levels;
    };
    const std::string first = R"(scene name="first" buildIndex=1)";
    const std::string second = R"(scene name="second" buildIndex=2)";
    // The second press leads on from the last level in the list, back to the first one. For three
    // passes the input has no third press, so the run plays out its 60 frames and ends with 3
    // after the same levels as for two.
    for (const Case& run : {Case{"1", 0, {first, second}}, Case{"2", 0, {first, second, first}},
                            Case{"3", 3, {first, second, first}}}) {
        // Sets the stage to the last of three before every run, so that a single delivery of the
        // boss finishes a level, and undoes what the run before saved.
        StoreProgress(ReplaceOnce(kFreshRecord, "\"currentStage\":0", "\"currentStage\":2"));
        const std::string trace = (scenes.Root() / "trace.jsonl").string();
        const Result result = Run({"--assets", assets.Root().string(), "--frames", "60", "--input", input,
                                   "--until", "pass", "--passes", run.passes, "--trace", trace});
        EXPECT_EQ(result.code, run.code) << run.passes << ": " << result.err;
        std::vector<std::string> levels = Records(TempDirectory::ReadFile(trace), {"scene"});
        levels.erase(levels.begin());  // the base
        EXPECT_EQ(levels, run.levels) << run.passes;
        if (run.code == 3) {
            EXPECT_NE(result.err.find("--until pass --passes 3 was not reached"), std::string::npos)
                << result.err;
        }
    }
}

TEST_F(SimRunner, ATileTemplateOrMeshTheConfigurationNamesThatIsNotThereStopsTheRun) {
    SceneAssets assets;
    CopyShippedAssets(assets);
    // Puts two separate faults into one configuration, a tile template that does not exist and a
    // misspelt mesh name, to show that the run reports both and does not stop at the first.
    std::string config = TempDirectory::ReadFile(kAssets / "config/game_config.json");
    config = ReplaceOnce(config, "templates/tile_stage1.json", "templates/tile_stage9.json");
    config = ReplaceOnce(config, "\"hero_cloak_2\"", "\"hero_clok_2\"");
    assets.Write("config/game_config.json", config);
    const Result result = Run({"--assets", assets.Root().string(), "--frames", "1"});
    EXPECT_EQ(result.code, 2);
    const std::string file = (assets.Root() / "config/game_config.json").generic_string();
    const std::vector<std::string> lines = result.ErrLines();
    // Three lines at least: the template's fault, the reason for it, and the mesh's fault. The
    // checks below read the second line and the last, which have to be different ones.
    ASSERT_GE(lines.size(), 3u) << result.err;
    EXPECT_EQ(lines[0],
              "thegame-sim: " + file +
                  ": /LevelProgression/1/Tile: the stage tile template \"templates/tile_stage9.json\" "
                  "cannot be loaded");
    EXPECT_NE(lines[1].find("tile_stage9.json"), std::string::npos) << "then why: " << lines[1];
    EXPECT_EQ(lines.back(),
              "thegame-sim: " + file +
                  ": /UpgradesLevel/2/SkinCloak: the mesh \"hero_clok_2\" is not in the mesh catalogue");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
