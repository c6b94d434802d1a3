/*
 * Points a guide arrow at a goal picked by message. Each of the four messages hands Track a
 * condition, and Track passes the first matching model to ShowAt, which stores its node in
 * CurrentTarget and shows the arrow. From then on OnUpdate turns the arrow to that node until the
 * navigator's own node is close enough, when Hide clears the target and the updates go idle.
 */
#include "ui/Navigator.h"

#include <glm/glm.hpp>

#include "combat/Spawn.h"
#include "framework/Messages.h"
#include "framework/Model.h"
#include "platform/core/Context.h"
#include "platform/scenedata/TypeRegistry.h"
#include "units/Mask.h"

namespace TheGame::Components {

namespace {

bool HasMask(const Models::Model& model, MaskType type) {
    Mask* mask = nullptr;
    return model.TryGet(mask) && mask->Is(type);
}

}  // namespace

void Navigator::OnInit() {
    GetContext().GetLog().Write("In");
    Subscribe<Messages::NavigateToSpawn>([this](const Messages::NavigateToSpawn&) {
        Track([](const Models::Model& model) {
            Spawn* spawn = nullptr;
            // An inactive spawn is passed over, so the arrow goes to the first one still active.
            return model.TryGet(spawn) && spawn->IsActive();
        });
    });
    Subscribe<Messages::NavigateToBoss>([this](const Messages::NavigateToBoss&) {
        Track([](const Models::Model& model) { return HasMask(model, MaskType::Skyscraper); });
    });
    Subscribe<Messages::NavigateToPolice>([this](const Messages::NavigateToPolice&) {
        Track([](const Models::Model& model) { return HasMask(model, MaskType::UnstackPoint); });
    });
    Subscribe<Messages::NavigateToHome>([this](const Messages::NavigateToHome&) {
        Track([](const Models::Model& model) { return HasMask(model, MaskType::UpgradePoint); });
    });
}

void Navigator::Track(const std::function<bool(const Models::Model&)>& condition) {
    GetContext().GetLog().Write("1");
    Models::Model* self = GetModel();
    if (self == nullptr) {
        return;
    }
    // The order of Others decides, not distance, and the search stops at the first match; with no
    // match the earlier target and the arrow stay as they are.
    for (Models::Model* other : self->Others()) {
        // A model whose view is gone stays in the registry; it is nowhere to point at.
        if (other->ViewNode() != nullptr && condition(*other)) {
            ShowAt(*other);
            return;
        }
    }
}

void Navigator::ShowAt(Models::Model& targetModel) {
    CurrentTarget.SetValue(Engine::NodeRef(targetModel.ViewNode()));
    if (Engine::Node* node = arrow.Get()) {
        node->Show();
    }
}

void Navigator::Hide() {
    CurrentTarget.SetValue(Engine::NodeRef());
    if (Engine::Node* node = arrow.Get()) {
        node->Hide();
    }
}

void Navigator::OnUpdate(float deltaTime) {
    (void)deltaTime;
    const Engine::Node* target = CurrentTarget.Value().Get();
    if (target == nullptr) {
        return;
    }
    const glm::vec3 goal = target->Position();
    if (Engine::Node* node = arrow.Get()) {
        node->LookAt(goal, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    const Engine::Node* own = ViewNode();
    // The distance is measured in three dimensions from this model's own view, not from the arrow,
    // so a difference in height counts too; a goal at exactly kArrivalDistance is not yet reached.
    if (own != nullptr && glm::length(own->Position() - goal) < kArrivalDistance) {
        Hide();
    }
}

void Navigator::Describe(Engine::TypeRegistry& registry) {
    registry.Component<Navigator>("Navigator")
        .Field("arrow", &Navigator::arrow)
        .Doc("The guide arrow pointed at the current goal.")
        .Required();
}

}  // namespace TheGame::Components
