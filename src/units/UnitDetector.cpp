#include "units/UnitDetector.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/Mask.h"
#include "units/Target.h"

namespace TheGame::Components {

void UnitDetector::OnInit() {
    transform = Engine::NodeRef(ViewNode());
}

UnitDetector::ModelList UnitDetector::Walk() {
    ModelList found;
    const Models::Model* self = GetModel();
    const Engine::Node* own = transform.Get();
    if (self == nullptr || own == nullptr) {
        return found;
    }
    const glm::vec3 origin = own->Position();

    struct Passed {
        Models::Model* model;
        float distance;
    };
    std::vector<Passed> passed;
    for (Models::Model* model : self->Others()) {
        if (typeid(*model) != typeid(Models::Unit)) {
            continue;  // user-interface models are never detected
        }
        Target* target = nullptr;
        Mask* mask = nullptr;
        if (!model->TryGet(target) || !model->TryGet(mask) || !mask->IsValid(detectionMasks) ||
            !target->IsActive() || !target->IsOverlap(origin, detectionRadius, ignoreHeight)) {
            continue;
        }
        // The overlap test has just seen the target's view node alive.
        const float distance = glm::length(target->Transform()->Position() - origin);
        currentDistance = distance;
        passed.push_back({model, distance});
    }
    std::stable_sort(passed.begin(), passed.end(),
                     [](const Passed& a, const Passed& b) { return a.distance < b.distance; });
    found.reserve(passed.size());
    for (const Passed& p : passed) {
        found.emplace_back(p.model);
    }
    return found;
}

std::optional<UnitDetector::ModelList> UnitDetector::Around() {
    if (!aroundAvailable) {
        return std::nullopt;
    }
    return Walk();
}

void UnitDetector::OnUpdate(float /*deltaTime*/) {
    if (!transform.Alive()) {
        return;
    }
    aroundAvailable = true;
    // A target whose model is gone counts as none.
    if (!ClosestTarget.Value()) {
        const ModelList around = Walk();
        if (!around.empty()) {
            ClosestTarget.SetValue(UnitRef(static_cast<Models::Unit*>(around.front().Get())));
        } else if (!ClosestTarget.Value().Empty()) {
            ClosestTarget.SetValue(UnitRef());  // tell subscribers the gone target is dropped
        }
        return;
    }
    if (Walk().empty()) {
        ClosestTarget.SetValue(UnitRef());
    }
}

void UnitDetector::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UnitDetector>("UnitDetector")
        .Field("ignoreHeight", &UnitDetector::ignoreHeight)
        .Field("detectionMasks", &UnitDetector::detectionMasks)
        .Range(0, 8)
        .Field("detectionRadius", &UnitDetector::detectionRadius);
}

}  // namespace TheGame::Components
