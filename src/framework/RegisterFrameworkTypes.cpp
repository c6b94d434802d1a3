/*
 * Tells the type registry the names under which scene data can use the framework's two views and
 * two controllers; only the views carry a field, their component list.
 */
#include "framework/RegisterFrameworkTypes.h"

#include "framework/UIController.h"
#include "framework/UIView.h"
#include "framework/UnitController.h"
#include "framework/UnitView.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame {

void RegisterFrameworkTypes(Engine::TypeRegistry& registry) {
    // Both views fill the list of their base ObjectView, whose order Model keeps for Init and
    // ticking.
    registry.Behaviour<Objects::UnitView>("UnitView")
        .Field("components", &Objects::ObjectView::components)
        .Doc("The view's components, in the order they start and tick.");
    registry.Behaviour<Objects::UIView>("UIView")
        .Field("components", &Objects::ObjectView::components)
        .Doc("The view's components, in the order they start and tick.");
    registry.Behaviour<Controllers::UnitController>("UnitController");
    registry.Behaviour<Controllers::UIController>("UIController");
}

}  // namespace TheGame
