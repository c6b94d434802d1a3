/*
 * Turns the stored document into live nodes through SceneBuilder.
 */
#include "platform/scenedata/SceneTemplate.h"

#include "platform/core/Context.h"
#include "platform/scenedata/SceneBuilder.h"
#include "platform/scenedata/SceneManager.h"

namespace Engine {

Node& SceneTemplate::Build(Context& context, Node* parent) const {
    // Stays 0 with neither parent nor SceneManager.
    SceneHandle scene = 0;
    if (parent != nullptr) {
        scene = parent->Scene();
    } else if (const SceneManager* scenes = context.FindService<SceneManager>()) {
        scene = scenes->ActiveScene();
    }
    // front() relies on a template document having exactly one root.
    return *SceneBuilder::Build(*document, context, parent, scene).front();
}

}  // namespace Engine
