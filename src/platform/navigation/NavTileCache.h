#pragma once

// The built tiles of a context's navigation surfaces, kept so that a rebuild takes every tile whose
// input did not change as it was: the surface's update after a stage tile changes its look builds
// only the tiles around that look, and a level loaded again in the same session builds nothing.
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

/// What one tile's build gives: Detour's tile data (empty when the tile has no walkable ground) or
/// why the tile could not be built.
struct NavTile {
    std::vector<unsigned char> data;
    std::string error;
};

/// A tile's input (as the bits of 32-bit words) is everything its build reads: the build settings and the
/// tile's place (so the tiles of surfaces of other settings never mix), and the corners of every source
/// triangle that touches the tile with its border, in source order. An entry holds the input whole and is
/// used only when the input is equal, not merely of the same hash, so a tile taken from here is exactly the
/// tile a build would make. Entries of tiles being built are there too: a build that needs a tile another
/// build (on another thread) is making waits for it instead of making it again.
///
/// The cache holds at most `budget` bytes of inputs and tile data once a build is done with it,
/// dropping the entries used longest ago first; a context's cache goes with the context (each
/// session starts empty). Safe to use from any thread.
class NavTileCache {
public:
    using TileFuture = std::shared_future<std::shared_ptr<const NavTile>>;

    /// Enough for the city's surface in each of its tiles' looks many times over.
    static constexpr std::size_t kDefaultBudget = std::size_t{32} << 20;

    /// One tile a build asked for: either found (`tile` is, or will be, ready), or the caller's to
    /// build and hand to Keep (or Abandon when the build failed).
    struct Claim {
        TileFuture tile;
        bool mine = false;
        std::uint64_t hash = 0;
        std::shared_ptr<std::promise<std::shared_ptr<const NavTile>>> promise;
    };

    explicit NavTileCache(std::size_t budget = kDefaultBudget) : budget(budget) {}

    /// The tile of this input, or a claim to build it.
    Claim Find(std::uint64_t hash, const std::vector<std::uint32_t>& input);
    /// Hands the built tile to every build waiting for it and keeps it.
    void Keep(Claim& claim, std::shared_ptr<const NavTile> tile);
    /// The tile could not be built (out of memory): waiting builds fail too, and the entry goes.
    void Abandon(Claim& claim, std::exception_ptr failure);
    /// Drops entries used longest ago until the kept bytes are within the budget; an entry being
    /// built stays.
    void Trim();

    /// The input and tile of every entry whose build is done, in no particular order (a tool bakes
    /// them ahead; see NavTileBake).
    std::vector<std::pair<std::vector<std::uint32_t>, std::shared_ptr<const NavTile>>> Built() const;

    void Clear();
    void SetBudget(std::size_t bytes);
    std::size_t Bytes() const;
    std::size_t Entries() const;

    /// A hash of the input for Find.
    static std::uint64_t Hash(const std::vector<std::uint32_t>& input);

private:
    struct Entry {
        std::vector<std::uint32_t> input;
        TileFuture tile;
        std::uint64_t lastUse = 0;
        std::size_t bytes = 0;  // 0 while it is being built
        /// The claim that builds it, while it is being built.
        const void* builder = nullptr;
    };

    mutable std::mutex mutex;
    std::unordered_map<std::uint64_t, Entry> entries;
    std::size_t budget;
    std::size_t bytes = 0;
    std::uint64_t uses = 0;
};

}  // namespace Engine
