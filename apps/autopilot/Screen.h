#pragma once

// What a player sees of the game in one frame: the HUD (tutor text, coins, the progress bar, the win
// screen), the upgrade panel's rows, the guide arrow, and where the units, bodies and points of the
// level stand. The autopilot decides from this alone.

#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

namespace TheGame::Autopilot {

struct Screen {
    /// What a thing in the world is, as its look tells it.
    enum class Kind { Hero, Bandit, Police, Upgrade, Spawn, Skyscraper, Jump, Other };
    /// How a unit stands: on its feet, limp on the ground (or flying to the police), on the hero's back.
    enum class Pose { Standing, Lying, Carried };

    struct Thing {
        /// The node id the runner and scripted input use for it.
        std::string id;
        Kind kind = Kind::Other;
        Pose pose = Pose::Standing;
        /// Where it stands: its feet, or for a limp body where its hips lie.
        glm::vec3 position{0.0f};
        /// The body mesh it wears ("bandit_body", "guard_body" ...), empty when it wears none.
        std::string look;
    };

    struct Row {
        /// "POWER", "SPEED", "STACK", "INCOME".
        std::string title;
        /// The node id of the row's buy button.
        std::string button;
        /// The level the row shows ("LV3" reads 3); -1 when it shows none.
        int level = -1;
        /// The price of the next level; none at "MAX".
        std::optional<int> price;
        bool interactable = false;
    };

    double time = 0.0;

    std::string tutorText;
    /// The coin balance the HUD shows ("25$" reads 25); none while it shows no number.
    std::optional<int> coins;
    /// The delivery progress bar, 0 to 1.
    float progress = 0.0f;
    bool loading = false;
    bool winShown = false;
    /// The node id of the win screen's next button, and whether it can be pressed now.
    std::string nextButton;
    bool nextPressable = false;

    /// Whether the upgrade panel's rows are on the screen.
    bool panelOpen = false;
    std::vector<Row> rows;

    bool arrowShown = false;
    glm::vec3 arrowPosition{0.0f};
    /// The way the arrow points, flattened to the ground and of length 1 (or 0).
    glm::vec3 arrowDirection{0.0f};

    /// A danger zone marked on the ground: where a blast will fall.
    struct Zone {
        glm::vec3 position{0.0f};
        float radius = 0.0f;
    };
    std::vector<Zone> zones;

    /// Every shown unit and point of the level, in the order the level made them; the hero among them.
    std::vector<Thing> things;
    /// The index of the hero in `things`, if he is there.
    std::optional<std::size_t> hero;

    const Thing* Hero() const { return hero ? &things[*hero] : nullptr; }
    /// How many bodies the hero carries on his back.
    int Carried() const;
};

}  // namespace TheGame::Autopilot
