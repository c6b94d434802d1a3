/*
 * Writes input scripts to text, loads them back from a temporary file and compares the events. The
 * two helpers build the joystick and press events, and the checks cover exact numbers, ordering by
 * time, escaping in node names and the script with no events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "session/InputScript.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;
using TheGame::Session::InputScript;
using Kind = InputScript::Event::Kind;

InputScript::Event Stick(double time, glm::vec2 axes) {
    InputScript::Event event;
    event.kind = Kind::Joystick;
    event.time = time;
    event.node = "joystick";
    event.axes = axes;
    return event;
}

InputScript::Event Press(double time, const char* node) {
    InputScript::Event event;
    event.kind = Kind::Press;
    event.time = time;
    event.node = node;
    return event;
}

// One third and the square root of a half have no exact binary or short decimal form, so the text
// must carry enough digits to restore the same bits: doubles for times, floats for axes.
TEST(InputScriptText, ReadsBackToTheSameEventsToTheLastBit) {
    InputScript script;
    const float third = 1.0f / 3.0f;
    const float diagonal = std::sqrt(0.5f);
    script.Add(Stick(0.019, {0.0f, 1.0f}));
    script.Add(Stick(1.0 / 3.0, {third, -third}));
    // The quotes in the name have to be escaped in the JSON and come back unescaped.
    script.Add(Press(0.5, "hud/row \"speed\"/buy"));
    script.Add(Stick(0.5, {-diagonal, diagonal}));  // after the press of the same time
    script.Add(Press(0.25, "next"));                // before everything later

    TempDirectory directory;
    const auto file = directory.Path() / "script.json";
    TempDirectory::WriteFile(file, script.ToText());
    std::vector<Engine::JsonError> errors;
    const std::optional<InputScript> read = InputScript::Load(file, errors);
    ASSERT_TRUE(read.has_value()) << (errors.empty() ? "" : errors.front().ToString());

    const std::vector<InputScript::Event>& events = read->Events();
    ASSERT_EQ(events.size(), 5u);
    // Events come back sorted by time, not in the order they were added: 0.25 went in last and is
    // read second. The two at 0.5 keep their order of adding, press before joystick.
    const double times[] = {0.019, 0.25, 1.0 / 3.0, 0.5, 0.5};
    const Kind kinds[] = {Kind::Joystick, Kind::Press, Kind::Joystick, Kind::Press, Kind::Joystick};
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Plain equality is meant here; a tolerance would hide a lost last bit.
        EXPECT_EQ(events[i].time, times[i]) << i;
        EXPECT_EQ(events[i].kind, kinds[i]) << i;
    }
    EXPECT_EQ(events[1].node, "next");
    EXPECT_EQ(events[3].node, "hud/row \"speed\"/buy");
    EXPECT_EQ(events[2].axes, glm::vec2(third, -third));
    EXPECT_EQ(events[4].axes, glm::vec2(-diagonal, diagonal));
    // Short where the float allows it.
    EXPECT_NE(script.ToText().find("[0.0,1.0]"), std::string::npos) << script.ToText();
}

// A script without events must still load as a value, which sets it apart from a failed load that
// returns nothing.
TEST(InputScriptText, AnEmptyScriptIsAValidFile) {
    TempDirectory directory;
    const auto file = directory.Path() / "empty.json";
    TempDirectory::WriteFile(file, InputScript().ToText());
    std::vector<Engine::JsonError> errors;
    const std::optional<InputScript> read = InputScript::Load(file, errors);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->Events().empty());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
