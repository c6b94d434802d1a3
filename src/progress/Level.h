#pragma once

// The behaviour of a level scene: it loads the level's stage tiles when it is made, opens the
// completed stages at the end of its first frame, and completes a stage when the beaten boss is
// delivered.
#include "platform/routines/Routine.h"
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
    /// the stage count rises by one and is saved, and the new stage's tile opens. A completion that
    /// leaves every stage open shows the HUD's win screen (the first model with a UI_Gameplay).
    void Complete();
    /// Failing a level changes nothing; FailTrigger calls it when the hero dies.
    virtual void Fail() {}

    static void Describe(Engine::TypeRegistry& registry);

    Engine::NodeRef Environment;

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    Engine::Routine ActivateStages();

    int index = 0;
};

}  // namespace TheGame::Levels
