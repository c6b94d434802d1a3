#pragma once

// Keeps the level in play and its stage tiles, raises the stage and level counters of the saved
// progress, and switches level scenes: the current one is unloaded in the background and the next
// loaded beside the scene that stays. Its state belongs to the engine context, so every test starts
// fresh; the members without a context are front ends for the engine context made last.

#include <functional>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/reactive/Subscription.h"

namespace Engine {
class Context;
struct SceneLoaded;
}  // namespace Engine

namespace TheGame::Objects {
class ObjectView;
}

namespace TheGame::Levels {

class Level;

/// Set up on first use (normally the first level's creation): Current becomes the first active
/// Level among the loaded scenes, and the manager listens to every scene load for the rest of the
/// context's life.
///
/// Switching levels (LoadNextOrReloadCurrent) lands on fixed frames: the unload of the current
/// level's scene in the next frame's first phase, the load of the next level's scene (built, told,
/// made the active scene, Current) in the first phase of the frame after.
class LevelManager {
public:
    /// The level in play; null before any level was made, and while a switch is under way.
    static Level* Current(Engine::Context& context);
    /// The stage tiles of the current level, one per configured stage, in stage order; an entry is
    /// absent when its template builds no view, or once the tile is gone with its level.
    static const std::vector<Engine::Ref<Objects::ObjectView>>& Stages(Engine::Context& context);

    /// Creates one stage tile per entry of the configuration's LevelProgression, from its Tile
    /// template at (Position.x, 0, Position.y) with no rotation, under `level`'s stage parent; they
    /// replace the previous stage tiles. `level` is the level being made: on a level switch it is
    /// not yet Current, and its own environment is where its tiles belong. A template that cannot be
    /// loaded leaves its stage without a tile and writes its faults to the log.
    static void LoadStages(Engine::Context& context, Level& level);
    /// Opens stage tiles 0 to currentStage - 1 (those already open stay as they are) and returns the
    /// view of the last of them; null when no stage is open.
    static Objects::ObjectView* ActivateStages(Engine::Context& context);
    /// currentStage rises by one, never beyond the number of stages; then the progress is saved.
    static void CompleteCurrentStage(Engine::Context& context);
    /// currentPass rises by one and currentLevel moves to the next level scene: the next build index
    /// while it is at least DefaultSceneIndex and inside the build list, else DefaultSceneIndex. Then
    /// the progress is saved.
    static void MarkCurrentAsComplete(Engine::Context& context);
    /// Unloads the current level's scene (when there is one) and then loads the level scene that
    /// currentLevel names, additively; a currentLevel of 0 or less, or outside the build list as it
    /// was at the call, becomes 1 first and is saved.
    static void LoadNextOrReloadCurrent(Engine::Context& context);
    /// A saved level of 0 (a fresh player) or outside the build list is played as build index 1,
    /// whatever level is in play; this names the level in play instead (when it is a level of the
    /// build list), so that what follows (an advance, a reload) starts from the level just played.
    /// True when it changed currentLevel; nothing is saved here.
    static bool AdoptPlayedLevel(Engine::Context& context);
    /// Plays the level in play again from its start: AdoptPlayedLevel (saved when it changed the
    /// level), then LoadNextOrReloadCurrent. The level calls it after a completed stage that leaves
    /// more stages to play.
    static void ReloadCurrent(Engine::Context& context);
    /// The coins earned on the level in play since it was started, across the reloads of its stages;
    /// the HUD adds what is earned and shows the sum on the win screen. It starts again from 0 when the
    /// level is advanced (MarkCurrentAsComplete).
    static int LevelCoins(Engine::Context& context);
    static void EarnLevelCoins(Engine::Context& context, int coins);

    // The same for the engine context made last.
    static Level* Current();
    static void CompleteCurrentStage();
    static void MarkCurrentAsComplete();
    static void LoadNextOrReloadCurrent();

    /// Made by the engine context on first use; use the static members.
    explicit LevelManager(Engine::Context& context);

private:
    static LevelManager& Of(Engine::Context& context);

    void OnSceneLoaded(const Engine::SceneLoaded& loaded);
    void UnloadCurrent(std::function<void()> onComplete);

    Engine::Context& context;
    Engine::Ref<Level> current;
    std::vector<Engine::Ref<Objects::ObjectView>> stages;
    int levelCoins = 0;
    Engine::ScopedSubscription sceneLoaded;
};

}  // namespace TheGame::Levels
