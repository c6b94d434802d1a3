/*
 * Indexes a document's nodes by id and measures how deep they nest, once, on construction; lookups
 * then read that index.
 */
#include "platform/scenedata/SceneDocument.h"

#include <algorithm>

namespace Engine {

// Follows nested templates down to the first root that is not an instance, stopping early at an
// include without roots.
const NodeSpec& NodeSpec::Concrete() const {
    const NodeSpec* node = this;
    while (node->include && !node->include->Roots().empty()) {
        node = &node->include->Roots().front();
    }
    return *node;
}

SceneDocument::SceneDocument(std::string filePath, std::vector<NodeSpec> nodes,
                             std::vector<OuterReference> outerReferences)
    : path(std::move(filePath)), roots(std::move(nodes)), outer(std::move(outerReferences)) {
    // Runs on the `roots` member, after the move, because `ids` keeps pointers into it.
    for (const NodeSpec& root : roots) {
        depth = std::max(depth, Index(root));
    }
}

// Returns the depth of this subtree: a leaf gives 1, a node with one leaf child gives 2. If an id
// repeats, `emplace` keeps the first node.
std::size_t SceneDocument::Index(const NodeSpec& node) {
    if (!node.id.empty()) {
        ids.emplace(node.id, &node);
    }
    // An instance stands for its template's root, with everything under it.
    std::size_t below = node.include ? node.include->Depth() : 1;
    for (const NodeSpec& child : node.children) {
        below = std::max(below, 1 + Index(child));
    }
    return below;
}

const NodeSpec* SceneDocument::FindId(std::string_view id) const {
    auto found = ids.find(std::string(id));
    return found != ids.end() ? found->second : nullptr;
}

std::vector<std::string_view> SceneDocument::Ids() const {
    std::vector<std::string_view> names;
    names.reserve(ids.size());
    for (const auto& [id, node] : ids) {
        names.push_back(id);
    }
    return names;
}

}  // namespace Engine
