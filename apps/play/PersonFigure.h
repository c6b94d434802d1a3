#pragma once

// A character drawn as a person with volume: a torso, hips, a head with hair, arms and legs of two
// parts each, hands and feet (and a cloak where he wears one), either posed standing in his own
// frame or laid along the bones of a limp body.

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "platform/render/Color.h"
#include "play/Pose.h"
#include "play/WorldScene.h"

namespace TheGame::Play {

/// The colours a person wears: the outfit (shirt and sleeves), the trousers (a darker shade of the
/// outfit unless given), skin and hair, and a cloak when there is one.
struct PersonLook {
    Engine::Color outfit;
    Engine::Color trousers;
    Engine::Color skin{0.93f, 0.76f, 0.62f, 1.0f};
    Engine::Color hair{0.2f, 0.14f, 0.1f, 1.0f};
    std::optional<Engine::Color> cloak;

    /// The look of an outfit: trousers a darker shade of it, the rest as above.
    static PersonLook Wearing(const Engine::Color& outfit);
    /// Every colour mixed toward white by `amount` (0..1): the flash of a hit.
    PersonLook Flashed(float amount) const;
};

/// Where a person's joints are, in the world. Index 0 is the left side, 1 the right.
struct PersonJoints {
    glm::vec3 pelvis{0.0f};
    glm::vec3 chest{0.0f};  // the middle of the shoulder line
    glm::vec3 head{0.0f};   // the middle of the head
    std::array<glm::vec3, 2> shoulder{};
    std::array<glm::vec3, 2> elbow{};
    std::array<glm::vec3, 2> hand{};
    std::array<glm::vec3, 2> hip{};
    std::array<glm::vec3, 2> knee{};
    std::array<glm::vec3, 2> foot{};
    /// The way the person faces, across the shoulders.
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    /// How broad the person is against a man of average build (the boss is broader).
    float build = 1.0f;
};

class PersonFigure {
public:
    /// A person of average build stands this tall.
    static constexpr float kHeight = 1.85f;
    static constexpr float kHeadRadius = 0.14f;

    /// The joints of a person `height` tall and `build` broad standing in the frame `root` (his feet
    /// at its origin, facing its +z) in `pose`.
    static PersonJoints Posed(const glm::mat4& root, float height, float build, const Pose& pose);
    /// The shapes of a person with these joints, in `look`, added to `out`.
    static void Add(const PersonJoints& joints, const PersonLook& look, Primitive::Role role,
                    std::vector<Primitive>& out);
};

}  // namespace TheGame::Play
