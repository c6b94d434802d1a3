/*
 * Turns a set of built navigation tiles into one checksummed byte string and back, and looks tiles
 * up by the digest of their input. FromCache gathers tiles, the constructor sorts them, and
 * Serialize writes them in that order. Parse takes the bytes through checks that each make the
 * next one possible: length, mark, versions, body size, checksum, then the tiles themselves. Find
 * relies on the sorted order that both the constructor and Parse establish, and WhyNot explains a
 * key that Find missed.
 */
#include "platform/navigation/NavTileBake.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavTileCache.h"
#include "platform/navigation/NavTileCheck.h"

namespace Engine {

namespace {

// Spelled as single characters so that there is no terminating zero: sizeof(kMagic) is exactly the
// 8 bytes written and compared.
constexpr char kMagic[8] = {'N', 'A', 'V', 'T', 'I', 'L', 'E', 'S'};
// A tile's record before its data: place, input size, two digests, data size.
constexpr std::size_t kTileHeadBytes = 4 + 4 + 4 + 32 + 32 + 4;

// Where the header's checksum sits: it covers the header's words before it and the body.
constexpr std::size_t kChecksumAt = 24;

// Hashing the two parts one after the other gives the digest of their concatenation without
// building it. Parse and Serialize must pass the same split of bytes, or no file would verify.
Sha256::Digest Checksum(std::string_view head, std::string_view body) {
    Sha256 sha;
    sha.Add(head.data(), head.size());
    sha.Add(body.data(), body.size());
    return sha.Finish();
}

// The one order behind sorting, removing duplicates, searching and Parse's order check; changing
// it makes existing files read as out of order. The input's word count and settings digest take no
// part in it.
bool Before(const NavTileBake::Key& a, const NavTileBake::Key& b) {
    return std::tie(a.tx, a.ty, a.input) < std::tie(b.tx, b.ty, b.input);
}

// Shifting rather than copying memory gives the same bytes on any host: 0x0102 becomes 02 01 00
// 00.
void PutWord(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

void PutDigest(std::string& out, const Sha256::Digest& digest) {
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

/// Reads the file's bytes in order; every read checks that the bytes are there.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes(bytes) {}

    bool Word(std::uint32_t& value) {
        if (Left() < 4) {
            return false;
        }
        value = 0;
        for (int i = 0; i < 4; ++i) {
            // The cast to unsigned char comes first because a plain char may be signed: a byte
            // 0xff would otherwise widen to 0xffffffff and overwrite the higher bytes.
            value |= std::uint32_t{static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)])}
                     << (8 * i);
        }
        at += 4;
        return true;
    }
    bool Signed(int& value) {
        std::uint32_t word = 0;
        if (!Word(word)) {
            return false;
        }
        // Copies the bits unchanged, so the word 0xffffffff that Serialize writes for -1 comes
        // back as -1.
        std::memcpy(&value, &word, sizeof(value));
        return true;
    }
    bool Digest(Sha256::Digest& digest) { return Bytes(digest.data(), digest.size()); }
    bool Bytes(unsigned char* out, std::size_t size) {
        // Compares with what is left instead of adding to the position, so a huge size cannot
        // overflow the test. A failed read leaves the position where it was.
        if (Left() < size) {
            return false;
        }
        if (size > 0) {  // an empty tile's data has no storage to copy into
            std::memcpy(out, bytes.data() + at, size);
        }
        at += size;
        return true;
    }
    // Cannot wrap below zero, since the position advances only after a read has been checked
    // against this.
    std::size_t Left() const { return bytes.size() - at; }

private:
    std::string_view bytes;
    std::size_t at = 0;
};

}  // namespace

NavTileBake::NavTileBake(std::vector<Tile> newTiles) : tiles(std::move(newTiles)) {
    std::sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) { return Before(a.key, b.key); });
    // Sorting has made equal keys neighbours, which is all that std::unique looks at. In sorted
    // order a is never after b, so "not before" means equal. Duplicates have to go because Parse
    // refuses two tiles of the same place and input digest.
    tiles.erase(std::unique(tiles.begin(), tiles.end(),
                            [](const Tile& a, const Tile& b) { return !Before(a.key, b.key); }),
                tiles.end());
}

