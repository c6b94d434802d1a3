#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/reactive/SignalSlots.h"
#include "platform/reactive/Subscription.h"

namespace Engine {

/// An ordered list of handlers told synchronously, in subscription order, of each value emitted.
/// A handler added during an emit is not told of that emit; one ended during it is not called after.
/// The list itself is SignalSlots, the same for every T.
template <typename T>
class Signal {
public:
    using Handler = std::function<void(const T&)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    /// Links a handler for as long as `owner` lives (an unset owner never ends the link by itself).
    Subscription Connect(Ref<Object> owner, bool bound, Handler handler) {
        return slots.Connect(std::make_shared<Slot>(std::move(handler)), owner, bound);
    }

    /// Connect, then tell the new handler `value` alone. It is linked before it is told, so that
    /// whatever its first call emits reaches it too.
    Subscription ConnectAndTell(Ref<Object> owner, bool bound, Handler handler, const T& value) {
        Subscription link = Connect(owner, bound, std::move(handler));
        slots.TellNewest(&value);
        return link;
    }

    void Emit(const T& value) { slots.Emit(&value, nullptr, nullptr); }

    /// Emits while `stillCurrent()` holds: checked before each handler, so that an emit overtaken
    /// by a newer one (a handler emitting again) stops where it stands.
    template <typename StillCurrent>
    void Emit(const T& value, StillCurrent stillCurrent) {
        slots.Emit(
            &value, [](const void* context) { return (*static_cast<const StillCurrent*>(context))(); },
            &stillCurrent);
    }

    /// Number of links still active.
    std::size_t ActiveCount() const { return slots.ActiveCount(); }

private:
    struct Slot final : SignalSlots::Slot {
        explicit Slot(Handler h) : handler(std::move(h)) {}
        void Tell(const void* value) override { handler(*static_cast<const T*>(value)); }
        Handler handler;
    };

    SignalSlots slots;
};

}  // namespace Engine
