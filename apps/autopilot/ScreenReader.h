#pragma once

// Reads the screen a player would see from the engine's public parts: the HUD's and the upgrade
// panel's widgets (their texts, fills, shown and interactable flags), the guide arrow by its mesh,
// and each unit's place, its kind as its look tells it (the mask a point is drawn by, the mesh a
// unit wears) and how it stands (animated, limp, or hanging on the hero's back). It never reads what
// a component keeps to itself: not health, not the carried list, not the spawners' counts.

#include <cstdint>
#include <string>
#include <vector>

#include "autopilot/Screen.h"
#include "platform/core/Ref.h"

namespace Engine {
class Context;
class MeshRenderer;
class Node;
class SkinnedMeshRenderer;
}  // namespace Engine
class UI_UpgradeElement;
namespace TheGame::Models {
class Model;
}
namespace TheGame::Components {
class Mask;
class Ragdoll;
class UI_Gameplay;
}  // namespace TheGame::Components

namespace TheGame::Autopilot {

class ScreenReader {
public:
    explicit ScreenReader(Engine::Context& context) : context(context) {}

    /// The screen of the frame that has just been played.
    Screen Read();
    /// The same, written over `screen` whole: nothing of what it held before stays, but its lists'
    /// memory is used again, so that a look every few frames allocates next to nothing.
    void Read(Screen& screen);

    /// The mesh of the guide arrow over the hero's head.
    static constexpr const char* kArrowMesh = "guide_arrow";
    /// The mesh of a danger zone's marking: a disc of radius 1, scaled to the zone.
    static constexpr const char* kZoneMesh = "danger_zone";

private:
    /// What a model shows that holds while the scene's structure does: its node, the components a
    /// player's eye reads (the HUD, the mask its kind is drawn by, the ragdoll that tells its pose),
    /// its skinned meshes, depth first, and its id.
    struct Seen {
        const Models::Model* model = nullptr;
        const Engine::Node* node = nullptr;
        const Components::UI_Gameplay* hud = nullptr;
        const Components::Mask* mask = nullptr;
        const Components::Ragdoll* ragdoll = nullptr;
        std::vector<const Engine::SkinnedMeshRenderer*> skins;
        std::string id;
    };

    void FindWidgets();
    /// Walks the registry again once it, or the tree, may have changed: a node or behaviour made,
    /// destroyed, re-parented or renamed, or a model made or gone.
    void CheckStructure();
    /// The body mesh a unit wears: its first skinned mesh with a mesh.
    static const std::string& LookOf(const Seen& seen);

    Engine::Context& context;
    std::vector<Engine::Ref<UI_UpgradeElement>> rows;
    Engine::Ref<Engine::MeshRenderer> arrow;
    std::vector<Engine::Ref<Engine::MeshRenderer>> zones;
    std::size_t behavioursSeen = 0;
    // Every model of the registry with a view, in registry order, as it was at `structure` (the
    // context's StructureVersion) and `models` (the registry's version).
    std::vector<Seen> seen;
    std::uint64_t structure = ~std::uint64_t{0};
    std::uint64_t models = ~std::uint64_t{0};
};

}  // namespace TheGame::Autopilot
