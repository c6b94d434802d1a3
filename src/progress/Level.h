#pragma once

// The behaviour of a level scene: it loads the level's stage tiles when it is made, opens the
// completed stages at the end of its first frame, and completes a stage when the beaten boss is
// delivered; after a stage that leaves more to play, it plays the level again from the start.
#include "platform/routines/Routine.h"
#include "platform/routines/RoutineHandle.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Node.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Levels {

/// One per level scene. Made: LevelManager::LoadStages places one stage tile per configured stage
/// under Environment (all closed at first). Before the first frame the start routine begins; at the
/// end of that frame it writes "St" to the log, publishes NavigateToSpawn while the tutorial is not
/// completed, and opens the stages already completed (LevelManager::ActivateStages).
class Level : public Engine::Behaviour {
public:
    /// The level scene's build-list index, set by LevelManager when it switches to this level.
    int Index() const { return index; }
    void Initialize(int buildIndex) { index = buildIndex; }

    /// The parent of the stage tiles; without one they go under the level's own node, so that they
    /// still belong to the level's scene and go with it.
    Engine::Node& StageParent() const;

    /// The beaten boss was delivered: the tutorial is completed (its subscribers react at once),
    /// the stage count rises by one and is saved, and the new stage's tile opens. Then:
    ///
    /// - stages remain: the level is played again for the next one. StageReloadDelay seconds of
    ///   game time later (the player sees the tile open and hears the tutor text), the HUD's loading
    ///   screen shows and LevelManager::ReloadCurrent unloads this level's scene and loads the level
    ///   the saved progress names, which is this one. The new scene brings a new hero (a new life of
    ///   his model: the hook takes him up once more), a new boss on the roof and fresh bandits; what
    ///   the saved progress holds (coins, upgrades, stage, tutorial flags) goes on. The climb is
    ///   once per hero (but for a beating on the roof while the boss lives) and the boss once per
    ///   level load, so without a new level one level load could complete one stage only. A second completion
    ///   while a reload waits starts no second one.
    /// - every stage is open: the HUD's win screen shows (the first model with a UI_Gameplay), and
    ///   a reload still waiting is called off: the win screen's next button moves on instead.
    void Complete();
    /// A reload after a completed stage is waiting for its beat to end.
    bool ReloadPending() const { return reload.Running(); }
    /// Failing a level changes nothing; FailTrigger calls it when the hero dies.
    virtual void Fail() {}

    static void Describe(Engine::TypeRegistry& registry);

    Engine::NodeRef Environment;
    /// Seconds of game time between a completed stage (with more to play) and the reload of the
    /// level for the next one: the beat in which the new tile opens before the loading screen.
    float StageReloadDelay = 3.0f;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    Engine::Routine ActivateStages();
    Engine::Routine ReloadForNextStage(float delay);

    int index = 0;
    Engine::RoutineHandle reload;
};

}  // namespace TheGame::Levels
