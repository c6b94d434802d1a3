#pragma once

#include "framework/Component.h"
#include "platform/core/Ref.h"

namespace TheGame::Objects {
class ObjectView;
}

namespace TheGame::Messages {

/// A view asks to be turned into a model; carries the view and its own component array.
struct RegisterViewRequest {
    RegisterViewRequest(Engine::Ref<Objects::ObjectView> view, const Components::ComponentList& components)
        : view(view), components(components) {}

    const Engine::Ref<Objects::ObjectView> view;
    const Components::ComponentList& components;
};

}  // namespace TheGame::Messages
