#include "ui/NavigationRequestHandler.h"

#include "framework/messages/RecalculateNavigationRequest.h"
#include "platform/core/Context.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Other {

void NavigationRequestHandler::OnCreate() {
    // Bound to this behaviour, which goes with its node: no request reaches it once it is gone.
    GetContext().Bus().Subscribe<Messages::RecalculateNavigationRequest>(
        Engine::Ref<Engine::Object>(this),
        [this](const Messages::RecalculateNavigationRequest&) { Recalculate(); });
}

void NavigationRequestHandler::Recalculate() {
    ++requests;
    if (Engine::NavigationSurface* surface = navigation.Get()) {
        surface->UpdateNavMesh();
    }
}

void NavigationRequestHandler::Describe(Engine::TypeRegistry& registry) {
    registry.Behaviour<NavigationRequestHandler>("NavigationRequestHandler")
        .Field("navigation", &NavigationRequestHandler::navigation)
        .Doc("The navigation surface rebuilt when a stage tile opens.")
        .Required();
}

}  // namespace TheGame::Other
