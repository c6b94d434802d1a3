#pragma once

#include <memory>
#include <vector>

#include "framework/Component.h"
#include "framework/Unit.h"
#include "platform/reactive/Subscription.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Behaviour.h"

namespace TheGame::Objects {
class UnitView;
}

namespace TheGame::Controllers {

/// Builds, owns and ticks the model of every unit view. At the end of its first frame it runs the
/// ready pass; units that register later are made ready as soon as they are initialised.
class UnitController : public Engine::Behaviour {
public:
    void RegisterUnit(Objects::UnitView& view, const Components::ComponentList& components);

    const std::vector<std::shared_ptr<Models::Unit>>& Units() const { return units; }
    bool Inited() const { return inited; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnFrame(float frameTime) override;
    void OnFixedStep(float fixedStep) override;

private:
    Engine::Routine ReadyAll();

    std::vector<std::shared_ptr<Models::Unit>> units;
    bool inited = false;
    // Ends when this controller goes, even when its node stays.
    Engine::ScopedSubscription registration;
};

}  // namespace TheGame::Controllers
