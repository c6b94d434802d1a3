#pragma once

namespace TheGame::Messages {

/// The boss has died.
struct BossDieMessage {};

}  // namespace TheGame::Messages
