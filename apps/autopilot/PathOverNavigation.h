#pragma once

// The autopilot finds its way as a player would: over the navigation surface of the level in play.
#include "autopilot/Autopilot.h"

namespace Engine {
class Context;
}

namespace TheGame::Autopilot {

/// A path query over the first active navigation surface of `context`, looked up at each query so
/// that a level loaded since is the one walked. No surface, or no path, gives no corners.
Autopilot::PathQuery PathOverNavigation(Engine::Context& context);

}  // namespace TheGame::Autopilot
