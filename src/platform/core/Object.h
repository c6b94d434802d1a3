#pragma once

#include <cstdint>

namespace Engine {

class ObjectTable;

/// Base of everything the engine owns and hands out handles to: scene nodes and behaviours.
/// An object lives in an ObjectTable slot; destroying it makes every handle read as absent at once,
/// while its memory is freed at the end of the frame.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    std::uint32_t SlotIndex() const { return slotIndex; }
    std::uint32_t Generation() const { return generation; }
    ObjectTable* Table() const { return table; }

private:
    friend class ObjectTable;
    ObjectTable* table = nullptr;
    std::uint32_t slotIndex = 0;
    std::uint32_t generation = 0;
};

}  // namespace Engine
