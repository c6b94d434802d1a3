/*
 * Draws a list of coloured primitives with one shader program and five unit meshes that are built
 * in code. Init compiles the program and uploads the meshes, and must succeed before Draw is
 * called; both need a current OpenGL context. Draw clears the window, sets the state shared by the
 * frame, has DrawOrder sort the primitives and passes each to DrawOne. DrawOne remembers the
 * culling and winding it last set, so Draw resets those two members together with the OpenGL state
 * they mirror. ReadPixels copies the finished picture back from the back buffer.
 */
#include "play/GlRenderer.h"

// Has to be defined before glcorearb.h is included, as the header declares the functions
// themselves, and not just their pointer types, only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <numbers>

namespace TheGame::Play {

namespace {

// The world position is passed on because the fragment shader needs it for the checker pattern and
// the haze. The normal has its own matrix, since the model matrix would tilt it under uneven
// scaling.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 model;
uniform mat3 normalMatrix;
uniform mat4 viewProjection;
out vec3 worldPosition;
out vec3 worldNormal;
void main() {
    vec4 world = model * vec4(position, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalMatrix * normal;
    gl_Position = viewProjection * world;
}
)";

// A `lit` shape skips the sun and stays near its full colour, varying only slightly with the
// normal's height. Haze starts 40 units from the eye and stops at 0.6: at 80 units it is 0.5, and
// from 88 on it no longer grows. Its colour equals the clear colour of the game's area in Draw, so
// the two must be changed together for the ground to keep fading into the background.
const char* const kFragmentShader = R"(#version 330 core
in vec3 worldPosition;
in vec3 worldNormal;
uniform vec4 color;
uniform int checker;
uniform int lit;
uniform vec3 eye;
out vec4 fragment;
void main() {
    vec3 n = normalize(worldNormal);
    vec3 sun = normalize(vec3(0.35, 0.85, -0.4));
    float light = 0.45 + 0.55 * max(dot(n, sun), 0.0) + 0.1 * n.y;
    vec3 shade = lit != 0 ? color.rgb * (1.05 + 0.1 * n.y) : color.rgb * light;
    if (checker != 0) {
        // Two-unit squares, a few percent apart: enough to see motion, not enough to hide the hue.
        vec2 cell = floor(worldPosition.xz * 0.5);
        shade *= mod(cell.x + cell.y, 2.0) < 0.5 ? 0.94 : 1.04;
    }
    // Far ground fades into the sky.
    float haze = clamp((distance(worldPosition, eye) - 40.0) / 80.0, 0.0, 0.6);
    fragment = vec4(mix(shade, vec3(0.62, 0.74, 0.86), haze), color.a);
}
)";

// The shader is returned even when it failed to compile, so the caller has to delete it either
// way. `error` is written only on failure; if both shaders fail, the later message replaces the
// earlier one.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
    }
    return shader;
}

