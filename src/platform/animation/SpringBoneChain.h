#pragma once

// The swaying chain of bones on the hero's back that carries his stack of bodies. The hips of every
// body put on the stack are excluded from the chain, so that the chain does not sway what is pinned.
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Node.h"

namespace Engine {

/// A spring-bone chain from `Root()` down through its children. Headless runs move no bones; the
/// chain keeps its data for the game and the window. A transform on the excluded list, and every
/// transform below it, is left out of the chain's motion.
class SpringBoneChain : public Behaviour {
public:
    NodeRef Root() const { return root; }
    void SetRoot(NodeRef next) { root = next; }

    /// The excluded transforms in the order they were added; a destroyed one reads as absent.
    const std::vector<NodeRef>& Exclusions() const { return exclusions; }
    void SetExclusions(std::vector<NodeRef> next) { exclusions = std::move(next); }
    /// Adds a transform to the excluded list. Adding one that is listed already, or an absent one,
    /// changes nothing. Entries whose transform has been destroyed are dropped here, so the list of
    /// a long game does not grow with bodies long gone.
    void AddExclusion(NodeRef node);
    /// Whether `node` or one of its ancestors is on the excluded list.
    bool IsExcluded(const Node& node) const;

private:
    NodeRef root;
    std::vector<NodeRef> exclusions;
};

}  // namespace Engine
