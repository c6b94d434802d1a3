#pragma once

namespace TheGame::Messages {

/// Tutorial step: go to the boss.
struct NavigateToBoss {};

}  // namespace TheGame::Messages
