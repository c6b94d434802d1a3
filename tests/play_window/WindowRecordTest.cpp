/*
 * Plays a scripted session by pushing key and mouse events onto SDL's queue and running a real
 * window frame by frame, then replays the recorded session and compares the two. During play the
 * test notes the hero's position against the number of fixed steps, which is the clock both runs
 * share. The session has to be finished before its record file is read, and the live position,
 * progress text and step count have to be taken before the session is destroyed.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/Node.h"
#include "play/PlaySession.h"
#include "play/PlayWindow.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "support/RunnerReplay.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

const std::string kAssets = std::string(THEGAME_SOURCE_DIR) + "/assets";

// A failed ASSERT here returns from this helper only; the calling test is marked as failed but
// runs on.
void Key(SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void Mouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    // SDL_Event is a union, so the member that is filled has to be the one that belongs to the
    // type: motion for a move, button for a press or release.
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = SDL_BUTTON_LMASK;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(PlayWindow, ASessionPlayedWithKeysAndMouseInTheWindowReplaysInTheRunner) {
    TempDirectory data;
    TheGame::Play::PlayOptions options;
    options.assets = kAssets;
    options.dataDir = data.Path().string();
    options.record = (data.Path() / "session.json").string();
    options.width = 640;
    options.height = 360;
    options.vsync = false;
    std::ostringstream err;
    std::unique_ptr<TheGame::Play::PlaySession> session = TheGame::Play::PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();
    std::string error;
    std::unique_ptr<TheGame::Play::PlayWindow> window = TheGame::Play::PlayWindow::Open(*session, error);
    ASSERT_NE(window, nullptr) << error;

    // Uneven on purpose of the check: four frames add up to about 0.103 seconds, so window frames
    // and fixed steps do not run one to one.
    const float frameTimes[] = {1.0f / 60, 1.0f / 30, 1.0f / 120, 0.045f};
    // The hero's path: where he is after so many fixed steps.
    std::vector<std::pair<std::uint64_t, glm::vec3>> path;
    for (std::size_t frame = 0; frame < 160; ++frame) {
        switch (frame) {
            case 5:
                // Events are queued before Frame is called for the same index, so W is down alone
                // from frame 5 and together with Left from frame 30 to 55.
                Key(SDL_SCANCODE_W, true);
                break;
            case 30:
                Key(SDL_SCANCODE_LEFT, true);
                break;
            case 55:
                Key(SDL_SCANCODE_W, false);
                Key(SDL_SCANCODE_LEFT, false);
                break;
            case 70:
                Mouse(SDL_MOUSEBUTTONDOWN, 320, 300);
                break;
            case 72:
                // Relative to the press at (320, 300) this is 40 right and 30 down; the move at
                // frame 100 ends 20 left and 50 up of it.
                Mouse(SDL_MOUSEMOTION, 360, 330);
                break;
            case 100:
                Mouse(SDL_MOUSEMOTION, 300, 250);
                break;
            case 130:
                Mouse(SDL_MOUSEBUTTONUP, 300, 250);
                break;
            default:
                break;
        }
        ASSERT_TRUE(window->Frame(frameTimes[frame % std::size(frameTimes)]));
        window->Present();
        // True at frames 19, 39 and so on up to 159, which gives eight samples.
        if (frame % 20 == 19) {
            path.emplace_back(session->FixedSteps(), session->Hero()->Position());
        }
    }
    // Copied by value, because the session is gone when the comparison runs.
    const glm::vec3 played = session->Hero()->Position();
    const std::string record = TheGame::Data::DataText::Write(TheGame::Data::DataManager::Current());
    const std::uint64_t steps = session->FixedSteps();
    // The window was opened on the session, so it goes first.
    window.reset();
    ASSERT_TRUE(session->Finish(err)) << err.str();
    session.reset();

    // Up, up and left, then a drag down and right, and back up and left.
    EXPECT_GT(glm::length(glm::vec2(played.x, played.z)), 2.0f);
    const std::string script = TempDirectory::ReadFile(options.record);
    EXPECT_NE(script.find(R"("axes":[0.0,1.0])"), std::string::npos) << script;
    // W and Left together give (-1, 1), scaled to length one: 1 / sqrt(2) is about 0.7071 on each
    // axis.
    EXPECT_NE(script.find(R"("axes":[-0.70710677,0.70710677])"), std::string::npos) << script;
    // The replay's length comes from the fixed steps played, not from the 160 window frames.
    const TestSupport::RunnerOutcome replayed =
        TestSupport::ReplayInRunner(kAssets, options.record, TestSupport::RunnerFramesFor(steps));
    path.emplace_back(steps, played);
    for (const auto& [atSteps, position] : path) {
        const glm::vec3 there = replayed.HeroAt(TestSupport::RunnerFramesFor(atSteps));
        EXPECT_NEAR(there.x, position.x, 1e-4f) << "after " << atSteps << " fixed steps";
        EXPECT_NEAR(there.y, position.y, 1e-4f) << "after " << atSteps << " fixed steps";
        EXPECT_NEAR(there.z, position.z, 1e-4f) << "after " << atSteps << " fixed steps";
    }
    EXPECT_EQ(replayed.record, record);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
