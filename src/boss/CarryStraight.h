#pragma once

// How the boss district carries the hero along a straight line, the climb up the skyscraper and the
// jump back down alike: his view is placed, not through his body, and his movement follows.
#include <glm/vec3.hpp>

#include "platform/core/Ref.h"
#include "platform/routines/Routine.h"

namespace Engine {
class Node;
}

namespace TheGame::Components {

class Movement;

/// A timed move from `start` to `target` over `duration`, one fixed step length of progress per
/// rendered frame. Each step sets `view`'s world position to the interpolated point (nothing once the
/// view is gone), then has `movement`, when there is one, take the node's position as its own, so
/// that the body is there at the next physics step. The hero ends at the last interpolated point,
/// short of `target` by less than one step's share.
Engine::Routine CarryStraight(Engine::Ref<Engine::Node> view, Movement* movement, glm::vec3 start,
                              glm::vec3 target, float duration);

}  // namespace TheGame::Components
