/*
 * Checks the camera that FollowCamera::Behind derives from a hero position and a view size, mostly
 * by projecting world points and comparing the resulting pixels. Project returns an optional,
 * which is empty for a point behind the eye.
 */
#include <gtest/gtest.h>

#include "play/FollowCamera.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Play::FollowCamera;

const glm::vec2 kSize(1280.0f, 720.0f);

TEST(FollowCamera, LooksAtTheHerosChestFromBehindAndAbove) {
    const glm::vec3 hero(4.0f, 0.0f, -2.0f);
    const auto camera = FollowCamera::Behind(hero, kSize);
    EXPECT_LT(camera.eye.z, hero.z);
    EXPECT_GT(camera.eye.y, hero.y + 2.0f);
    // The point aimed at must land mid-screen, here at (640, 360) within half a pixel.
    const auto chest = camera.Project(hero + glm::vec3(0, FollowCamera::kLookHeight, 0), kSize);
    ASSERT_TRUE(chest.has_value());
    EXPECT_NEAR(chest->x, kSize.x / 2, 0.5f);
    EXPECT_NEAR(chest->y, kSize.y / 2, 0.5f);
}

TEST(FollowCamera, TheStickDirectionsAreTheScreenDirections) {
    // The stick's right is +x and its up is +z: walking that way moves right and up the screen.
    const auto camera = FollowCamera::Behind(glm::vec3(0.0f), kSize);
    const glm::vec2 centre = *camera.Project(glm::vec3(0, 0, 0), kSize);
    const glm::vec2 right = *camera.Project(glm::vec3(1, 0, 0), kSize);
    const glm::vec2 ahead = *camera.Project(glm::vec3(0, 0, 1), kSize);
    EXPECT_GT(right.x, centre.x + 10.0f);
    EXPECT_NEAR(right.y, centre.y, 0.5f);
    // Screen y grows downward, so farther ahead means a smaller y.
    EXPECT_LT(ahead.y, centre.y - 10.0f);
    EXPECT_NEAR(ahead.x, centre.x, 0.5f);
}

TEST(FollowCamera, APointBehindTheCameraShowsNowhere) {
    const auto camera = FollowCamera::Behind(glm::vec3(0.0f), kSize);
    // Steps on from the eye, directly away from a point one unit above the hero.
    EXPECT_FALSE(camera.Project(camera.eye + (camera.eye - glm::vec3(0, 1, 0)), kSize).has_value());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
