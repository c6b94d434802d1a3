#pragma once

// Builds a checked scene or template document into the scene: its nodes, then every behaviour,
// then every setting (references resolve within the file, or the template instance, they were
// written in). Building cannot fail: the parser has checked everything it relies on.

#include <vector>

#include "platform/scene/Node.h"
#include "platform/scenedata/SceneDocument.h"

namespace Engine {

class Context;

class SceneBuilder {
public:
    /// Builds every root of `document` under `parent` (null for roots of the scene `scene`). The new
    /// behaviours get OnCreate once the whole tree is built and set.
    static std::vector<Node*> Build(const SceneDocument& document, Context& context, Node* parent,
                                    SceneHandle scene);
};

}  // namespace Engine
