#pragma once

// The bytes of a navigation bake changed as a hostile or broken tool would change them: tile data
// made wrong, and the header's checksum made again over it, so that only a check of the tiles
// themselves can tell.

#include <recastnavigation/DetourNavMesh.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/core/Sha256.h"
#include "platform/navigation/NavTileBake.h"

namespace TestSupport {

/// The checksum made again over the header's words before it and the body.
inline void Reseal(std::string& file) {
    constexpr std::size_t kChecksumAt = 24;
    Engine::Sha256 sha;
    sha.Add(file.data(), kChecksumAt);
    sha.Add(file.data() + Engine::NavTileBake::kHeaderBytes, file.size() - Engine::NavTileBake::kHeaderBytes);
    const Engine::Sha256::Digest digest = sha.Finish();
    file.replace(kChecksumAt, digest.size(), reinterpret_cast<const char*>(digest.data()), digest.size());
}

/// Where the data of the tile of most polygons begins in the file, and its size.
inline std::pair<std::size_t, std::size_t> RichestTileData(const std::string& file) {
    constexpr std::size_t kTileHead = 4 + 4 + 4 + 32 + 32 + 4;
    std::pair<std::size_t, std::size_t> richest{0, 0};
    int most = 0;
    for (std::size_t at = Engine::NavTileBake::kHeaderBytes; at + kTileHead <= file.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, file.data() + at + kTileHead - 4, 4);
        dtMeshHeader header{};
        if (size >= sizeof header) {
            std::memcpy(&header, file.data() + at + kTileHead, sizeof header);
        }
        if (size > 0 && header.polyCount > most) {
            most = header.polyCount;
            richest = {at + kTileHead, size};
        }
        at += kTileHead + size;
    }
    return richest;
}

template <typename T>
void Put(std::string& file, std::size_t at, T value) {
    std::memcpy(file.data() + at, &value, sizeof(T));
}

/// Where a tile's polygons begin, from the start of its data.
inline std::size_t PolygonsAt(const dtMeshHeader& h) {
    return sizeof(dtMeshHeader) + 12 * static_cast<std::size_t>(h.vertCount);
}

/// Nine bytes of the richest tile changed, the checksum made again: the first corner of its first
/// three polygons far beyond its vertices, and three bytes of the first one's neighbours.
inline void ChangeNineBytes(std::string& file) {
    const std::size_t data = RichestTileData(file).first;
    dtMeshHeader header{};
    std::memcpy(&header, file.data() + data, sizeof header);
    const std::size_t polygons = data + PolygonsAt(header);
    for (std::size_t i = 0; i < 3; ++i) {
        Put(file, polygons + sizeof(dtPoly) * i + offsetof(dtPoly, verts), std::uint16_t{65000});
    }
    for (std::size_t i = 0; i < 3; ++i) {
        Put(file, polygons + offsetof(dtPoly, neis) + i, std::uint8_t{0x71});
    }
    Reseal(file);
}

}  // namespace TestSupport
