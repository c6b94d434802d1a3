/*
 * Plays whole sessions without a window and checks them against the headless runner, against their
 * recordings and against broken input files. A test fills in PlayOptions, opens a PlaySession,
 * moves its stick, and calls Frame with the time a window would report. Where the runner takes
 * part, the hero's position and the progress record are copied out before the session is
 * destroyed, then the same input is run there and compared. The remaining tests expect Open to
 * return null with the culprit named in the error text, or look at what a refused session leaves
 * on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "play/PlaySession.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "support/RunnerReplay.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;
using TheGame::Play::PlayOptions;
using TheGame::Play::PlaySession;
using Key = TheGame::Play::StickInput::Key;

const std::string kAssets = std::string(THEGAME_SOURCE_DIR) + "/assets";

// Fills in the shipped assets and the caller's own data directory, so that the progress one test
// stores does not reach another. The tests declare the directory before the session, which makes
// it outlive the session, since locals are destroyed in reverse order.
PlayOptions Options(const TempDirectory& data) {
    PlayOptions options;
    options.assets = kAssets;
    options.dataDir = data.Path().string();
    return options;
}

TEST(PlaySession, ASessionPlayedAtUnevenFrameTimesReplaysInTheRunnerToTheSameHeroAndRecord) {
    TempDirectory data;
    TempDirectory out;
    PlayOptions options = Options(data);
    options.record = (out.Path() / "session.json").string();
    std::ostringstream err;
    std::unique_ptr<PlaySession> session = PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();

    // Keys, then a thumb drag, as the window hands them over, at the frame times a busy desktop has:
    // some frames shorter than a fixed step, some spanning several.
    const float frameTimes[] = {1.0f / 60, 1.0f / 144, 1.0f / 30, 0.05f, 1.0f / 75, 0.021f};
    const glm::vec2 window(1280, 720);
    TheGame::Play::StickInput& stick = session->Stick();
    // The hero's path: where he is after so many fixed steps.
    std::vector<std::pair<std::uint64_t, glm::vec3>> path;
    for (std::size_t frame = 0; frame < 240; ++frame) {
        // The keys give right, right and up, up, then nothing; from frame 120 the pointer takes
        // over. PointerDown must accept the press, or the moves after it would steer nothing,
        // hence the assertion.
        switch (frame) {
            case 10:
                stick.SetKey(Key::Right, true);
                break;
            case 40:
                stick.SetKey(Key::Up, true);
                break;
            case 70:
                stick.SetKey(Key::Right, false);
                break;
            case 95:
                stick.SetKey(Key::Up, false);
                break;
            case 120:
                ASSERT_TRUE(stick.PointerDown({640, 600}, window));
                break;
            case 125:
                stick.PointerMove({600, 560});
                break;
            case 150:
                stick.PointerMove({700, 700});
                break;
            case 151:
                stick.PointerMove({701, 702});
                break;
            case 190:
                stick.PointerUp();
                break;
            default:
                break;
        }
        session->Frame(frameTimes[frame % std::size(frameTimes)]);
        // Takes a sample after every 20th frame, 12 in all. Each is filed under the count of fixed
        // steps and not the frame number, because the runner cuts the same time into different
        // frames.
        if (frame % 20 == 19) {
            path.emplace_back(session->FixedSteps(), session->Hero()->Position());
        }
    }
    const Engine::Node* hero = session->Hero();
    ASSERT_NE(hero, nullptr);
    // The node belongs to the session, so the position, the record and the step count are copied
    // here, before the reset below makes hero dangle.
    const glm::vec3 played = hero->Position();
    const std::string record = TheGame::Data::DataText::Write(TheGame::Data::DataManager::Current());
    const std::uint64_t steps = session->FixedSteps();
    // The session has to be finished before the replay further down reads the file at
    // options.record.
    ASSERT_TRUE(session->Finish(err)) << err.str();
    // The four key changes alone give at most four events, so more than five shows that the drag
    // was recorded as well.
    ASSERT_GT(session->Recorder().Script().Events().size(), 5u);
    session.reset();

    // The hero went somewhere, or the comparison below proves nothing.
    EXPECT_GT(glm::length(glm::vec2(played.x, played.z)), 3.0f);
    const TestSupport::RunnerOutcome replayed =
        TestSupport::ReplayInRunner(kAssets, options.record, TestSupport::RunnerFramesFor(steps));
    // The end of the session joins the samples, so the last position is checked even if steps ran
    // after the last sample.
    path.emplace_back(steps, played);
    // Comparing along the way and not just at the end shows after how many steps the two runs
    // part. Positions may differ by 1e-4, while the record must match as text.
    for (const auto& [atSteps, position] : path) {
        const glm::vec3 there = replayed.HeroAt(TestSupport::RunnerFramesFor(atSteps));
        EXPECT_NEAR(there.x, position.x, 1e-4f) << "after " << atSteps << " fixed steps";
        EXPECT_NEAR(there.y, position.y, 1e-4f) << "after " << atSteps << " fixed steps";
        EXPECT_NEAR(there.z, position.z, 1e-4f) << "after " << atSteps << " fixed steps";
    }
    EXPECT_EQ(replayed.record, record);
}

TEST(PlaySession, TheRecordingHoldsOnlyChangesStampedJustBeforeTheFixedStepThatSawThem) {
    TempDirectory data;
    std::ostringstream err;
    std::unique_ptr<PlaySession> session = PlaySession::Open(Options(data), err);
    ASSERT_NE(session, nullptr) << err.str();
    session->Frame(0.02f);  // one fixed step
    session->Stick().SetKey(Key::Up, true);
    session->Frame(0.01f);  // the key is seen by the second step, due at 0.04
    session->Frame(0.01f);
    session->Frame(0.01f);  // held: nothing new
    session->Stick().SetKey(Key::Up, false);
    session->Frame(0.05f);
    const auto& events = session->Recorder().Script().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_DOUBLE_EQ(events[0].time, 0.039);
    EXPECT_EQ(events[0].node, "joystick");
    EXPECT_EQ(events[0].axes, glm::vec2(0, 1));
    EXPECT_DOUBLE_EQ(events[1].time, 0.059);
    EXPECT_EQ(events[1].axes, glm::vec2(0, 0));
}

// With frameTime set, each call of Frame advances the game by 1/60 s whatever argument it gets, so
// 900 calls play 15 seconds. The uneven arguments and the flickering Left key are there to show
// that neither reaches the game.
TEST(PlaySession, AnInputScriptPlaysInTheWindowAsInTheRunner) {
    TempDirectory data;
    PlayOptions options = Options(data);
    options.input = kAssets + "/input/first_fight.json";
    options.frameTime = 1.0 / 60.0;
    std::ostringstream err;
    std::unique_ptr<PlaySession> session = PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();
    constexpr std::uint64_t kFrames = 900;  // through the fight and a walk after it
    for (std::uint64_t frame = 0; frame < kFrames; ++frame) {
        // Whatever the frame took, it plays the script's frame time; the player's stick is not read.
        session->Stick().SetKey(Key::Left, frame % 2 == 0);
        session->Frame(frame % 3 == 0 ? 0.1f : 0.001f);
    }
    // An event whose node is not found is skipped with a problem noted, so an empty list means
    // that no event of the script was passed over that way.
    EXPECT_TRUE(session->ScriptProblems().empty());
    const glm::vec3 played = session->Hero()->Position();
    const std::string record = TheGame::Data::DataText::Write(TheGame::Data::DataManager::Current());
    session.reset();

    const TestSupport::RunnerOutcome replayed = TestSupport::ReplayInRunner(kAssets, options.input, kFrames);
    const glm::vec3 there = replayed.HeroAt(kFrames - 1);
    EXPECT_GT(glm::length(glm::vec2(played.x, played.z)), 3.0f) << "the hero went somewhere";
    EXPECT_NEAR(there.x, played.x, 1e-4f);
    EXPECT_NEAR(there.z, played.z, 1e-4f);
    EXPECT_EQ(replayed.record, record);
}

// Left is held for 450 frames and then let go, so both the press and the release have to be
// ignored. The position is kept at frames 50, 100 and so on up to 600, and each one is compared
// with the runner's own autopilot.
TEST(PlaySession, TheAutopilotPlaysTheWindowAsItPlaysTheRunnerWhileThePlayerWatches) {
    TempDirectory data;
    PlayOptions options = Options(data);
    options.autopilot = true;
    options.seed = 5;
    options.frameTime = 1.0 / 60.0;
    std::ostringstream err;
    std::unique_ptr<PlaySession> session = PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();
    ASSERT_NE(session->Pilot(), nullptr);
    const glm::vec3 start = session->Hero()->Position();
    constexpr std::uint64_t kFrames = 600;  // ten seconds of game time
    std::vector<std::pair<std::uint64_t, glm::vec3>> path;
    for (std::uint64_t frame = 0; frame < kFrames; ++frame) {
        // The player's keys change nothing while the autopilot plays, nor the frame's real time.
        session->Stick().SetKey(Key::Left, frame < 450);
        session->Frame(frame % 3 == 0 ? 0.1f : 0.001f);
        if (frame % 50 == 49) {
            // The runner numbers a frame by the frames played when it ends.
            path.emplace_back(frame + 1, session->Hero()->Position());
        }
    }
    const glm::vec3 played = session->Hero()->Position();
    const std::string record = TheGame::Data::DataText::Write(TheGame::Data::DataManager::Current());
    // Nothing the player did is recorded.
    EXPECT_TRUE(session->Recorder().Script().Events().empty());
    session.reset();

    // Measured from the start and on the ground plane, leaving out y, so that neither a start away
    // from the origin nor a change of height counts as walking.
    EXPECT_GT(glm::length(glm::vec2(played.x - start.x, played.z - start.z)), 3.0f)
        << "the autopilot walked the hero from his start";
    // Both sides get the same assets and the same seed; with another seed the autopilot could take
    // another path, and the comparison would mean nothing.
    TheGame::Sim::SimOptions runner;
    runner.assets = kAssets;
    runner.autopilot = true;
    runner.seed = options.seed;
    const TestSupport::RunnerOutcome piloted = TestSupport::RunInRunner(runner, kFrames);
    for (const auto& [frame, position] : path) {
        const glm::vec3 there = piloted.HeroAt(frame);
        EXPECT_NEAR(there.x, position.x, 1e-4f) << "at frame " << frame;
        EXPECT_NEAR(there.y, position.y, 1e-4f) << "at frame " << frame;
        EXPECT_NEAR(there.z, position.z, 1e-4f) << "at frame " << frame;
    }
    EXPECT_EQ(piloted.record, record);
}

// Two kinds of fault are told apart. A misspelt key in an event makes the whole script unreadable
// and Open returns null; a well-formed event that names a node the scene lacks surfaces during
// play and lets the session go on.
TEST(PlaySession, AScriptThatCannotBeReadIsNamedAndOneThatMissesANodeIsSkippedWithAWarning) {
    TempDirectory data;
    PlayOptions options = Options(data);
    options.input = (data.Path() / "input.json").string();
    TempDirectory::WriteFile(options.input, R"({"events": [{"time": 0.1, "joystik": "joystick"}]})");
    std::ostringstream err;
    EXPECT_EQ(PlaySession::Open(options, err), nullptr);
    EXPECT_NE(err.str().find("input.json"), std::string::npos) << err.str();

    TempDirectory::WriteFile(options.input, R"({"events": [{"time": 0.1, "joystick": "stick", "axes": [1, 0]},
                                                           {"time": 0.2, "press": "nothing"}]})");
    std::unique_ptr<PlaySession> session = PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();
    // Twenty frames reach about 0.33 s, past the events at 0.1 s and 0.2 s, so both names have
    // been looked up by then.
    for (int frame = 0; frame < 20; ++frame) {
        session->Frame(1.0f / 60);
    }
    // The problems come in the order of the events, and each quotes the name that was not found.
    ASSERT_EQ(session->ScriptProblems().size(), 2u);
    EXPECT_NE(session->ScriptProblems()[0].find("\"stick\""), std::string::npos);
    EXPECT_NE(session->ScriptProblems()[1].find("\"nothing\""), std::string::npos);
    std::ostringstream finished;
    // A skipped event does not make Finish fail; it shows up as a warning in the text.
    EXPECT_TRUE(session->Finish(finished));
    EXPECT_NE(finished.str().find("warning"), std::string::npos) << finished.str();
}

// The file is valid JSON, but its behaviour type is unknown. The error has to give both the file
// and the type, so that whoever edits the scene can find the spot.
TEST(PlaySession, ABadSceneIsNamedAndNothingOpens) {
    TempDirectory data;
    TempDirectory scenes;
    PlayOptions options = Options(data);
    options.scene = (scenes.Path() / "broken.json").string();
    TempDirectory::WriteFile(options.scene,
                             R"({"nodes": [{"id": "a", "behaviours": [{"type": "Joystik"}]}]})");
    std::ostringstream err;
    EXPECT_EQ(PlaySession::Open(options, err), nullptr);
    EXPECT_NE(err.str().find("broken.json"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Joystik"), std::string::npos) << err.str();
}

// Opens three sessions on one data directory: from a starting record, from a broken one, and from
// none. The third finds firstArrested still true, which shows that the refused one left the stored
// progress alone.
TEST(PlaySession, StartsFromAStartingRecordAndRefusesABrokenOneLeavingTheProgressAsItWas) {
    TempDirectory data;
    PlayOptions options = Options(data);
    options.startSave = kAssets + "/saves/mid_tutorial.json";
    std::ostringstream err;
    {
        // The block destroys this session before the next one opens on the same data directory, so
        // the progress later read is what this one stored.
        std::unique_ptr<PlaySession> session = PlaySession::Open(options, err);
        ASSERT_NE(session, nullptr) << err.str();
        EXPECT_TRUE(TheGame::Data::DataManager::Current(session->GetContext()).firstArrested.Value());
        ASSERT_TRUE(session->Finish(err));
    }
    options.startSave = (data.Path() / "broken.json").string();
    // The text breaks off after the colon, so it is not valid JSON.
    TempDirectory::WriteFile(options.startSave, "{\"currentCoins\": ");
    EXPECT_EQ(PlaySession::Open(options, err), nullptr);
    EXPECT_NE(err.str().find("broken.json"), std::string::npos) << err.str();
    // With no starting record named, the session takes up the progress stored in the data
    // directory.
    options.startSave.clear();
    std::unique_ptr<PlaySession> again = PlaySession::Open(options, err);
    ASSERT_NE(again, nullptr) << err.str();
    EXPECT_TRUE(TheGame::Data::DataManager::Current(again->GetContext()).firstArrested.Value())
        << "the stored progress is the starting record's still";
}

// The link leads out of the data directory to a file that is not the game's. Open has to refuse
// it, name its target, and leave the target's text unchanged, so nothing may be written through
// the link first.
TEST(PlaySession, APrefsFileThatIsALinkIsRefusedAndNothingOpens) {
    TempDirectory data;
    TempDirectory elsewhere;
    const std::filesystem::path notes = elsewhere.Path() / "notes.txt";
    TempDirectory::WriteFile(notes, "the user's own notes");
    std::filesystem::create_symlink(notes, data.Path() / "prefs.json");
    std::ostringstream err;
    EXPECT_EQ(PlaySession::Open(Options(data), err), nullptr);
    EXPECT_NE(err.str().find("thegame-play: unusable data directory: "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("is a symbolic link to " + notes.string()), std::string::npos) << err.str();
    EXPECT_EQ(TempDirectory::ReadFile(notes), "the user's own notes");
}

// The parent folder is missing, so the file cannot be created. Open itself reports this, before a
// single frame is played.
TEST(PlaySession, ARecordingThatCannotBeWrittenIsRefusedBeforePlay) {
    TempDirectory data;
    PlayOptions options = Options(data);
    options.record = (data.Path() / "no-such-folder" / "session.json").string();
    std::ostringstream err;
    EXPECT_EQ(PlaySession::Open(options, err), nullptr);
    EXPECT_NE(err.str().find("the recording cannot be written"), std::string::npos) << err.str();
}

TEST(PlaySession, AScreenshotThatCannotBeWrittenIsRefusedBeforePlayAndAWritableOneLeavesNothingYet) {
    TempDirectory data;
    PlayOptions options = Options(data);
    // On the command line --screenshot is refused without --frames, so the options built by hand
    // set both.
    options.frames = 10;
    options.screenshot = (data.Path() / "no-such-folder" / "shot.png").string();
    std::ostringstream err;
    EXPECT_EQ(PlaySession::Open(options, err), nullptr);
    EXPECT_NE(err.str().find("shot.png: the screenshot cannot be written"), std::string::npos) << err.str();

    options.screenshot = (data.Path() / "shot.png").string();
    // The session is a temporary, destroyed at the end of this statement. The check below
    // therefore covers both opening and closing a session that has played no frame.
    EXPECT_NE(PlaySession::Open(options, err), nullptr) << err.str();
    EXPECT_FALSE(std::filesystem::exists(options.screenshot)) << "the probe leaves no empty picture behind";
}

TEST(PlaySession, TheStickShownIsTheScriptsUnderAnInputScriptAndThePlayersWithout) {
    TempDirectory data;
    PlayOptions options = Options(data);
    options.input = kAssets + "/input/first_fight.json";  // (-0.55, 0.83) from 0.5 s to 1.5 s
    options.frameTime = 1.0 / 60.0;
    std::ostringstream err;
    std::unique_ptr<PlaySession> session = PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();
    // The held key would show as (1, 0), so the values checked below can only come from the
    // script.
    session->Stick().SetKey(Key::Right, true);
    // Stops at about 1 s, in the middle of the span in which the script holds its stick still.
    while (session->GetContext().Time().time < 1.0) {
        session->Frame(1.0f / 60);
    }
    EXPECT_NEAR(session->ShownStick().x, -0.55f, 1e-4f);
    EXPECT_NEAR(session->ShownStick().y, 0.83f, 1e-4f);

    // The first session is still open on data, so this one gets a directory of its own.
    TempDirectory other;
    std::unique_ptr<PlaySession> played = PlaySession::Open(Options(other), err);
    ASSERT_NE(played, nullptr) << err.str();
    played->Stick().SetKey(Key::Right, true);
    played->Frame(1.0f / 60);
    EXPECT_EQ(played->ShownStick(), glm::vec2(1.0f, 0.0f));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
