#pragma once

namespace TheGame::Messages {

/// Tutorial step: go and beat bandits.
struct NavigateToSpawn {};

}  // namespace TheGame::Messages
