/*
 * Keeps the in-play display in step with the saved progress and the tutorial's messages, and turns
 * the win screen's button into a level switch. OnInit takes the coin balance as a baseline,
 * subscribes to its changes, starts the loading routine and links the button. After that, updates
 * arrive through those subscriptions or through the public methods. Widgets are looked up through
 * their references at each use and a missing one is skipped, so the rest of the display keeps
 * working.
 */
#include "ui/UI_Gameplay.h"

#include <algorithm>
#include <string>

#include "framework/Model.h"
#include "framework/messages/NavigateToBoss.h"
#include "framework/messages/NavigateToHome.h"
#include "framework/messages/NavigateToPolice.h"
#include "framework/messages/NavigateToSpawn.h"
#include "platform/core/Context.h"
#include "platform/routines/TimedMove.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "progress/DataManager.h"
#include "progress/Level.h"
#include "progress/LevelManager.h"

namespace TheGame::Components {

UI_Gameplay::UI_Gameplay(const Widgets& widgets)
    : enemyProgressFill(widgets.enemyProgressFill),
      moneyLabel(widgets.moneyLabel),
      loadingScreen(widgets.loadingScreen),
      loadingScreenFill(widgets.loadingScreenFill),
      winScreen(widgets.winScreen),
      winScreenNextButton(widgets.winScreenNextButton),
      tutorText(widgets.tutorText),
      winLevelLabel(widgets.winLevelLabel),
      winCoinsLabel(widgets.winCoinsLabel) {}

void UI_Gameplay::OnInit() {
    Data::Data& progress = Data::DataManager::Current(GetContext());
    // This first call sets the baseline, so the saved balance is shown without being counted as
    // earned on the level.
    ShowCoins(progress.currentCoins.Value());
    Subscribe(progress.currentCoins, [this](const int& coins) { ShowCoins(coins); });
    StartRoutine(StartLoading(kLoadingSeconds));
    Subscribe<Messages::NavigateToSpawn>([this](const auto&) { SetTutorText("Beat Bandits"); });
    Subscribe<Messages::NavigateToBoss>([this](const auto&) { SetTutorText("Beat the Boss"); });
    Subscribe<Messages::NavigateToPolice>([this](const auto&) { SetTutorText("Bring to the police"); });
    Subscribe<Messages::NavigateToHome>([this](const auto&) { SetTutorText("Upgrade the power"); });
    // The last argument is a filter that lets only true through, so a change of the flag to false
    // leaves the text alone.
    Subscribe(
        progress.tutorialCompleted, [this](const bool&) { SetTutorText(""); },
        [](const bool& completed) { return completed; });

    if (Engine::Node* screen = winScreen.Get()) {
        screen->Hide();
    }
    // The listener is bound to the view's node, so without a view the button stays unlinked.
    Engine::Node* viewNode = ViewNode();
    if (Engine::Button* next = winScreenNextButton.Get(); next != nullptr && viewNode != nullptr) {
        nextLevelLink = Engine::ScopedSubscription(
            next->AddClickListener(Engine::Ref<Engine::Object>(viewNode), [this] { OnNextLevel(); }));
    }
}

void UI_Gameplay::ShowCoins(int coins) {
    // Only the rise counts as earned: 100 to 130 adds 30, a purchase down to 80 adds nothing, and
    // a later 90 adds 10, because the baseline follows the balance down as well. The flag tells
    // the first call apart from a real earlier balance of 0.
    if (coinsShown && coins > shownCoins) {
        Levels::LevelManager::EarnLevelCoins(GetContext(), coins - shownCoins);
    }
    shownCoins = coins;
    coinsShown = true;
    if (Engine::TextLabel* label = moneyLabel.Get()) {
        label->SetText(std::to_string(coins) + "$");
    }
}

void UI_Gameplay::SetTutorText(std::string text) {
    if (Engine::TextLabel* label = tutorText.Get()) {
        label->SetText(std::move(text));
    }
}

// The counts are cast to float before the division: 3 of 4 gives 0.75, where integer division
// would give 0.
void UI_Gameplay::OnEnemySell(int currentSold, int total) {
    Engine::Image* fill = enemyProgressFill.Get();
    if (fill == nullptr) {
        return;
    }
    // A sound configuration has a goal of at least 1; without one there is no progress to show.
    fill->SetFillAmount(total > 0 ? static_cast<float>(currentSold) / static_cast<float>(total) : 0.0f);
}

void UI_Gameplay::ShowWinScreen() {
    Engine::Context& context = GetContext();
    if (Engine::TextLabel* label = winLevelLabel.Get()) {
        // A saved level of 0 reads "Level 1 complete"; a saved level of 3 reads "Level 3
        // complete".
        const int level = std::max(1, Data::DataManager::Current(context).currentLevel);
        label->SetText("Level " + std::to_string(level) + " complete");
    }
    if (Engine::TextLabel* label = winCoinsLabel.Get()) {
        // This is the total that ShowCoins feeds with each rise of the balance.
        label->SetText("+" + std::to_string(Levels::LevelManager::LevelCoins(context)) + "$");
    }
    if (Engine::Node* screen = winScreen.Get()) {
        screen->Show();
    }
}

void UI_Gameplay::ShowLoadingScreen() {
    // Emptied before the screen is shown, since the start routine fills this same bar and would
    // otherwise leave it full.
    if (Engine::Image* fill = loadingScreenFill.Get()) {
        fill->SetFillAmount(0.0f);
    }
    if (Engine::Node* screen = loadingScreen.Get()) {
        screen->Show();
    }
}

void UI_Gameplay::OnNextLevel() {
    // Hidden first, so that a second press before the switch lands cannot advance the level twice.
    if (Engine::Node* screen = winScreen.Get()) {
        screen->Hide();
    }
    Engine::Context& context = GetContext();
    // The level advanced from is the one in play, so that winning it never loads it again.
    Levels::LevelManager::AdoptPlayedLevel(context);
    // Must come after the adoption, which settles the level to count from, and before the load,
    // which goes by the level saved here.
    Levels::LevelManager::MarkCurrentAsComplete(context);
    Levels::LevelManager::LoadNextOrReloadCurrent(context);
}

Engine::Routine UI_Gameplay::StartLoading(float duration) {
    // The routine waits here until the move ends, and only then hides the screen. The callback
    // holds its own copy of the reference and looks the image up at each step, so an image that
    // has gone is skipped.
    co_await Engine::TimedMove(duration, Engine::TimedMoveStep::FrameTime(),
                               [fill = loadingScreenFill](float t) {
                                   if (Engine::Image* image = fill.Get()) {
                                       image->SetFillAmount(t);
                                   }
                               });
    if (Engine::Node* screen = loadingScreen.Get()) {
        screen->Hide();
    }
}

void UI_Gameplay::Describe(Engine::TypeRegistry& registry) {
    // The two win labels are the only fields not marked required, which is why ShowWinScreen has
    // to cope without them.
    registry.Component<UI_Gameplay>("UI_Gameplay")
        .Field("enemyProgressFill", &UI_Gameplay::enemyProgressFill)
        .Doc("The bar of deliveries toward the stage's goal.")
        .Required()
        .Field("moneyLabel", &UI_Gameplay::moneyLabel)
        .Doc("Shows the coins.")
        .Required()
        .Field("loadingScreen", &UI_Gameplay::loadingScreen)
        .Doc("Shown at a level's start and before a level switch.")
        .Required()
        .Field("loadingScreenFill", &UI_Gameplay::loadingScreenFill)
        .Doc("The loading screen's bar.")
        .Required()
        .Field("winScreen", &UI_Gameplay::winScreen)
        .Doc("Shown when the level's last stage is completed.")
        .Required()
        .Field("winScreenNextButton", &UI_Gameplay::winScreenNextButton)
        .Doc("Takes the player to the next level.")
        .Required()
        .Field("tutorText", &UI_Gameplay::tutorText)
        .Doc("Shows the tutorial's instructions.")
        .Required()
        .Field("winLevelLabel", &UI_Gameplay::winLevelLabel)
        .Doc("The win screen's level line.")
        .Field("winCoinsLabel", &UI_Gameplay::winCoinsLabel)
        .Doc("The win screen's coins line.");
}

}  // namespace TheGame::Components
