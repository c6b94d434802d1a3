#pragma once

// The id by which the runner, scripted input and the autopilot name a node: its scene id; inside an
// instance made at run time, the instance's id, a '/' and its own ("bandit#3/bandit_hips").

#include <string>

namespace Engine {
class Node;
}

namespace TheGame::Autopilot {

std::string NodeId(const Engine::Node& node);

}  // namespace TheGame::Autopilot
