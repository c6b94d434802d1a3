#pragma once

// Reads the screen a player would see from the engine's public parts: the HUD's and the upgrade
// panel's widgets (their texts, fills, shown and interactable flags), the guide arrow by its mesh,
// and each unit's place, its kind as its look tells it (the mask a point is drawn by, the mesh a
// unit wears) and how it stands (animated, limp, or hanging on the hero's back). It never reads what
// a component keeps to itself: not health, not the carried list, not the spawners' counts.

#include <cstdint>
#include <string>
#include <unordered_map>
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

namespace TheGame::Autopilot {

class ScreenReader {
public:
    explicit ScreenReader(Engine::Context& context) : context(context) {}

    /// The screen of the frame that has just been played.
    Screen Read();

    /// The mesh of the guide arrow over the hero's head.
    static constexpr const char* kArrowMesh = "guide_arrow";
    /// The mesh of a danger zone's marking: a disc of radius 1, scaled to the zone.
    static constexpr const char* kZoneMesh = "danger_zone";

private:
    void FindWidgets();
    /// The body mesh a unit wears: its first skinned mesh with a mesh, depth first.
    std::string LookOf(const Engine::Node& node);
    /// The unit's NodeId.
    const std::string& IdOf(const Engine::Node& node);
    /// Forgets what was found by walking the tree once it may have changed.
    void CheckStructure();

    Engine::Context& context;
    std::vector<Engine::Ref<UI_UpgradeElement>> rows;
    Engine::Ref<Engine::MeshRenderer> arrow;
    std::vector<Engine::Ref<Engine::MeshRenderer>> zones;
    std::size_t behavioursSeen = 0;
    // Each unit's skinned meshes, depth first, and its id, as they were at `structure` (the
    // context's StructureVersion): they hold until a node or behaviour is made, destroyed,
    // re-parented or renamed.
    std::unordered_map<const Engine::Node*, std::vector<const Engine::SkinnedMeshRenderer*>> skinsOf;
    std::unordered_map<const Engine::Node*, std::string> idsOf;
    std::uint64_t structure = ~std::uint64_t{0};
};

}  // namespace TheGame::Autopilot
