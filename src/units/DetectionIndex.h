#pragma once

// The detectors' shared look-up of units by place, so that a frame in which every unit detects
// costs about as much as there are units rather than their square.
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "framework/ModelRef.h"
#include "platform/scene/Node.h"
#include "units/MaskType.h"

namespace Engine {
class Context;
class MoveLog;
class Node;
}  // namespace Engine

namespace TheGame::Models {
class Model;
class ModelRegistry;
}  // namespace TheGame::Models

namespace TheGame::Components {

class Mask;
class Target;

class DetectionIndex;

/// A detector's note of its last look at the index's cells: the units whose place passed, before
/// the checks that do not depend on place. A query that asks the same (origin, radius, kinds and
/// height rule, to the bit) of the same index while no unit's place there has changed takes the
/// note instead of looking again; anything else looks again and notes anew.
class DetectionMemo {
private:
    friend class DetectionIndex;
    const DetectionIndex* index = nullptr;
    std::uint64_t places = 0;  // the index's count of place changes the note was taken at
    glm::vec3 origin{0.0f};
    float radius = 0.0f;
    bool ignoreHeight = false;
    std::vector<MaskType> masks;
    std::vector<const void*> passed;  // the index's entries that passed
};

/// What a detector asks: the units of `masks` whose contact bound overlaps `radius` around
/// `origin`, leaving out the detector's own model. With a memo, the look at the cells is noted in
/// it and reused while it holds.
struct DetectionQuery {
    const Models::Model* self = nullptr;
    glm::vec3 origin{0.0f};
    const std::vector<MaskType>* masks = nullptr;
    float radius = 0.0f;
    bool ignoreHeight = false;
    DetectionMemo* memo = nullptr;
};

/// What one walk found: the passing models nearest first (equal distances in registry order), and
/// the distance of the passing model that comes last in the registry, when any passed.
struct DetectionResult {
    std::vector<Models::ModelRef<Models::Model>> around;
    std::optional<float> lastDistance;
};

/// What a detector's tick needs of a walk: the first of the list (when any passed) and the last
/// distance, without the list.
struct DetectionSummary {
    Models::ModelRef<Models::Model> nearest;  // empty unless asked for
    std::optional<float> lastDistance;
    bool Any() const { return lastDistance.has_value(); }
};

/// The context's one index of detectable units (`context.Service<DetectionIndex>()`): every Unit
/// of the registry with a Target and a Mask, bucketed by its kind and by its place on the ground in
/// square cells. A query looks only at the cells its reach touches, of the kinds it sees (at each unit
/// of a kind of only a few, such as the hero, wherever it stands), and gives
/// exactly what the literal walk of the registry gives (UnitDetector::WalkLiteral), to the last bit
/// of every distance.
///
/// It is built when a query first needs it and holds until the registry changes. The units' nodes
/// are watched for moves (Engine::MoveLog): when any node of the context is placed anew
/// (`Context::PlacementVersion`), the next query reads again the place of each unit whose node
/// moved, and of no other. A unit that leaves its cell is followed into its new one; only when many
/// have (or a watched node was destroyed, or more moved than reading every unit would cost) are the
/// buckets filled anew. So a unit moving its node in its own tick costs the next query what that
/// one unit costs, wherever it is. What can change without a move (a Target switched off, a view
/// destroyed) is read afresh by every query.
class DetectionIndex {
public:
    explicit DetectionIndex(Engine::Context& context);
    DetectionIndex(const DetectionIndex&) = delete;
    DetectionIndex& operator=(const DetectionIndex&) = delete;

    DetectionResult Query(const DetectionQuery& query);
    /// Query's list as the models themselves, gone ones left out, for a caller that reads them at
    /// once (models live and go on the main thread, between the calls of a frame); it costs no share
    /// of any model. Returns Query's last distance.
    std::optional<float> QueryModels(const DetectionQuery& query, std::vector<Models::Model*>& models);
    /// Query's last distance and, when asked for, the front of its list, for the price of neither
    /// the list nor its order.
    DetectionSummary Nearest(const DetectionQuery& query, bool needNearest = true);

    /// On at first. Off, detectors walk the whole registry as the rule is written; tests and
    /// benchmarks compare the two.
    bool Enabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    /// The side of a cell in world units (4 at first): about the reach of a typical detector, so
    /// that a query looks at a few cells. Takes effect at the next build; values not above 0 are
    /// ignored.
    double CellSize() const { return cellSize; }
    void SetCellSize(double value);

    /// How often the buckets were filled: once per change of the scene, not once per query.
    std::uint64_t BuildCount() const { return buildCount; }
    /// How often a query looked at the cells rather than at its memo.
    std::uint64_t LookCount() const { return lookCount; }

