/*
 * Makes one bar per unit and keeps it matched to that unit. CreateBar instantiates the template
 * and records the model, the bar's node and its fill image together in one list. OnUpdate then
 * walks that list every frame, copying health and position from unit to bar, and drops the entries
 * whose unit view or bar node has gone. Nothing else removes an entry.
 */
#include "ui/UI_UnitBars.h"

#include <algorithm>

#include "combat/Health.h"
#include "framework/Model.h"
#include "platform/core/Context.h"
#include "platform/render/Camera.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Widget.h"
#include "units/Mask.h"

namespace TheGame::Components {

namespace {

// Searches depth first, starting with the node itself, and returns the first match, or null when
// the whole subtree has none.
Engine::Node* FindById(Engine::Node& node, std::string_view id) {
    if (node.SceneId() == id) {
        return &node;
    }
    for (Engine::Node* child : node.Children()) {
        if (Engine::Node* found = FindById(*child, id)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

void UI_UnitBars::CreateBar(Models::Model& targetModel) {
    Engine::Node* own = ViewNode();
    // A request without a view or a template is dropped, not queued, so the caller gets no bar
    // unless it asks again.
    if (own == nullptr || !testBar || BarOf(targetModel) != nullptr) {
        return;
    }
    Engine::Node& made =
        GetContext().Instantiate(*testBar, own->Position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), own);
    Engine::Node* fillNode = FindById(made, kFillId);
    // Without a node of that id the root's own image serves as the fill; it may be null, and the
    // bar then moves but shows no health.
    Engine::Image* fill = (fillNode != nullptr ? fillNode : &made)->GetBehaviour<Engine::Image>();
    // The hero's bar stands out from the others: larger, in the player's colour.
    Mask* mask = nullptr;
    if (targetModel.TryGet(mask) && mask->Is(MaskType::Player)) {
        for (Engine::Widget* widget :
             {made.GetBehaviour<Engine::Widget>(),
              fillNode != nullptr ? fillNode->GetBehaviour<Engine::Widget>() : nullptr}) {
            if (widget != nullptr) {
                // The frame and the fill are scaled separately to stay in proportion: at 1.4 a
                // width of 100 becomes 140.
                widget->SetSize(widget->Size() * playerBarScale);
            }
        }
        if (fill != nullptr) {
            fill->SetColor(playerBarColor);
        }
    }
    spawnedBars.push_back(Bar{Models::ModelRef<Models::Model>(&targetModel), Engine::NodeRef(&made),
                              Engine::Ref<Engine::Image>(fill)});
}

// Also gives null for an entry whose node is gone but which OnUpdate has not yet dropped.
Engine::Node* UI_UnitBars::BarOf(const Models::Model& targetModel) const {
    for (const Bar& bar : spawnedBars) {
        if (bar.model.Get() == &targetModel) {
            return bar.node.Get();
        }
    }
    return nullptr;
}

void UI_UnitBars::OnUpdate(float /*deltaTime*/) {
    const Engine::Camera* camera = mainCamera.Get();
    // The predicate does the frame's work as well as the choice: true drops the entry, false keeps
    // it.
    std::erase_if(spawnedBars, [&](const Bar& bar) {
        const Models::Model* unit = bar.model.Get();
        const Engine::Node* unitNode = unit != nullptr ? unit->ViewNode() : nullptr;
        Engine::Node* node = bar.node.Get();
        if (unitNode == nullptr) {
            // The unit's view is gone (a delivered body): its bar goes with it.
            if (node != nullptr) {
                node->Destroy();
            }
            return true;
        }
        if (node == nullptr) {
            return true;
        }
        Health* health = nullptr;
        if (unit->TryGet(health)) {
            // A dead unit's bar is only switched off, so it comes back if the unit stops being
            // dead.
            node->SetActive(!health->Dead());
            if (Engine::Image* fill = bar.fill.Get()) {
                // 30 of 100 fills 0.3; a maximum of 0 or less empties the bar instead of dividing
                // by it.
                const int maximum = health->InitialHealth();
                fill->SetFillAmount(maximum > 0 ? static_cast<float>(health->CurrentHealth.Value()) /
                                                      static_cast<float>(maximum)
                                                : 0.0f);
            }
        }
        // Without a camera the bars stay where they are, but their health still updates.
        if (camera != nullptr) {
            const glm::vec3 screen = camera->WorldToScreenPoint(unitNode->Position());
            // The offset is added after the projection, so the gap on the screen is the same at
            // any distance: a point at height 300 with an offset of 40 gives 340.
            node->SetPosition(screen + glm::vec3(0.0f, 1.0f, 0.0f) * barOffset);
        }
        return false;
    });
}

void UI_UnitBars::Describe(Engine::TypeRegistry& registry) {
    registry.Component<UI_UnitBars>("UI_UnitBars")
        .Field("testBar", &UI_UnitBars::testBar)
        .Doc("The bar's template (templates/unit_bar.json) put over every unit with health.")
        .Required()
        .Field("mainCamera", &UI_UnitBars::mainCamera)
        .Doc("The camera the bars are projected through.")
        .Required()
        .Field("barOffset", &UI_UnitBars::barOffset)
        .Doc("How high above a unit its bar floats.");
}

}  // namespace TheGame::Components
