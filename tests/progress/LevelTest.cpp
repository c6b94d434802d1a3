/*
 * Plays levels frame by frame and checks what the saved progress does to them: which stage tiles
 * open, when the win screen shows, and when scenes unload and load. The usual order is Prepare for
 * the stages and levels, then the progress values, then Start, then Frame to let time pass; the
 * expectations read the progress, the recorded saves, the tiles' looks and the scene events.
 * Completing a stage raises the saved stage and, while stages remain, begins a delayed reload. The
 * static functions of LevelManager advance, switch and look up the level. A frame lasts an eighth
 * of a second, so delays are counted in frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "progress/DataText.h"
#include "progress/LevelScene.h"

namespace LevelTests {
namespace {
namespace THEGAME_FILE_ID {

// Adds a record of scene switches to the level fixture. The record stays empty until a test asks
// for it, so the load that brought the level up can be left out.
class LevelFlow : public LevelScene {
protected:
    /// Scene unloads and loads from now on, each as "unload NAME@FRAME" or "load NAME@FRAME".
    std::vector<std::string> switches;
    // Both callbacks append to one vector, so its order is the order of the events. The frame
    // number is read when a callback fires, not when it is subscribed. Call this after Start, once
    // per test, since a second call subscribes a second pair of callbacks.
    void RecordSwitches() {
        scenes.SubscribeSceneUnloadedUnbound([this](const Engine::SceneInfo& scene) {
            switches.push_back("unload " + scene.name + "@" + std::to_string(context.Time().frame));
        });
        // A load reports only the scene's handle, so the name is looked up through it; an unload
        // hands over the scene's info itself.
        scenes.SubscribeSceneLoadedUnbound([this](const Engine::SceneLoaded& loaded) {
            switches.push_back("load " + scenes.Info(loaded.scene)->name + "@" +
                               std::to_string(context.Time().frame));
        });
    }
    /// The number of the frame `later` frames from now.
    std::string FrameIn(std::uint64_t later) const { return std::to_string(context.Time().frame + later); }
};

// No frame runs here: the tiles have to be in place as soon as Start returns, before they register
// and get a look.
TEST_F(LevelFlow, TilesGoUnderTheEnvironmentAtTheirStagesPlaceWithoutRotation) {
    Prepare(3);
    Start();
    Level* level = LevelManager::Current(context);
    ASSERT_NE(level, nullptr);
    const auto& stages = LevelManager::Stages(context);
    ASSERT_EQ(stages.size(), 3u);
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const Engine::Node& tile = stages[i].Get()->GetNode();
        EXPECT_EQ(tile.Parent(), level->Environment.Get()) << i;
        // The expected place grows with the stage's index: stage 0 lies at the origin, stage 2 at
        // (20, 0, 40).
        EXPECT_EQ(tile.Position(),
                  glm::vec3(10.0f * static_cast<float>(i), 0.0f, 20.0f * static_cast<float>(i)));
        // The quaternion's constructor takes w first, so this is the identity, meaning no
        // rotation.
        EXPECT_EQ(tile.Rotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

// Each case: the level's stages, the saved stage and tutorial; the looks, the tiles' navigation
// requests and the tutorial's guides after the first frame, the tile the open stages end with (-1:
// none); then after one completion, the stage, the looks and the requests.
struct Opening {
    const char* name;
    int stages;
    int stage;
    bool tutorialDone;
    // One character per tile in stage order: 'o' for open, 'c' for closed and '-' for a tile that
    // has not registered.
    const char* looks;
    // One request per tile for closing as it registers, plus one for each tile that then opens.
    // Five stages with two completed give 5 + 2 = 7.
    int requests;
    int guides;
    int lastOpenTile;
    int stageAfter;
    const char* looksAfter;
    int requestsAfter;
};

class LevelOpening : public LevelFlow, public ::testing::WithParamInterface<Opening> {};

// Walks one case through three moments: before the first frame, after it, and after one
// completion. The request count is compared at each later step because it shows whether a tile
// that was already open has been opened again.
TEST_P(LevelOpening, TheSavedStageOpensItsTilesAndACompletionOpensTheNextAlone) {
    const Opening& run = GetParam();
    Prepare(run.stages);
    // The progress has to be set before Start, because the level opens its tiles from it during
    // the first frame.
    Progress().currentStage = run.stage;
    Progress().tutorialCompleted.SetValue(run.tutorialDone);
    Start();
    EXPECT_EQ(Looks(), std::string(static_cast<std::size_t>(run.stages), '-'))
        << "the tiles register in the first frame";
    Frame();
    EXPECT_EQ(Looks(), run.looks);
    EXPECT_EQ(navigationRequests, run.requests) << "each tile closes once when it registers, then opens";
    EXPECT_EQ(spawnGuides, run.guides) << "the tutorial sends the player to the bandits";
    ASSERT_FALSE(context.GetLog().Lines().empty());
    EXPECT_EQ(context.GetLog().Lines().back().text, "St");
    // With no stage completed there is no open tile, and the expected result is null; otherwise it
    // is the tile just below the saved stage.
    const Engine::Behaviour* lastOpen =
        run.lastOpenTile < 0
            ? nullptr
            : LevelManager::Stages(context)[static_cast<std::size_t>(run.lastOpenTile)].Get();
    EXPECT_EQ(LevelManager::ActivateStages(context), lastOpen);
    EXPECT_EQ(navigationRequests, run.requests) << "opening them again asks for nothing";

    // Forgets the saves made so far, so that the count below belongs to the completion alone.
    saves.clear();
    LevelManager::Current(context)->Complete();
    EXPECT_EQ(Progress().currentStage, run.stageAfter);
    EXPECT_EQ(Looks(), run.looksAfter);
    EXPECT_EQ(navigationRequests, run.requestsAfter) << "the tiles open already ask for nothing";
    ASSERT_EQ(saves.size(), 1u) << "a completion saves, at the top too";
    EXPECT_NE(saves[0].find(R"("tutorialCompleted":{"value":true})"), std::string::npos)
        << "the tutorial is completed before the stage is saved: " << saves[0];
}

// In the second case stage 2 opens tiles 0 and 1, and the completion adds tile 2: requests go from
// 7 to 8. In the last case the stage already equals the number of stages, so it stays 5 and the
// requests stay 10, though the completion still saves.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelOpening,
    ::testing::Values(Opening{"AFreshPlayer", 3, 0, false, "ccc", 3, 1, -1, 1, "occ", 4},
                      Opening{"StageTwoOfFive", 5, 2, false, "ooccc", 7, 1, 1, 3, "ooocc", 8},
                      Opening{"AtTheTop", 5, 5, true, "ooooo", 10, 0, 4, 5, "ooooo", 10}),
    [](const ::testing::TestParamInfo<Opening>& param) { return std::string(param.param.name); });

// The two completions follow each other without a frame between them, so the reload that the first
// one asks for gets no time to run and replace the level whose win screen is being watched.
TEST_F(LevelFlow, TheLastStagesCompletionShowsTheWinScreenAndNoEarlierOne) {
    Prepare(2, 1, true);
    Progress().currentStage = 0;
    Start();
    Frame();
    Engine::Node* win = scenes.FindNode("level1_win");
    ASSERT_NE(win, nullptr);
    LevelManager::Current(context)->Complete();
    EXPECT_FALSE(win->ActiveSelf()) << "one stage of two";
    LevelManager::Current(context)->Complete();
    EXPECT_TRUE(win->ActiveSelf());
}

// Follows a reload from the completion to the new level, in three parts: the beat with the old
// level still visible, the switch behind the loading screen, and the new level with the record
// carried over. The progress values set first differ from a fresh player's, so that a reset during
// the reload would show.
TEST_F(LevelFlow, AStageWithMoreToPlayReloadsTheLevelAfterItsBeatAndTheSavedRecordGoesOn) {
    Prepare(3, 1, true, 1, R"(, "StageReloadDelay": 1.5)");
    Progress().currentCoins.SetValue(77);
    Progress().currentUpgradeLevel.SetValue(2);
    Progress().currentUpgradeStack.SetValue(1);
    Progress().firstArrested.SetValue(true);
    Progress().firstUpgraded.SetValue(true);
    Start();
    Frame(48);  // six seconds: the loading screen of the level's start is over
    Level* first = LevelManager::Current(context);
    ASSERT_NE(first, nullptr);
    // The raw pointer is not usable once the scene unloads; the reference can still be asked
    // whether its level lives.
    const Engine::Ref<Level> firstRef(first);
    Engine::Node* loading = scenes.FindNode("level1_loading");
    ASSERT_NE(loading, nullptr);
    ASSERT_FALSE(loading->ActiveSelf());
    RecordSwitches();

    first->Complete();
    EXPECT_EQ(Looks(), "occ") << "the completed stage's tile opens at once";
    EXPECT_TRUE(first->ReloadPending());
    ASSERT_FALSE(saves.empty());
    // A copy, because the reload saves again and the last entry will then be a different one.
    const std::string saved = saves.back();
    EXPECT_NE(saved.find(R"("currentLevel":0,"currentStage":1,"tutorialCompleted":{"value":true})"),
              std::string::npos)
        << saved;

    // 1.5 s of eighths: the beat ends in the 12th frame, the unload lands in the next one, the
    // load in the one after.
    const std::string unloadFrame = FrameIn(13);
    const std::string loadFrame = FrameIn(14);
    // Stops one frame short of the beat's end: 11 frames are 1.375 s of the 1.5.
    Frame(11);
    EXPECT_FALSE(loading->ActiveSelf()) << "the player still sees the level during the beat";
    Frame();
    EXPECT_TRUE(loading->ActiveSelf()) << "the loading screen shows as the switch begins";
    // The fill is checked in the frame the screen appears, so it must begin empty and not keep
    // what the first loading left there.
    EXPECT_EQ(scenes.FindNode("level1_loading_fill")->GetBehaviour<Engine::Image>()->FillAmount(), 0.0f);
    EXPECT_TRUE(switches.empty());
    Frame(2);
    EXPECT_EQ(switches,
              (std::vector<std::string>{"unload level1@" + unloadFrame, "load level1@" + loadFrame}));
    EXPECT_FALSE(firstRef.Alive()) << "the old level is gone with its scene";

    Level* again = LevelManager::Current(context);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Index(), 1);
    EXPECT_FALSE(again->ReloadPending());
    EXPECT_EQ(Looks(), "occ") << "the new level's tiles: the completed stage open";
    Engine::Node* newLoading = scenes.FindNode("level1_loading");
    ASSERT_NE(newLoading, nullptr);
    EXPECT_TRUE(newLoading->ActiveSelf()) << "the new level starts behind its own loading screen";

    // Everything saved goes on; a fresh player's level 0 now names the level played, and is saved.
    std::string expected = saved;
    // The 16 characters replaced are the key with its quotes, the colon and the digit. The rest of
    // the text must match exactly, which proves that the reload changed nothing else.
    expected.replace(expected.find(R"("currentLevel":0)"), 16, R"("currentLevel":1)");
    EXPECT_EQ(saves.back(), expected);
    EXPECT_EQ(TheGame::Data::DataText::Write(Progress()), expected);
    EXPECT_EQ(Progress().currentCoins.Value(), 77);

    // Another five seconds, well over the 1.5 s beat, would give a repeated reload time to show.
    Frame(40);
    EXPECT_EQ(switches.size(), 2u) << "one reload per completed stage";
}

// Starts one stage below the top of two, so a single completion finishes the level. The level must
// then remain the same object until the player acts.
TEST_F(LevelFlow, TheLastStageShowsTheWinScreenAndReloadsNothing) {
    Prepare(2, 1, true);
    Progress().currentStage = 1;
    Start();
    Frame();
    RecordSwitches();
    Level* level = LevelManager::Current(context);
    level->Complete();
    EXPECT_FALSE(level->ReloadPending());
    Frame(40);  // 5 s, beyond the default beat of 3
    EXPECT_TRUE(switches.empty());
    EXPECT_EQ(LevelManager::Current(context), level);
    EXPECT_TRUE(scenes.FindNode("level1_win")->ActiveSelf());
}

// Each case: stages, completions one second apart, and what follows within five seconds.
struct Completions {
    const char* name;
    int stages;
    int completions;
    bool winShown;
    // Counts events, not reloads: one reload is an unload and a load, so it gives 2.
    std::size_t switches;
};

class LevelCompletions : public LevelFlow, public ::testing::WithParamInterface<Completions> {};

// Completes stages while the first completion's beat is still running. The reload must keep the
// time set by the first completion, and must not happen at all once the last stage is done.
TEST_P(LevelCompletions, DuringTheBeatNoSecondReloadStartsAndTheLastStageCallsItOff) {
    const Completions& run = GetParam();
    Prepare(run.stages, 1, true);
    Start();
    Frame();
    RecordSwitches();
    // The default beat is 3 s, or 24 frames, and the unload lands one frame later: 25. A second
    // completion that restarted the beat 8 frames in would move it to 33.
    const std::string unloadFrame = FrameIn(25);  // three seconds after the first completion, and one
    for (int i = 0; i < run.completions; ++i) {
        if (i > 0) {
            Frame(8);
        }
        LevelManager::Current(context)->Complete();
    }
    // Brings the total to 40 frames whatever the number of completions: with two, 8 have passed
    // between them and 32 are left.
    Frame(40 - 8 * (run.completions - 1));
    EXPECT_EQ(Progress().currentStage, run.completions);
    EXPECT_EQ(scenes.FindNode("level1_win")->ActiveSelf(), run.winShown);
    ASSERT_EQ(switches.size(), run.switches);
    if (run.switches > 0) {
        EXPECT_EQ(switches[0], "unload level1@" + unloadFrame) << "the first completion's beat";
    }
}

// With three stages, two completions leave one to play, so the reload goes ahead. With two, the
// second completion ends the level: the win screen shows and the pending reload is dropped.
INSTANTIATE_TEST_SUITE_P(Cases, LevelCompletions,
                         ::testing::Values(Completions{"TwoOfThree", 3, 2, false, 2},
                                           Completions{"TwoOfTwo", 2, 2, true, 0}),
                         [](const ::testing::TestParamInfo<Completions>& param) {
                             return std::string(param.param.name);
                         });

// Each case: DefaultSceneIndex, scenes in the build list, currentLevel before, the levels that
// successive advances give.
struct Advance {
    const char* name;
    int defaultSceneIndex;
    int sceneCount;
    int start;
    std::vector<int> levels;
};

// Needs no running level: the advance works on the progress and the build list alone, so Start is
// not called.
class LevelAdvance : public LevelScene, public ::testing::WithParamInterface<Advance> {};

TEST_P(LevelAdvance, RunsFromTheDefaultSceneToTheLastAndStartsAgain) {
    const Advance& advance = GetParam();
    // The build list holds one scene besides the levels, hence one level fewer than scenes.
    Prepare(1, advance.sceneCount - 1, false, advance.defaultSceneIndex);
    ASSERT_EQ(scenes.SceneCount(), advance.sceneCount);
    Progress().currentLevel = advance.start;
    for (std::size_t i = 0; i < advance.levels.size(); ++i) {
        LevelManager::MarkCurrentAsComplete(context);
        EXPECT_EQ(Progress().currentLevel, advance.levels[i]) << "advance " << i + 1;
        // The pass counts advances and goes on rising when the level wraps around to the default
        // scene.
        EXPECT_EQ(Progress().currentPass, static_cast<int>(i) + 1);
        EXPECT_EQ(saves.size(), i + 1) << "every advance is saved";
    }
}

// With four scenes the last index is 3. From 0 with default 1 the level goes 1, 2, 3 and back to
// 1. With default 2, a start at 0 is lifted to 2, and a start at 3 returns to 2, not to 0.
INSTANTIATE_TEST_SUITE_P(Cases, LevelAdvance,
                         ::testing::Values(Advance{"FromZero", 1, 4, 0, {1, 2, 3, 1, 2}},
                                           Advance{"BelowTheDefault", 2, 4, 0, {2, 3, 2}},
                                           Advance{"AtTheLast", 2, 4, 3, {2}},
                                           Advance{"OneLevel", 1, 2, 1, {1, 1}}),
                         [](const ::testing::TestParamInfo<Advance>& param) {
                             return std::string(param.param.name);
                         });

// Steps through a switch one frame at a time to pin the gap between the two scenes: for one frame
// there is no current level, and callers of Current must cope with null.
TEST_F(LevelFlow, ASwitchUnloadsInTheNextFrameAndLoadsTheNextLevelInTheFrameAfter) {
    Prepare(2, 2);
    Progress().currentStage = 1;
    Start(1);
    Frame();
    Level* first = LevelManager::Current(context);
    ASSERT_NE(first, nullptr);
    // The handle is kept by value so that the old scene can be asked about after its level is
    // gone.
    const Engine::SceneHandle firstScene = first->GetNode().Scene();
    std::vector<std::string> events;
    scenes.SubscribeSceneUnloadedUnbound([&](const Engine::SceneInfo& scene) {
        events.push_back("unload " + scene.name + "@" + std::to_string(context.Time().frame));
    });
    scenes.SubscribeSceneLoadedUnbound([&](const Engine::SceneLoaded& loaded) {
        events.push_back("load " + scenes.Info(loaded.scene)->name + "@" +
                         std::to_string(context.Time().frame));
    });

    Progress().currentLevel = 2;
    const std::uint64_t asked = context.Time().frame;
    LevelManager::LoadNextOrReloadCurrent(context);
    Frame();
    EXPECT_EQ(LevelManager::Current(context), nullptr) << "the old level is gone, the new one not there yet";
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"unload level1@" + std::to_string(asked + 1),
                                                "load level2@" + std::to_string(asked + 2)}));
    EXPECT_FALSE(scenes.IsLoaded(firstScene));
    Level* second = LevelManager::Current(context);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNode().SceneId(), "level2_level");
    EXPECT_EQ(second->Index(), 2);
    EXPECT_EQ(scenes.ActiveScene(), second->GetNode().Scene());
    for (const auto& stage : LevelManager::Stages(context)) {
        ASSERT_NE(stage.Get(), nullptr);
        EXPECT_EQ(stage.Get()->GetNode().Parent(), second->Environment.Get())
            << "the new tiles go under the new level's environment";
    }
    EXPECT_EQ(Looks(), "oc") << "the new level opened the completed stage at the end of its first frame";
}

// Each case: currentLevel when the switch is asked for, and the build index that loads.
struct Reload {
    const char* name;
    int currentLevel;
    int loaded;
    // Whether the switch corrected the level number, which it then writes to the save; a valid
    // number is loaded without saving.
    bool saved;
};

class LevelReload : public LevelScene, public ::testing::WithParamInterface<Reload> {};

// The two frames cover the unload and the load. The build index of the loaded scene is compared as
// well as the progress, so that a corrected number without the matching scene would fail.
TEST_P(LevelReload, ZeroAndLevelsOutsideTheListFallBackToOne) {
    const Reload& reload = GetParam();
    Prepare(1, 2);  // build indices 0, 1, 2
    Start(1);
    Frame();
    Progress().currentLevel = reload.currentLevel;
    saves.clear();
    LevelManager::LoadNextOrReloadCurrent(context);
    Frame(2);
    EXPECT_EQ(Progress().currentLevel, reload.loaded);
    EXPECT_EQ(saves.size(), reload.saved ? 1u : 0u);
    Level* level = LevelManager::Current(context);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(scenes.Info(level->GetNode().Scene())->buildIndex, reload.loaded);
}

// The valid levels here are 1 and 2. Index 3 equals the scene count and is already one too far; 0
// is in the build list but is no level to play.
INSTANTIATE_TEST_SUITE_P(Cases, LevelReload,
                         ::testing::Values(Reload{"Zero", 0, 1, true}, Reload{"Negative", -3, 1, true},
                                           Reload{"TheSceneCount", 3, 1, true}, Reload{"Beyond", 7, 1, true},
                                           Reload{"TheSecond", 2, 2, false}, Reload{"TheSame", 1, 1, false}),
                         [](const ::testing::TestParamInfo<Reload>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(LevelFlow, WithoutALevelInPlayTheSwitchLoadsAtOnce) {
    Prepare(1, 2);
    // Scene 0 is loaded directly, so a scene is up but no level is in play.
    ASSERT_TRUE(scenes.LoadScene(0, Engine::LoadSceneMode::Single).Ok());
    Progress().currentLevel = 2;
    LevelManager::LoadNextOrReloadCurrent(context);
    Frame();
    Level* level = LevelManager::Current(context);
    ASSERT_NE(level, nullptr) << "loaded in the next frame: there was nothing to unload";
    EXPECT_EQ(level->GetNode().SceneId(), "level2_level");
}

TEST_F(LevelFlow, TheWinScreensNextButtonAdvancesTheLevelAndLoadsItOnce) {
    // A single stage per level makes the one completion below the last, which is what brings up
    // the win screen.
    Prepare(1, 2, true);
    Start(1);
    Frame();
    Engine::Button* next = scenes.FindNode("level1_next")->GetBehaviour<Engine::Button>();
    EXPECT_FALSE(next->Press()) << "hidden until the last stage is completed";
    LevelManager::Current(context)->Complete();
    // Drops the save made by the completion; the one counted below comes from the press.
    saves.clear();
    ASSERT_TRUE(next->Press());
    EXPECT_FALSE(next->Press()) << "the screen hides at the first press";
    EXPECT_EQ(Progress().currentLevel, 2);
    EXPECT_EQ(Progress().currentPass, 1);
    EXPECT_EQ(saves.size(), 1u);
    Frame(2);
    Level* level = LevelManager::Current(context);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetNode().SceneId(), "level2_level");
    Engine::Node* win = scenes.FindNode("level2_win");
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(win->ActiveSelf()) << "the next level starts without its win screen";
}

TEST_F(LevelFlow, AStageWhoseTemplateCannotBeLoadedHasNoTileAndTheLogSaysWhy) {
    Prepare(3);
    // Written after Prepare, which sets up the templates, and before Start, which loads them. Only
    // the middle tile's template is spoiled, so its neighbours show that the other stages still
    // get their tiles.
    assets.Write("templates/tile1.json", R"({"nodes": [{"id": "tile", "behaviours": [{"type": "Nope"}]}]})");
    Start();
    Frame();
    EXPECT_EQ(Looks(), "c-c");
    bool named = false;
    for (const auto& line : context.GetLog().Lines()) {
        named = named || line.text.find("templates/tile1.json") != std::string::npos;
    }
    EXPECT_TRUE(named);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace LevelTests
