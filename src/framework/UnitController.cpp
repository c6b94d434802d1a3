/*
 * Builds a model for each accepted unit view, ticks the models and decides when each gets its
 * ready call. Units registered before the end-of-frame pass wait for it, while later ones are
 * readied inside RegisterUnit; the inited flag separates the two cases.
 */
#include "framework/UnitController.h"

#include "framework/UnitView.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"

namespace TheGame::Controllers {

void UnitController::OnCreate() {
    registration = Engine::ScopedSubscription(GetContext().Bus().Subscribe<Messages::RegisterViewRequest>(
        &GetNode(),
        [this](const Messages::RegisterViewRequest& request) {
            RegisterUnit(*dynamic_cast<Objects::UnitView*>(request.view.Get()), request.components);
        },
        [](const Messages::RegisterViewRequest& request) {
            return dynamic_cast<Objects::UnitView*>(request.view.Get()) != nullptr;
        }));
}

void UnitController::OnStart() {
    StartRoutine(ReadyAll());
}

void UnitController::RegisterUnit(Objects::UnitView& view, const Components::ComponentList& components) {
    auto unit = std::make_shared<Models::Unit>(GetContext());
    unit->Construct(components, Engine::Ref<Objects::ObjectView>(&view));
    unit->Init();
    // The view is linked last, so code run by Construct or Init cannot yet reach this unit through
    // the view's GetModel().
    view.SetModel(unit);
    units.push_back(unit);
    if (inited) {
        unit->MarkReady();
    }
}

void UnitController::OnFrame(float frameTime) {
    // Registrations never happen during a tick, so the list is stable here.
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i]->Update(frameTime);
    }
}

void UnitController::OnFixedStep(float fixedStep) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i]->FixedUpdate(fixedStep);
    }
}

Engine::Routine UnitController::ReadyAll() {
    co_await Engine::EndOfFrame();
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i]->MarkReady();
    }
    // Set only after the loop: a unit registered from within a MarkReady is appended and reached
    // by the same loop, so an earlier flag would have MarkReady called on it twice.
    inited = true;
}

}  // namespace TheGame::Controllers
