#pragma once

// What the runner records of the boss's fight: each danger zone as it appears (whom it aims at and
// where) and as it blasts (where, and whether it hit). His punches show as his "Attack" trigger and
// the hero's health. It watches through the game's public parts only.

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

class BossRecorder {
public:
    using Emit = std::function<void(RunEvent event)>;

    /// Starts listening. Call before the scenes load, so that every view is heard as it registers.
    BossRecorder(Engine::Context& context, Emit emit);
    BossRecorder(const BossRecorder&) = delete;
    BossRecorder& operator=(const BossRecorder&) = delete;

private:
    void Registered(const Objects::ObjectView& view);

    Emit emit;
    Engine::Subscription registrations;
};

}  // namespace TheGame::Sim
