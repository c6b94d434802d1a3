#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"

namespace Engine {

/// Owns engine objects in generational slots. A handle names a slot and the generation it saw;
/// the generation moves on when the object is destroyed, so stale handles are caught, never followed.
class ObjectTable {
public:
    ObjectTable() = default;
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;
    ~ObjectTable();

    /// Takes ownership and returns the object, now reachable through handles.
    Object* Insert(std::unique_ptr<Object> object);

    /// The live object in a slot, or null when the handle's generation is stale.
    Object* Find(std::uint32_t index, std::uint32_t generation) const {
        if (index >= slots.size()) {
            return nullptr;
        }
        const Slot& slot = slots[index];
        return slot.generation == generation ? slot.object.get() : nullptr;
    }

    /// Makes the object absent for every handle now; its memory is kept until FreeDestroyed.
    void Retire(Object& object);

    /// Frees the memory of every retired object. Called at the end of a frame.
    void FreeDestroyed();
    /// Frees the objects retired so far, but not those their destructors retire; false when there
    /// were none. For a caller that must let go of the later ones before their memory goes.
    bool FreeRetiredBatch();

    std::size_t LiveCount() const { return slots.size() - freeSlots.size() - graveyard.size(); }

private:
    struct Slot {
        std::unique_ptr<Object> object;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::pair<std::uint32_t, std::unique_ptr<Object>>> graveyard;
};

}  // namespace Engine
