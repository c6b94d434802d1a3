#pragma once

// A building in the level that reacts to units coming near: it swaps its look, or slides its roof
// away and back. The skyscraper's building also carries the hooks the climb and the jump fire.
#include <glm/vec3.hpp>
#include <memory>

#include "framework/Component.h"
#include "platform/core/Ref.h"
#include "platform/routines/Routine.h"
#include "platform/scenedata/SceneEvent.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

class UnitDetector;

/// Somebody is near while the model's UnitDetector (scene data refuses a Building without one) holds
/// a closest target. The look follows that value alone; the building keeps no flags of its own:
/// - swap mode (`swapMod` true): `main` shows while nobody is near, `secondary` while somebody is;
/// - move mode: `roof` slides over `duration` seconds of frame time to `movePoint`, a point in the
///   frame of the building's own view (world position, world rotation, local scale), when somebody
///   comes, and back to where it stood at initialisation when everybody has left.
///
/// Both reactions run at once at initialisation (nobody is near yet): swap mode shows `main` and
/// hides `secondary` whatever the scene had shown; move mode runs a slide back from the start point
/// to the start point. A slide out starts at the building view's position, not where the roof is; a
/// slide back starts where the roof is. Each slide first stops every routine of the building's view,
/// so at most one runs, and its last frame puts the roof exactly on its end point. The roof is only
/// moved, never turned or scaled.
class Building : public Component {
public:
    Building() = default;
    /// A building in swap mode, as scene data would set it.
    static std::shared_ptr<Building> Swapping(Engine::Ref<Engine::Node> main,
                                              Engine::Ref<Engine::Node> secondary);
    /// A building in move mode, as scene data would set it.
    static std::shared_ptr<Building> Moving(Engine::Ref<Engine::Node> roof, const glm::vec3& movePoint,
                                            float duration);

    /// Scene event hooks, fired by Activate and Deactivate: the climb and the jump call them on the
    /// skyscraper's building at the start and the end of the hero's carried move.
    Engine::SceneEvent OnActivate;
    Engine::SceneEvent OnDeactivate;

    void Activate() { OnActivate.Invoke(); }
    void Deactivate() { OnDeactivate.Invoke(); }

    bool SwapMode() const { return swapMod; }
    const Engine::Ref<Engine::Node>& Roof() const { return roof; }
    /// The roof's world position at initialisation (move mode).
    const glm::vec3& StartPoint() const { return startPoint; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    void MoveToPoint();
    void MoveToStart();
    Engine::Routine MoveToPointRoutine();
    Engine::Routine MoveToStartRoutine();
    void StopViewRoutines();

    bool swapMod = false;
    Engine::Ref<Engine::Node> roof;
    glm::vec3 movePoint{0.0f};
    float duration = 0.0f;
    Engine::Ref<Engine::Node> main;
    Engine::Ref<Engine::Node> secondary;
    UnitDetector* detector = nullptr;  // a sibling: it lives exactly as long as this component
    glm::vec3 startPoint{0.0f};
};

}  // namespace TheGame::Components
