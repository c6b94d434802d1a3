#pragma once

// Small types of the tests' own that scene files name: a machine behaviour holding a list of parts
// (components of a base that is not the game's), a puppet that takes triggers, and a keyframe struct.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/render/Color.h"
#include "platform/render/ParticleEffect.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Node.h"
#include "platform/scene/Template.h"
#include "platform/scenedata/RegisterEngineTypes.h"
#include "platform/scenedata/SceneEvent.h"
#include "platform/scenedata/TypeRegistry.h"

namespace SceneTest {

enum class Mood { Calm = 0, Wary = 1, Angry = 2 };

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
};

class Part {
public:
    using SceneBase = Part;
    virtual ~Part() = default;
};

class Gear : public Part {
public:
    float radius = 1.5f;
    int teeth = 12;
    bool greased = false;
    std::string label = "gear";
    glm::vec2 offset{0.0f};
    glm::quat tilt{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Color tint;
    Mood mood = Mood::Calm;
    std::vector<Mood> moods;
    std::vector<Keyframe> curve;
    Engine::NodeRef axle;
    Engine::Ref<Engine::ParticleEffect> sparks;
    Engine::TemplateHandle spare;
    Engine::SceneEvent OnTurn;
};

class Spring : public Part {
public:
    float stiffness = 2.0f;
};

/// Catches a gear's teeth, so it cannot stand in a list without a Gear; it stops at two points at least.
class Pawl : public Part {
public:
    std::vector<float> stops{0.0f, 1.0f};
};

/// Counts its lifecycle calls, so tests can see when a built behaviour was created and started.
class Machine : public Engine::Behaviour {
public:
    int power = 0;
    std::vector<std::shared_ptr<Part>> parts;
    Engine::NodeRef target;
    std::vector<Engine::NodeRef> waypoints;
    Engine::Ref<Machine> partner;
    Engine::TemplateHandle product;
    int created = 0;
    int started = 0;
    std::size_t partsAtCreate = 0;

protected:
    void OnCreate() override {
        ++created;
        partsAtCreate = parts.size();
    }
    void OnStart() override { ++started; }
};

class Puppet : public Engine::Behaviour {
public:
    std::vector<std::string> triggers;
};

inline void RegisterSceneTestTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    registry.Struct<Keyframe>("Keyframe").Field("time", &Keyframe::time).Field("value", &Keyframe::value);
    registry.Component<Gear>("Gear")
        .Field("radius", &Gear::radius)
        .Field("teeth", &Gear::teeth)
        .Range(3, 200)
        .Field("greased", &Gear::greased)
        .Field("label", &Gear::label)
        .Field("offset", &Gear::offset)
        .Field("tilt", &Gear::tilt)
        .Field("tint", &Gear::tint)
        .Field("mood", &Gear::mood)
        .Range(0, 2)
        .Field("moods", &Gear::moods)
        .Range(0, 2)
        .Field("curve", &Gear::curve)
        .Field("axle", &Gear::axle)
        .Field("sparks", &Gear::sparks)
        .Field("spare", &Gear::spare)
        .Field("OnTurn", &Gear::OnTurn);
    registry.Component<Spring>("Spring").Field("stiffness", &Spring::stiffness);
    registry.Component<Pawl>("Pawl").Needs<Gear>().Field("stops", &Pawl::stops).AtLeast(2);
    registry.Behaviour<Machine>("Machine")
        .Field("power", &Machine::power)
        .Required()
        .Field("parts", &Machine::parts)
        .Field("target", &Machine::target)
        .Field("waypoints", &Machine::waypoints)
        .Field("partner", &Machine::partner)
        .Field("product", &Machine::product);
    registry.Behaviour<Puppet>("Puppet").OnTrigger(
        [](Puppet& puppet, const std::string& trigger) { puppet.triggers.push_back(trigger); });
}

}  // namespace SceneTest
