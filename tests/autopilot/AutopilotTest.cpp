// The autopilot's choices from a screen made by hand: what it presses, where it steers, when it
// stands still, and when it calls a run stuck.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "autopilot/Autopilot.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Autopilot::Autopilot;
using TheGame::Autopilot::Screen;
using Kind = Screen::Kind;
using Pose = Screen::Pose;

// The pose defaults to Standing, so a test names one only for a thing that is lying or carried.
Screen::Thing Thing(std::string id, Kind kind, glm::vec3 position, Pose pose = Pose::Standing) {
    Screen::Thing thing;
    thing.id = std::move(id);
    thing.kind = kind;
    thing.position = position;
    thing.pose = pose;
    return thing;
}

// A yard: the hero at the origin, the police to the west, the upgrade point to the east, a spawn
// point to the north.
Screen Yard(double time = 10.0) {
    Screen screen;
    screen.time = time;
    // The prices in the tests below are set against these 20 coins: 10 and 15 are within reach, 30
    // is not.
    screen.coins = 20;
    screen.things.push_back(Thing("hero", Kind::Hero, {0, 0, 0}));
    // The hero is named by his index in `things`, so he has to stay the first entry; the tests
    // also move him through things[0].
    screen.hero = 0;
    screen.things.push_back(Thing("police", Kind::Police, {-10, 0, 0}));
    screen.things.push_back(Thing("upgrade_point", Kind::Upgrade, {10, 0, 0}));
    screen.things.push_back(Thing("spawn", Kind::Spawn, {0, 0, 15}));
    return screen;
}

// The button's id comes from the title, so a press on the row "POWER" is expected as "POWER_buy".
Screen::Row Row(std::string title, int price, bool interactable) {
    Screen::Row row;
    row.title = title;
    row.button = title + "_buy";
    row.level = 0;
    row.price = price;
    row.interactable = interactable;
    return row;
}

// Straight lines: the ground has no obstacles.
Autopilot Straight() {
    return Autopilot([](const glm::vec3& from, const glm::vec3& to) {
        return std::vector<glm::vec3>{from, to};
    });
}

// The stick's direction as a point of the compass on the ground (x east, z north).
glm::vec2 Heading(const Autopilot::Input& input) {
    // A stick at rest gives a zero vector, since normalizing zero length would give NaN.
    // ExpectHeading then fails cleanly, because the dot product is 0.
    return glm::length(input.stick) > 0.0f ? glm::normalize(input.stick) : glm::vec2(0.0f);
}

// The expected direction may have any length above zero. A dot product over 0.99 allows about 8
// degrees of error to either side.
void ExpectHeading(const Autopilot::Input& input, glm::vec2 expected) {
    EXPECT_GT(glm::dot(Heading(input), glm::normalize(expected)), 0.99f)
        << "stick (" << input.stick.x << ", " << input.stick.y << ")";
}

