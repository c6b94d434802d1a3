#pragma once

namespace TheGame::Messages {

/// The stage goal of delivered bandits is reached; the way to the boss opens.
struct OpenBossRequest {};

}  // namespace TheGame::Messages
