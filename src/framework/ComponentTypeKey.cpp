/*
 * Gives out component type keys from one table for the whole process, guarded by a mutex.
 */
#include "framework/ComponentTypeKey.h"

#include <mutex>
#include <unordered_map>

namespace TheGame::Components {

TypeKey KeyOfType(std::type_index type) {
    static std::mutex guard;
    static std::unordered_map<std::type_index, TypeKey> keys;
    std::lock_guard lock(guard);
    // The size is read before the insertion, so keys run 0, 1, 2 in order of first request.
    const auto [entry, added] = keys.try_emplace(type, static_cast<TypeKey>(keys.size()));
    (void)added;
    return entry->second;
}

}  // namespace TheGame::Components
