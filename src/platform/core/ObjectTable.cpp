#include "platform/core/ObjectTable.h"

#include <cassert>

namespace Engine {

ObjectTable::~ObjectTable() {
    FreeDestroyed();
    // Whatever is still alive goes in reverse slot order, so late objects go before early ones.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
        it->object.reset();
    }
}

Object* ObjectTable::Insert(std::unique_ptr<Object> object) {
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    Slot& slot = slots[index];
    object->table = this;
    object->slotIndex = index;
    object->generation = slot.generation;
    slot.object = std::move(object);
    return slot.object.get();
}

void ObjectTable::Retire(Object& object) {
    assert(object.table == this);
    Slot& slot = slots[object.slotIndex];
    if (slot.object.get() != &object) {
        return;  // already retired
    }
    ++slot.generation;
    if (slot.generation == 0) {
        slot.generation = 1;  // generation 0 is reserved for null handles
    }
    graveyard.emplace_back(object.slotIndex, std::move(slot.object));
}

void ObjectTable::FreeDestroyed() {
    // Destructors may retire further objects; keep going until nothing is left.
    while (FreeRetiredBatch()) {
    }
}

bool ObjectTable::FreeRetiredBatch() {
    if (graveyard.empty()) {
        return false;
    }
    auto batch = std::move(graveyard);
    graveyard.clear();
    for (auto& [index, object] : batch) {
        object.reset();
        freeSlots.push_back(index);
    }
    return true;
}

}  // namespace Engine
