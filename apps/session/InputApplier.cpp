/*
 * Turns one input event into a call on the joystick or button of the node it names, with lookups
 * remembered until the context's structure version changes.
 */
#include "session/InputApplier.h"

#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"

namespace TheGame::Session {

Engine::Node* InputApplier::FindNode(const std::string& id) {
    if (context.StructureVersion() != foundAt) {
        found.clear();
        foundAt = context.StructureVersion();
    }
    auto [entry, added] = found.try_emplace(id);
    // Only an id not yet in the map is searched for. A search that finds nothing is remembered
    // too, so an unknown id stays unknown until the structure version moves on.
    if (added) {
        entry->second = Engine::Ref<Engine::Node>(context.Service<Engine::SceneManager>().FindNode(id));
    }
    return entry->second.Get();
}

InputApplier::Result InputApplier::Apply(const InputScript::Event& event) {
    Engine::Node* node = FindNode(event.node);
    Result result;
    if (event.kind == InputScript::Event::Kind::Joystick) {
        Engine::Joystick* joystick = node != nullptr ? node->GetBehaviour<Engine::Joystick>() : nullptr;
        if (joystick != nullptr) {
            joystick->SetAxes(event.axes.x, event.axes.y);
        } else {
            result.problem = node == nullptr ? "no node with that id" : "no joystick on that node";
        }
    } else {
        Engine::Button* button = node != nullptr ? node->GetBehaviour<Engine::Button>() : nullptr;
        if (button != nullptr) {
            // `taken` is set only here: false means the button was found but did not take the
            // press, while unset means a joystick event or no button.
            result.taken = button->Press();
        } else {
            result.problem = node == nullptr ? "no node with that id" : "no button on that node";
        }
    }
    return result;
}

}  // namespace TheGame::Session
