/*
 * Keeps handlers in subscription order and tells them, one by one, of a value passed as an untyped
 * pointer. Inactive slots are skipped during an emit and erased only when no emit is running:
 * after the outermost one ends, or in Connect as the list grows.
 */
#include "platform/reactive/SignalSlots.h"

#include <utility>

namespace Engine {

Subscription SignalSlots::Connect(std::shared_ptr<Slot> slot, Ref<Object> owner, bool bound) {
    // Bounds the dead slots that pile up when nothing emits: if the last compaction left 10, the
    // next is tried at 28.
    if (slots.size() >= 2 * compactedSize + 8) {
        CompactIfIdle();
    }
    slot->owner = owner;
    slot->bound = bound;
    slots.push_back(slot);
    return Subscription(std::weak_ptr<SubscriptionSlot>(std::move(slot)));
}

void SignalSlots::TellNewest(const void* value) {
    // The last slot is the one just linked only if this directly follows its Connect.
    std::shared_ptr<Slot> slot = slots.back();  // kept alive while its handler runs
    slot->Tell(value);
}

void SignalSlots::Emit(const void* value, StillCurrent stillCurrent, const void* context) {
    // Even when a handler throws, the list must be compacted again afterwards.
    struct Depth {
        SignalSlots& list;
        explicit Depth(SignalSlots& l) : list(l) { ++list.depth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
        ~Depth() {
            --list.depth;
            list.CompactIfIdle();
        }
    } scope(*this);
    // Slots that handlers add land beyond this count.
    const std::size_t count = slots.size();
    for (std::size_t i = 0; i < count && (stillCurrent == nullptr || stillCurrent(context)); ++i) {
        std::shared_ptr<Slot> slot = slots[i];  // the list may grow while a handler runs
        if (!slot->Active()) {
            slot->ended = true;
            continue;
        }
        slot->Tell(value);
    }
}

std::size_t SignalSlots::ActiveCount() const {
    std::size_t n = 0;
    for (const auto& slot : slots) {
        n += slot->Active() ? 1u : 0u;
    }
    return n;
}

void SignalSlots::CompactIfIdle() {
    // Erasing now would shift the indices that a running Emit still walks.
    if (depth != 0) {
        return;
    }
    std::erase_if(slots, [](const std::shared_ptr<Slot>& slot) { return !slot->Active(); });
    compactedSize = slots.size();
}

}  // namespace Engine
