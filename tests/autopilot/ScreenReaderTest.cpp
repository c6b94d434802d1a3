// The screen read into the memory of the last one: it must hold what a fresh read holds, nothing
// left over of an older screen (a unit hidden since, a marking gone, a row no longer shown).

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "autopilot/ScreenReader.h"
#include "combat/CombatScene.h"
#include "platform/render/MeshRenderer.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Autopilot::Screen;
using TheGame::Autopilot::ScreenReader;

// Every field of a screen, in one text, so that two screens compare whole.
std::string Whole(const Screen& screen) {
    std::string text = fmt::format(
        "time {} tutor '{}' coins {} progress {} loading {} win {} next '{}' {} panel {} arrow {} ({} {} {}) "
        "({} {} {}) hero {}\n",
        screen.time, screen.tutorText, screen.coins.value_or(-100), screen.progress, screen.loading,
        screen.winShown, screen.nextButton, screen.nextPressable, screen.panelOpen, screen.arrowShown,
        screen.arrowPosition.x, screen.arrowPosition.y, screen.arrowPosition.z, screen.arrowDirection.x,
        screen.arrowDirection.y, screen.arrowDirection.z,
        screen.hero ? static_cast<long long>(*screen.hero) : -1LL);
    for (const Screen::Thing& thing : screen.things) {
        text += fmt::format("thing {} kind {} pose {} at ({} {} {}) look '{}'\n", thing.id,
                            static_cast<int>(thing.kind), static_cast<int>(thing.pose), thing.position.x,
                            thing.position.y, thing.position.z, thing.look);
    }
    for (const Screen::Row& row : screen.rows) {
        text += fmt::format("row {} button {} level {} price {} {}\n", row.title, row.button, row.level,
                            row.price.value_or(-100), row.interactable);
    }
    for (const Screen::Zone& zone : screen.zones) {
        text += fmt::format("zone ({} {} {}) {}\n", zone.position.x, zone.position.y, zone.position.z,
                            zone.radius);
    }
    return text;
}

// A screen full of what the level under test never shows.
Screen Cluttered() {
    Screen screen;
    screen.time = 99.0;
    screen.tutorText = "Upgrade the power, a text long enough to live outside the string";
    screen.coins = 40;
    screen.progress = 0.75f;
    screen.loading = true;
    screen.winShown = true;
    screen.nextButton = "win/next";
    screen.nextPressable = true;
    screen.panelOpen = true;
    for (const char* title : {"POWER", "STACK"}) {
        Screen::Row row;
        row.title = title;
        row.button = std::string(title) + "/buy";
        row.level = 3;
        row.price = 25;
        row.interactable = true;
        screen.rows.push_back(row);
    }
    screen.arrowShown = true;
    screen.arrowPosition = glm::vec3(1.0f, 2.0f, 3.0f);
    screen.arrowDirection = glm::vec3(0.0f, 0.0f, 1.0f);
    screen.zones.push_back(Screen::Zone{glm::vec3(5.0f), 2.0f});
    for (int i = 0; i < 6; ++i) {
        Screen::Thing thing;
        thing.id = fmt::format("an old unit of a level that went away #{}", i);
        thing.kind = Screen::Kind::Police;
        thing.pose = Screen::Pose::Carried;
        thing.position = glm::vec3(static_cast<float>(i));
        thing.look = "a body mesh of a name too long to fit inside";
        screen.things.push_back(thing);
    }
    screen.hero = 4;
    return screen;
}

class ScreenReaderTest : public CombatTests::CombatScene {};

TEST_F(ScreenReaderTest, AScreenReadOverAnOlderOneHoldsWhatAFreshReadHolds) {
    MakeHero(glm::vec3(0.0f), 10);
    CombatTests::Fighter near = MakeBandit("bandit_near", glm::vec3(0, 0, 3));
    CombatTests::Fighter far = MakeBandit("bandit_far", glm::vec3(6, 0, 0));
    Engine::Node& zone = context.CreateNode("zone");
    zone.SetPosition(glm::vec3(2, 0, 2));
    zone.SetLocalScale(glm::vec3(1.5f, 1.0f, 1.5f));
    zone.AddBehaviour<Engine::MeshRenderer>().SetSharedMesh(ScreenReader::kZoneMesh);
    Frame();

    ScreenReader reader(context);
    Screen reused = Cluttered();
    reader.Read(reused);
    const Screen fresh = reader.Read();
    ASSERT_EQ(fresh.things.size(), 3u);  // the hero and both bandits
    ASSERT_EQ(fresh.zones.size(), 1u);
    EXPECT_EQ(Whole(reused), Whole(fresh));

    // Fewer things than the last look, the hero now first among fewer, the marking gone.
    near.node->SetActive(false);
    zone.SetActive(false);
    far.node->SetPosition(glm::vec3(7, 0, 1));
    Frame();
    reader.Read(reused);
    const Screen later = reader.Read();
    ASSERT_EQ(later.things.size(), 2u);
    EXPECT_TRUE(later.zones.empty());
    EXPECT_EQ(Whole(reused), Whole(later));

    // And more again: the hidden bandit back, read into the shorter list.
    near.node->SetActive(true);
    Frame();
    reader.Read(reused);
    EXPECT_EQ(reused.things.size(), 3u);
    EXPECT_EQ(Whole(reused), Whole(reader.Read()));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
