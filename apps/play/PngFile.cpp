/*
 * Checks that a pixel buffer matches its stated size, encodes it as PNG in memory and then writes
 * the bytes to disk, returning each failure as text.
 */
#include "play/PngFile.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace TheGame::Play {

std::string WritePng(const std::filesystem::path& file, int width, int height,
                     const std::vector<std::uint8_t>& rgb) {
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        return "no picture to write";
    }
    std::string encoded;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    if (stbi_write_png_to_func(append, &encoded, width, height, 3, rgb.data(), width * 3) == 0) {
        return "the picture could not be encoded";
    }
    // Encoding has succeeded by now, so an existing file is truncated only when there is a picture
    // to replace it. The one check after the flush covers opening, writing and flushing.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
    out.flush();
    if (!out) {
        return file.string() + ": " + std::error_code(errno, std::generic_category()).message();
    }
    return {};
}

}  // namespace TheGame::Play
