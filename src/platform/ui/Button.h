#pragma once

#include <functional>
#include <vector>

#include "platform/scene/Behaviour.h"

namespace Engine {

/// A user-interface button: click listeners, told in the order they were added, and an interactable
/// flag. A press of a button that is not interactable, or not shown, does nothing.
class Button : public Behaviour {
public:
    using Listener = std::function<void()>;

    bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }
    void AddClickListener(Listener listener) { listeners.push_back(std::move(listener)); }

    /// A press by the player (or by scripted input). Returns whether it was taken.
    bool Press() {
        if (!interactable || !IsActiveAndEnabled()) {
            return false;
        }
        // A listener may add listeners; those hear the next press, not this one.
        const std::size_t count = listeners.size();
        for (std::size_t i = 0; i < count; ++i) {
            Listener listener = listeners[i];
            listener();
        }
        return true;
    }

private:
    bool interactable = true;
    std::vector<Listener> listeners;
};

}  // namespace Engine
