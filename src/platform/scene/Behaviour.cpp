/*
 * Passes a behaviour's requests for routines and destruction to the context of its node, so those
 * calls need the behaviour to be on a node already.
 */
#include "platform/scene/Behaviour.h"

#include "platform/core/Context.h"
#include "platform/scene/Node.h"

namespace Engine {

Context& Behaviour::GetContext() const {
    return node->GetContext();
}

void Behaviour::SetEnabled(bool value) {
    // With no node there is no context to tell; setting the same value again leaves the cached
    // activity answers valid.
    if (value != enabled && node != nullptr) {
        ++node->GetContext().activityVersion;
    }
    enabled = value;
}

bool Behaviour::IsActiveAndEnabled() const {
    return enabled && !destroying && node->ActiveInHierarchy();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return GetContext().Routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle& handle) {
    handle.Stop();
}

void Behaviour::StopAllRoutines() {
    GetContext().Routines().StopAllOf(*this);
}

void Behaviour::Destroy() {
    GetContext().Destroy(*this);
}

}  // namespace Engine
