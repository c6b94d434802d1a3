#pragma once

// The player's saved progress: level and stage reached, coins, the four upgrade levels and three
// tutorial flags. Components read and write it through DataManager::Current(GetContext()); the
// coins, the upgrade levels and the flags are observable, so that what shows them follows every
// change.

#include "platform/reactive/Observable.h"

namespace TheGame::Data {

/// One progress record. Its fields keep the order of the stored text. The DataManager makes the
/// record in use; others only set the values of its observables, never replace them.
class Data {
public:
    Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    /// How many times the level has been advanced.
    int currentPass = 0;
    /// Build-list index of the level scene to load; 0 and indices outside the build list mean 1.
    int currentLevel = 0;
    /// Completed stages, 0 up to the number of stages of a level.
    int currentStage = 0;
    Engine::Observable<bool> tutorialCompleted{false};
    Engine::Observable<bool> firstArrested{false};
    Engine::Observable<bool> firstUpgraded{false};
    /// A fresh player owns 20 coins.
    Engine::Observable<int> currentCoins{20};
    Engine::Observable<int> currentUpgradeLevel{0};
    Engine::Observable<int> currentUpgradeSpeed{0};
    Engine::Observable<int> currentUpgradeStack{0};
    Engine::Observable<int> currentUpgradeIncome{0};
};

}  // namespace TheGame::Data