TEST(AutopilotChoice, GoesWhereTheScreenCalls) {
    struct Case {
        const char* name;
        std::function<void(Screen&)> setUp;
        glm::vec2 heading;
    };
    const std::vector<Case> cases = {
        {"the tutor text sends him to the upgrade point",
         [](Screen& s) { s.tutorText = "Upgrade the power"; },
         {1, 0}},
        {"a bandit in sight is fought first",
         [](Screen& s) {
             s.things.push_back(Thing("bandit#1", Kind::Bandit, {0, 0, -8}));
         },
         {0, -1}},
        {"asked to upgrade, he leaves a bandit farther off for later",
         [](Screen& s) {
             s.tutorText = "Upgrade the power";
             s.things.push_back(Thing("bandit#1", Kind::Bandit, {0, 0, -8}));
         },
         {1, 0}},
        {"asked to upgrade, he still fights a bandit at his back",
         [](Screen& s) {
             s.tutorText = "Upgrade the power";
             s.things.push_back(Thing("bandit#1", Kind::Bandit, {0, 0, -3}));
         },
         {0, -1}},
        {"on the roof the boss is fought, not the arrow followed",
         [](Screen& s) {
             s.tutorText = "Beat the Boss";
             s.things[0].position = {24, 12, 8};
             s.things.push_back(Thing("skyscraper_trigger", Kind::Skyscraper, {21.5f, 0, 8}));
             s.things.push_back(Thing("boss", Kind::Bandit, {28, 12, 8}));
             s.arrowShown = true;
             s.arrowPosition = {24, 14.6f, 8};
             s.arrowDirection = {-1, 0, 0};
         },
         {1, 0}},
        {"a danger zone under him: he steps out first",
         [](Screen& s) {
             s.things[0].position = {24, 12, 8};
             s.things.push_back(Thing("boss", Kind::Bandit, {28, 12, 8}));
             s.zones.push_back(Screen::Zone{{24, 12, 7.5f}, 1.5f});
         },
         {0, 1}},
        {"a beaten bandit is picked up",
         [](Screen& s) {
             s.things.push_back(Thing("bandit#1", Kind::Bandit, {0, 0, -8}, Pose::Lying));
         },
         {0, -1}},
        {"with a body on his back and nothing in sight he heads for the police",
         [](Screen& s) {
             s.things.push_back(Thing("bandit#1", Kind::Bandit, {0, 1.7f, -0.5f}, Pose::Carried));
         },
         {-1, 0}},
        {"a bandit beyond sight is left alone: he waits at the spawn point",
         [](Screen& s) {
             s.things.push_back(Thing("bandit#1", Kind::Bandit, {40, 0, 0}));
         },
         {0, 1}},
        {"the guide arrow points at the upgrade point",
         [](Screen& s) {
             s.arrowShown = true;
             s.arrowPosition = {0, 2.6f, 0};
             s.arrowDirection = {1, 0, 0};
         },
         {1, 0}},
        {"the full progress bar sends him to the skyscraper",
         [](Screen& s) {
             s.progress = 1.0f;
             s.things.push_back(Thing("skyscraper", Kind::Skyscraper, {0, 0, -20}));
         },
         {0, -1}},
        {"on the roof with the boss beaten he heads for a jump point",
         [](Screen& s) {
             s.things[0].position = {28, 12, 8};
             s.things.push_back(Thing("jump_a", Kind::Jump, {21.5f, 12, 8}));
             s.things.push_back(Thing("boss", Kind::Bandit, {0, 1.7f, 0}, Pose::Carried));
         },
         {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen = Yard();
        c.setUp(screen);
        Autopilot pilot = Straight();
        const Autopilot::Input input = pilot.Decide(screen);
        EXPECT_TRUE(input.presses.empty());
        ExpectHeading(input, c.heading);
    }
}

TEST(AutopilotChoice, BuysWhatItCanAffordAndStandsStillWhileBuying) {
    Autopilot pilot = Straight();
    Screen screen = Yard();
    screen.panelOpen = true;
    screen.tutorText = "Upgrade the power";
    screen.rows = {Row("POWER", 15, true), Row("SPEED", 10, true), Row("STACK", 15, true),
                   Row("INCOME", 30, false)};
    Autopilot::Input input = pilot.Decide(screen);
    EXPECT_EQ(input.presses, std::vector<std::string>{"POWER_buy"}) << "the tutorial asks for power";
    EXPECT_EQ(input.stick, glm::vec2(0.0f));

    screen.time += 0.1;  // a thumb needs a moment between two presses
    EXPECT_TRUE(pilot.Decide(screen).presses.empty());

    screen.time += 0.5;
    screen.tutorText = "Beat Bandits";
    input = pilot.Decide(screen);
    EXPECT_EQ(input.presses, std::vector<std::string>{"SPEED_buy"}) << "then the cheapest row";

    screen.time += 0.5;
    for (Screen::Row& row : screen.rows) {
        row.interactable = false;
    }
    input = pilot.Decide(screen);
    EXPECT_TRUE(input.presses.empty());
    EXPECT_GT(glm::length(input.stick), 0.5f) << "nothing to buy: he walks on";
}

TEST(AutopilotChoice, PressesTheWinScreensNextButton) {
    Autopilot pilot = Straight();
    Screen screen = Yard();
    screen.winShown = true;
    screen.nextButton = "hud_win_next";
    screen.nextPressable = true;
    const Autopilot::Input input = pilot.Decide(screen);
    EXPECT_EQ(input.presses, std::vector<std::string>{"hud_win_next"});
    // The spawn point would otherwise draw him north, so a stick at rest shows that the win screen
    // holds him still.
    EXPECT_EQ(input.stick, glm::vec2(0.0f));
}

TEST(AutopilotChoice, WaitsWhileTheHeroIsDown) {
    Autopilot pilot = Straight();
    Screen screen = Yard();
    screen.things[0].pose = Pose::Lying;
    // The same bandit draws a standing hero south in the table above, so the zero stick is due to
    // the hero's pose.
    screen.things.push_back(Thing("bandit#1", Kind::Bandit, {0, 0, -8}));
    EXPECT_EQ(pilot.Decide(screen).stick, glm::vec2(0.0f));
}

TEST(AutopilotChoice, ALevelLoadedAgainIsPlayedAfreshWithThePricesItLearned) {
    Autopilot pilot = Straight();
    Screen screen = Yard();
    screen.panelOpen = true;
    // The pilot has to remember these prices of 30 after the panel closes and its rows are
    // cleared.
    screen.rows = {Row("POWER", 30, false), Row("SPEED", 30, false)};
    EXPECT_TRUE(pilot.Decide(screen).presses.empty()) << "20 coins buy nothing at 30";
    screen.panelOpen = false;
    screen.rows.clear();

    // The boss's body is carried to the police; lying there, it is not to be picked up again.
    screen.time += 0.5;
    // Seeing the body carried is what the pilot must remember about this id; a lying bandit it has
    // not seen carried is picked up, as in the table above.
    screen.things.push_back(Thing("boss", Kind::Bandit, {0, 1.7f, -0.5f}, Pose::Carried));
    pilot.Decide(screen);
    screen.time += 0.5;
    screen.things.back() = Thing("boss", Kind::Bandit, {0, 0, -3}, Pose::Lying);
    ExpectHeading(pilot.Decide(screen), {0, 1});  // off to the spawn point

    // The level goes and comes back: the same ids now name a new level's units.
    screen.time += 0.5;
    // Only the copy is marked as loading, so `screen` can be shown again afterwards with the body
    // still in it.
    Screen loading = screen;
    loading.loading = true;
    const Autopilot::Input waiting = pilot.Decide(loading);
    EXPECT_EQ(waiting.stick, glm::vec2(0.0f));
    EXPECT_EQ(pilot.Intent(), "wait for the level");
    screen.time += 0.5;
    // Apart from the time, this is the screen that sent him north before the loading. The heading
    // turns south because the loading wiped the memory of the carried id.
    ExpectHeading(pilot.Decide(screen), {0, -1});  // the new boss's body is picked up

    // What the panel showed still holds: with 30 coins he goes to buy without looking first.
    screen.time += 0.5;
    // The body has to go first, or it would draw him south again. With 30 coins the remembered
    // price of 30 is just met, so an equal sum counts as enough.
    screen.things.pop_back();
    screen.coins = 30;
    ExpectHeading(pilot.Decide(screen), {1, 0});
}

TEST(AutopilotChoice, FollowsTheWayRoundAnObstacle) {
    // The way to the police goes north first, round a wall.
    Autopilot pilot([](const glm::vec3& from, const glm::vec3&) {
        // The route ignores where it was asked to lead and begins wherever the hero stands when it
        // is requested.
        return std::vector<glm::vec3>{from, {0, 0, 5}, {-10, 0, 5}, {-10, 0, 0}};
    });
    Screen screen = Yard();
    screen.things.push_back(Thing("bandit#1", Kind::Bandit, {0, 1.7f, -0.5f}, Pose::Carried));
    ExpectHeading(pilot.Decide(screen), {0, 1});
    // Half way to the first corner he keeps going on, not back to where the way began.
    screen.time += 0.1;
    screen.things[0].position = {0, 0, 2.5f};
    ExpectHeading(pilot.Decide(screen), {0, 1});
    screen.time += 0.1;
    // He is 0.1 short of the corner at z = 5, which must count as reached: the next leg runs west,
    // while aiming at the corner itself would still give north.
    screen.things[0].position = {0, 0, 4.9f};
    ExpectHeading(pilot.Decide(screen), {-1, 0});
}

TEST(AutopilotStuck, AfterTwoMinutesWithoutProgress) {
    Autopilot pilot = Straight();
    Screen screen = Yard(0.0);
    // The first decision, at time 0, starts the clock. The limit is inclusive: 119.9 s is not yet
    // stuck, 120.0 s is.
    pilot.Decide(screen);
    screen.time = 119.9;
    pilot.Decide(screen);
    EXPECT_FALSE(pilot.Stuck());
    screen.time = 120.0;
    pilot.Decide(screen);
    EXPECT_TRUE(pilot.Stuck());
    EXPECT_NE(pilot.Describe().find("at 120.0 s the hero stood at (0.0, 0.0, 0.0)"), std::string::npos)
        << pilot.Describe();
}

TEST(AutopilotStuck, ProgressOnTheScreenRestartsTheClock) {
    Autopilot pilot = Straight();
    Screen screen = Yard(0.0);
    pilot.Decide(screen);
    screen.time = 100.0;
    // The coins rise from 20 to 25 at 100 s, which restarts the clock. At 200 s only 100 s have
    // passed since then, and at 220 s the full 120 have.
    screen.coins = 25;  // a delivery paid
    pilot.Decide(screen);
    screen.time = 200.0;
    pilot.Decide(screen);
    EXPECT_FALSE(pilot.Stuck());
    screen.time = 220.0;
    pilot.Decide(screen);
    EXPECT_TRUE(pilot.Stuck());
}

Autopilot Styled(Autopilot::Style style, std::uint64_t seed = 0) {
    Autopilot::Settings settings;
    settings.style = style;
    settings.seed = seed;
    return Autopilot(
        [](const glm::vec3& from, const glm::vec3& to) {
            return std::vector<glm::vec3>{from, to};
        },
        settings);
}

TEST(AutopilotStyle, TheWeakPlayerNeverBuysPowerAndWalksStraightAtTheBoss) {
    // The tutorial's first purchase: power for the strong player, another row for the weak one.
    Screen shop = Yard();
    shop.panelOpen = true;
    shop.tutorText = "Upgrade the power";
    shop.rows = {Row("POWER", 15, true), Row("SPEED", 15, true)};
    Autopilot strong = Styled(Autopilot::Style::Strong);
    Autopilot weak = Styled(Autopilot::Style::Weak);
    EXPECT_EQ(strong.Decide(shop).presses, std::vector<std::string>{"POWER_buy"});
    EXPECT_EQ(weak.Decide(shop).presses, std::vector<std::string>{"SPEED_buy"});
    // Power alone to be had: he presses nothing, walks off and earns more rather than waiting at the
    // shop the tutor text and the arrow call him to.
    shop.time += 1.0;
    shop.rows = {Row("POWER", 15, true), Row("SPEED", 35, false)};
    EXPECT_TRUE(weak.Decide(shop).presses.empty());
    shop.time += 1.0;
    shop.panelOpen = false;
    shop.arrowShown = true;
    shop.arrowPosition = {0, 2.6f, 0};
    shop.arrowDirection = {1, 0, 0};
    shop.things.push_back(Thing("bandit#1", Kind::Bandit, {0, 0, -8}));
    ExpectHeading(weak.Decide(shop), {0, -1});
    ExpectHeading(strong.Decide(shop), {1, 0});

    // A danger zone under him on the roof: the strong player steps out, the weak one walks on at the boss.
    Screen roof = Yard();
    roof.things[0].position = {24, 12, 8};
    roof.things.push_back(Thing("boss", Kind::Bandit, {28, 12, 8}));
    roof.zones.push_back(Screen::Zone{{24, 12, 7.5f}, 1.5f});
    ExpectHeading(Styled(Autopilot::Style::Strong).Decide(roof), {0, 1});
    ExpectHeading(Styled(Autopilot::Style::Weak).Decide(roof), {1, 0});
}

/// The wanderer's intents over `seconds` of looks at the screen `look` makes for each moment.
std::vector<std::string> Intents(Autopilot& pilot, double seconds,
                                 const std::function<Screen(double)>& look) {
    std::vector<std::string> intents;
    for (double time = 0.0; time < seconds; time += 0.05) {
        pilot.Decide(look(time));
        if (intents.empty() || intents.back() != pilot.Intent()) {
            intents.push_back(pilot.Intent());
        }
    }
    return intents;
}

TEST(AutopilotStyle, TheWandererStandsIdleTakesDetoursAndLeavesThePoliceAsHisSeedSays) {
    const auto yard = [](double time) { return Yard(time); };
    const auto count = [](const std::vector<std::string>& intents, const std::string& intent) {
        return std::count(intents.begin(), intents.end(), intent);
    };
    Autopilot wanderer = Styled(Autopilot::Style::Wander, 7);
    const std::vector<std::string> wandered = Intents(wanderer, 300.0, yard);
    EXPECT_GT(count(wandered, "stand idle"), 0);
    EXPECT_GT(count(wandered, "take a detour"), 0);
    EXPECT_GT(count(wandered, "wait for bandits at spawn"), 2) << "and back to what he was doing";
    Autopilot again = Styled(Autopilot::Style::Wander, 7);
    EXPECT_EQ(Intents(again, 300.0, yard), wandered) << "one seed, one wanderer";
    Autopilot other = Styled(Autopilot::Style::Wander, 8);
    EXPECT_NE(Intents(other, 300.0, yard), wandered);
    Autopilot strong = Styled(Autopilot::Style::Strong, 7);
    EXPECT_EQ(Intents(strong, 300.0, yard), std::vector<std::string>{"wait for bandits at spawn"});

    // At the police point, five bodies coming off his back one a second: now and then he walks away
    // before the last (he comes back for the rest), never before the unloading began.
    const auto unloading = [](double time) {
        Screen screen = Yard(time);
        screen.things[0].position = {-9, 0, 0};
        for (int body = static_cast<int>(time); body < 5; ++body) {
            screen.things.push_back(
                Thing("bandit#" + std::to_string(body), Kind::Bandit, {-9, 1.7f, -0.5f}, Pose::Carried));
        }
        return screen;
    };
    int left = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        Autopilot pilot = Styled(Autopilot::Style::Wander, seed);
        const std::vector<std::string> intents = Intents(pilot, 4.0, unloading);
        EXPECT_EQ(intents.front(), "deliver to police");
        left += count(intents, "walk away from the police while unloading") > 0 ? 1 : 0;
    }
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 10);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
