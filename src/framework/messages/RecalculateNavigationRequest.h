#pragma once

namespace TheGame::Messages {

/// The walkable ground changed; the navigation surface is rebuilt.
struct RecalculateNavigationRequest {};

}  // namespace TheGame::Messages
