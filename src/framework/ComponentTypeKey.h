#pragma once

// A small number for each exact component type, so that a model finds its components by comparing
// numbers: comparing types themselves compares their mangled names, character by character.
#include <cstdint>
#include <typeindex>
#include <typeinfo>

namespace TheGame::Components {

using TypeKey = std::uint32_t;

/// The key of a type: the same for every call with the same type in this process, different for
/// different types. Safe to call from any thread.
TypeKey KeyOfType(std::type_index type);

/// The key of T, looked up once per type.
template <typename T>
TypeKey KeyOf() {
    static const TypeKey key = KeyOfType(typeid(T));
    return key;
}

}  // namespace TheGame::Components
