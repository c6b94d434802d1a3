#pragma once

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/routines/Routine.h"
#include "platform/routines/RoutineHandle.h"

namespace Engine {

class Context;
class Node;

/// A behaviour placed on a scene node and driven by the engine. The engine calls, in this order:
/// OnCreate when it is made, OnStart before the first frame in which it is active and enabled,
/// OnFixedStep every fixed step and OnFrame every rendered frame while active and enabled,
/// and OnDestroy when it or its node is destroyed.
class Behaviour : public Object {
public:
    Behaviour() = default;
    ~Behaviour() override = default;

    Node& GetNode() const { return *node; }
    Context& GetContext() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    /// Enabled, and its node is shown together with every ancestor.
    bool IsActiveAndEnabled() const;
    bool Started() const { return started; }
    /// Neither destroyed nor being destroyed.
    bool IsAlive() const {
        return !destroying && Table() != nullptr && Table()->Find(SlotIndex(), Generation()) == this;
    }

    /// Starts a routine owned by this behaviour; its first step runs before this call returns.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    /// Destroys this behaviour alone (its node stays).
    void Destroy();

protected:
    virtual void OnCreate() {}
    virtual void OnStart() {}
    virtual void OnDestroy() {}

private:
    friend class Context;

    // Most behaviours (colliders, renderers, views) have no per-step work. The empty hooks below
    // tell the engine so the first time they run, and it stops calling them; they are private so
    // that an override cannot call them and be taken for empty.
    virtual void OnFrame(float frameTime) {
        (void)frameTime;
        frameHook = false;
    }
    virtual void OnFixedStep(float fixedStep) {
        (void)fixedStep;
        fixedStepHook = false;
    }

    Node* node = nullptr;
    bool enabled = true;
    bool started = false;
    bool destroying = false;
    bool frameHook = true;
    bool fixedStepHook = true;
};

using BehaviourRef = Ref<Behaviour>;

}  // namespace Engine
