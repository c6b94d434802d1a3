#pragma once

#include <memory>
#include <vector>

#include "framework/Component.h"
#include "framework/UIElement.h"
#include "platform/reactive/Subscription.h"
#include "platform/scene/Behaviour.h"

namespace TheGame::Objects {
class UIView;
}

namespace TheGame::Controllers {

/// Builds, owns and ticks the model of every user-interface view. There is no ready pass: the
/// components of user-interface models never get OnReady.
class UIController : public Engine::Behaviour {
public:
    void RegisterUnit(Objects::UIView& view, const Components::ComponentList& components);

    const std::vector<std::shared_ptr<Models::UIElement>>& Elements() const { return elements; }

protected:
    void OnCreate() override;
    void OnFrame(float frameTime) override;
    void OnFixedStep(float fixedStep) override;

private:
    std::vector<std::shared_ptr<Models::UIElement>> elements;
    // Ends when this controller goes, even when its node stays.
    Engine::ScopedSubscription registration;
};

}  // namespace TheGame::Controllers
