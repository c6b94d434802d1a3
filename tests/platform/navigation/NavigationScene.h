#pragma once

// A tiny level for the navigation tests: a ground box, boxes standing on it, a surface built from
// them and agents walking it, stepped by frames of one fixed step each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/physics/BoxCollider.h"

namespace NavigationTests {

constexpr float kFrame = 0.02f;

/// The default surface: agents of radius 0.5 on cells of 0.25.
constexpr float kRadius = Engine::NavMeshSettings{}.agentRadius;
constexpr float kCell = Engine::NavMeshSettings{}.cellSize;
/// The ground is cut back from obstacles by the agent radius in whole cells.
inline const float kKeptOff = std::ceil(kRadius / kCell) * kCell;
/// From (-5, 0, 0) around the end of a wall 1 wide and 10 long (centred at the origin, along z) to
/// (5, 0, 0): two slants and the run across the wall's end, kept off the wall.
inline const float kWayAround =
    2.0f * std::sqrt((4.5f - kKeptOff) * (4.5f - kKeptOff) + (5.0f + kKeptOff) * (5.0f + kKeptOff)) + 1.0f +
    2.0f * kKeptOff;

/// A box on the ground seen from above: x and z from min to max.
struct Footprint {
    glm::vec2 min;
    glm::vec2 max;

    /// How far a point is from the box, seen from above; 0 inside.
    float DistanceTo(const glm::vec3& point) const {
        const glm::vec2 p(point.x, point.z);
        const glm::vec2 outside = glm::max(glm::max(min - p, p - max), glm::vec2(0.0f));
        return glm::length(outside);
    }
};

inline std::string Show(const glm::vec3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

class NavigationScene : public ::testing::Test {
protected:
    Engine::Context context;

    /// A static box with its centre at `center`.
    Engine::Node& Box(const std::string& name, const glm::vec3& center, const glm::vec3& size,
                      int layer = 0) {
        Engine::Node& node = context.CreateNode(name);
        node.SetPosition(center);
        auto& box = node.AddBehaviour<Engine::BoxCollider>();
        box.SetSize(size);
        box.SetLayer(layer);
        return node;
    }

    /// A flat ground of the given side whose top is at height 0.
    Engine::Node& Ground(float side = 30.0f) { return Box("ground", {0, -0.5f, 0}, {side, 1, side}); }

    /// A wall 2 high standing on the ground, and its footprint.
    Footprint Wall(const glm::vec3& center, const glm::vec3& size, const std::string& name = "wall") {
        Box(name, {center.x, 1.0f, center.z}, {size.x, 2.0f, size.z});
        return {{center.x - size.x / 2, center.z - size.z / 2},
                {center.x + size.x / 2, center.z + size.z / 2}};
    }

    Engine::NavigationSurface& Surface() {
        Engine::Node& node = context.CreateNode("navigation");
        return node.AddBehaviour<Engine::NavigationSurface>();
    }

    Engine::NavigationAgent& Agent(const glm::vec3& position, float speed = 3.5f,
                                   Engine::Node* parent = nullptr) {
        Engine::Node& node = context.CreateNode("walker", parent);
        node.SetPosition(position);
        auto& agent = node.AddBehaviour<Engine::NavigationAgent>();
        agent.SetSpeed(speed);
        agent.SetAngularSpeed(10000.0f);
        return agent;
    }

    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            context.Step(kFrame);
        }
    }

    /// Steps until the agent stands still at the end of its walk (or the frames run out), and
    /// returns its node's world position after every frame.
    std::vector<glm::vec3> WalkOut(Engine::NavigationAgent& agent, int mostFrames = 2000) {
        std::vector<glm::vec3> track;
        for (int i = 0; i < mostFrames; ++i) {
            Frame();
            track.push_back(agent.GetNode().Position());
            if (track.size() > 2 && track[track.size() - 1] == track[track.size() - 2] &&
                agent.RemainingDistance() <= agent.StoppingDistance()) {
                break;
            }
        }
        return track;
    }

    /// The nearest any point of a path (corners and the straight runs between them) comes to a box.
    static float Clearance(const std::vector<glm::vec3>& corners, const Footprint& box) {
        float nearest = 1e9f;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            nearest = std::min(nearest, box.DistanceTo(corners[i]));
            if (i + 1 < corners.size()) {
                for (int s = 1; s < 100; ++s) {
                    const float t = static_cast<float>(s) / 100.0f;
                    nearest =
                        std::min(nearest, box.DistanceTo(corners[i] + (corners[i + 1] - corners[i]) * t));
                }
            }
        }
        return nearest;
    }
};

}  // namespace NavigationTests
