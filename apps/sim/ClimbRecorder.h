#pragma once

// What the runner records of the hero's ways up the skyscraper and back down: the hook shot, the
// climb's start and end, the jump's start and end. It watches through the game's public parts only.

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

class ClimbRecorder {
public:
    using Emit = std::function<void(RunEvent event)>;

    /// Starts listening. Call before the scenes load, so that every view is heard as it registers.
    ClimbRecorder(Engine::Context& context, Emit emit);
    ClimbRecorder(const ClimbRecorder&) = delete;
    ClimbRecorder& operator=(const ClimbRecorder&) = delete;

private:
    void Registered(const Objects::ObjectView& view);

    Emit emit;
    Engine::Subscription registrations;
};

}  // namespace TheGame::Sim
