#pragma once

// Writes a screenshot as a PNG file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TheGame::Play {

/// Writes `rgb` (rows of 3-byte pixels from the top) as an 8-bit RGB PNG. Empty on success, what
/// went wrong otherwise.
std::string WritePng(const std::filesystem::path& file, int width, int height,
                     const std::vector<std::uint8_t>& rgb);

}  // namespace TheGame::Play
