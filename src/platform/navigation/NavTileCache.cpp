/*
 * Shares built tiles between threads through a map from input hash to one entry, guarded by a
 * single mutex. Find either returns a future to wait on or makes the caller the builder, who must
 * then call Keep or Abandon to release those waiting. An entry's builder pointer marks it as
 * unfinished, and that mark decides what may be replaced, trimmed, listed or cleared. The byte
 * total counts finished entries only.
 */
#include "platform/navigation/NavTileCache.h"

#include <algorithm>

namespace Engine {

NavTileCache::Claim NavTileCache::Find(std::uint64_t hash, const std::vector<std::uint32_t>& input) {
    Claim claim;
    claim.hash = hash;
    const std::lock_guard<std::mutex> lock(mutex);
    auto found = entries.find(hash);
    // A hit may be an entry still being built; its future then becomes ready when the builder
    // calls Keep or Abandon.
    if (found != entries.end() && found->second.input == input) {
        found->second.lastUse = ++uses;
        claim.tile = found->second.tile;
        return claim;
    }
    claim.mine = true;
    claim.promise = std::make_shared<std::promise<std::shared_ptr<const NavTile>>>();
    claim.tile = claim.promise->get_future().share();
    if (found != entries.end() && found->second.builder != nullptr) {
        return claim;  // another input of the same hash is being built: this one is built uncached
    }
    // A finished entry of another input with the same hash gives way, as the map has room for one
    // per hash. Its bytes leave the total with it, and futures already handed out stay valid.
    if (found != entries.end()) {
        bytes -= found->second.bytes;
        entries.erase(found);
    }
    Entry& entry = entries[hash];
    entry.input = input;
    entry.tile = claim.tile;
    entry.lastUse = ++uses;
    // The promise's address serves only as an identity, to tell this claim from an uncached one of
    // the same hash.
    entry.builder = claim.promise.get();
    return claim;
}

void NavTileCache::Keep(Claim& claim, std::shared_ptr<const NavTile> tile) {
    // Measured before the tile is moved into the promise at the end.
    const std::size_t size = tile->data.size() + tile->error.size() + sizeof(NavTile) + sizeof(Entry);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = entries.find(claim.hash);
        if (found != entries.end() && found->second.builder == claim.promise.get() && !tile->error.empty()) {
            entries.erase(found);  // a tile that failed (out of memory, say) is tried again next time
        } else if (found != entries.end() && found->second.builder == claim.promise.get()) {
            found->second.builder = nullptr;
            // The stored input counts too: 100 words add 400 bytes.
            found->second.bytes = size + found->second.input.size() * sizeof(std::uint32_t);
            bytes += found->second.bytes;
        }
    }
    claim.promise->set_value(std::move(tile));
}

void NavTileCache::Abandon(Claim& claim, std::exception_ptr failure) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = entries.find(claim.hash);
        // A claim built uncached does not match, so its failure leaves the other input's entry
        // alone.
        if (found != entries.end() && found->second.builder == claim.promise.get()) {
            entries.erase(found);
        }
    }
    claim.promise->set_exception(std::move(failure));
}

void NavTileCache::Trim() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (bytes <= budget) {
        return;
    }
    // The map has no order by age, so finished entries are listed and sorted by last use. With a
    // budget of 100 and sizes 60, 50 and 30 from oldest to newest, dropping the 60 leaves 80 and
    // the loop stops.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> byAge;  // last use, hash
    for (const auto& [hash, entry] : entries) {
        if (entry.builder == nullptr) {
            byAge.emplace_back(entry.lastUse, hash);
        }
    }
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [lastUse, hash] : byAge) {
        if (bytes <= budget) {
            break;
        }
        auto found = entries.find(hash);
        bytes -= found->second.bytes;
        entries.erase(found);
    }
}

std::vector<std::pair<std::vector<std::uint32_t>, std::shared_ptr<const NavTile>>> NavTileCache::Built()
    const {
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::pair<std::vector<std::uint32_t>, std::shared_ptr<const NavTile>>> built;
    for (const auto& [hash, entry] : entries) {
        if (entry.builder == nullptr) {
            built.emplace_back(entry.input, entry.tile.get());  // done: does not wait
        }
    }
    return built;
}

void NavTileCache::Clear() {
    const std::lock_guard<std::mutex> lock(mutex);
    // Tiles being built stay, so that their builds still find them when they are done.
    std::erase_if(entries, [](const auto& item) { return item.second.builder == nullptr; });
    // Correct although unfinished entries remain, because they count as 0 bytes until Keep.
    bytes = 0;
}

void NavTileCache::SetBudget(std::size_t newBudget) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        budget = newBudget;
    }
    // Called after the lock is released, since Trim takes the same non-recursive mutex.
    Trim();
}

std::size_t NavTileCache::Bytes() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return bytes;
}

std::size_t NavTileCache::Entries() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return entries.size();
}

std::uint64_t NavTileCache::Hash(const std::vector<std::uint32_t>& input) {
    // FNV-1a over whole words; equal inputs decide in the end, so a weak hash costs only time.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint32_t word : input) {
        hash = (hash ^ word) * 1099511628211ULL;
    }
    return hash;
}

}  // namespace Engine
