/*
 * Sells upgrades: it builds four rows from a template and links each to one upgrade kind. The
 * levels and coins live in the shared progress data and the prices in the game configuration, so
 * the panel keeps no copy of either. Fill makes the rows, and a press goes to OnUpgrade, which
 * buys if it can and then redraws the row from the data. A change of the balance reaches
 * RefreshButton for every row, so a purchase in one can disable the buttons of the others.
 */
#include "ui/UI_UpgradePanel.h"

#include <algorithm>
#include <glm/glm.hpp>

#include "framework/Messages.h"
#include "platform/core/Context.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "ui/UI_UpgradeElement.h"

namespace TheGame::Components {

namespace {

template <typename Row>
int PriceIn(const std::vector<Row>& table, int row) {
    // The negative test comes before the cast, which would turn -1 into a huge index. An unknown
    // row costs 0, so callers must check the range themselves.
    if (row < 0 || static_cast<std::size_t>(row) >= table.size()) {
        return 0;
    }
    return table[static_cast<std::size_t>(row)].Price;
}

void SetText(const Engine::Ref<Engine::TextLabel>& label, std::string text) {
    if (Engine::TextLabel* l = label.Get()) {
        l->SetText(std::move(text));
    }
}

}  // namespace

void UI_UpgradePanel::OnInit() {
    // The rows are built once, here; Show and Hide later only switch the panel's visibility.
    Fill();
    Hide();
    if (Engine::Button* close = closeButton.Get()) {
        AddClickListener(*close, [this] { Hide(); });
    }
}

void UI_UpgradePanel::Show() {
    // The hint appears only until the first upgrade is bought; OnUpgrade hides it then.
    if (!Data::DataManager::Current(GetContext()).firstUpgraded.Value()) {
        if (Engine::Node* pointer = tutor.Get()) {
            pointer->Show();
        }
    }
    if (Engine::Node* panel = elementPanel.Get()) {
        panel->Show();
    }
    // Set after the node is shown, so observers of the flag find the panel already visible.
    IsShown.SetValue(true);
}

void UI_UpgradePanel::Hide() {
    if (Engine::Node* panel = elementPanel.Get()) {
        panel->Hide();
    }
    IsShown.SetValue(false);
}

void UI_UpgradePanel::Fill() {
    Engine::Node* panel = elementPanel.Get();
    if (panel == nullptr || !elementTemplate || ViewNode() == nullptr) {
        return;
    }
    Engine::Context& context = GetContext();
    // The order ties everything together by index: row i takes kind i, icon i and title i.
    constexpr Kind kinds[4] = {Kind::Power, Kind::Speed, Kind::Stack, Kind::Income};
    std::vector<Engine::Ref<UI_UpgradeElement>> rows;
    for (std::size_t i = 0; i < 4; ++i) {
        // With a spacing of (0, -120) the rows sit at 0, -120, -240 and -360 from the panel's
        // position.
        const glm::vec3 offset(elementSpacing * static_cast<float>(i), 0.0f);
        Engine::Node& made =
            context.Instantiate(*elementTemplate, panel->Position() + offset, panel->Rotation(), panel);
        auto* element = made.GetBehaviour<UI_UpgradeElement>();
        if (element == nullptr) {
            Warn("\"" + elementTemplate->Name() +
                 "\" has no UI_UpgradeElement on its root; the row is left empty");
        }
        // A null element is stored too, so that the later rows keep their index and with it their
        // kind, icon and title.
        rows.emplace_back(element);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        UI_UpgradeElement* element = rows[i].Get();
        if (element == nullptr) {
            continue;
        }
        if (Engine::Image* icon = element->Icon.Get(); icon != nullptr && i < elementIcons.size()) {
            icon->SetOverrideSprite(elementIcons[i]);
        }
    }
    Data::Data& data = Data::DataManager::Current(context);
    for (std::size_t i = 0; i < 4; ++i) {
        UI_UpgradeElement* element = rows[i].Get();
        if (element == nullptr) {
            continue;
        }
        // The callbacks keep this reference and not the raw pointer, so a row destroyed later is
        // found to be gone when they run.
        const Engine::Ref<UI_UpgradeElement> row = rows[i];
        const Kind kind = kinds[i];
        if (Engine::Button* button = element->ActivationButton.Get()) {
            AddClickListener(*button, [this, row, kind] { OnUpgrade(row, kind, false); });
        }
        // What the balance buys changes with every coin earned or spent.
        Subscribe(data.currentCoins, [this, row, kind](const int&) { RefreshButton(row, kind); });
    }
    for (std::size_t i = 0; i < 4; ++i) {
        SetText(rows[i].Get() != nullptr ? rows[i].Get()->TitleLabel : Engine::Ref<Engine::TextLabel>{},
                kTitles[i]);
    }
    for (const auto& row : rows) {
        if (UI_UpgradeElement* element = row.Get()) {
            element->GetNode().Show();
        }
    }
    // Draws the saved state without buying; it runs last, once the texts, icons and listeners are
    // in place.
    for (std::size_t i = 0; i < 4; ++i) {
        if (rows[i].Alive()) {
            OnUpgrade(rows[i], kinds[i], true);
        }
    }
}

// Buys one level unless only a refresh is asked for, then redraws the row either way. A press that
// cannot be paid for changes neither the level nor the coins.
void UI_UpgradePanel::OnUpgrade(const Engine::Ref<UI_UpgradeElement>& element, Kind kind, bool refreshOnly) {
    Engine::Context& context = GetContext();
    Data::Data& data = Data::DataManager::Current(context);
    Engine::Observable<int>& level = Level(kind);
    const int n = RowCount(kind);

    // Row 0 of a table is level 0, so n rows end at level n - 1: with 4 rows, level 2 can still
    // buy row 3 and level 3 is the last.
    if (!refreshOnly && level.Value() < n - 1) {
        const int price = Price(kind, level.Value() + 1);
        if (data.currentCoins.Value() >= price) {
            // The level goes up before the coins go down, so the button refreshes set off by the
            // coin change already use the new level. With 150 coins and a price of 100, 50 are
            // left.
            level.SetValueAndForceNotify(level.Value() + 1);
            data.currentCoins.SetValue(data.currentCoins.Value() - price);
        }
    }
    const int v = level.Value();
    if (UI_UpgradeElement* row = element.Get()) {
        // The price shown is that of the level after the current one; the clamp keeps it off row 0
        // even if the saved level is negative.
        SetText(row->PriceLabel, v < n - 1 ? std::to_string(Price(kind, std::clamp(v + 1, 1, n - 1))) + "$"
                                           : std::string("MAX"));
        RefreshButton(element, kind);
        SetText(row->LevelLabel, "LV" + std::to_string(v));
        // Level 2 lights pips 0 and 1; a level beyond the number of pips lights them all. The test
        // also keeps a negative level out of the unsigned cast.
        if (v > 0) {
            const std::size_t reached = std::min(static_cast<std::size_t>(v), row->Points.size());
            for (std::size_t i = 0; i < reached; ++i) {
                if (Engine::Image* pip = row->Points[i].Get()) {
                    pip->SetColor(activeColor);
                }
            }
        }
    }
    // A refresh gets here too, so a saved level above 0 with the flag still unset completes this
    // step when the panel is filled. The flag is set before the message goes out, so its receivers
    // already see it as true.
    if (v > 0 && !data.firstUpgraded.Value()) {
        data.firstUpgraded.SetValue(true);
        context.Bus().Publish(Messages::NavigateToSpawn{});
        if (Engine::Node* pointer = tutor.Get()) {
            pointer->Hide();
        }
    }
    // Reached on refreshes as well, which also saves the flag when it was set just above.
    Data::DataManager::Save(context);
}

void UI_UpgradePanel::RefreshButton(const Engine::Ref<UI_UpgradeElement>& element, Kind kind) {
    UI_UpgradeElement* row = element.Get();
    Engine::Button* button = row != nullptr ? row->ActivationButton.Get() : nullptr;
    if (button == nullptr) {
        return;
    }
    const int v = Level(kind).Value();
    const int n = RowCount(kind);
    const int coins = Data::DataManager::Current(GetContext()).currentCoins.Value();
    // The range test must come first: past the last row Price gives 0, which any balance of 0 or
    // more could pay.
    button->SetInteractable(v < n - 1 && coins >= Price(kind, v + 1));
}

// Returns a reference into the shared progress data, so OnUpgrade's write through it changes the
// saved level itself.
Engine::Observable<int>& UI_UpgradePanel::Level(Kind kind) const {
    Data::Data& data = Data::DataManager::Current(GetContext());
    switch (kind) {
        case Kind::Power:
            return data.currentUpgradeLevel;
        case Kind::Speed:
            return data.currentUpgradeSpeed;
        case Kind::Stack:
            return data.currentUpgradeStack;
        // Income leaves the switch and is served by the return below it, which also gives the
        // function a result on every path.
        case Kind::Income:
            break;
    }
    return data.currentUpgradeIncome;
}

int UI_UpgradePanel::RowCount(Kind kind) const {
    const Configurations::GameConfig& config = Configurations::GameConfigLoader::Config(GetContext());
    switch (kind) {
        case Kind::Power:
            return static_cast<int>(config.UpgradesLevel.size());
        case Kind::Speed:
            return static_cast<int>(config.UpgradesSpeed.size());
        case Kind::Stack:
            return static_cast<int>(config.UpgradesStack.size());
        case Kind::Income:
            break;
    }
    return static_cast<int>(config.UpgradesIncome.size());
}

// Takes the table row of the level being bought, not the current level; it must pick the same
// table as RowCount, or the range checks would not fit.
int UI_UpgradePanel::Price(Kind kind, int row) const {
    const Configurations::GameConfig& config = Configurations::GameConfigLoader::Config(GetContext());
    switch (kind) {
        case Kind::Power:
            return PriceIn(config.UpgradesLevel, row);
        case Kind::Speed:
            return PriceIn(config.UpgradesSpeed, row);
        case Kind::Stack:
            return PriceIn(config.UpgradesStack, row);
        case Kind::Income:
            break;
    }
    return PriceIn(config.UpgradesIncome, row);
}

void UI_UpgradePanel::Warn(const std::string& problem) {
    // The flag is set by the first call and ends all later ones, so four bad rows write a single
    // line to the log.
    if (std::exchange(warned, true)) {
        return;
    }
    GetContext().GetLog().Write("upgrade panel: " + problem);
}

void UI_UpgradePanel::Describe(Engine::TypeRegistry& registry) {
    // The four icons asked for here match the four rows; Fill still checks the count before it
    // reads one.
    registry.Component<UI_UpgradePanel>("UI_UpgradePanel")
        .Field("elementTemplate", &UI_UpgradePanel::elementTemplate)
        .Doc("The template of one row (templates/upgrade_row.json).")
        .Required()
        .Field("elementIcons", &UI_UpgradePanel::elementIcons)
        .Doc("The rows' icon sprites: power, speed, stack, income.")
        .AtLeast(4)
        .Field("elementPanel", &UI_UpgradePanel::elementPanel)
        .Doc("Where the rows are made.")
        .Required()
        .Field("activeColor", &UI_UpgradePanel::activeColor)
        .Doc("The colour of a lit level pip.")
        .Field("closeButton", &UI_UpgradePanel::closeButton)
        .Doc("The button that closes the panel.")
        .Required()
        .Field("tutor", &UI_UpgradePanel::tutor)
        .Doc("The tutorial's hint shown on the panel.")
        .Required()
        .Field("elementSpacing", &UI_UpgradePanel::elementSpacing)
        .Doc("The step from one row to the next, in screen units.");
}

}  // namespace TheGame::Components
