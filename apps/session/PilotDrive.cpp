/*
 * Lets the autopilot play through the same events a script holds: Drive reads the screen, asks the
 * pilot for a decision and returns it as events for the caller to apply.
 */
#include "session/PilotDrive.h"

#include "autopilot/PathOverNavigation.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Joystick.h"

namespace TheGame::Session {

namespace {

Autopilot::Autopilot::Settings SettingsFor(Autopilot::Autopilot::Style style, std::uint64_t seed) {
    Autopilot::Autopilot::Settings settings;
    settings.style = style;
    settings.seed = seed;
    return settings;
}

}  // namespace

PilotDrive::PilotDrive(Engine::Context& context, Autopilot::Autopilot::Style style, std::uint64_t seed)
    : context(context),
      screen(context),
      pilot(Autopilot::PathOverNavigation(context), SettingsFor(style, seed)) {}

std::vector<InputScript::Event> PilotDrive::Drive() {
    std::vector<InputScript::Event> events;
    // On frames between multiples of kFrames the screen is not read and the pilot is not asked.
    if (context.Time().frame % kFrames != 0) {
        return events;
    }
    screen.Read(shown);
    const Autopilot::Autopilot::Input decided = pilot.Decide(shown);
    // A joystick keeps its axes, so an event is needed only when the stick changes or the joystick
    // last driven is gone. `stick` is updated only once an active joystick is found, so without
    // one the next decision tries again.
    if (!stick || *stick != decided.stick || !stickOn.Alive()) {
        if (Engine::Joystick* joystick = context.FindFirstActive<Engine::Joystick>()) {
            stick = decided.stick;
            stickOn = Engine::Ref<Engine::Joystick>(joystick);
            InputScript::Event& event = events.emplace_back();
            event.kind = InputScript::Event::Kind::Joystick;
            event.node = Engine::SceneManager::IdOf(joystick->GetNode());
            event.axes = decided.stick;
            event.source = "autopilot";
        }
    }
    // Presses are not compared with earlier ones: each decision's are sent in full.
    for (const std::string& id : decided.presses) {
        InputScript::Event& event = events.emplace_back();
        event.kind = InputScript::Event::Kind::Press;
        event.node = id;
        event.source = "autopilot";
    }
    return events;
}

}  // namespace TheGame::Session
