/*
 * Switches a stage tile between its open and closed looks through Show, which Activate and
 * Deactivate call only when the state differs, so a repeated call asks for no navigation rebuild.
 */
#include "progress/Tile.h"

#include "framework/messages/RecalculateNavigationRequest.h"
#include "platform/core/Context.h"
#include "platform/scenedata/TypeRegistry.h"

namespace TheGame::Components {

void Tile::Activate() {
    if (isActive) {
        return;
    }
    Show(true);
}

void Tile::Deactivate() {
    if (!isActive) {
        return;
    }
    Show(false);
}

void Tile::Show(bool open) {
    if (Engine::Node* look = active.Get()) {
        look->SetActive(open);
    }
    if (Engine::Node* look = inactive.Get()) {
        look->SetActive(!open);
    }
    // Published after both looks have switched, so that a rebuild sees the colliders of the new
    // state.
    GetContext().Bus().Publish(Messages::RecalculateNavigationRequest{});
    isActive = open;
}

void Tile::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Tile>("Tile")
        .Field("active", &Tile::active)
        .Doc("The open look (walkable).")
        .Required()
        .Field("inactive", &Tile::inactive)
        .Doc("The closed look (a barrier).")
        .Required();
}

}  // namespace TheGame::Components
