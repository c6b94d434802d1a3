#pragma once

// Senses nearby units without physics: every rendered frame it keeps the units of its kinds whose
// contact bound overlaps its radius, nearest first, and holds one sticky closest target.
#include <memory>
#include <optional>
#include <vector>

#include "framework/Component.h"
#include "framework/Model.h"
#include "framework/ModelRef.h"
#include "framework/Unit.h"
#include "platform/core/Ref.h"
#include "platform/reactive/Observable.h"
#include "units/DetectionIndex.h"
#include "units/MaskType.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

/// The detection query (Around) is not a stored list: every walk, by the detector or by a reader,
/// looks at the registry, positions, masks and flags of that moment. A model passes when it is a
/// Unit other than the detector's own, has a Target and a Mask, its mask is one of
/// `detectionMasks`, its Target is active and overlaps `detectionRadius` around the detector.
/// Passing models come nearest first by full 3D distance; equal distances keep registry order.
///
/// The closest target is chosen only when there is none and dropped only when nothing at all is
/// detected: while anything is detected it stays, even if it left the range, died or was passed
/// by a nearer unit.
class UnitDetector : public Component {
public:
    using UnitRef = Models::ModelRef<Models::Unit>;
    using ModelList = std::vector<Models::ModelRef<Models::Model>>;

    UnitDetector() = default;
    UnitDetector(bool ignoreHeight, std::vector<MaskType> detectionMasks, float detectionRadius)
        : ignoreHeight(ignoreHeight),
          detectionMasks(std::move(detectionMasks)),
          detectionRadius(detectionRadius) {}

    /// The current target; empty at first. Subscribers hear of every change.
    Engine::Observable<UnitRef> ClosestTarget;

    /// The detected models, nearest first, walked afresh on each call; absent before the first
    /// detection tick. Each walk also updates CurrentDistance.
    std::optional<ModelList> Around();
    /// The models of the same walk, gone ones left out, for a caller that reads them at once and
    /// keeps none (a model can go between frames): what Around gives, without references to keep.
    /// False, and nothing, while Around is absent.
    bool AroundNow(std::vector<Models::Model*>& models);
    bool IsAroundAvailable() const { return aroundAvailable; }
    /// The distance the last walk measured for the last passing model in registry order (so, with
    /// one passing model, its distance); kept when nothing passed; 0 before any.
    float CurrentDistance() const { return currentDistance; }

    /// One walk of the query that leaves CurrentDistance alone, through the context's shared
    /// DetectionIndex, or the literal way: every model of the registry in turn, as the rule is
    /// written. The index must give exactly what the literal walk gives; Around uses the index
    /// unless it is switched off.
    DetectionResult WalkIndexed() const;
    DetectionResult WalkLiteral() const;

    /// The components of exactly type T of the models in Around, in Around order; false (and
    /// nothing) when there are none or Around is absent.
    template <typename T>
    bool HasDetected(std::vector<std::shared_ptr<T>>& result);

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;
    void OnUpdate(float deltaTime) override;

private:
    /// One walk, which also updates CurrentDistance.
    ModelList Walk();
    DetectionQuery Query(const Models::Model& self, const Engine::Node& own) const;

    bool ignoreHeight = false;
    std::vector<MaskType> detectionMasks;
    float detectionRadius = 0.0f;
    bool aroundAvailable = false;
    float currentDistance = 0.0f;
    Engine::Ref<Engine::Node> transform;
    // The context's service, taken in OnInit; used only while `transform` is alive, and a context
    // keeps its services until after its last node is gone.
    DetectionIndex* index = nullptr;
    // The last look at the index's cells: the tick and the readers of the same frame often ask
    // the very same before anything moved.
    mutable DetectionMemo scan;
};

template <typename T>
bool UnitDetector::HasDetected(std::vector<std::shared_ptr<T>>& result) {
    result.clear();
    std::vector<Models::Model*> around;
    if (!AroundNow(around)) {
        return false;
    }
    for (const Models::Model* model : around) {
        if (std::shared_ptr<T> component = model->GetShared<T>()) {
            result.push_back(std::move(component));
        }
    }
    return !result.empty();
}

}  // namespace TheGame::Components
