#pragma once

// The handler list behind every Signal<T>, whatever T: linking, telling in order and compacting are
// compiled once here, so that each value type adds only the call of its own handlers.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/reactive/Subscription.h"

namespace Engine {

/// An ordered list of links to handlers, told a value by address. Signal<T> is its typed face.
class SignalSlots {
public:
    /// One link; Signal<T>'s own slot holds the handler and casts the value back to T.
    struct Slot : SubscriptionSlot {
        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        virtual ~Slot() = default;
        virtual void Tell(const void* value) = 0;
    };
    /// Whether an emit may go on to the next handler; `context` is what it was given with.
    using StillCurrent = bool (*)(const void* context);

    SignalSlots() = default;
    SignalSlots(const SignalSlots&) = delete;
    SignalSlots& operator=(const SignalSlots&) = delete;

    /// Links `slot` for as long as `owner` lives (an unset owner never ends the link by itself).
    Subscription Connect(std::shared_ptr<Slot> slot, Ref<Object> owner, bool bound);
    /// Tells the newest link `value` alone.
    void TellNewest(const void* value);
    /// Tells every active link, in order, while `stillCurrent(context)` holds (always, when null).
    /// A link added during the emit is not told; one ended during it is not called after.
    void Emit(const void* value, StillCurrent stillCurrent, const void* context);
    /// Number of links still active.
    std::size_t ActiveCount() const;

private:
    void CompactIfIdle();

    std::vector<std::shared_ptr<Slot>> slots;
    // A link is compacted away only when it is walked: every emit walks them all; a link added
    // walks them only once the list has doubled since, so that ten thousand links cost as many
    // steps, not their square.
    std::size_t compactedSize = 0;
    int depth = 0;
};

}  // namespace Engine
