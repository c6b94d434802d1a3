/*
 * Turns requests from UI views into models and ticks those models. A request that passes the
 * filter reaches the handler, which builds and initialises an element. The view then holds the
 * element weakly while this controller's list shares ownership of it.
 */
#include "framework/UIController.h"

#include "framework/UIView.h"
#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"

namespace TheGame::Controllers {

void UIController::OnCreate() {
    registration = Engine::ScopedSubscription(GetContext().Bus().Subscribe<Messages::RegisterViewRequest>(
        &GetNode(),
        [this](const Messages::RegisterViewRequest& request) {
            RegisterUnit(*dynamic_cast<Objects::UIView*>(request.view.Get()), request.components);
        },
        [](const Messages::RegisterViewRequest& request) {
            // A null cast, from an empty reference or another kind of view, rejects the request;
            // the handler dereferences the same cast unchecked and relies on this.
            return dynamic_cast<Objects::UIView*>(request.view.Get()) != nullptr;
        }));
}

void UIController::RegisterUnit(Objects::UIView& view, const Components::ComponentList& components) {
    auto element = std::make_shared<Models::UIElement>(GetContext());
    element->Construct(components, Engine::Ref<Objects::ObjectView>(&view));
    element->Init();
    view.SetModel(element);
    elements.push_back(element);
}

void UIController::OnFrame(float frameTime) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        elements[i]->Update(frameTime);
    }
}

void UIController::OnFixedStep(float fixedStep) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        elements[i]->FixedUpdate(fixedStep);
    }
}

}  // namespace TheGame::Controllers
