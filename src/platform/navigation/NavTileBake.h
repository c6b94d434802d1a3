#pragma once

// Navigation tiles built ahead by a tool and shipped with a level, so that the level's first frame
// does not build them: a surface takes a baked tile only for exactly the input the tile was baked
// from, and builds every other one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Sha256.h"

namespace Engine {

class NavTileCache;

/// The baked tiles of one file. What proves a tile's input is its place, its size in words and its
/// SHA-256 (and, to tell a designer what changed, the SHA-256 of its settings part alone); the
/// input itself is not kept. The data is Detour's tile data as NavMeshBuilder made it.
///
/// The file, all numbers little-endian:
///
///     offset  size  what
///          0     8  "NAVTILES"
///          8     4  format version (1)
///         12     4  the builder's version (NavMeshBuilder::kVersion) the tiles were made by
///         16     4  the tile count N
///         20     4  the body's size in bytes
///         24    32  SHA-256 of the 24 bytes before it and the body
///         56        the body: N tiles, each
///                     4  tx (signed)   4  ty (signed)
///                     4  the input's size in 32-bit words
///                    32  SHA-256 of the builder's version (4 bytes) and the input's bytes
///                    32  SHA-256 of the same up to the end of the input's settings words
///                        (see NavMeshBuilder::BakeKey)
///                     4  the data's size in bytes (0: the tile has no walkable ground)
///                        the data
///
/// Tiles are in the order of (tx, ty, input digest), so that the same tiles give the same file.
class NavTileBake {
public:
    static constexpr std::uint32_t kFormatVersion = 1;
    static constexpr std::size_t kHeaderBytes = 56;

    /// What a bake keeps of a tile's input.
    struct Key {
        int tx = 0;
        int ty = 0;
        std::uint32_t inputWords = 0;
        Sha256::Digest input{};
        Sha256::Digest settings{};
        bool operator==(const Key&) const = default;
    };
    struct Tile {
        Key key;
        std::vector<unsigned char> data;
    };

    NavTileBake() = default;
    explicit NavTileBake(std::vector<Tile> tiles);

    /// The file's tiles; null, with `error` saying what is wrong with the bytes (one line), for a
    /// file that is not a bake, is truncated or corrupt, or was made by another format or builder.
    /// Corrupt includes a tile whose data is not a sound Detour tile of its place (NavTileCheck),
    /// though the checksum holds.
    static std::shared_ptr<const NavTileBake> Parse(std::string_view bytes, std::string& error);
    /// The file of these tiles.
    std::string Serialize() const;

    /// Every tile the cache holds built (without those that failed), as a bake keeps them.
    static NavTileBake FromCache(const NavTileCache& cache);

    /// The baked tile of exactly this input, or null.
    const Tile* Find(const Key& key) const;
    /// Why no tile of this bake has the input of `key`: what differs from the tiles baked at its
    /// place. For a key Find does not find.
    std::string WhyNot(const Key& key) const;

    const std::vector<Tile>& Tiles() const { return tiles; }
    /// The bytes of tile data held.
    std::size_t DataBytes() const;

private:
    std::vector<Tile> tiles;  // in file order
};

}  // namespace Engine
