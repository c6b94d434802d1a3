#include "units/DetectionIndex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "framework/Unit.h"
#include "platform/core/Context.h"
#include "units/Mask.h"
#include "units/Target.h"

namespace TheGame::Components {

namespace {

/// Whether a candidate's mask is one the detector sees; kinds outside 0..31 (which only code can
/// make) are looked up in the list itself.
bool Sees(int mask, std::uint32_t bits, const std::vector<MaskType>& masks) {
    if (mask >= 0 && mask < 32) {
        return ((bits >> static_cast<unsigned>(mask)) & 1u) != 0;
    }
    return std::find(masks.begin(), masks.end(), static_cast<MaskType>(mask)) != masks.end();
}

/// A count no other index has used: the memos of every index can be told apart by it.
std::uint64_t FreshPlaces() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

/// The same float to the last bit.
bool SameFloat(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

/// The cell of a coordinate, clamped to the grid, given the cells per unit of length. Monotone in
/// the coordinate (a difference, a product with a positive number and a truncation of what is not
/// negative all are), which is all a query needs to find every cell its reach touches, as long as
/// the cells are filled and looked up through this same function.
std::int64_t CellIndex(double coordinate, double corner, double perUnit, std::int64_t count) {
    const double index = (coordinate - corner) * perUnit;
    if (!(index >= 0.0)) {
        return 0;
    }
    if (index >= static_cast<double>(count - 1)) {
        return count - 1;
    }
    return static_cast<std::int64_t>(index);  // not negative: the truncation is the floor
}

// Where a candidate's entry is: the list in the top bits, the index in it below.
constexpr std::uint32_t kInCells = 0u << 30;
constexpr std::uint32_t kStray = 1u << 30;
constexpr std::uint32_t kLoose = 2u << 30;
constexpr std::uint32_t kListBits = 3u << 30;
constexpr std::uint32_t kNowhere = ~0u;
// Up to so many strays, a query tests them all rather than look for them in its cells.
constexpr std::size_t kFewStrays = 8;
// Up to so many units of one kind (the hero, the police), a query tests them all rather than walk
// its cells of that kind.
constexpr std::size_t kFewOfAKind = 8;

}  // namespace

DetectionIndex::DetectionIndex(Engine::Context& owner)
    : context(owner), registry(owner.Service<Models::ModelRegistry>()), moves(owner.OpenMoveLog()) {}

void DetectionIndex::SetCellSize(double value) {
    if (value > 0.0 && std::isfinite(value)) {
        cellSize = value;
        cellsBuilt = false;
    }
}

float DetectionIndex::Distance(const glm::vec3& position, const glm::vec3& origin) {
    return glm::length(position - origin);
}

bool DetectionIndex::PendingResolved() const {
    for (const Models::Model* model : pending) {
        Target* target = nullptr;
        Mask* mask = nullptr;
        if (model->GetComponents().empty()) {
            continue;  // still waiting for its components
        }
        if (!model->TryGet(target) || !model->TryGet(mask) || !(target->Transform() == Engine::NodeRef())) {
            return true;
        }
    }
    return false;
}

void DetectionIndex::BuildRoster() {
    roster.clear();
    pending.clear();
    kinds.clear();
    const std::vector<Models::Model*>& all = registry.All();
    for (std::size_t i = 0; i < all.size(); ++i) {
        Models::Model* model = all[i];
        if (typeid(*model) != typeid(Models::Unit)) {
            continue;  // user-interface models are never detected
        }
        if (model->GetComponents().empty()) {
            pending.push_back(model);
            continue;
        }
        Target* target = nullptr;
        Mask* mask = nullptr;
        if (!model->TryGet(target) || !model->TryGet(mask)) {
            continue;
        }
        if (target->Transform() == Engine::NodeRef()) {
            pending.push_back(model);  // its Target has not been given its view yet
            continue;
        }
        const int kind = static_cast<int>(mask->Kind());
        auto known = std::find(kinds.begin(), kinds.end(), kind);
        if (known == kinds.end()) {
            known = kinds.insert(kinds.end(), kind);
        }
        roster.push_back({Models::ModelRef<Models::Model>(model), model, target, kind,
                          static_cast<std::uint32_t>(known - kinds.begin()), kNowhere, kNowhere});
    }
    rosterVersion = registry.Version();
    rosterBuilt = true;

    for (const Engine::NodeRef& node : watched) {
        if (Engine::Node* alive = node.Get()) {
            alive->UnwatchMoves(moves);
        }
    }
    watched.clear();
    candidateOf.clear();
    candidateOf.reserve(roster.size());
    nodesShared = false;
    for (std::size_t i = 0; i < roster.size(); ++i) {
        Engine::Node* node = roster[i].target->Transform().Get();
        if (node == nullptr) {
            continue;
        }
        if (!candidateOf.emplace(node, static_cast<std::uint32_t>(i)).second) {
            nodesShared = true;
            continue;
        }
        node->WatchMoves(moves);
        watched.emplace_back(node);
    }
}

std::uint32_t DetectionIndex::BucketOf(std::uint32_t kind, const glm::vec3& position) const {
    const std::int64_t column = CellIndex(position.x, gridX, gridPerUnit, columns);
    const std::int64_t row = CellIndex(position.z, gridZ, gridPerUnit, rows);
    return static_cast<std::uint32_t>((static_cast<std::int64_t>(kind) * rows + row) * columns + column);
}

void DetectionIndex::BuildCells() {
    entries.clear();
    loose.clear();
    strays.clear();
    strayHead.clear();
    kindStrayHead.assign(std::max<std::size_t>(kinds.size(), 1), -1);
    kindStrayCount.assign(kindStrayHead.size(), 0);
    largestBound = -std::numeric_limits<float>::infinity();
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minZ = minX;
    double maxZ = -minX;
    std::vector<Entry> placed;
    placed.reserve(roster.size());
    for (std::size_t i = 0; i < roster.size(); ++i) {
        Candidate& candidate = roster[i];
        candidate.at = kNowhere;
        candidate.home = kNowhere;
        const Engine::Node* node = candidate.target->Transform().Get();
        if (node == nullptr) {
            continue;  // a view once gone stays gone
        }
        Entry entry;
        entry.position = node->Position();
        entry.node = node;
        entry.placement = node->PlacementVersion();  // read after the place, which it vouches for
        entry.bound = candidate.target->ContactBound();
        entry.mask = candidate.mask;
        entry.candidate = static_cast<std::uint32_t>(i);
        entry.bucket = candidate.kind;
        entry.model = candidate.model;
        entry.target = candidate.target;
        if (entry.bound > largestBound) {
            largestBound = entry.bound;
        }
        if (!std::isfinite(entry.position.x) || !std::isfinite(entry.position.z)) {
            candidate.at = kLoose | static_cast<std::uint32_t>(loose.size());
            loose.push_back(entry);
            continue;
        }
        minX = std::min(minX, static_cast<double>(entry.position.x));
        maxX = std::max(maxX, static_cast<double>(entry.position.x));
        minZ = std::min(minZ, static_cast<double>(entry.position.z));
        maxZ = std::max(maxZ, static_cast<double>(entry.position.z));
        placed.push_back(entry);
    }

    // A few cells for every candidate at most: ground too wide for the cell size gets wider cells.
    gridCell = cellSize;
    const double limit = 4.0 * static_cast<double>(placed.size()) + 64.0;
    const double width = placed.empty() ? 0.0 : maxX - minX;
    const double depth = placed.empty() ? 0.0 : maxZ - minZ;
    while ((std::floor(width / gridCell) + 1.0) * (std::floor(depth / gridCell) + 1.0) > limit) {
        gridCell *= 2.0;
    }
    gridX = placed.empty() ? 0.0 : minX;
    gridZ = placed.empty() ? 0.0 : minZ;
    columns = static_cast<std::int64_t>(std::floor(width / gridCell)) + 1;
    rows = static_cast<std::int64_t>(std::floor(depth / gridCell)) + 1;
    gridPerUnit = 1.0 / gridCell;

    // Counted into their buckets; walking the candidates in registry order keeps each bucket in it.
    const std::size_t buckets =
        static_cast<std::size_t>(columns * rows) * std::max<std::size_t>(kinds.size(), 1);
    bucketStart.assign(buckets + 1, 0);
    bucketOf.resize(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        bucketOf[i] = BucketOf(placed[i].bucket, placed[i].position);
        placed[i].bucket = bucketOf[i];
        ++bucketStart[bucketOf[i] + 1];
    }
    for (std::size_t i = 1; i < bucketStart.size(); ++i) {
        bucketStart[i] += bucketStart[i - 1];
    }
    entries.resize(placed.size());
    std::vector<std::uint32_t> next(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const std::uint32_t at = next[bucketOf[i]]++;
        roster[placed[i].candidate].at = kInCells | at;
        roster[placed[i].candidate].home = at;
        entries[at] = placed[i];
    }
    cellsPlacement = context.PlacementVersion();
    cellsActivity = context.ActivityVersion();
    cellsBuilt = true;
    ++buildCount;
    places = FreshPlaces();
    // Every unit was just read: from here on the log names those that move. Past a quarter of them
    // reading every one costs less.
    moves.Restart(entries.size() / 4 + 16);
}

void DetectionIndex::Refresh() {
    if (!rosterBuilt || registry.Version() != rosterVersion || PendingResolved()) {
        BuildRoster();
        cellsBuilt = false;
    }
    if (!cellsBuilt) {
        BuildCells();
    } else if (context.PlacementVersion() != cellsPlacement && !FollowMoved()) {
        BuildCells();
    }
}

DetectionIndex::Entry& DetectionIndex::Locate(std::uint32_t at) {
    const std::uint32_t index = at & ~kListBits;
    switch (at & kListBits) {
        case kInCells:
            return entries[index];
        case kStray:
            return strays[index];
        default:
            return loose[index];
    }
}

bool DetectionIndex::FollowMoved() {
    // A query finds every cell its reach touches from any grid whose buckets (with their strays)
    // hold each unit where it stands now.
    const bool followed = moves.Complete() && !nodesShared ? FollowLogged() : FollowAll();
    if (followed) {
        cellsPlacement = context.PlacementVersion();
    }
    return followed;
}

bool DetectionIndex::Follow(Entry& entry, const glm::vec3& position, std::uint64_t placement,
                            bool& placeChanged) {
    if (!std::isfinite(position.x) || !std::isfinite(position.z)) {
        return false;
    }
    entry.placement = placement;
    if (SameFloat(position.x, entry.position.x) && SameFloat(position.y, entry.position.y) &&
        SameFloat(position.z, entry.position.z)) {
        return true;
    }
    placeChanged = true;
    const std::uint32_t bucket = BucketOf(roster[entry.candidate].kind, position);
    if (bucket == entry.bucket) {
        entry.position = position;
        return true;
    }
    // Back to its place in the cells, or into the strays of its new bucket.
    Candidate& candidate = roster[entry.candidate];
    entry.away = true;
    if (candidate.home != kNowhere && entries[candidate.home].bucket == bucket) {
        Entry& original = entries[candidate.home];
        original.position = position;
        original.placement = placement;
        original.away = false;
        candidate.at = kInCells | candidate.home;
        return true;
    }
    if (strays.size() >= entries.size() / 16 + 4) {
        return false;  // queries would walk too many: build again
    }
    if (strayHead.empty()) {
        strayHead.assign(bucketStart.size() - 1, -1);
    }
    Entry moved = entry;
    moved.position = position;
    moved.away = false;
    moved.bucket = bucket;
    moved.nextStray = strayHead[bucket];
    strayHead[bucket] = static_cast<std::int32_t>(strays.size());
    const std::uint32_t kind = roster[entry.candidate].kind;
    moved.nextKindStray = kindStrayHead[kind];
    kindStrayHead[kind] = static_cast<std::int32_t>(strays.size());
    ++kindStrayCount[kind];
    candidate.at = kStray | static_cast<std::uint32_t>(strays.size());
    strays.push_back(moved);
    return true;
}

bool DetectionIndex::FollowLogged() {
    bool placeChanged = false;
    for (Engine::Node* node : moves.Moved()) {
        const auto found = candidateOf.find(node);
        if (found == candidateOf.end()) {
            continue;  // watched no more
        }
        const std::uint32_t at = roster[found->second].at;
        if (at == kNowhere) {
            continue;  // its view was gone at the build
        }
        Entry& entry = Locate(at);
        if (node->PlacementVersion() == entry.placement) {
            continue;  // read since
        }
        if ((at & kListBits) == kLoose) {
            return false;
        }
        const glm::vec3 position = node->Position();
        if (!Follow(entry, position, node->PlacementVersion(), placeChanged)) {
            return false;
        }
    }
    moves.Clear();
    if (placeChanged) {
        places = FreshPlaces();
    }
    // No watched node was destroyed since every one was last read alive.
    cellsActivity = context.ActivityVersion();
    return true;
}

bool DetectionIndex::FollowAll() {
    const bool nodesMayBeGone = context.ActivityVersion() != cellsActivity;
    for (Entry& entry : loose) {
        const Engine::Node* node =
            nodesMayBeGone ? roster[entry.candidate].target->Transform().Get() : entry.node;
        if (node == nullptr || node->PlacementVersion() != entry.placement) {
            return false;
        }
    }
    bool placeChanged = false;
    for (Candidate& candidate : roster) {
        if (candidate.at == kNowhere || (candidate.at & kListBits) == kLoose) {
            continue;
        }
        Entry& entry = Locate(candidate.at);
        const Engine::Node* node = nodesMayBeGone ? candidate.target->Transform().Get() : entry.node;
        if (node == nullptr) {
            return false;
        }
        if (node->PlacementVersion() == entry.placement) {
            continue;
        }
        if (!Follow(entry, node->Position(), node->PlacementVersion(), placeChanged)) {
            return false;
        }
    }
    if (placeChanged) {
        places = FreshPlaces();
    }
    cellsActivity = context.ActivityVersion();  // every node of the build was just found alive
    moves.Restart(entries.size() / 4 + 16);     // and every one was just read
    return true;
}

void DetectionIndex::Examine(const Entry& entry, const DetectionQuery& query) {
    // The overlap test of Target::IsOverlap on the place the cells hold, which is the node's place
    // while nothing has moved. The squares decide all but a hair's breadth around the boundary,
    // where the test itself decides, so both give the same answer to the last bit.
    glm::vec3 offset = entry.position - query.origin;
    if (query.ignoreHeight) {
        offset.y = 0.0f;
    }
    const float reach = entry.bound + query.radius;
    if (!(reach > 0.0f)) {
        return;
    }
    const double squared = static_cast<double>(glm::dot(offset, offset));
    const double reachSquared = static_cast<double>(reach) * static_cast<double>(reach);
    if (!(reachSquared > squared * (1.0 + 1e-6))) {
        if (!(reachSquared >= squared * (1.0 - 1e-6)) ||
            !Target::Overlaps(entry.position, entry.bound, query.origin, query.radius, query.ignoreHeight)) {
            return;
        }
    }
    __builtin_prefetch(entry.target);  // read once the cells are done
    passed.push_back(&entry);
}

bool DetectionIndex::Holds(const DetectionMemo& memo, const DetectionQuery& query) const {
    return memo.index == this && memo.places == places && SameFloat(memo.origin.x, query.origin.x) &&
           SameFloat(memo.origin.y, query.origin.y) && SameFloat(memo.origin.z, query.origin.z) &&
           SameFloat(memo.radius, query.radius) && memo.ignoreHeight == query.ignoreHeight &&
           memo.masks == *query.masks;
}

void DetectionIndex::Note(DetectionMemo& memo, const DetectionQuery& query) const {
    memo.index = this;
    memo.places = places;
    memo.origin = query.origin;
    memo.radius = query.radius;
    memo.ignoreHeight = query.ignoreHeight;
    memo.masks = *query.masks;
    memo.passed.assign(passed.begin(), passed.end());
}

void DetectionIndex::Look(const DetectionQuery& query) {
    ++lookCount;
    std::uint32_t maskBits = 0;
    for (MaskType mask : *query.masks) {
        const int kind = static_cast<int>(mask);
        if (kind >= 0 && kind < 32) {
            maskBits |= 1u << static_cast<unsigned>(kind);
        }
    }

    // The kinds it sees: the buckets of no other are looked at.
    seenKinds.clear();
    std::uint64_t seenBits = 0;  // of the first 64 kinds
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        if (Sees(kinds[kind], maskBits, *query.masks)) {
            seenKinds.push_back(static_cast<std::uint32_t>(kind));
            seenBits |= kind < 64 ? std::uint64_t{1} << kind : 0;
        }
    }
    for (const Entry& entry : loose) {
        if (Sees(entry.mask, maskBits, *query.masks)) {
            Examine(entry, query);
        }
    }
    if (seenKinds.empty()) {
        return;
    }

