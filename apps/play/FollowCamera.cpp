/*
 * Builds the left-handed view and projection of a chase camera and maps world points through them
 * to pixels.
 */
#include "play/FollowCamera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace TheGame::Play {

std::optional<glm::vec2> CameraView::Project(const glm::vec3& world, glm::vec2 size) const {
    const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
    if (clip.w <= 1e-6f) {
        return std::nullopt;
    }
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Clip space has y up while pixel rows run down: in 1280 by 720, ndc (0, 0.5) lands at (640,
    // 180).
    return glm::vec2((ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y);
}

CameraView FollowCamera::Behind(const glm::vec3& hero, glm::vec2 size) {
    const glm::vec3 target = hero + glm::vec3(0.0f, kLookHeight, 0.0f);
    CameraView camera;
    camera.eye = target + kOffset;
    camera.view = glm::lookAtLH(camera.eye, target, glm::vec3(0, 1, 0));
    // The floor keeps a zero width from giving a zero aspect, which the projection divides by.
    const float aspect = size.y > 0.0f ? size.x / size.y : 1.0f;
    camera.projection =
        glm::perspectiveLH_NO(glm::radians(kFieldOfViewDegrees), std::max(aspect, 0.01f), 0.1f, 300.0f);
    return camera;
}

}  // namespace TheGame::Play
