#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/reactive/Subscription.h"

namespace Engine {

/// An ordered list of handlers told synchronously, in subscription order, of each value emitted.
/// A handler added during an emit is not told of that emit; one ended during it is not called after.
template <typename T>
class Signal {
public:
    using Handler = std::function<void(const T&)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    /// Links a handler for as long as `owner` lives (an unset owner never ends the link by itself).
    Subscription Connect(Ref<Object> owner, bool bound, Handler handler) {
        CompactIfIdle();
        auto slot = std::make_shared<Slot>();
        slot->owner = owner;
        slot->bound = bound;
        slot->handler = std::move(handler);
        slots.push_back(slot);
        return Subscription(std::weak_ptr<SubscriptionSlot>(slot));
    }

    /// Connect, then tell the new handler `value` alone. It is linked before it is told, so that
    /// whatever its first call emits reaches it too.
    Subscription ConnectAndTell(Ref<Object> owner, bool bound, Handler handler, const T& value) {
        Subscription link = Connect(owner, bound, std::move(handler));
        std::shared_ptr<Slot> slot = slots.back();
        slot->handler(value);
        return link;
    }

    void Emit(const T& value) {
        Emit(value, [] { return true; });
    }

    /// Emits while `stillCurrent()` holds: checked before each handler, so that an emit overtaken
    /// by a newer one (a handler emitting again) stops where it stands.
    template <typename StillCurrent>
    void Emit(const T& value, StillCurrent stillCurrent) {
        // Even when a handler throws, the list must be compacted again afterwards.
        struct Depth {
            Signal& signal;
            explicit Depth(Signal& s) : signal(s) { ++signal.depth; }
            Depth(const Depth&) = delete;
            Depth& operator=(const Depth&) = delete;
            ~Depth() {
                --signal.depth;
                signal.CompactIfIdle();
            }
        } scope(*this);
        const std::size_t count = slots.size();
        for (std::size_t i = 0; i < count && stillCurrent(); ++i) {
            std::shared_ptr<Slot> slot = slots[i];  // the list may grow while a handler runs
            if (!slot->Active()) {
                slot->ended = true;
                continue;
            }
            slot->handler(value);
        }
    }

    /// Number of links still active.
    std::size_t ActiveCount() const {
        std::size_t n = 0;
        for (const auto& slot : slots) {
            n += slot->Active() ? 1u : 0u;
        }
        return n;
    }

private:
    struct Slot : SubscriptionSlot {
        Handler handler;
    };

    void CompactIfIdle() {
        if (depth != 0) {
            return;
        }
        std::erase_if(slots, [](const std::shared_ptr<Slot>& slot) { return !slot->Active(); });
    }

    std::vector<std::shared_ptr<Slot>> slots;
    int depth = 0;
};

}  // namespace Engine