std::shared_ptr<const NavTileBake> NavTileBake::Parse(std::string_view bytes, std::string& error) {
    if (bytes.size() < kHeaderBytes) {
        error = fmt::format("truncated: {} bytes, fewer than the {} of a bake's header", bytes.size(),
                            kHeaderBytes);
        return nullptr;
    }
    if (std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
        error = "not a bake of navigation tiles (it does not start with \"NAVTILES\")";
        return nullptr;
    }
    // The results of these reads can be ignored: the length check above guarantees the 8 bytes of
    // the mark, 16 of words and 32 of digest, 56 in all.
    Reader header(bytes.substr(sizeof(kMagic)));
    std::uint32_t format = 0;
    std::uint32_t builder = 0;
    std::uint32_t count = 0;
    std::uint32_t bodyBytes = 0;
    Sha256::Digest checksum{};
    header.Word(format);
    header.Word(builder);
    header.Word(count);
    header.Word(bodyBytes);
    header.Digest(checksum);
    // Both versions are compared before the checksum, so a file from another format or builder is
    // reported as that and not as damaged.
    if (format != kFormatVersion) {
        error = fmt::format("made in format version {}; this build reads version {}", format, kFormatVersion);
        return nullptr;
    }
    if (builder != NavMeshBuilder::kVersion) {
        error = fmt::format("made by version {} of the navigation build; this is version {}", builder,
                            NavMeshBuilder::kVersion);
        return nullptr;
    }
    const std::string_view body = bytes.substr(kHeaderBytes);
    if (body.size() != bodyBytes) {
        error = fmt::format("{}: its header promises {} bytes of tiles, it holds {}",
                            body.size() < bodyBytes ? "truncated" : "corrupt", bodyBytes, body.size());
        return nullptr;
    }
    if (Checksum(bytes.substr(0, kChecksumAt), body) != checksum) {
        error = "corrupt: its contents do not match the checksum in its header";
        return nullptr;
    }
    // The checksum holds: what follows can still be wrong in a file made wrong (by hand, or by a
    // tool that fixed the checksum after), not damaged.
    if (count > body.size() / kTileHeadBytes) {
        error = fmt::format("corrupt: {} tiles cannot fit in {} bytes", count, body.size());
        return nullptr;
    }
    Reader reader(body);
    std::vector<Tile> tiles(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Tile& tile = tiles[i];
        std::uint32_t dataBytes = 0;
        // The tests run left to right and stop at the first failure, so the data size is compared
        // with the bytes left only after the whole head was read. That bound also keeps the resize
        // below within the file's size and means the read after it cannot fail.
        if (!reader.Signed(tile.key.tx) || !reader.Signed(tile.key.ty) || !reader.Word(tile.key.inputWords) ||
            !reader.Digest(tile.key.input) || !reader.Digest(tile.key.settings) || !reader.Word(dataBytes) ||
            dataBytes > reader.Left()) {
            error = fmt::format("corrupt: tile {} of {} runs past the end of the file", i + 1, count);
            return nullptr;
        }
        tile.data.resize(dataBytes);
        reader.Bytes(tile.data.data(), dataBytes);
        // Demands strictly rising keys, so a repeated key is refused as well. Find's binary search
        // depends on this order.
        if (i > 0 && !Before(tiles[i - 1].key, tile.key)) {
            error = fmt::format("corrupt: tile {} of {} is out of order", i + 1, count);
            return nullptr;
        }
        // Detour trusts every count and index in a tile: a wrong one would have it read and write
        // out of bounds, so a tile is checked whole before anything takes it.
        if (const std::string problem =
                NavTileCheck::Problem(tile.data.data(), tile.data.size(), tile.key.tx, tile.key.ty);
            !problem.empty()) {
            error = fmt::format("corrupt: tile ({}, {}), {} of {}: {}", tile.key.tx, tile.key.ty, i + 1,
                                count, problem);
            return nullptr;
        }
    }
    // A count lower than the tiles really present ends the loop early and leaves bytes over, which
    // is caught here.
    if (reader.Left() != 0) {
        error = fmt::format("corrupt: {} bytes after its {} tiles", reader.Left(), count);
        return nullptr;
    }
    // Sets the member directly instead of using the sorting constructor, as the loop has already
    // proved the order and the absence of duplicates.
    auto bake = std::make_shared<NavTileBake>();
    bake->tiles = std::move(tiles);
    return bake;
}

