#pragma once

#include <functional>
#include <utility>

#include "platform/reactive/Signal.h"

namespace Engine {

/// A value that tells its subscribers when it changes. A new subscriber receives the current value
/// at once (through its filter); setting an equal value tells nobody unless notification is forced.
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
        filtered(current);
        return changed.Connect(owner, bound, std::move(filtered));
    }

    void Notify() {
        const T current = value;  // a handler may set the value again; later handlers still see this one
        changed.Emit(current);
    }

    T value{};
    Signal<T> changed;
};

}  // namespace Engine
