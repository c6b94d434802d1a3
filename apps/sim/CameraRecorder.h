#pragma once

// What the runner records of the camera and the buildings: the camera's zoom level when it changes,
// the obstacle faded between the camera and the hero (and its restore), and a building swapping its
// look or starting a roof slide. It watches through the engine's and the game's public parts only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/reactive/Subscription.h"
#include "sim/RunEvent.h"

namespace Engine {
class Context;
class Node;
}  // namespace Engine

namespace TheGame {
class CameraZoom;
}
namespace TheGame::Objects {
class ObjectView;
}
namespace TheGame::Components {
class ObstacleHider;
}

namespace TheGame::Sim {

class CameraRecorder {
public:
    using Emit = std::function<void(RunEvent event)>;

    /// Starts listening. Call before the scenes load, so that every building is heard as it
    /// registers, before its set-up changes anything.
    CameraRecorder(Engine::Context& context, Emit emit);
    CameraRecorder(const CameraRecorder&) = delete;
    CameraRecorder& operator=(const CameraRecorder&) = delete;

    /// Records zoom levels and faded obstacles, which change in fixed steps; after every frame.
    void AfterFrame();

private:
    struct Zoom {
        Engine::Ref<CameraZoom> zoom;
        std::string id;
        float level = 0.0f;
    };
    struct Hider {
        std::weak_ptr<Components::ObstacleHider> hider;
        Engine::Ref<Engine::Node> faded;
        std::string fadedId;
    };

    void Registered(const Objects::ObjectView& view);
    void FindZooms();

    Engine::Context& context;
    Emit emit;
    Engine::Subscription registrations;
    std::vector<Engine::ScopedSubscription> buildings;
    std::vector<Zoom> zooms;
    std::vector<Hider> hiders;
    /// How many behaviours the context had when the zooms were last looked for.
    std::size_t behavioursSeen = 0;
};

}  // namespace TheGame::Sim