std::string NavTileBake::Serialize() const {
    std::string body;
    for (const Tile& tile : tiles) {
        PutWord(body, static_cast<std::uint32_t>(tile.key.tx));
        PutWord(body, static_cast<std::uint32_t>(tile.key.ty));
        PutWord(body, tile.key.inputWords);
        PutDigest(body, tile.key.input);
        PutDigest(body, tile.key.settings);
        PutWord(body, static_cast<std::uint32_t>(tile.data.size()));
        body.append(reinterpret_cast<const char*>(tile.data.data()), tile.data.size());
    }
    std::string file(kMagic, sizeof(kMagic));
    PutWord(file, kFormatVersion);
    PutWord(file, NavMeshBuilder::kVersion);
    PutWord(file, static_cast<std::uint32_t>(tiles.size()));
    PutWord(file, static_cast<std::uint32_t>(body.size()));
    // The checksum is computed before PutDigest appends anything, so at that moment the file holds
    // just the 24 header bytes that Parse hashes: 8 of mark and 4 words.
    PutDigest(file, Checksum(file, body));
    return file + body;
}

// The cache gives its tiles in no fixed order; the constructor's sort is what makes the result
// independent of it. The tile data is copied, so the bake does not depend on the cache afterwards.
NavTileBake NavTileBake::FromCache(const NavTileCache& cache) {
    std::vector<Tile> tiles;
    for (const auto& [input, tile] : cache.Built()) {
        if (tile->error.empty()) {
            tiles.push_back(Tile{NavMeshBuilder::BakeKey(input), tile->data});
        }
    }
    return NavTileBake(std::move(tiles));
}

const NavTileBake::Tile* NavTileBake::Find(const Key& key) const {
    const auto found = std::lower_bound(tiles.begin(), tiles.end(), key,
                                        [](const Tile& tile, const Key& k) { return Before(tile.key, k); });
    // The search gives the first tile not before the key, which may be a different one or the end.
    // The full comparison also covers the word count and settings digest that the order ignores.
    // The pointer returned is into this bake's own tiles and lasts no longer than they do.
    if (found != tiles.end() && found->key == key) {
        return &*found;
    }
    return nullptr;
}

// Narrows the cause from place to settings to colliders. The last message is reached by
// elimination, so a key that Find does find would wrongly be told that its colliders differ.
std::string NavTileBake::WhyNot(const Key& key) const {
    int atPlace = 0;
    const Tile* sameSettings = nullptr;
    for (const Tile& tile : tiles) {
        if (tile.key.tx == key.tx && tile.key.ty == key.ty) {
            ++atPlace;
            // Keeps the first match in file order, whose word count the last message quotes.
            if (tile.key.settings == key.settings && sameSettings == nullptr) {
                sameSettings = &tile;
            }
        }
    }
    if (atPlace == 0) {
        return fmt::format("it holds no tile ({}, {})", key.tx, key.ty);
    }
    if (sameSettings == nullptr) {
        return fmt::format(
            "the build settings or the surface's bounds of tile ({}, {}) differ from those of its {} baked "
            "tile{}",
            key.tx, key.ty, atPlace, atPlace == 1 ? "" : "s");
    }
    return fmt::format(
        "the colliders over tile ({}, {}) differ from those of its {} baked tile{} ({} words of input now, "
        "{} "
        "in the first baked)",
        key.tx, key.ty, atPlace, atPlace == 1 ? "" : "s", key.inputWords, sameSettings->key.inputWords);
}

std::size_t NavTileBake::DataBytes() const {
    std::size_t total = 0;
    for (const Tile& tile : tiles) {
        total += tile.data.size();
    }
    return total;
}

}  // namespace Engine
