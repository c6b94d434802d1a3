/*
 * Looks upward from a node for the nearest ancestor whose scene id holds a '#', unless the node's
 * own label already does.
 */
#include "autopilot/NodeId.h"

#include "platform/scene/Node.h"

namespace TheGame::Autopilot {

std::string NodeId(const Engine::Node& node) {
    // A node without a scene id goes by its name.
    const std::string own = node.SceneId().empty() ? node.Name() : node.SceneId();
    if (own.find('#') != std::string::npos) {
        return own;
    }
    for (const Engine::Node* above = node.Parent(); above != nullptr; above = above->Parent()) {
        if (above->SceneId().find('#') != std::string::npos) {
            return above->SceneId() + "/" + own;
        }
    }
    return own;
}

}  // namespace TheGame::Autopilot