// Makes a cube of side 1 around the origin. Each face has four vertices of its own, because a
// corner shared by three faces would need three normals: 24 vertices and 36 indices in all.
void AddCube(std::vector<float>& v, std::vector<std::uint32_t>& i) {
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = side;
            const glm::vec3 u = axis == 0 ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0) * 1.0f;
            // Taking w as normal × u makes u × w equal the normal on every face, so all six wind
            // the same way, which back-face culling relies on.
            const glm::vec3 w = glm::cross(normal, u);
            // A vertex is six floats, position then normal, so the second face, with 24 floats
            // already stored, starts at vertex 4.
            const auto base = static_cast<std::uint32_t>(v.size() / 6);
            for (const glm::vec2 corner :
                 {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
                const glm::vec3 p = (normal + u * corner.x + w * corner.y) * 0.5f;
                v.insert(v.end(), {p.x, p.y, p.z, normal.x, normal.y, normal.z});
            }
            i.insert(i.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
}

// Makes a sphere of radius 1, on which each position is also its normal. The last segment repeats
// the first one's place, so `a + 1` never has to wrap round.
void AddSphere(std::vector<float>& v, std::vector<std::uint32_t>& i) {
    constexpr int kRings = 12;
    constexpr int kSegments = 18;
    const float pi = std::numbers::pi_v<float>;
    for (int r = 0; r <= kRings; ++r) {
        const float polar = pi * static_cast<float>(r) / kRings;
        for (int s = 0; s <= kSegments; ++s) {
            const float around = 2.0f * pi * static_cast<float>(s) / kSegments;
            const glm::vec3 p(std::sin(polar) * std::cos(around), std::cos(polar),
                              std::sin(polar) * std::sin(around));
            v.insert(v.end(), {p.x, p.y, p.z, p.x, p.y, p.z});
        }
    }
    for (std::uint32_t r = 0; r < kRings; ++r) {
        for (std::uint32_t s = 0; s < kSegments; ++s) {
            // A ring has 19 vertices, so ring 1, segment 0 gives a = 19 and b = 38, the vertex
            // right below it. At each pole one of the square's two triangles shrinks to nothing,
            // which draws no pixels.
            const std::uint32_t a = r * (kSegments + 1) + s;
            const std::uint32_t b = a + kSegments + 1;
            i.insert(i.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
}

// Makes only the wall, of radius 1 and from y = -1 to 1, with no discs at its ends. Vertices come
// in pairs, the bottom one even and the top one odd, hence `s * 2` below.
void AddCylinder(std::vector<float>& v, std::vector<std::uint32_t>& i) {
    constexpr int kSegments = 18;
    const float pi = std::numbers::pi_v<float>;
    for (int s = 0; s <= kSegments; ++s) {
        const float around = 2.0f * pi * static_cast<float>(s) / kSegments;
        const float x = std::cos(around);
        const float z = std::sin(around);
        v.insert(v.end(), {x, -1.0f, z, x, 0.0f, z, x, 1.0f, z, x, 0.0f, z});
    }
    for (std::uint32_t s = 0; s < kSegments; ++s) {
        const std::uint32_t a = s * 2;
        i.insert(i.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
}

void AddDisc(std::vector<float>& v, std::vector<std::uint32_t>& i) {
    constexpr int kSegments = 32;
    const float pi = std::numbers::pi_v<float>;
    v.insert(v.end(), {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
    for (int s = 0; s <= kSegments; ++s) {
        const float around = 2.0f * pi * static_cast<float>(s) / kSegments;
        v.insert(v.end(), {std::cos(around), 0.0f, std::sin(around), 0.0f, 1.0f, 0.0f});
    }
    // A fan around the centre, vertex 0. The rim holds vertices 1 to 33, the last repeating the
    // first, so `s + 1` stays in range at s = 32.
    for (std::uint32_t s = 1; s <= kSegments; ++s) {
        i.insert(i.end(), {0, s, s + 1});
    }
}

void AddArrow(std::vector<float>& v, std::vector<std::uint32_t>& i) {
    // A shaft half as wide as the head, flat, pointing along +z.
    const glm::vec2 outline[] = {{-0.12f, -0.5f}, {0.12f, -0.5f}, {0.12f, 0.05f}, {0.3f, 0.05f},
                                 {0.0f, 0.5f},    {-0.3f, 0.05f}, {-0.12f, 0.05f}};
    for (const glm::vec2 p : outline) {
        v.insert(v.end(), {p.x, 0.0f, p.y, 0.0f, 1.0f, 0.0f});
    }
    // The outline is concave where the shaft meets the head, so a plain fan would not fit it. The
    // shaft is the rectangle 0, 1, 2, 6 and the head the triangle 3, 4, 5.
    i.insert(i.end(), {0, 1, 2, 0, 2, 6, 3, 4, 5});
}

}  // namespace

// The OpenGL context must still be current here. Handles that are zero were not created and are
// passed over.
GlRenderer::~GlRenderer() {
    for (Mesh& mesh : meshes) {
        if (mesh.vertexArray != 0) {
            glDeleteVertexArrays(1, &mesh.vertexArray);
            glDeleteBuffers(2, mesh.buffers);
        }
    }
    if (program != 0) {
        glDeleteProgram(program);
    }
}

void GlRenderer::Upload(Mesh& mesh, const std::vector<float>& vertices,
                        const std::vector<std::uint32_t>& indices) {
    glGenVertexArrays(1, &mesh.vertexArray);
    // The vertex array has to be bound first, as it records the index buffer and the attribute
    // layout set below. DrawOne then needs to bind nothing else.
    glBindVertexArray(mesh.vertexArray);
    glGenBuffers(2, mesh.buffers);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    constexpr GLsizei kStride = 6 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glEnableVertexAttribArray(1);
    // OpenGL takes the attribute's byte offset in the pointer argument.
    glVertexAttribPointer(
        1, 3, GL_FLOAT, GL_FALSE, kStride,
        reinterpret_cast<const void*>(3 * sizeof(float)));  // NOLINT(performance-no-int-to-ptr)
    // Unbinding keeps later index buffer bindings from changing this mesh.
    glBindVertexArray(0);
    mesh.indexCount = static_cast<int>(indices.size());
}

// Returns an empty string on success, otherwise the message of what failed.
std::string GlRenderer::Init() {
    std::string error;
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // OpenGL keeps a deleted shader for as long as it is attached to a program, so the handles can
    // be given up right after linking, whether it worked or not.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A shader that did not compile also makes the link fail, so its own message is kept as the
    // more telling one.
    if (error.empty() && linked == 0) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader program: ") + log;
    }
    // Leaves before any mesh is uploaded; the program stays in its member for the destructor to
    // delete.
    if (!error.empty()) {
        return error;
    }
    uniformModel = glGetUniformLocation(program, "model");
    uniformNormalMatrix = glGetUniformLocation(program, "normalMatrix");
    uniformViewProjection = glGetUniformLocation(program, "viewProjection");
    uniformColor = glGetUniformLocation(program, "color");
    uniformChecker = glGetUniformLocation(program, "checker");
    uniformLit = glGetUniformLocation(program, "lit");
    uniformEye = glGetUniformLocation(program, "eye");

    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    AddCube(vertices, indices);
    Upload(meshes[static_cast<int>(Primitive::Shape::Box)], vertices, indices);
    // The Add functions append and count their indices from what is already there, so without
    // clearing, each mesh would also contain the ones before it.
    vertices.clear();
    indices.clear();
    AddSphere(vertices, indices);
    Upload(meshes[static_cast<int>(Primitive::Shape::Sphere)], vertices, indices);
    vertices.clear();
    indices.clear();
    AddCylinder(vertices, indices);
    Upload(meshes[static_cast<int>(Primitive::Shape::Cylinder)], vertices, indices);
    vertices.clear();
    indices.clear();
    AddDisc(vertices, indices);
    Upload(meshes[static_cast<int>(Primitive::Shape::Disc)], vertices, indices);
    vertices.clear();
    indices.clear();
    AddArrow(vertices, indices);
    Upload(meshes[static_cast<int>(Primitive::Shape::Arrow)], vertices, indices);
    return {};
}

void GlRenderer::DrawOrder(const std::vector<Primitive>& primitives, const CameraView& camera,
                           std::vector<std::size_t>& order) {
    order.clear();
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        order.push_back(i);
    }
    const auto solid = [&](std::size_t i) { return primitives[i].color.a >= kSolid; };
    const auto ground = [&](std::size_t i) { return primitives[i].role == Primitive::Role::Ground; };
    // Column 3 of the transform is the shape's origin. The view is left-handed, so a larger z is
    // farther away and sorting upwards puts the nearest first.
    const auto depth = [&](std::size_t i) { return (camera.view * primitives[i].transform[3]).z; };
    // Solid shapes come first, from near to far, so that the depth test can reject hidden pixels
    // before they are shaded; the ground follows them, and see-through shapes come last. For a
    // see-through shape, ground, a box at depth 9 and a box at depth 5, in that order, the result
    // is 3, 2, 1, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (solid(a) != solid(b)) {
            return solid(a);
        }
        if (!solid(a)) {
            return false;  // see-through shapes keep their order
        }
        if (ground(a) != ground(b)) {
            return ground(b);
        }
        return depth(a) < depth(b);
    });
}

void GlRenderer::DrawOne(const Primitive& primitive) {
    const Mesh& mesh = meshes[static_cast<int>(primitive.shape)];
    glUniformMatrix4fv(uniformModel, 1, GL_FALSE, glm::value_ptr(primitive.transform));
    // Normals turn with the inverse transpose, worked out once a shape rather than once a vertex.
    const glm::mat3 turn(primitive.transform);
    // A shape stretched to twice its width gets 0.5 on that axis of its normals. Their length does
    // not matter, because the fragment shader normalizes them.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(turn));
    glUniformMatrix3fv(uniformNormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    // The closed shapes show only their outer faces, which halves what is drawn of them. Their
    // triangles wind clockwise as seen from outside through the left-handed camera, and the other
    // way once a transform mirrors them. The flat disc and arrow show from both sides.
    const bool closed = primitive.shape == Primitive::Shape::Box ||
                        primitive.shape == Primitive::Shape::Sphere ||
                        primitive.shape == Primitive::Shape::Cylinder;
    // The switch is sent only when it differs from the last shape's, which saves state changes
    // between shapes of the same sort.
    if (closed != culling) {
        culling = closed;
        culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    }
    if (closed) {
        // A negative determinant means the transform mirrors the shape, as a scale of (-1, 1, 1)
        // does, and so reverses its winding.
        const bool mirrored = glm::determinant(turn) < 0.0f;
        if (mirrored != frontCounterClockwise) {
            frontCounterClockwise = mirrored;
            glFrontFace(mirrored ? GL_CCW : GL_CW);
        }
    }
    glUniform4f(uniformColor, primitive.color.r, primitive.color.g, primitive.color.b, primitive.color.a);
    glUniform1i(uniformChecker, primitive.role == Primitive::Role::Ground ? 1 : 0);
    glUniform1i(uniformLit, primitive.lit ? 1 : 0);
    glBindVertexArray(mesh.vertexArray);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
}

void GlRenderer::Draw(const std::vector<Primitive>& primitives, const CameraView& camera, int windowWidth,
                      int windowHeight, int x, int y, int width, int height) {
    // Outside the game's screen the window is dark.
    glViewport(0, 0, windowWidth, windowHeight);
    // glClear ignores the viewport but obeys the scissor box, so the scissor is off for clearing
    // the whole window and on for clearing just the game's area. Depth is already cleared by then,
    // so the second clear needs only the colour.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClearColor(0.62f, 0.74f, 0.86f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    // The two members must agree with the OpenGL state set here, or DrawOne would skip a switch
    // that is needed.
    glDisable(GL_CULL_FACE);
    culling = false;
    glFrontFace(GL_CW);
    frontCounterClockwise = false;
    glDisable(GL_BLEND);
    glUseProgram(program);
    const glm::mat4 viewProjection = camera.projection * camera.view;
    glUniformMatrix4fv(uniformViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(uniformEye, 1, glm::value_ptr(camera.eye));
    DrawOrder(primitives, camera, order);
    bool blending = false;
    for (const std::size_t i : order) {
        const Primitive& primitive = primitives[i];
        // Blending can be turned on once and left on, because DrawOrder puts every see-through
        // shape after the last solid one. The depth test stays active, so solid shapes in front
        // still hide them.
        if (!blending && primitive.color.a < kSolid) {
            // See-through shapes over everything solid, without hiding one another.
            blending = true;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        DrawOne(primitive);
    }
    // Depth writes must be on again before the next frame, since glClear leaves the depth buffer
    // alone while they are masked. The rest goes back to OpenGL's defaults for whatever draws
    // next.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, windowWidth, windowHeight);
}

std::vector<std::uint8_t> GlRenderer::ReadPixels(int width, int height) {
    const auto row = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
    // Rows are packed without padding. With the default alignment of 4, a row of 5 pixels would
    // take 16 bytes instead of 15 and the read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The back buffer is undefined after a swap, so the read belongs after drawing and before
    // swapping.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    // OpenGL returns the bottom row first, so the rows are turned over: with a height of 3, output
    // row 0 comes from row 2.
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::copy_n(
            bottomUp.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(height) - 1 - y) * row),
            row, topDown.begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    return topDown;
}

}  // namespace TheGame::Play