    // No candidate reaches farther than the largest bound plus the radius, and the horizontal
    // offset is never longer than the one the test measures. The margin covers rounding.
    const float reach = largestBound + query.radius;
    if (!(reach > 0.0f)) {
        return;
    }
    const double x = query.origin.x;
    const double z = query.origin.z;
    const double pad = static_cast<double>(reach) * (1.0 + 1e-5) + 1e-6 + (std::abs(x) + std::abs(z)) * 1e-12;
    std::int64_t x0 = 0;
    std::int64_t x1 = columns - 1;
    std::int64_t z0 = 0;
    std::int64_t z1 = rows - 1;
    if (std::isfinite(x) && std::isfinite(z) && std::isfinite(pad)) {
        x0 = CellIndex(x - pad, gridX, gridPerUnit, columns);
        x1 = CellIndex(x + pad, gridX, gridPerUnit, columns);
        z0 = CellIndex(z - pad, gridZ, gridPerUnit, rows);
        z1 = CellIndex(z + pad, gridZ, gridPerUnit, rows);
    }  // else a reach without bounds, or a detector nowhere: every cell
    const std::size_t cells = static_cast<std::size_t>(columns * rows);
    for (const std::uint32_t kind : seenKinds) {
        const std::size_t base = kind * cells;
        // A kind of a few units in all: each is tested, wherever it stands, instead of every cell
        // the reach touches being looked into. Its strays, when there are few strays of any kind,
        // are tested below with the others.
        const std::uint32_t kindFirst = bucketStart[base];
        const std::uint32_t kindLast = bucketStart[base + cells];
        if (kindLast - kindFirst + kindStrayCount[kind] <= kFewOfAKind) {
            for (std::uint32_t i = kindFirst; i < kindLast; ++i) {
                if (!entries[i].away) {
                    Examine(entries[i], query);
                }
            }
            if (strays.size() > kFewStrays) {
                for (std::int32_t i = kindStrayHead[kind]; i >= 0;
                     i = strays[static_cast<std::size_t>(i)].nextKindStray) {
                    if (!strays[static_cast<std::size_t>(i)].away) {
                        Examine(strays[static_cast<std::size_t>(i)], query);
                    }
                }
            }
            continue;
        }
        for (std::int64_t row = z0; row <= z1; ++row) {
            // One row of a kind's cells is one run of entries.
            const std::size_t rowStart = base + static_cast<std::size_t>(row * columns);
            const std::uint32_t first = bucketStart[rowStart + static_cast<std::size_t>(x0)];
            const std::uint32_t last = bucketStart[rowStart + static_cast<std::size_t>(x1) + 1];
            for (std::uint32_t i = first; i < last; ++i) {
                if (!entries[i].away) {
                    Examine(entries[i], query);
                }
            }
            if (strays.size() <= kFewStrays) {
                continue;  // walked below
            }
            for (std::int64_t column = x0; column <= x1; ++column) {
                for (std::int32_t i = strayHead[rowStart + static_cast<std::size_t>(column)]; i >= 0;
                     i = strays[static_cast<std::size_t>(i)].nextStray) {
                    if (!strays[static_cast<std::size_t>(i)].away) {
                        Examine(strays[static_cast<std::size_t>(i)], query);
                    }
                }
            }
        }
    }
    if (strays.size() <= kFewStrays) {
        // Fewer than a look at their buckets would cost: the test of place decides alone.
        for (const Entry& stray : strays) {
            if (!stray.away && (stray.bucket / cells < 64
                                    ? ((seenBits >> (stray.bucket / cells)) & 1u) != 0
                                    : std::find(seenKinds.begin(), seenKinds.end(), stray.bucket / cells) !=
                                          seenKinds.end())) {
                Examine(stray, query);
            }
        }
    }
}

void DetectionIndex::Collect(const DetectionQuery& query) {
    Refresh();
    passed.clear();
    if (query.memo != nullptr && Holds(*query.memo, query)) {
        // The entries it names are where they were: entries change only with `places`.
        for (const void* entry : query.memo->passed) {
            passed.push_back(static_cast<const Entry*>(entry));
        }
    } else {
        Look(query);
        if (query.memo != nullptr) {
            Note(*query.memo, query);
        }
    }

    // What can change without the scene being placed anew is read now, for the few that passed,
    // in a pass of its own so that the look-ups of all of them are under way together.
    const bool nodesMayBeGone = context.ActivityVersion() != cellsActivity;
    std::erase_if(passed, [&query, nodesMayBeGone](const Entry* entry) {
        return entry->model == query.self || !entry->target->IsActive() ||
               (nodesMayBeGone && !entry->target->Transform().Alive());
    });

    // From here on as the literal walk: distances measured in registry order.
    std::sort(passed.begin(), passed.end(),
              [](const Entry* a, const Entry* b) { return a->candidate < b->candidate; });
    measured.clear();
    for (const Entry* entry : passed) {
        measured.push_back({&roster[entry->candidate].ref, Distance(entry->position, query.origin)});
    }
}

void DetectionIndex::SortNearestFirst() {
    const auto nearer = [](const Measured& a, const Measured& b) { return a.distance < b.distance; };
    if (std::any_of(measured.begin(), measured.end(),
                    [](const Measured& m) { return std::isnan(m.distance); })) {
        // Not an ordering any more: only the very same sort gives the very same sequence.
        std::stable_sort(measured.begin(), measured.end(), nearer);
        return;
    }
    // Stable, so the one sequence a stable sort gives; and no buffer to allocate for a few units.
    for (std::size_t i = 1; i < measured.size(); ++i) {
        const Measured moving = measured[i];
        std::size_t j = i;
        for (; j > 0 && nearer(moving, measured[j - 1]); --j) {
            measured[j] = measured[j - 1];
        }
        measured[j] = moving;
    }
}

DetectionResult DetectionIndex::Query(const DetectionQuery& query) {
    DetectionResult result;
    Collect(query);
    if (measured.empty()) {
        return result;
    }
    result.lastDistance = measured.back().distance;
    SortNearestFirst();
    result.around.reserve(measured.size());
    for (const Measured& m : measured) {
        result.around.push_back(*m.ref);
    }
    return result;
}

std::optional<float> DetectionIndex::QueryModels(const DetectionQuery& query,
                                                 std::vector<Models::Model*>& models) {
    models.clear();
    Collect(query);
    if (measured.empty()) {
        return std::nullopt;
    }
    const float lastDistance = measured.back().distance;
    SortNearestFirst();
    for (const Measured& m : measured) {
        if (Models::Model* model = m.ref->Get()) {
            models.push_back(model);
        }
    }
    return lastDistance;
}

DetectionSummary DetectionIndex::Nearest(const DetectionQuery& query, bool needNearest) {
    DetectionSummary summary;
    Collect(query);
    if (measured.empty()) {
        return summary;
    }
    summary.lastDistance = measured.back().distance;
    if (!needNearest) {
        return summary;
    }
    const auto nearest =
        std::min_element(measured.begin(), measured.end(), [](const Measured& a, const Measured& b) {
            return a.distance < b.distance;  // the first of equals: the earliest in the registry
        });
    if (std::isnan(nearest->distance) || std::any_of(measured.begin(), measured.end(), [](const Measured& m) {
            return std::isnan(m.distance);
        })) {
        SortNearestFirst();
        summary.nearest = *measured.front().ref;
    } else {
        summary.nearest = *nearest->ref;
    }
    return summary;
}

}  // namespace TheGame::Components
