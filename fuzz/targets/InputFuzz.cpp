// A scripted input file as any text: refused with faults that name it, or read into events in the
// order of their times, each at a finite time of 0 or more, joysticks within -1..1.

#include <cmath>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "platform/storage/FileSystem.h"
#include "session/InputScript.h"

namespace Fuzz {

int Input(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = Scratch("input") / "input.json";
    if (Engine::FileSystem::Local().WriteFile(file, Text(data, size))) {
        return 0;
    }
    std::vector<Engine::JsonError> errors;
    const std::optional<TheGame::Session::InputScript> script =
        TheGame::Session::InputScript::Load(file, errors);
    if (!script) {
        FUZZ_EXPECT(!errors.empty(), "refused without a fault");
        for (const Engine::JsonError& error : errors) {
            FUZZ_EXPECT(error.source == file.string(),
                        "a fault that names another file: " + error.ToString());
        }
        return 0;
    }
    FUZZ_EXPECT(errors.empty(), "read with faults: " + errors.front().ToString());
    double last = 0.0;
    for (const TheGame::Session::InputScript::Event& event : script->Events()) {
        FUZZ_EXPECT(std::isfinite(event.time) && event.time >= last,
                    "an event out of order at " + event.source);
        last = event.time;
        FUZZ_EXPECT(std::abs(event.axes.x) <= 1.0f && std::abs(event.axes.y) <= 1.0f,
                    "joystick axes beyond -1..1 at " + event.source);
    }
    return 0;
}

}  // namespace Fuzz
