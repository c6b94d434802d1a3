#pragma once

// The game's own assets folder, as it ships, for tests that load the real level and its data.

#include <filesystem>

namespace TestSupport {

inline const std::filesystem::path kAssets = std::filesystem::path(THEGAME_SOURCE_DIR) / "assets";

}  // namespace TestSupport
