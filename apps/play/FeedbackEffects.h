#pragma once

// The window's feedback on what the game does, drawn over the world: a number floating off a unit
// for each hit it takes (the health it lost), and a coin that pops at the police point when a
// delivery pays and flies to the coin label. Read from the game's public parts every frame: each
// unit's Health and the HUD's coin label.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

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

    static constexpr double kNumberSeconds = 0.8;
    static constexpr double kCoinSeconds = 0.9;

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