    /// The full 3D distance that orders detected units; the literal walk uses it too, so that both
    /// round alike.
    static float Distance(const glm::vec3& position, const glm::vec3& origin);

private:
    // A unit that can be detected, in registry order.
    struct Candidate {
        Models::ModelRef<Models::Model> ref;  // made once, copied into every result
        const Models::Model* model = nullptr;
        const Target* target = nullptr;
        int mask = 0;
        std::uint32_t kind = 0;  // the index of its mask in `kinds`
        // Where its entry is now (see Locate), and its entry in the cells, if it has one: kNowhere
        // for none.
        std::uint32_t at = 0;
        std::uint32_t home = 0;
    };
    // What a query reads of every unit in the cells it looks at; its components are read only for
    // those that pass the test of place.
    struct Entry {
        glm::vec3 position{0.0f};
        float bound = 0.0f;
        int mask = 0;
        std::uint32_t candidate = 0;
        const Models::Model* model = nullptr;
        const Target* target = nullptr;
        // The unit's node and its placement count when `position` was read; the node is followed
        // only while no node can have been destroyed since the build.
        const Engine::Node* node = nullptr;
        std::uint64_t placement = 0;
        std::uint32_t bucket = 0;  // kind and cell
        // A unit that left its cell after the build is looked for among the strays of its new cell;
        // its entry in the cells, and a stray it left, stay where they are, marked away.
        bool away = false;
        std::int32_t nextStray = -1;      // the next stray of the same bucket
        std::int32_t nextKindStray = -1;  // the next stray of the same kind
    };
    struct Measured {
        const Models::ModelRef<Models::Model>* ref;
        float distance;
    };

    void Refresh();
    void Collect(const DetectionQuery& query);
    /// The look at the cells: every entry whose place passes, into `passed`.
    void Look(const DetectionQuery& query);
    void SortNearestFirst();
    bool PendingResolved() const;
    void BuildRoster();
    void BuildCells();
    /// Reads again the units that moved; false when one lost its node or has no place on the
    /// ground, or too many left their cells, which only a new build can take in.
    bool FollowMoved();
    /// FollowMoved through the move log: the units it names.
    bool FollowLogged();
    /// FollowMoved without it: every unit.
    bool FollowAll();
    /// Takes in that the unit of `entry` now stands at `position`, read at placement count
    /// `placement`; false when only a build can.
    bool Follow(Entry& entry, const glm::vec3& position, std::uint64_t placement, bool& placeChanged);
    Entry& Locate(std::uint32_t at);
    std::uint32_t BucketOf(std::uint32_t kind, const glm::vec3& position) const;
    void Examine(const Entry& entry, const DetectionQuery& query);
    /// Whether `memo` noted a look that `query` would repeat exactly now.
    bool Holds(const DetectionMemo& memo, const DetectionQuery& query) const;
    void Note(DetectionMemo& memo, const DetectionQuery& query) const;

    Engine::Context& context;
    Models::ModelRegistry& registry;
    Engine::MoveLog& moves;
    bool enabled = true;
    double cellSize = 4.0;

    std::vector<Candidate> roster;
    std::vector<int> kinds;  // the masks of the candidates, each once
    // Units that may yet become candidates: not yet built, or whose Target has not had its OnInit.
    std::vector<const Models::Model*> pending;
    std::uint64_t rosterVersion = 0;
    bool rosterBuilt = false;
    // The candidates' nodes, watched by `moves`, and which candidate each is; one node shared by
    // two candidates leaves the index to read every unit.
    std::vector<Engine::NodeRef> watched;
    std::unordered_map<const Engine::Node*, std::uint32_t> candidateOf;
    bool nodesShared = false;

    // The buckets: one for each kind and cell, kind by kind, each kind's cells row by row; bucket i
    // holds entries[bucketStart[i] .. bucketStart[i + 1]), in registry order.
    std::vector<Entry> entries;
    std::vector<std::uint32_t> bucketStart;
    std::vector<std::uint32_t> bucketOf;        // while building
    std::vector<Entry> strays;                  // units that left their cell since the build
    std::vector<std::int32_t> strayHead;        // of each bucket, or -1; empty while there are none
    std::vector<std::int32_t> kindStrayHead;    // of each kind, or -1
    std::vector<std::uint32_t> kindStrayCount;  // of each kind, those marked away included
    double gridX = 0.0;                         // the corner of cell 0
    double gridZ = 0.0;
    double gridCell = 4.0;      // the cell size of this build, grown when the ground is too wide
    double gridPerUnit = 0.25;  // its inverse, which CellIndex multiplies by
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    std::vector<Entry> loose;  // not placed on a number; every query looks at them
    float largestBound = 0.0f;
    std::uint64_t cellsPlacement = 0;
    std::uint64_t cellsActivity = 0;  // while it holds, every node alive at the build still is
    bool cellsBuilt = false;
    std::uint64_t buildCount = 0;
    // Moves on at every build and whenever a unit of the cells is found at another place (to the
    // bit): what a look at the cells finds depends on nothing else of the index. Unique among all
    // indexes, so that a memo never takes another index's state for its own.
    std::uint64_t places = 0;
    std::uint64_t lookCount = 0;

    std::vector<const Entry*> passed;  // reused by every query
    std::vector<Measured> measured;
    std::vector<std::uint32_t> seenKinds;  // reused by every look
};

}  // namespace TheGame::Components
