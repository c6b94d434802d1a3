#pragma once

// The one way to read a row of a configuration table by a saved level: a level outside the table
// finds no row instead of reading past it.

#include <cstddef>
#include <vector>

namespace TheGame::Configurations {

/// The row of `table` for `level`; null when the level is below 0 or beyond the last row.
template <typename T>
const T* Row(const std::vector<T>& table, int level) {
    if (level < 0 || static_cast<std::size_t>(level) >= table.size()) {
        return nullptr;
    }
    return &table[static_cast<std::size_t>(level)];
}

}  // namespace TheGame::Configurations
