#pragma once

// The upgrade panel the hero sees while he stands at an upgrade point: four rows (power, speed, stack,
// income), each with its level, the price of the next one and a button that buys it for coins.
#include <glm/vec2.hpp>
#include <string>
#include <utility>
#include <vector>

#include "framework/Component.h"
#include "platform/core/Ref.h"
#include "platform/reactive/Observable.h"
#include "platform/render/Color.h"
#include "platform/scene/Node.h"
#include "platform/scene/Template.h"
#include "platform/ui/Button.h"

namespace Engine {
class TypeRegistry;
}

class UI_UpgradeElement;

namespace TheGame::Components {

/// The rows are made once, in OnInit, from `elementTemplate` under `elementPanel`, row i placed
/// `elementSpacing` × i (screen units) from the panel's own place, and the panel starts hidden.
///
/// A purchase costs coins. A press on a row's button raises that upgrade level by one (with forced
/// notification, so health, outfit and speed follow at once) and takes the new level's Price from
/// the balance, only while the level is below the top of its table and the balance covers the
/// price; a button is interactable exactly then, and every change of the balance refreshes all four
/// buttons. Each press, taken or not, ends with a save; so does each row's refresh while the panel is
/// built (four saves).
///
/// The first row that shows a level above 0 (bought or loaded) sets the saved `firstUpgraded`,
/// publishes NavigateToSpawn and hides the tutorial pointer `tutor`, which Show shows until then.
class UI_UpgradePanel : public Component {
public:
    /// The rows' titles, in the order of the rows.
    static constexpr const char* kTitles[4] = {"POWER", "SPEED", "STACK", "INCOME"};

    UI_UpgradePanel() = default;
    UI_UpgradePanel(Engine::TemplateHandle elementTemplate, std::vector<std::string> elementIcons,
                    Engine::NodeRef elementPanel, Engine::Color activeColor,
                    Engine::Ref<Engine::Button> closeButton, Engine::NodeRef tutor)
        : elementTemplate(std::move(elementTemplate)),
          elementIcons(std::move(elementIcons)),
          elementPanel(elementPanel),
          activeColor(activeColor),
          closeButton(closeButton),
          tutor(tutor) {}

    /// Shows the panel, and the tutorial pointer until the first upgrade.
    void Show();
    /// Hides the panel; the pointer is left as it is.
    void Hide();

    /// Whether the panel is open (its rows' parent shown); follows Show and Hide. Tools observe it.
    Engine::Observable<bool> IsShown{false};

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    /// One of the four upgrades: which saved level and which table a row stands for.
    enum class Kind { Power, Speed, Stack, Income };

    void Fill();
    /// Buys the next level of `kind` unless `refreshOnly`, then refreshes the row and saves.
    void OnUpgrade(const Engine::Ref<UI_UpgradeElement>& element, Kind kind, bool refreshOnly);
    /// The button's interactable flag for the level and balance of this moment.
    void RefreshButton(const Engine::Ref<UI_UpgradeElement>& element, Kind kind);
    Engine::Observable<int>& Level(Kind kind) const;
    /// Rows in the table of `kind`, and the Price of one of them.
    int RowCount(Kind kind) const;
    int Price(Kind kind, int row) const;
    void Warn(const std::string& problem);

    Engine::TemplateHandle elementTemplate;
    std::vector<std::string> elementIcons;
    Engine::NodeRef elementPanel;
    Engine::Color activeColor;
    Engine::Ref<Engine::Button> closeButton;
    Engine::NodeRef tutor;
    glm::vec2 elementSpacing{0.0f, -120.0f};
    bool warned = false;
};

}  // namespace TheGame::Components
