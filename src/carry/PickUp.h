#pragma once

// The hero's stack of beaten bodies: every body he has beaten is lifted onto his back and, at the
// police point, unloaded body by body, each flying in an arc to the point and paying coins when it
// lands. Both stop while any living opponent is near; everything he carries is lost when he dies.
#include <cstddef>
#include <vector>

#include "framework/Component.h"
#include "framework/Model.h"
#include "framework/ModelRef.h"
#include "framework/Unit.h"
#include "platform/animation/FloatCurve.h"
#include "platform/animation/SpringBoneChain.h"
#include "platform/core/Ref.h"
#include "platform/reactive/Signal.h"
#include "platform/routines/Routine.h"
#include "platform/routines/RoutineHandle.h"
#include "platform/scene/Node.h"

namespace Engine {
class TypeRegistry;
}

namespace TheGame::Components {

class Health;
class UnitAnimation;
class UnitDetector;

/// Each rendered frame, while the hero's detector holds no living unit (one with a Health that is
/// not Dead):
/// - every beaten unit it holds (Health Dead) that has a Ragdoll is picked up, nearest first, while
///   there is room: the stack holds ModStack of the saved stack level and never more than there are
///   slots in `points`; bodies beyond that, and beaten units without a ragdoll, stay where they lie;
/// - if the first other unit it holds that is not a beaten body left lying is the police point
///   (mask UnstackPoint), the top body leaves the stack toward the detector's closest target (the
///   police point itself when it stands alone; the police point when that target is gone or is a
///   beaten body), one body a frame.
///
/// A picked-up body's Target is disabled, its hips (and the ragdoll's freezable bones) made
/// kinematic, and the hips fly to their slot, the n-th body to slot n - 1: each frame at most
/// `speed` × fixed step closer and `speed` × fixed step degrees turned, until within 0.1; then the
/// hips hang on the slot. A body unloaded while still on that flight has the flight stopped first.
///
/// An unloaded body's hips fly half a second, in steps of the frame time of the frame the unload
/// began in, from where they were toward the goal's position raised by `curveY` of the flight's
/// progress, turning to no rotation. On landing the body falls limp there and, in this order: coins
/// rise by ModIncome of the saved income level, the goal's UnstackCounter counts it, a new game's
/// first arrest publishes NavigateToHome and sets firstArrested, a boss's body completes the level,
/// and the progress is saved.
///
/// When the hero's health reaches 0 every body still carried is destroyed, unpaid.
class PickUp : public Component {
public:
    /// The distance below which a stacking flight has reached its slot.
    static constexpr float kSlotReached = 0.1f;
    /// Seconds of kept frame steps an unloaded body flies.
    static constexpr float kFlightTime = 0.5f;

    /// One body that landed at the police point and what it paid. Tools observe Delivered.
    struct Delivery {
        /// The node of the body's view.
        Engine::NodeRef body;
        int coins = 0;
    };
    Engine::Signal<Delivery> Delivered;

    PickUp() = default;
    PickUp(Engine::FloatCurve curveY, float speed, Engine::Ref<Engine::SpringBoneChain> dBone,
           std::vector<Engine::NodeRef> points)
        : curveY(std::move(curveY)), speed(speed), dBone(dBone), points(std::move(points)) {}

    /// The carried bodies, bottom of the stack first.
    std::vector<Models::ModelRef<Models::Model>> PickedUp() const;
    /// How many bodies the stack takes at the saved stack level.
    std::size_t Capacity() const;

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnUpdate(float deltaTime) override;

private:
    struct Carried {
        Models::ModelRef<Models::Model> body;
        /// The flight to its slot, stopped if the body is unloaded before it arrives.
        Engine::RoutineHandle stacking;
    };

    void Clear();
    void Stack(Models::Model& target, float deltaTime);
    void Unstack(const Models::ModelRef<Models::Unit>& target, Models::Model& point, float deltaTime);
    Engine::Routine StackRoutine(Models::ModelRef<Models::Model> target, std::size_t slot);
    Engine::Routine UnstackRoutine(Models::ModelRef<Models::Model> unit,
                                   Models::ModelRef<Models::Model> target, float deltaTime);
    void Land(Models::Model& unit, Models::Model* target);
    bool IsCarried(const Models::Model& unit) const;

    Engine::FloatCurve curveY;
    float speed = 1.0f;
    Engine::Ref<Engine::SpringBoneChain> dBone;
    std::vector<Engine::NodeRef> points;
    std::vector<Carried> pickedUp;
    // Siblings: they live exactly as long as this component.
    UnitDetector* detector = nullptr;
    UnitAnimation* animator = nullptr;
    Health* hp = nullptr;
};

}  // namespace TheGame::Components
