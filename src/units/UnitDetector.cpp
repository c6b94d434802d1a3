/*
 * Finds the units around a node and turns what it finds into lists for readers and one held
 * target. OnInit takes the view's node and the shared index. Each walk then goes through the index
 * when it is switched on, or else over the other models one by one. The first update with a live
 * node opens Around and AroundNow, which refuse until then. Updates and readers share
 * currentDistance, which a walk overwrites only when it measured something.
 */
#include "units/UnitDetector.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/Mask.h"
#include "units/Target.h"

namespace TheGame::Components {

void UnitDetector::OnInit() {
    transform = Engine::Ref<Engine::Node>(ViewNode());
    index = &GetContext().Service<DetectionIndex>();
}

// The query borrows the model, the mask list and the memo by address, so it must be used up while
// this detector and the model are alive; the callers here pass it straight to the index.
DetectionQuery UnitDetector::Query(const Models::Model& self, const Engine::Node& own) const {
    DetectionQuery query;
    query.self = &self;
    query.origin = own.Position();
    query.masks = &detectionMasks;
    query.radius = detectionRadius;
    query.ignoreHeight = ignoreHeight;
    query.memo = &scan;
    return query;
}

DetectionResult UnitDetector::WalkIndexed() const {
    const Models::Model* self = GetModel();
    const Engine::Node* own = transform.Get();
    if (self == nullptr || own == nullptr || index == nullptr) {
        return {};
    }
    return index->Query(Query(*self, *own));
}

DetectionResult UnitDetector::WalkLiteral() const {
    DetectionResult result;
    const Models::Model* self = GetModel();
    const Engine::Node* own = transform.Get();
    if (self == nullptr || own == nullptr) {
        return result;
    }
    const glm::vec3 origin = own->Position();

    struct Passed {
        Models::Model* model;
        float distance;
    };
    std::vector<Passed> passed;
    for (Models::Model* model : self->Others()) {
        // The exact dynamic type is compared, so a class derived from Unit would be left out too.
        // OnUpdate relies on this when it casts a found model to Unit.
        if (typeid(*model) != typeid(Models::Unit)) {
            continue;  // user-interface models are never detected
        }
        Target* target = nullptr;
        Mask* mask = nullptr;
        // The order matters: both lookups must succeed before their pointers are used, and the
        // overlap test comes last because the distance below needs the view node it has checked.
        if (!model->TryGet(target) || !model->TryGet(mask) || !mask->IsValid(detectionMasks) ||
            !target->IsActive() || !target->IsOverlap(origin, detectionRadius, ignoreHeight)) {
            continue;
        }
        // The overlap test has just seen the target's view node alive.
        const float distance = DetectionIndex::Distance(target->Transform()->Position(), origin);
        // Overwritten by each passing model before the sort. Distances 4, 9 and 6 in registry
        // order leave 6 here, while the sorted list starts with the model at 4.
        result.lastDistance = distance;
        passed.push_back({model, distance});
    }
    std::stable_sort(passed.begin(), passed.end(),
                     [](const Passed& a, const Passed& b) { return a.distance < b.distance; });
    result.around.reserve(passed.size());
    for (const Passed& p : passed) {
        result.around.emplace_back(p.model);
    }
    return result;
}

UnitDetector::ModelList UnitDetector::Walk() {
    // Before OnInit the index is null, so the literal walk is taken; it finds no node and returns
    // an empty result.
    DetectionResult result = index != nullptr && index->Enabled() ? WalkIndexed() : WalkLiteral();
    if (result.lastDistance) {
        currentDistance = *result.lastDistance;
    }
    // A member of a local is not moved implicitly on return; without the move the whole list would
    // be copied.
    return std::move(result.around);
}

std::optional<UnitDetector::ModelList> UnitDetector::Around() {
    if (!aroundAvailable) {
        return std::nullopt;
    }
    return Walk();
}

bool UnitDetector::AroundNow(std::vector<Models::Model*>& models) {
    // Cleared before the early return, so a reused vector never shows models from an earlier call.
    models.clear();
    if (!aroundAvailable) {
        return false;
    }
    const Models::Model* self = GetModel();
    const Engine::Node* own = transform.Get();
    std::optional<float> lastDistance;
    if (index != nullptr && index->Enabled()) {
        if (self != nullptr && own != nullptr) {
            lastDistance = index->QueryModels(Query(*self, *own), models);
        }
    } else {
        DetectionResult result = WalkLiteral();
        lastDistance = result.lastDistance;
        for (const auto& ref : result.around) {
            if (Models::Model* model = ref.Get()) {
                models.push_back(model);
            }
        }
    }
    if (lastDistance) {
        currentDistance = *lastDistance;
    }
    // True means only that detection has begun; the list may still be empty, as when nothing
    // passed or the view is gone.
    return true;
}

void UnitDetector::OnUpdate(float /*deltaTime*/) {
    const Engine::Node* own = transform.Get();
    // Without a node the tick ends before touching anything, so the target held so far stays.
    if (own == nullptr) {
        return;
    }
    // Set before ClosestTarget can change, so a subscriber that calls Around in response already
    // gets a list.
    aroundAvailable = true;
    // The tick needs only the front of the walk and whether there is one.
    DetectionSummary walked;
    if (index != nullptr && index->Enabled()) {
        // The nearest model matters only when a target has to be chosen; with a live one held, it
        // is enough to know whether anything passed.
        const bool needNearest = !ClosestTarget.Value();
        const Models::Model* self = GetModel();
        walked = self != nullptr ? index->Nearest(Query(*self, *own), needNearest) : DetectionSummary{};
    } else if (DetectionResult result = WalkLiteral(); !result.around.empty()) {
        walked.nearest = result.around.front();
        walked.lastDistance = result.lastDistance;
    }
    if (walked.lastDistance) {
        currentDistance = *walked.lastDistance;
    }
    // A target whose model is gone counts as none.
    if (!ClosestTarget.Value()) {
        if (walked.Any()) {
            ClosestTarget.SetValue(UnitRef(static_cast<Models::Unit*>(walked.nearest.Get())));
        } else if (!ClosestTarget.Value().Empty()) {
            // Empty tells a reference that never held a model from one whose model has gone. Once
            // the empty reference is stored, later ticks skip this branch, so the loss is
            // announced once.
            ClosestTarget.SetValue(UnitRef());  // tell subscribers the gone target is dropped
        }
        return;
    }
    // With target A out of range and B still inside, A stays. When B leaves too, A is dropped, and
    // a later tick picks the nearest unit it finds.
    if (!walked.Any()) {
        ClosestTarget.SetValue(UnitRef());
    }
}

void UnitDetector::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UnitDetector>("UnitDetector")
        .Field("ignoreHeight", &UnitDetector::ignoreHeight)
        .Doc("Detect by the distance along the ground only, at any height.")
        .Field("detectionMasks", &UnitDetector::detectionMasks)
        .Doc("The kinds of units this detector finds.")
        .Range(0, 8)
        .Field("detectionRadius", &UnitDetector::detectionRadius)
        .Doc("How far it finds them.");
}

}  // namespace TheGame::Components
