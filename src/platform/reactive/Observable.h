#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/reactive/Signal.h"

namespace Engine {

/// A value that tells its subscribers when it changes. A new subscriber receives the current value
/// at once (through its filter); setting an equal value tells nobody unless notification is forced.
/// A subscriber that sets the value while being told of it overtakes the notification under way:
/// the last value every subscriber hears is the current one.
template <typename T>
class Observable {
public:
    using Handler = std::function<void(const T&)>;
    using Filter = std::function<bool(const T&)>;

    Observable() = default;
    explicit Observable(T initial) : value(std::move(initial)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& Value() const { return value; }
    /// Subscriptions still active (owner alive, not ended).
    std::size_t SubscriberCount() const { return changed.ActiveCount(); }

    void SetValue(T next) {
        if (next == value) {
            return;
        }
        value = std::move(next);
        Notify();
    }

    void SetValueAndForceNotify(T next) {
        value = std::move(next);
        Notify();
    }

    /// Subscribes for the lifetime of `owner` (a scene node).
    Subscription Subscribe(Ref<Object> owner, Handler handler, Filter filter = {}) {
        return Link(owner, true, std::move(handler), std::move(filter));
    }

    /// Subscribes with no owner: for engine tools such as the runner's trace.
    Subscription SubscribeUnbound(Handler handler, Filter filter = {}) {
        return Link({}, false, std::move(handler), std::move(filter));
    }

private:
    Subscription Link(Ref<Object> owner, bool bound, Handler handler, Filter filter) {
        if (bound && !owner.Alive()) {
            return {};
        }
        Handler filtered =
            filter ? Handler([handler = std::move(handler), filter = std::move(filter)](const T& v) {
                if (filter(v)) {
                    handler(v);
                }
            })
                   : std::move(handler);
        const T current = value;
        return changed.ConnectAndTell(owner, bound, std::move(filtered), current);
    }

    void Notify() {
        // A handler may set the value again: that newer notification reaches every subscriber, so
        // this one stops where it stands rather than tell the rest an older value afterwards.
        const T current = value;
        const std::uint64_t mine = ++notifications;
        changed.Emit(current, [this, mine] { return notifications == mine; });
    }

    T value{};
    std::uint64_t notifications = 0;
    Signal<T> changed;
};

}  // namespace Engine
