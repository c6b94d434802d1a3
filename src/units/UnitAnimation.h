#pragma once

// The one door through which game code drives a unit's animation controller: components set its
// parameters by name here and never talk to the controller themselves.
#include <glm/vec3.hpp>
#include <string_view>

#include "framework/Component.h"
#include "platform/animation/AnimatorParameter.h"
#include "platform/core/Ref.h"

namespace Engine {
class Animator;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

/// Forwards each call to the controller at once; nothing is buffered or compared with what was
/// sent before. Without a controller (or once it is gone) calls are skipped.
///
/// The parameters the game sets: floats "MovementAxisX", "MovementAxisY"; triggers "Attack",
/// "GetDamage", "Dead", "Revive", "CivilHappy", "HookDrop"; bools "IsStacked", "IsBot", "IsCivil",
/// "CivilAfraid", "Hook".
class UnitAnimation : public Component {
public:
    UnitAnimation() = default;
    explicit UnitAnimation(Engine::Ref<Engine::Animator> animator) : animator(animator) {}

    /// "MovementAxisX" takes x and "MovementAxisY" takes y; z is ignored.
    void SetMovementDirection(const glm::vec3& direction);
    void SetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    /// Switch the controller off (it stops posing the character) or on again. They take the place
    /// of the component's own switch, through a Component too: isActive stays as it is.
    void Disable() override;
    void Enable() override;

    const Engine::Ref<Engine::Animator>& Controller() const { return animator; }

    /// The ids of the two movement floats, worked out once for the whole game.
    static const Engine::AnimatorParameter& MovementAxisX();
    static const Engine::AnimatorParameter& MovementAxisY();

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override {}

private:
    Engine::Ref<Engine::Animator> animator;
};

}  // namespace TheGame::Components
