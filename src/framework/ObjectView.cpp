/*
 * Announces a view on the context's message bus, passing its component list by reference, not as a
 * copy.
 */
#include "framework/ObjectView.h"

#include "framework/messages/RegisterViewRequest.h"
#include "platform/core/Context.h"

namespace TheGame::Objects {

void ObjectView::Register() {
    GetContext().Bus().Publish(Messages::RegisterViewRequest(Engine::Ref<ObjectView>(this), components));
}

}  // namespace TheGame::Objects
