#pragma once

// For tests that touch the saved progress (any component reading DataManager::Current()): keeps
// the progress of the current engine context in memory, so that a test neither reads nor writes
// the player's files, and optionally puts a configuration of the test's own in use.

#include <memory>
#include <optional>
#include <utility>

#include "platform/storage/PreferenceStore.h"
#include "progress/DataManager.h"
#include "progress/GameConfig.h"
#include "progress/GameConfigLoader.h"

namespace TestSupport {

/// Call after making the engine context and before the first use of DataManager. Returns the
/// store, which a test can fill with a stored text before the first use.
inline std::shared_ptr<Engine::PreferenceStore> UseInMemoryProgress(
    std::optional<TheGame::Configurations::GameConfig> config = std::nullopt) {
    if (config) {
        TheGame::Configurations::GameConfigLoader::Use(std::move(*config));
    }
    auto store = Engine::PreferenceStore::InMemory();
    TheGame::Data::DataManager::UseStore(store);
    return store;
}

}  // namespace TestSupport
