#pragma once

// A template loaded from scene data (the bandit, a stage tile, an upgrade row): building it makes a
// fresh instance of its node tree, behaviours and components.

#include <memory>
#include <string>

#include "platform/scene/Template.h"
#include "platform/scenedata/SceneDocument.h"

namespace Engine {

/// Instances built without a parent belong to the active scene; otherwise to their parent's.
class SceneTemplate final : public Template {
public:
    SceneTemplate(std::string path, std::shared_ptr<const SceneDocument> document)
        : path(std::move(path)), document(std::move(document)) {}

    const std::string& Name() const override { return path; }
    Node& Build(Context& context, Node* parent) const override;
    const SceneDocument& Document() const { return *document; }

private:
    std::string path;
    std::shared_ptr<const SceneDocument> document;
};

}  // namespace Engine
