#pragma once

// Draws the world's primitives with OpenGL 3.3 core: one small shader with a sun and sky light, a
// mesh each for the unit box, sphere, cylinder, disc and arrow, and a faint checker on the ground so that
// walking shows.

#include <cstdint>
#include <string>
#include <vector>

#include "play/FollowCamera.h"
#include "play/WorldScene.h"

namespace TheGame::Play {

class GlRenderer {
public:
    GlRenderer() = default;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
    ~GlRenderer();

    /// Compiles the shader and uploads the meshes; needs a current context. Empty on success, the
    /// driver's message otherwise.
    std::string Init();
    /// Clears the window, then the viewport (x, y from the bottom left, in framebuffer pixels) to the
    /// sky, and draws the primitives through the camera in DrawOrder.
    void Draw(const std::vector<Primitive>& primitives, const CameraView& camera, int windowWidth,
              int windowHeight, int x, int y, int width, int height);

    /// Below this alpha a shape is see-through.
    static constexpr float kSolid = 0.999f;
    /// The order in which Draw draws `primitives`, as indices: the solid ones first, nearest the
    /// camera first so that the depth test spares the shading of what they cover, the ground after
    /// them (everything stands on it); then the see-through ones in the order given.
    static void DrawOrder(const std::vector<Primitive>& primitives, const CameraView& camera,
                          std::vector<std::size_t>& order);

    /// The frame drawn so far, as rows of RGB bytes from the top.
    static std::vector<std::uint8_t> ReadPixels(int width, int height);

private:
    struct Mesh {
        unsigned vertexArray = 0;
        unsigned buffers[2] = {0, 0};
        int indexCount = 0;
    };
    void DrawOne(const Primitive& primitive);
    void Upload(Mesh& mesh, const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices);

    unsigned program = 0;
    int uniformModel = -1;
    int uniformNormalMatrix = -1;
    int uniformViewProjection = -1;
    int uniformColor = -1;
    int uniformChecker = -1;
    int uniformLit = -1;
    int uniformEye = -1;
    Mesh meshes[5];
    // The face culling state DrawOne last set, and the draw order, kept between frames.
    bool culling = false;
    bool frontCounterClockwise = false;
    std::vector<std::size_t> order;
};

}  // namespace TheGame::Play
