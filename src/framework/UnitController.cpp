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

namespace {

// How many units ahead of the one ticking the walk asks for each unit's model, then its list of
// ticking components, then those components: each arrives before the next step reads through it.
constexpr std::size_t kModelAhead = 6;
constexpr std::size_t kListAhead = 3;
constexpr std::size_t kComponentsAhead = 1;

template <typename Tick>
void TickAll(const std::vector<std::shared_ptr<Models::Unit>>& units, bool fixed, Tick tick) {
    // The size is read on every turn, as a plain walk would, should a tick ever add a unit.
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i + kModelAhead < units.size()) {
            units[i + kModelAhead]->Prefetch();
        }
        if (i + kListAhead < units.size()) {
            units[i + kListAhead]->PrefetchTickList(fixed);
        }
        if (i + kComponentsAhead < units.size()) {
            units[i + kComponentsAhead]->PrefetchTicking(fixed);
        }
        tick(*units[i]);
    }
}

}  // namespace

void UnitController::OnFrame(float frameTime) {
    // Registrations never happen during a tick, so the list is stable here.
    TickAll(units, false, [frameTime](Models::Unit& unit) { unit.Update(frameTime); });
}

void UnitController::OnFixedStep(float fixedStep) {
    TickAll(units, true, [fixedStep](Models::Unit& unit) { unit.FixedUpdate(fixedStep); });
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
