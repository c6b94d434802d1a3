#pragma once

// The small bars over the units that have health: one bar per unit, made from a template under the
// user-interface view, standing above the unit's place on the screen every rendered frame.
#include <utility>
#include <vector>

#include "framework/Component.h"
#include "framework/ModelRef.h"
#include "platform/core/Ref.h"
#include "platform/render/Color.h"
#include "platform/scene/Template.h"

namespace Engine {
class Camera;
class Image;
class Node;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Models {
class Model;
}

namespace TheGame::Components {

/// Each unit's Health asks for its bar once, when its model becomes ready (CreateBar). Every frame
/// each bar's node goes to the unit's projected screen point through `mainCamera`, `barOffset` screen
/// units higher, at the same depth.
///
/// What a bar shows: the unit's health as a share of its maximum, as the fill of the Image on the bar
/// template's node with id "fill" (or on its root when there is none); the bar is hidden while the
/// unit is dead, and it is destroyed, and forgotten, once the unit's view is gone. The player's hero
/// (mask Player) gets a bar `playerBarScale` times as large, its fill in `playerBarColor`; the
/// others keep the template's colour, so that whose bar is whose reads at a glance in a melee.
class UI_UnitBars : public Component {
public:
    /// The id, inside the bar template, of the node whose Image shows the health.
    static constexpr const char* kFillId = "fill";

    UI_UnitBars() = default;
    UI_UnitBars(Engine::TemplateHandle testBar, Engine::Ref<Engine::Camera> mainCamera, float barOffset)
        : testBar(std::move(testBar)), mainCamera(mainCamera), barOffset(barOffset) {}

    /// A bar over `targetModel`, made under this component's own view; a model that has one
    /// already gets no second.
    void CreateBar(Models::Model& targetModel);

    /// The bar over a model; null when it has none (or it is gone).
    Engine::Node* BarOf(const Models::Model& targetModel) const;
    std::size_t BarCount() const { return spawnedBars.size(); }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override {}
    void OnUpdate(float deltaTime) override;

private:
    struct Bar {
        Models::ModelRef<Models::Model> model;
        Engine::Ref<Engine::Node> node;
        Engine::Ref<Engine::Image> fill;
    };

    Engine::TemplateHandle testBar;
    Engine::Ref<Engine::Camera> mainCamera;
    float barOffset = 0.0f;
    Engine::Color playerBarColor{0.25f, 0.85f, 0.35f, 1.0f};
    float playerBarScale = 1.4f;
    /// In the order the bars were made, so that every run places them in the same order.
    std::vector<Bar> spawnedBars;
};

}  // namespace TheGame::Components
