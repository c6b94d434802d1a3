#pragma once

// The hero's guide arrow: each step of the tutorial points it at its goal (a spawn point, the
// skyscraper, the police point, the upgrade point), and it hides once the hero gets there.
#include <functional>

#include "framework/Component.h"
#include "platform/reactive/Observable.h"
#include "platform/scene/Node.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Models {
class Model;
}

namespace TheGame::Components {

/// The goals of the four navigation messages, each the first other model (registry order) that
/// passes its test and whose view is still there:
/// - NavigateToSpawn: a Spawn whose component is active;
/// - NavigateToBoss: a Mask that is Skyscraper;
/// - NavigateToPolice: a Mask that is UnstackPoint;
/// - NavigateToHome: a Mask that is UpgradePoint.
/// A message that finds no goal changes nothing. Each message writes "1" to the log, and OnInit "In".
///
/// While a goal is tracked the arrow is shown and every rendered frame turned to face it (world up
/// as up); in the frame the hero comes nearer than kArrivalDistance it is turned once more and then
/// hidden, and the goal is dropped. A goal whose view is destroyed is no longer followed.
class Navigator : public Component {
public:
    static constexpr float kArrivalDistance = 2.0f;

    Navigator() = default;
    explicit Navigator(Engine::NodeRef arrow) : arrow(arrow) {}

    /// The node of the tracked goal's view; empty while no goal is tracked. Tools observe it.
    Engine::Observable<Engine::NodeRef> CurrentTarget;

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnUpdate(float deltaTime) override;

private:
    void Track(const std::function<bool(const Models::Model&)>& condition);
    void ShowAt(Models::Model& targetModel);
    void Hide();

    Engine::NodeRef arrow;
};

}  // namespace TheGame::Components
