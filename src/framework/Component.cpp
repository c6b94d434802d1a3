/*
 * Ties a component to its model and, through the model, to the view. Init stores the links that
 * the rest relies on; until it has run there is no node to bind to and no context to ask.
 * Subscriptions and click listeners are bound to the view's node and gathered by Keep, while
 * routines are handed to the view itself.
 */
#include "framework/Component.h"

#include <cstdio>
#include <cstdlib>

#include "framework/Model.h"
#include "framework/ObjectView.h"
#include "platform/core/Context.h"
#include "platform/ui/Button.h"

namespace TheGame::Components {

void Component::Init(Models::Model& owner) {
    // The owner must already be held by a shared pointer, or this weak pointer stays empty and
    // GetModel answers null. OnInit runs last because it may subscribe on the bus, which needs
    // both model and context.
    model = owner.weak_from_this();
    modelObject = &owner;
    context = &owner.GetContext();
    OnInit();
}

Engine::Context& Component::GetContext() const {
    if (context == nullptr) {
        std::fputs("game fault: a component asked for its engine context before its model initialised it\n",
                   stderr);
        std::abort();
    }
    return *context;
}

Engine::Node* Component::ViewNode() const {
    Models::Model* owner = GetModel();
    return owner != nullptr ? owner->ViewNode() : nullptr;
}

Engine::Ref<Engine::Object> Component::ViewNodeHandle() const {
    return Engine::Ref<Engine::Object>(ViewNode());
}

Engine::MessageBus& Component::Bus() const {
    return GetContext().Bus();
}

Engine::Subscription Component::Keep(Engine::Subscription link) {
    // Links that ended (with a view that went, or by hand) are dropped on the way.
    std::erase_if(subscriptions, [](const Engine::ScopedSubscription& kept) { return !kept.Active(); });
    // A link that is not active is handed back to the caller but not stored.
    if (link.Active()) {
        subscriptions.emplace_back(link);
    }
    return link;
}

Engine::Subscription Component::AddClickListener(Engine::Button& button, std::function<void()> listener) {
    return Keep(button.AddClickListener(ViewNodeHandle(), std::move(listener)));
}

Engine::RoutineHandle Component::StartRoutine(Engine::Routine routine) {
    Models::Model* owner = GetModel();
    Objects::ObjectView* view = owner != nullptr ? owner->View() : nullptr;
    if (view == nullptr) {
        return {};
    }
    return view->StartRoutine(std::move(routine));
}

}  // namespace TheGame::Components
