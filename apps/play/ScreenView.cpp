/*
 * Chooses between the game's camera and a follow camera, and works out the view matrices and the
 * centred rectangle that ToWindow uses to map screen points.
 */
#include "play/ScreenView.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Context.h"
#include "platform/render/Camera.h"

namespace TheGame::Play {

ScreenView ScreenView::Of(Engine::Context& context, const Engine::Node* hero, glm::vec2 window) {
    ScreenView result;
    window = glm::max(window, glm::vec2(1.0f));
    const Engine::Camera* camera = context.FindFirstActive<Engine::Camera>();
    if (camera == nullptr) {
        result.world = FollowCamera::Behind(hero != nullptr ? hero->Position() : glm::vec3(0.0f), window);
        result.size = window;
        return result;
    }
    const glm::vec2 screen = camera->ScreenSize();
    result.gameCamera = true;
    // The smaller ratio makes both sides fit: a 1080 by 1920 screen in a 540 by 1200 window gets
    // min(0.5, 0.625) = 0.5, so a 540 by 960 rectangle with its origin at (0, 120).
    result.scale = std::min(window.x / screen.x, window.y / screen.y);
    result.size = screen * result.scale;
    result.origin = (window - result.size) * 0.5f;
    const Engine::Node& node = camera->GetNode();
    const glm::vec3 eye = node.Position();
    result.world.eye = eye;
    result.world.view = glm::lookAtLH(eye, eye + node.Forward(), node.Up());
    result.world.projection =
        glm::perspectiveLH_NO(glm::radians(camera->FieldOfView()), camera->Aspect(), 0.1f, 500.0f);
    return result;
}

}  // namespace TheGame::Play
