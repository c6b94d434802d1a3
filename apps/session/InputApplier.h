#pragma once

// How both programs apply one input event, scripted or the autopilot's: the node it names is found
// by its id path, and its joystick takes the axes or its button the press.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/core/Ref.h"
#include "session/InputScript.h"

namespace Engine {
class Context;
class Node;
}  // namespace Engine

namespace TheGame::Session {

class InputApplier {
public:
    explicit InputApplier(Engine::Context& context) : context(context) {}

    /// What became of an event.
    struct Result {
        /// A press: whether the button took it (an interactable, enabled button).
        std::optional<bool> taken;
        /// Why nothing was done ("no node with that id", "no button on that node"); empty when done.
        std::string problem;
    };
    /// Applies the event at once: call it in the frame's first phase (posted), where scripted input lands.
    Result Apply(const InputScript::Event& event);

    /// SceneManager::FindNode, remembered while the tree keeps its shape and names: input names the
    /// same few nodes again and again.
    Engine::Node* FindNode(const std::string& id);

private:
    Engine::Context& context;
    std::map<std::string, Engine::Ref<Engine::Node>, std::less<>> found;
    std::uint64_t foundAt = ~std::uint64_t{0};  // the StructureVersion `found` holds for
};

}  // namespace TheGame::Session
