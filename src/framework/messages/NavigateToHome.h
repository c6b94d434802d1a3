#pragma once

namespace TheGame::Messages {

/// Tutorial step: go and upgrade.
struct NavigateToHome {};

}  // namespace TheGame::Messages
