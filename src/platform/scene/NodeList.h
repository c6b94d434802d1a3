#pragma once

// Taking a node out of the ordered lists the engine keeps of them (the roots, a node's children).

#include <algorithm>
#include <iterator>
#include <vector>

namespace Engine {

class Node;

/// Removes `node` from `list`, searching from the end. A node is mostly taken out of a list just
/// after joining it (a node made and then given its parent) or last first (the roots as a context
/// ends), so that making and tearing down a scene of many nodes takes time in proportion to them;
/// a search from the front, or through the whole list, took the square of their number.
inline void RemoveNode(std::vector<Node*>& list, const Node* node) {
    const auto found = std::find(list.rbegin(), list.rend(), node);
    if (found != list.rend()) {
        list.erase(std::next(found).base());
    }
}

}  // namespace Engine
