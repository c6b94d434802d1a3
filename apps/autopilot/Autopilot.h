#pragma once

// A player for the game, for headless runs and the desktop window: each frame it looks at the
// screen (Screen) and answers with a joystick value and the buttons it presses, by node id. It plays
// as a new player would: it follows the tutor text and the guide arrow, beats the bandits it sees,
// lets the hero pick up the beaten, carries them to the police, buys the upgrades it can afford,
// climbs to the boss when the stage's goal is reached, jumps down, and presses the win screen's next
// button. It finds its way over the navigation surface, as a player finds his way in a city.
//
// A level can go and come back while it plays (after a completed stage the level is loaded again
// for the next one; after the win screen the next level loads): while the loading screen shows or
// no hero is on the screen it waits, and it forgets what it knew of the level that went (the bodies
// it carried, the spawn point it waited at, its way, a boss that would not open), keeping what it
// learned of the game (the prices the upgrade panel showed).
//
// It plays in one of three styles. The strong player is the one above. The weak one never buys
// power (another row does for the tutorial's first purchase) and walks straight at the boss,
// through his danger zones. The wanderer plays as the strong one but for his whims: now and then he
// stands idle a while or walks off somewhere nearby, and at the police point he may walk away before
// his stack is unloaded (he comes back with the rest); his whims come from the run's seed, so that a
// seed plays one game.

#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "autopilot/Screen.h"

namespace TheGame::Autopilot {

class Autopilot {
public:
    /// How well the autopilot plays (see above).
    enum class Style { Strong, Weak, Wander };
    /// The style's name ("strong", "weak", "wander"), and the style of a name.
    static const char* StyleName(Style style);
    static std::optional<Style> StyleNamed(std::string_view name);

    /// The corners of a walkable way from one point toward another, start first; empty when the
    /// ground knows none (the autopilot then heads straight for its goal).
    using PathQuery = std::function<std::vector<glm::vec3>(const glm::vec3& from, const glm::vec3& to)>;

    struct Settings {
        /// How far around the hero units are seen (the camera follows him).
        float sightRadius = 22.0f;
        /// Game seconds without any progress on the screen after which the run counts as stuck.
        double stuckSeconds = 120.0;
        /// Seconds between two presses of a button, as a thumb needs.
        double pressInterval = 0.25;
        /// Seconds a way is followed before it is looked up again.
        double pathInterval = 0.5;
        /// Seconds the autopilot waits at a spawn point for bandits before it tries the next one.
        double spawnWait = 12.0;
        Style style = Style::Strong;
        /// Where the wanderer's whims come from: the run's seed.
        std::uint64_t seed = 0;
    };

    /// What the autopilot does with the controls this frame.
    struct Input {
        glm::vec2 stick{0.0f};
        std::vector<std::string> presses;
    };

    explicit Autopilot(PathQuery path);
    Autopilot(PathQuery path, Settings settings);

    /// Looks at the screen of the frame just played and answers with the input for the next frame.
    Input Decide(const Screen& screen);

    /// True once the screen has shown no progress for `stuckSeconds`.
    bool Stuck() const { return stuck; }
    /// One line on what the autopilot is doing and where the hero stands.
    std::string Describe() const;
    /// What it is after, in a few words ("fight bandit#3", "deliver to police" ...).
    const std::string& Intent() const { return intent; }

private:
    struct Goal {
        glm::vec3 position{0.0f};
        /// Close enough: the autopilot stops within this distance (on the ground plane).
        float reach = 1.0f;
        std::string what;
        /// Out of a danger zone: no whim delays it.
        bool urgent = false;
    };

    std::optional<Goal> ChooseGoal(const Screen& screen, const Screen::Thing& hero);
    /// The wanderer's whim of the moment, in place of `goal`: standing idle, a detour, or walking
    /// away from the police while the stack unloads. None when he follows the goal.
    std::optional<Goal> Whim(const Screen& screen, const Screen::Thing& hero,
                             const std::optional<Goal>& goal);
    /// A number in [0, 1) from the wanderer's own sequence.
    double Chance();
    /// Whether a panel row is one this style buys.
    bool Buys(const Screen::Row& row) const;
    /// The level in play went (loading screen, no hero): what was known of it no longer holds.
    void ForgetLevel();
    std::optional<std::string> ChoosePurchase(const Screen& screen);
    glm::vec2 Steer(const Screen& screen, const glm::vec3& from, const Goal& goal);
    void WatchProgress(const Screen& screen);
    bool Seen(const Screen::Thing& hero, const Screen::Thing& thing) const;
    const Screen::Thing* Nearest(const Screen& screen, const Screen::Thing& hero,
                                 const std::function<bool(const Screen::Thing&)>& test) const;
    const Screen::Thing* PointedAt(const Screen& screen) const;

    PathQuery path;
    Settings settings;

    /// Bodies once seen on the hero's back: delivered or on their way, never to be picked up again.
    std::set<std::string> carriedOnce;
    /// The cheapest price the panel showed when it was last open; none before it was ever open.
    std::optional<int> cheapestPrice;
    /// The balance at which the panel was last left with nothing affordable.
    std::optional<int> leftPanelWith;
    bool stackFull = false;
    /// The hook did not take him up: the boss is closed until the next delivery pays.
    bool hookRefused = false;
    std::optional<int> coinsAtRefusal;
    std::optional<double> atTowerSince;
    int lastCarried = 0;
    /// The body the hero stands by, and since when, to notice a stack that takes no more.
    std::string waitingBy;
    double waitingSince = 0.0;
    double lastPress = -1e9;

    std::size_t roamIndex = 0;
    std::optional<double> roamArrived;

    /// Where the hero stood when he last walked freely, and a sidestep round whatever blocks him.
    glm::vec3 blockedAt{1e9f};
    double blockedSince = 0.0;
    double sidestepUntil = -1.0;
    float sidestepSide = 1.0f;

    std::vector<glm::vec3> corners;
    glm::vec3 pathGoal{1e9f};
    double pathTime = -1e9;

    /// What counts as progress on the screen; the stuck clock restarts whenever it changes.
    struct Progress {
        std::string tutor;
        int coins = -1;
        /// The progress bar as the HUD would print it, to a thousandth.
        std::array<char, 32> bar{};
        int carried = 0;
        int standing = 0;
        int lying = 0;
        bool winShown = false;
        std::size_t things = 0;
        bool heroOnRoof = false;
        bool operator==(const Progress&) const = default;
    };
    Progress progressSignature;
    // The bar's last reading and its print: the bar moves only with a delivery.
    std::uint32_t printedBarBits = 0;
    std::array<char, 32> printedBar{};
    bool barPrinted = false;
    double lastProgress = 0.0;
    bool started = false;
    bool stuck = false;

    /// The wanderer's sequence, his whim under way and until when, and when the next comes.
    std::uint64_t whims = 0;
    std::optional<Goal> whim;
    bool whimIdle = false;
    double whimUntil = 0.0;
    double nextWhim = -1.0;
    /// The stack unloaded by one body since the last look.
    bool unloading = false;

    std::string intent = "looking at the screen";
    double time = 0.0;
    glm::vec3 heroAt{0.0f};
    std::string tutor;
    std::optional<int> coins;
    int carried = 0;
    float progress = 0.0f;
};

}  // namespace TheGame::Autopilot
