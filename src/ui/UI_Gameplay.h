#pragma once

// The heads-up display during play: the coin balance, the progress towards the stage's delivery
// goal, the loading screen of the first five seconds, the tutor text that follows the tutorial's
// navigation messages, and the win screen whose next button takes the player to the next level.
#include <string>

#include "framework/Component.h"
#include "platform/core/Ref.h"
#include "platform/reactive/Subscription.h"
#include "platform/routines/Routine.h"
#include "platform/scene/Node.h"

namespace Engine {
class Button;
class Image;
class TextLabel;
class TypeRegistry;
}  // namespace Engine

namespace TheGame::Components {

/// Set up in OnInit: the coin label shows the balance followed by "$" and follows every change of
/// it; the loading bar fills from 0 over kLoadingSeconds of frame time, after which the loading
/// screen hides; the tutor text reads
///
///     NavigateToSpawn  "Beat Bandits"          NavigateToPolice  "Bring to the police"
///     NavigateToBoss   "Beat the Boss"         NavigateToHome    "Upgrade the power"
///
/// whenever one of those messages comes, and is emptied whenever the tutorial is (or already was)
/// completed. Before the first message it keeps the text the scene data gives it.
///
/// The win screen waits hidden. The level shows it (ShowWinScreen) when the last stage of the level
/// is completed, with its optional labels filled in: `winLevelLabel` "Level N complete" (the level in
/// play, counted from 1) and `winCoinsLabel` the coins earned on the level, across its stages, since
/// it was started (LevelManager::LevelCoins); a press of its next button hides it again, advances the saved
/// level (LevelManager::MarkCurrentAsComplete) and switches to that level's scene
/// (LevelManager::LoadNextOrReloadCurrent). A saved level of 0 or outside the build list, which the
/// game plays as build index 1, is first taken to be the level in play, so that the level advanced
/// from is the one just won (LevelManager::AdoptPlayedLevel).
class UI_Gameplay : public Component {
public:
    static constexpr float kLoadingSeconds = 5.0f;

    UI_Gameplay() = default;
    /// The widgets of a display made in code (tests); scene data sets them by node id.
    struct Widgets {
        Engine::Ref<Engine::Image> enemyProgressFill;
        Engine::Ref<Engine::TextLabel> moneyLabel;
        Engine::NodeRef loadingScreen;
        Engine::Ref<Engine::Image> loadingScreenFill;
        Engine::NodeRef winScreen;
        Engine::Ref<Engine::Button> winScreenNextButton;
        Engine::Ref<Engine::TextLabel> tutorText;
        Engine::Ref<Engine::TextLabel> winLevelLabel;
        Engine::Ref<Engine::TextLabel> winCoinsLabel;
    };
    explicit UI_Gameplay(const Widgets& widgets);

    /// The progress bar shows currentSold / total; a total of 0 or less empties it.
    void OnEnemySell(int currentSold, int total);
    /// Shows the win screen with its next button.
    void ShowWinScreen();
    /// Shows the loading screen again, its bar empty: the level is about to be switched. The HUD
    /// goes with the level's scene; the next level's HUD brings its own loading screen.
    void ShowLoadingScreen();

    const Engine::Ref<Engine::TextLabel>& TutorText() const { return tutorText; }
    const Engine::Ref<Engine::Image>& EnemyProgressFill() const { return enemyProgressFill; }
    const Engine::NodeRef& WinScreen() const { return winScreen; }
    const Engine::Ref<Engine::Button>& WinScreenNextButton() const { return winScreenNextButton; }
    const Engine::Ref<Engine::TextLabel>& MoneyLabel() const { return moneyLabel; }
    const Engine::NodeRef& LoadingScreen() const { return loadingScreen; }

    static void Describe(Engine::TypeRegistry& registry);

protected:
    void OnInit() override;

private:
    void ShowCoins(int coins);
    void SetTutorText(std::string text);
    /// The win screen's next button: the next level, loaded in place of this one.
    void OnNextLevel();
    Engine::Routine StartLoading(float duration);

    Engine::Ref<Engine::Image> enemyProgressFill;
    Engine::Ref<Engine::TextLabel> moneyLabel;
    Engine::NodeRef loadingScreen;
    Engine::Ref<Engine::Image> loadingScreenFill;
    Engine::NodeRef winScreen;
    Engine::Ref<Engine::Button> winScreenNextButton;
    Engine::Ref<Engine::TextLabel> tutorText;
    Engine::Ref<Engine::TextLabel> winLevelLabel;
    Engine::Ref<Engine::TextLabel> winCoinsLabel;
    /// The balance last shown; a rise is coins earned on the level.
    int shownCoins = 0;
    bool coinsShown = false;
    /// The next button's listener, bound to the view's node and ended with this component too.
    Engine::ScopedSubscription nextLevelLink;
};

}  // namespace TheGame::Components
