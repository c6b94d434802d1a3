#pragma once

// The window keeps an obstacle that the camera faded see-through for as long as it covers the hero.
// The game's camera fades the first obstacle on the line from the camera to the hero's feet; under a
// footbridge that line runs clear while the bridge still hides his head and the bodies stacked on his
// back, and the game shows it again. The window holds the fade until the lines from the camera's eye
// to his head and to the top of his stack both pass clear of the obstacle's bounds. The game itself
// is not changed: what it faded, and when, stays as it was.

#include <glm/vec3.hpp>
#include <vector>

#include "platform/core/Ref.h"

namespace Engine {
class Context;
class Node;
}  // namespace Engine

namespace TheGame::Play {

class ObstacleFade {
public:
    /// The height of the hero's head over his feet.
    static constexpr float kHeadHeight = 1.8f;
    /// How far the top of the stack reaches over the top body's hips.
    static constexpr float kStackTopAbove = 0.3f;

    /// Looks at the game once a rendered frame, with the eye of the view drawn: notes the obstacle
    /// the hero's camera has faded, and lets go of the one it holds once it no longer covers him.
    void Update(Engine::Context& context, const glm::vec3& eye);

    /// The obstacle the window holds see-through although the game shows it again; null when none.
    const Engine::Node* Held() const;

    /// The points of the hero the camera must see: his head and, while he carries bodies, the top
    /// of his stack. Empty without a hero.
    static std::vector<glm::vec3> SightPoints(Engine::Context& context);
    /// Whether the line from `from` to `to` passes through the bounds of the obstacle's collider
    /// (its box, or the box around its sphere or capsule, as the node places, turns and sizes it).
    static bool Covers(const Engine::Node& obstacle, const glm::vec3& from, const glm::vec3& to);

private:
    /// The obstacle the game faded last, while it still covers the hero.
    Engine::Ref<Engine::Node> faded;
    /// Whether the game shows it again (it is then held by the window).
    bool shownByTheGame = false;
};

}  // namespace TheGame::Play
