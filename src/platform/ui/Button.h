#pragma once

// A button the player presses: an upgrade row's buy button, the panel's close button, the win
// screen's next button. The window, scripted input and the autopilot press it by node.
#include <functional>

#include "platform/core/Ref.h"
#include "platform/reactive/Signal.h"
#include "platform/reactive/Subscription.h"
#include "platform/ui/Widget.h"

namespace Engine {

/// A user-interface button: click listeners, told in the order they were added, and an interactable
/// flag. It draws nothing itself; an Image on the same node shows it.
class Button : public Widget {
public:
    using Listener = std::function<void()>;

    bool Interactable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }

    /// Adds a listener for as long as `owner` lives: it is never called once that object (the
    /// node of the view whose component listens) is destroyed.
    Subscription AddClickListener(Ref<Object> owner, Listener listener) {
        if (!owner.Alive()) {
            return {};
        }
        return clicked.Connect(owner, true, [call = std::move(listener)](const Click&) { call(); });
    }
    /// Adds a listener that lives as long as the button (or until its subscription ends).
    Subscription AddClickListener(Listener listener) {
        return clicked.Connect({}, false, [call = std::move(listener)](const Click&) { call(); });
    }
    std::size_t ListenerCount() const { return clicked.ActiveCount(); }

    /// A press by the player (or scripted input). It is taken only while the button is interactable
    /// and shown (enabled, on a node shown with all its ancestors); then every listener is told, in
    /// order; a listener added during the press hears the next one. Returns whether it was taken: an
    /// ignored press changes nothing.
    bool Press() {
        if (!interactable || !IsActiveAndEnabled()) {
            return false;
        }
        clicked.Emit(Click{});
        return true;
    }

private:
    struct Click {};

    bool interactable = true;
    Signal<Click> clicked;
};

}  // namespace Engine
