#pragma once

// The recorders' look-up of one kind of component in a view's list.

#include <memory>
#include <typeinfo>

#include "framework/Component.h"

namespace TheGame::Sim {

/// The first component of exactly type T in the list, or null.
template <typename T>
std::shared_ptr<T> FirstOf(const Components::ComponentList& components) {
    for (const auto& component : components) {
        if (component && typeid(*component) == typeid(T)) {
            return std::static_pointer_cast<T>(component);
        }
    }
    return nullptr;
}

}  // namespace TheGame::Sim
