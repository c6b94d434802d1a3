#pragma once

// A screenshot the window wrote, read back as RGB for the picture tests to look at.

#include <stb/stb_image.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>

namespace TestSupport {

struct Picture {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};

    /// Reads a PNG file; false (and no pixels) when there is none to read.
    bool Load(const std::filesystem::path& file) {
        int channels = 0;
        pixels.reset(stbi_load(file.string().c_str(), &width, &height, &channels, 3));
        return pixels != nullptr;
    }

    /// The colour at a pixel, 0..1 a channel; a place off the picture reads its nearest edge.
    glm::vec3 At(glm::vec2 where) const {
        const int x = std::clamp(static_cast<int>(where.x), 0, width - 1);
        const int y = std::clamp(static_cast<int>(where.y), 0, height - 1);
        const unsigned char* p =
            pixels.get() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
};

}  // namespace TestSupport
