#pragma once

// The window's feedback on what the game does, drawn over the world: a number floating off a unit
// for each hit it takes (the health it lost), and a coin that pops at the police point when a
// delivery pays and flies to the coin label. Read from the game's public parts every frame: each
// unit's Health and the HUD's coin label.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "play/ScreenView.h"
#include "play/WidgetLayout.h"

namespace Engine {
class Context;
class Node;
}  // namespace Engine

namespace TheGame::Play {

class FeedbackEffects {
public:
    /// A number rising off a unit: the health a hit took.
    struct Number {
        glm::vec3 at{0.0f};
        int amount = 0;
        bool hero = false;
        double started = 0.0;
    };
    /// A coin that popped where a delivery landed, on its way to the coin label.
    struct Coin {
        glm::vec3 from{0.0f};
        int amount = 0;
        double started = 0.0;
    };

    /// Where an effect is drawn at one moment of its life: its centre in window pixels, its size (a
    /// number's and a pay's text height, a coin's width) and how opaque it is.
    struct Placed {
        glm::vec2 centre{0.0f};
        float size = 0.0f;
        float alpha = 1.0f;
    };

    static constexpr double kNumberSeconds = 0.8;
    static constexpr double kCoinSeconds = 0.9;

    /// How far through its life (0 to 1) an effect started at `started` is at `now`.
    static float Progress(double started, double now, double seconds);
    /// A number `t` of its life on, off a unit shown at `start`: it pops a little larger, then rises
    /// and fades. `unit` is window pixels per point of an 800-point-high screen.
    static Placed NumberAt(glm::vec2 start, bool hero, float t, float unit);
    /// A coin `t` of its life on: a pop where the delivery landed (`start`) for the first fifth, then
    /// an arc up to the coin label (`label`), shrinking; it ends on the label.
    static Placed CoinAt(glm::vec2 start, glm::vec2 label, float t, float unit);
    /// The "+N$" over the landing, rising while the coin is on the first half of its flight; nothing
    /// once it has gone.
    static std::optional<Placed> PayAt(glm::vec2 start, float t, float unit);
    /// Where the flying coins land: the middle of the coin label's coin (the first coin sprite near the
    /// top of the screen), else the screen's top right.
    static glm::vec2 CoinLabel(const std::vector<WidgetItem>& widgets, const ScreenView& view);

    /// Looks at the game once a rendered frame: new hits and new coins start their effects, and the
    /// ones that are over go.
    void Update(Engine::Context& context);

    const std::vector<Number>& Numbers() const { return numbers; }
    const std::vector<Coin>& Coins() const { return coins; }

private:
    struct Watched {
        Engine::Ref<Engine::Node> node;
        int health = 0;
    };
    std::map<const void*, Watched> healths;
    int lastCoins = -1;
    std::vector<Number> numbers;
    std::vector<Coin> coins;
};

}  // namespace TheGame::Play
