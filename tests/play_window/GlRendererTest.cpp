/*
 * Checks the order in which the renderer draws a frame's shapes, by handing a mixed list to the
 * static `DrawOrder` and comparing the indices it returns, with no window or picture involved.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "play/GlRenderer.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Play::CameraView;
using TheGame::Play::GlRenderer;
using TheGame::Play::Primitive;

// Only depth, role and alpha vary; an alpha below 1 is what makes a shape see-through here.
Primitive At(float z, Primitive::Role role, float alpha = 1.0f) {
    Primitive primitive;
    primitive.role = role;
    primitive.transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, z));
    primitive.color.a = alpha;
    return primitive;
}

TEST(GlRendererTest, SolidShapesNearestFirstThenTheGroundThenTheSeeThroughOnesAsGiven) {
    // The camera at the origin looks along +z: a larger z is farther.
    CameraView camera;
    camera.view = glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
    const std::vector<Primitive> primitives = {
        At(2.0f, Primitive::Role::Ground),     At(9.0f, Primitive::Role::Obstacle, 0.3f),
        At(30.0f, Primitive::Role::Obstacle),  At(5.0f, Primitive::Role::Unit),
        At(3.0f, Primitive::Role::Mesh, 0.5f), At(12.0f, Primitive::Role::Bone),
    };
    std::vector<std::size_t> order = {7, 7, 7};  // whatever it held is replaced
    GlRenderer::DrawOrder(primitives, camera, order);
    // Solids 3, 5, 2 lie at depths 5, 12, 30; ground 0 follows though nearest at 2; see-through 1
    // and 4 keep list order, not depth order (9 before 3).
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 5, 2, 0, 1, 4}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
