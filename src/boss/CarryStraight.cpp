/*
 * Slides a node along a straight line and lets a movement follow it, by handing a timed move the
 * function that does one step.
 */
#include "boss/CarryStraight.h"

#include "platform/routines/TimedMove.h"
#include "platform/scene/Node.h"
#include "units/Movement.h"

namespace TheGame::Components {

Engine::Routine CarryStraight(Engine::Ref<Engine::Node> view, Movement* movement, glm::vec3 start,
                              glm::vec3 target, float duration) {
    // The lambda copies its captures because the routine runs on after this call returns;
    // `movement` is a plain pointer and must outlive the routine.
    return Engine::TimedMove(duration, Engine::TimedMoveStep::FixedStep(),
                             [view, movement, start, target](float t) {
                                 if (Engine::Node* node = view.Get()) {
                                     // Going from height 10 to height 30, a t of 0.25 gives 10 +
                                     // 20 * 0.25 = 15.
                                     node->SetPosition(start + (target - start) * t);
                                 }
                                 if (movement != nullptr) {
                                     movement->ReapplyPosition();
                                 }
                             });
}

}  // namespace TheGame::Components
