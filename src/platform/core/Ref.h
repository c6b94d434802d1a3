#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/core/ObjectTable.h"

namespace Engine {

/// Says that a handle was followed to an object that is gone, then aborts.
[[noreturn]] void AbortOnAbsentObject();

/// A small value handle to an engine object (a node or a behaviour), as {table, slot, generation}.
/// Default-constructed means null. A handle to a destroyed object reads as absent at once.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* object) {  // NOLINT(google-explicit-constructor): a handle is made from what it names
        if (object != nullptr) {
            table = object->Table();
            index = object->SlotIndex();
            generation = object->Generation();
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other)  // NOLINT(google-explicit-constructor): widening is always safe
        : table(other.table), index(other.index), generation(other.generation) {}

    /// The object, or null when it was never set or has been destroyed.
    T* Get() const {
        if (table == nullptr) {
            return nullptr;
        }
        return static_cast<T*>(table->Find(index, generation));
    }
    bool Alive() const { return Get() != nullptr; }
    explicit operator bool() const { return Alive(); }
    /// For an object known to be alive (just checked, or owned by the caller). Reaching through a
    /// null or absent handle is a programming fault and stops the program at once, in every build,
    /// rather than read through a null pointer later; code that may meet an absent object uses Get().
    T* operator->() const {
        T* object = Get();
        if (object == nullptr) {
            AbortOnAbsentObject();
        }
        return object;
    }

    /// Same slot and generation: the same object, alive or not.
    bool operator==(const Ref& other) const {
        return table == other.table && index == other.index && generation == other.generation;
    }

private:
    template <typename U>
    friend class Ref;
    template <typename To, typename From>
    friend Ref<To> RefCast(const Ref<From>& from);

    ObjectTable* table = nullptr;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

/// A handle of a derived type when the object is alive and of that type; null otherwise.
template <typename To, typename From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.Get()));
}

}  // namespace Engine
