#pragma once

// What the runner records of the signals of the game's components, connected as each view
// registers: of the reward loop, each body delivered at the police point and what it paid, where
// the guide arrow points (or that it hid), and the upgrade panel opening and closing; of the hero's
// ways up the skyscraper and back down, the hook shot, the climb's start and end, the jump's start
// and end; of the boss's fight, each danger zone as it appears (whom it aims at and where) and as it
// blasts (where, and whether it hit); his punches show as his "Attack" trigger and the hero's
// health. It watches through the game's public parts only.

#include <functional>

#include "platform/reactive/Subscription.h"
#include "sim/RunEvent.h"

namespace Engine {
class Context;
}
namespace TheGame::Objects {
class ObjectView;
}

namespace TheGame::Sim {

class ComponentRecorder {
public:
    using Emit = std::function<void(RunEvent event)>;

    /// Starts listening. Call before the scenes load, so that every view is heard as it registers.
    ComponentRecorder(Engine::Context& context, Emit emit);
    ComponentRecorder(const ComponentRecorder&) = delete;
    ComponentRecorder& operator=(const ComponentRecorder&) = delete;

private:
    void Registered(const Objects::ObjectView& view);

    Emit emit;
    Engine::Subscription registrations;
};

}  // namespace TheGame::Sim
