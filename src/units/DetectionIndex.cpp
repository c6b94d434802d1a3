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

}  // namespace

DetectionIndex::DetectionIndex(Engine::Context& owner)
    : context(owner), registry(owner.Service<Models::ModelRegistry>()) {}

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
        roster.push_back(
            {Models::ModelRef<Models::Model>(model), model, target, static_cast<int>(mask->Kind())});
    }
    rosterVersion = registry.Version();
    rosterBuilt = true;
}

void DetectionIndex::BuildCells() {
    entries.clear();
    loose.clear();
    largestBound = -std::numeric_limits<float>::infinity();
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minZ = minX;
    double maxZ = -minX;
    std::vector<Entry> placed;
    placed.reserve(roster.size());
    for (std::size_t i = 0; i < roster.size(); ++i) {
        const Candidate& candidate = roster[i];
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
        entry.model = candidate.model;
        entry.target = candidate.target;
        if (entry.bound > largestBound) {
            largestBound = entry.bound;
        }
        if (!std::isfinite(entry.position.x) || !std::isfinite(entry.position.z)) {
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

    // Counted into their cells; walking the candidates in registry order keeps each cell in it.
    cellStart.assign(static_cast<std::size_t>(columns * rows) + 1, 0);
    cellOf.resize(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const std::int64_t column = CellIndex(placed[i].position.x, gridX, gridPerUnit, columns);
        const std::int64_t row = CellIndex(placed[i].position.z, gridZ, gridPerUnit, rows);
        cellOf[i] = static_cast<std::uint32_t>(row * columns + column);
        ++cellStart[cellOf[i] + 1];
    }
    for (std::size_t i = 1; i < cellStart.size(); ++i) {
        cellStart[i] += cellStart[i - 1];
    }
    entries.resize(placed.size());
    std::vector<std::uint32_t> next(cellStart.begin(), cellStart.end() - 1);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        entries[next[cellOf[i]]++] = placed[i];
    }
    cellsPlacement = context.PlacementVersion();
    cellsActivity = context.ActivityVersion();
    cellsBuilt = true;
    ++buildCount;
    places = FreshPlaces();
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

bool DetectionIndex::FollowMoved() {
    // A query finds every cell its reach touches from any grid whose cells hold each unit where it
    // stands now, so the grid of the last build serves while every unit keeps its cell.
    const bool nodesMayBeGone = context.ActivityVersion() != cellsActivity;
    bool placeChanged = false;
    for (Entry& entry : loose) {
        const Engine::Node* node =
            nodesMayBeGone ? roster[entry.candidate].target->Transform().Get() : entry.node;
        if (node == nullptr || node->PlacementVersion() != entry.placement) {
            return false;
        }
    }
    for (Entry& entry : entries) {
        const Engine::Node* node =
            nodesMayBeGone ? roster[entry.candidate].target->Transform().Get() : entry.node;
        if (node == nullptr) {
            return false;
        }
        if (node->PlacementVersion() == entry.placement) {
            continue;
        }
        const glm::vec3 position = node->Position();
        if (!std::isfinite(position.x) || !std::isfinite(position.z) ||
            CellIndex(position.x, gridX, gridPerUnit, columns) !=
                CellIndex(entry.position.x, gridX, gridPerUnit, columns) ||
            CellIndex(position.z, gridZ, gridPerUnit, rows) !=
                CellIndex(entry.position.z, gridZ, gridPerUnit, rows)) {
            return false;
        }
        if (!SameFloat(position.x, entry.position.x) || !SameFloat(position.y, entry.position.y) ||
            !SameFloat(position.z, entry.position.z)) {
            entry.position = position;
            placeChanged = true;
        }
        entry.placement = node->PlacementVersion();
    }
    if (placeChanged) {
        places = FreshPlaces();
    }
    cellsPlacement = context.PlacementVersion();
    cellsActivity = context.ActivityVersion();  // every node of the build was just found alive
    return true;
}

void DetectionIndex::Examine(const Entry& entry, const DetectionQuery& query, std::uint32_t maskBits) {
    if (!Sees(entry.mask, maskBits, *query.masks)) {
        return;
    }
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

    // No candidate reaches farther than the largest bound plus the radius, and the horizontal
    // offset is never longer than the one the test measures. The margin covers rounding.
    const float reach = largestBound + query.radius;
    if (!(reach > 0.0f)) {
        return;
    }
    const double x = query.origin.x;
    const double z = query.origin.z;
    const double pad = static_cast<double>(reach) * (1.0 + 1e-5) + 1e-6 + (std::abs(x) + std::abs(z)) * 1e-12;
    if (!entries.empty() && std::isfinite(x) && std::isfinite(z) && std::isfinite(pad)) {
        const std::int64_t x0 = CellIndex(x - pad, gridX, gridPerUnit, columns);
        const std::int64_t x1 = CellIndex(x + pad, gridX, gridPerUnit, columns);
        const std::int64_t z0 = CellIndex(z - pad, gridZ, gridPerUnit, rows);
        const std::int64_t z1 = CellIndex(z + pad, gridZ, gridPerUnit, rows);
        for (std::int64_t row = z0; row <= z1; ++row) {
            // One row of cells is one run of entries.
            const std::uint32_t first = cellStart[static_cast<std::size_t>(row * columns + x0)];
            const std::uint32_t last = cellStart[static_cast<std::size_t>(row * columns + x1 + 1)];
            for (std::uint32_t i = first; i < last; ++i) {
                Examine(entries[i], query, maskBits);
            }
        }
    } else {
        for (const Entry& entry : entries) {  // a reach without bounds, or a detector nowhere
            Examine(entry, query, maskBits);
        }
    }
    for (const Entry& entry : loose) {
        Examine(entry, query, maskBits);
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
