#pragma once

#include <memory>
#include <utility>

#include "platform/core/Ref.h"

namespace Engine {

/// The shared state of one link between a signal and a handler.
struct SubscriptionSlot {
    Ref<Object> owner;
    bool bound = false;
    bool ended = false;

    /// False once ended by hand or once the object it is bound to is destroyed.
    bool Active() const { return !ended && (!bound || owner.Alive()); }
};

/// A handle to one subscription. Copying it copies the handle, not the link; the link ends when
/// End() is called or when the scene node it is bound to is destroyed, never when a handle goes away.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<SubscriptionSlot> slot) : slot(std::move(slot)) {}

    void End() {
        if (auto s = slot.lock()) {
            s->ended = true;
        }
    }
    bool Active() const {
        auto s = slot.lock();
        return s && s->Active();
    }

private:
    std::weak_ptr<SubscriptionSlot> slot;
};

/// Owns one link and ends it when destroyed, so that a link kept by an object cannot outlive it.
/// Move-only; moving hands the link over, and assigning ends the link held before.
class ScopedSubscription {
public:
    ScopedSubscription() = default;
    explicit ScopedSubscription(Subscription link) : link(std::move(link)) {}
    ScopedSubscription(ScopedSubscription&& other) noexcept : link(std::exchange(other.link, {})) {}
    ScopedSubscription& operator=(ScopedSubscription&& other) noexcept {
        if (this != &other) {
            End();
            link = std::exchange(other.link, {});
        }
        return *this;
    }
    ScopedSubscription(const ScopedSubscription&) = delete;
    ScopedSubscription& operator=(const ScopedSubscription&) = delete;
    ~ScopedSubscription() { End(); }

    void End() {
        link.End();
        link = {};
    }
    bool Active() const { return link.Active(); }
    /// A plain handle to the same link (it does not own it).
    const Subscription& Get() const { return link; }

private:
    Subscription link;
};

}  // namespace Engine
