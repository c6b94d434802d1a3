#pragma once

// Where the game's screen lies in the window and the world view drawn in it: through the game's own
// camera when the level has one, else through the window's camera behind the hero.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "play/FollowCamera.h"

namespace Engine {
class Context;
class Node;
}  // namespace Engine

namespace TheGame::Play {

/// The game's screen (the camera's, in screen units: origin at the bottom-left corner, y up) is
/// fitted whole into the window, centred, keeping its shape; the window never changes the camera's
/// screen size, so what the game works out on its screen (bars over units, what the autopilot sees)
/// is the same as in a headless run and a recording replays exactly. Without a game camera the
/// screen is the window itself, one screen unit a pixel.
struct ScreenView {
    CameraView world;
    /// The game's screen in the window: its top-left corner and its size, in window pixels.
    glm::vec2 origin{0.0f};
    glm::vec2 size{1.0f};
    /// Window pixels per screen unit.
    float scale = 1.0f;
    bool gameCamera = false;

    /// A screen point (screen units) in window pixels (origin at the top left).
    glm::vec2 ToWindow(glm::vec2 screen) const {
        return glm::vec2(origin.x + screen.x * scale, origin.y + size.y - screen.y * scale);
    }

    /// The view of the context's first active camera, else of the window's camera behind `hero`
    /// (or the world's origin), for a window of `window` pixels.
    static ScreenView Of(Engine::Context& context, const Engine::Node* hero, glm::vec2 window);
};

}  // namespace TheGame::Play
