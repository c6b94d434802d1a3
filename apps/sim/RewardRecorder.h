#pragma once

// What the runner records of the reward loop: each body delivered at the police point and what it
// paid, where the guide arrow points (or that it hid), and the upgrade panel opening and closing.
// It watches through the game's public parts only.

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

class RewardRecorder {
public:
    using Emit = std::function<void(RunEvent event)>;

    /// Starts listening. Call before the scenes load, so that every view is heard as it registers.
    RewardRecorder(Engine::Context& context, Emit emit);
    RewardRecorder(const RewardRecorder&) = delete;
    RewardRecorder& operator=(const RewardRecorder&) = delete;

private:
    void Registered(const Objects::ObjectView& view);

    Emit emit;
    Engine::Subscription registrations;
};

}  // namespace TheGame::Sim
