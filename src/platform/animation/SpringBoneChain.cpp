/*
 * Keeps a list of nodes, without duplicates, that each exclude themselves and everything below
 * them.
 */
#include "platform/animation/SpringBoneChain.h"

#include <algorithm>

namespace Engine {

void SpringBoneChain::AddExclusion(NodeRef node) {
    // Dead entries are dropped even when the new node is then refused; until such a call,
    // IsExcluded skips them.
    std::erase_if(exclusions, [](const NodeRef& listed) { return !listed.Alive(); });
    if (!node.Alive() || std::find(exclusions.begin(), exclusions.end(), node) != exclusions.end()) {
        return;
    }
    exclusions.push_back(node);
}

bool SpringBoneChain::IsExcluded(const Node& node) const {
    for (const NodeRef& listed : exclusions) {
        const Node* excluded = listed.Get();
        if (excluded != nullptr && (excluded == &node || node.IsDescendantOf(*excluded))) {
            return true;
        }
    }
    return false;
}

}  // namespace Engine
