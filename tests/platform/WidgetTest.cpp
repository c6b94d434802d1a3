/*
 * Checks buttons, images and text labels on nodes of a live Context. The context is not stepped,
 * so presses, setters and destruction must show their effect at once. Button cases count or list
 * the calls of listeners, image cases read back what a setter kept, and the last case collects
 * what a service of the context reports about widgets created after its watchers were added. Each
 * test makes its own context, so no node or listener carries over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Context.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/WidgetWatch.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::Button;

// One row sets the four conditions of a press; taken is the result expected of Press() and also
// tells whether the listener runs.
struct PressCase {
    std::string name;
    bool interactable = true;
    bool nodeShown = true;
    bool parentShown = true;
    bool enabled = true;
    bool taken = true;
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// PressCase; a failure then shows the name of the case.
void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.name;
}

class ButtonPress : public testing::TestWithParam<PressCase> {};

TEST_P(ButtonPress, IsTakenOnlyWhileInteractableAndShown) {
    const PressCase& c = GetParam();
    Engine::Context context;
    Engine::Node& panel = context.CreateNode("panel");
    Engine::Node& node = context.CreateNode("buy", &panel);
    Button& button = node.AddBehaviour<Button>();
    int clicks = 0;
    // The Subscription returned may be dropped: the listener stays.
    button.AddClickListener([&clicks] { ++clicks; });
    button.SetInteractable(c.interactable);
    node.SetActive(c.nodeShown);
    // PanelHidden hides the parent alone: the button's own node is still set active, yet the press
    // must be refused.
    panel.SetActive(c.parentShown);
    button.SetEnabled(c.enabled);

    EXPECT_EQ(button.Press(), c.taken);
    // A refused press must not reach the listener either.
    EXPECT_EQ(clicks, c.taken ? 1 : 0);
}

// The names become parts of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonPress,
                         testing::Values(PressCase{"Shown", true, true, true, true, true},
                                         PressCase{"NotInteractable", false, true, true, true, false},
                                         PressCase{"NodeHidden", true, false, true, true, false},
                                         PressCase{"PanelHidden", true, true, false, true, false},
                                         PressCase{"ButtonDisabled", true, true, true, false, false},
                                         PressCase{"HiddenAndNotInteractable", false, false, true, true,
                                                   false}),
                         [](const testing::TestParamInfo<PressCase>& param) { return param.param.name; });

// The context is declared first because button refers to a behaviour that lives in it.
class ButtonTest : public testing::Test {
protected:
    Engine::Context context;
    Button& button = context.CreateNode("button").AddBehaviour<Button>();
};

TEST_F(ButtonTest, ListenersHearEachPressInTheOrderTheyWereAdded) {
    std::vector<std::string> heard;
    button.AddClickListener([&] {
        heard.push_back("first");
        // Added during a press: it hears the next one.
        button.AddClickListener([&] { heard.push_back("late"); });
    });
    button.AddClickListener([&] { heard.push_back("second"); });

    EXPECT_TRUE(button.Press());
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    heard.clear();
    // This press runs "first" again and so adds another "late", which would be heard from a third
    // press on; the list therefore holds just one.
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "late"}));
}

// A true result means that the button accepted the press, not that somebody heard it.
TEST_F(ButtonTest, APressWithoutListenersIsStillTaken) {
    EXPECT_TRUE(button.Press());
}

TEST_F(ButtonTest, AListenerEndsWithItsOwnerOrItsSubscription) {
    Engine::Node& panel = context.CreateNode("panel");
    std::vector<std::string> heard;
    // The owner given here is the panel, so this listener ends with the panel although the button
    // lives on.
    button.AddClickListener(panel.Handle(), [&] { heard.push_back("panel"); });
    Engine::Subscription once = button.AddClickListener([&] { heard.push_back("once"); });
    button.AddClickListener([&] { heard.push_back("kept"); });

    button.Press();
    once.End();
    // No step of the context follows, so the panel's listener must be out of use as soon as
    // Destroy returns.
    panel.Destroy();
    button.Press();
    EXPECT_EQ(heard, (std::vector<std::string>{"panel", "once", "kept", "kept"}));
    // Listeners that ended leave the count too: of the three added, only "kept" remains.
    EXPECT_EQ(button.ListenerCount(), 1u);

    EXPECT_FALSE(button.AddClickListener(Engine::NodeRef(), [&] { heard.push_back("nobody"); }).Active())
        << "a listener for an owner that is gone is never added";
}

// The value handed to the setter and the one the getter must return, compared exactly.
struct FillCase {
    float given = 0.0f;
    float kept = 0.0f;
};

class ImageFill : public testing::TestWithParam<FillCase> {};

TEST_P(ImageFill, IsKeptBetweenZeroAndOne) {
    Engine::Context context;
    Engine::Image& image = context.CreateNode("bar").AddBehaviour<Engine::Image>();
    image.SetFillAmount(GetParam().given);
    EXPECT_EQ(image.FillAmount(), GetParam().kept);
}

// 1.7 and infinity come down to 1, and -0.5 comes up to 0. NaN compares false with every number,
// so a plain pair of comparisons could let it through; it must end as 0.
INSTANTIATE_TEST_SUITE_P(Cases, ImageFill,
                         testing::Values(FillCase{0.3f, 0.3f}, FillCase{0.0f, 0.0f}, FillCase{1.0f, 1.0f},
                                         FillCase{-0.5f, 0.0f}, FillCase{1.7f, 1.0f},
                                         FillCase{std::numeric_limits<float>::infinity(), 1.0f},
                                         FillCase{std::nanf(""), 0.0f}));

// The override covers the base sprite without replacing it: Sprite() still gives "icon_blank",
// which is shown again once the override is cleared.
TEST(Image, ShowsItsOverrideSpriteWhileOneIsSet) {
    Engine::Context context;
    Engine::Image& icon = context.CreateNode("icon").AddBehaviour<Engine::Image>();
    icon.SetSprite("icon_blank");
    EXPECT_EQ(icon.ShownSprite(), "icon_blank");
    icon.SetOverrideSprite("icon_power");
    EXPECT_EQ(icon.ShownSprite(), "icon_power");
    EXPECT_EQ(icon.Sprite(), "icon_blank");
    icon.SetOverrideSprite("");
    EXPECT_EQ(icon.ShownSprite(), "icon_blank");
}

TEST(Widget, StandsCentredOnItsNodesWorldPositionInScreenUnits) {
    Engine::Context context;
    Engine::Node& hud = context.CreateNode("hud");
    hud.SetPosition({100, 200, 0});
    hud.SetLocalScale({3, 3, 3});  // scale plays no part in the rectangle
    Engine::Node& node = context.CreateNode("coins", &hud);
    // The parent's scale does act on the position: 10/3 times 3 is 10, which puts the centre at x
    // = 100 + 10 = 110. A width of 40 then spans 90 to 130, and a height of 20 around y = 200
    // spans 190 to 210.
    node.SetLocalPosition({10.0f / 3.0f, 0, 0});
    Engine::TextLabel& label = node.AddBehaviour<Engine::TextLabel>();
    label.SetSize({40, 20});

    const Engine::Widget::Rect rect = label.ScreenRect();
    EXPECT_NEAR(rect.min.x, 90.0f, 1e-4f);
    EXPECT_NEAR(rect.min.y, 190.0f, 1e-4f);
    EXPECT_NEAR(rect.max.x, 130.0f, 1e-4f);
    EXPECT_NEAR(rect.max.y, 210.0f, 1e-4f);
    EXPECT_TRUE(rect.Contains({129, 191}));
    EXPECT_FALSE(rect.Contains({131, 200}));

    // A negative size and a NaN both become 0, so the rectangle cannot turn inside out.
    label.SetSize({-5, std::nanf("")});
    EXPECT_EQ(label.Size(), glm::vec2(0.0f, 0.0f));
}

TEST(Widget, TheWatchHearsEachChangeOfATextOrAFillAndNoSetThatChangesNothing) {
    Engine::Context context;
    std::vector<std::string> heard;
    Engine::WidgetWatch& watch = context.Service<Engine::WidgetWatch>();
    watch.AddTextWatcher([&](const Engine::TextLabel& label) { heard.push_back("text " + label.Text()); });
    watch.AddFillWatcher(
        [&](const Engine::Image& image) { heard.push_back("fill " + std::to_string(image.FillAmount())); });
    Engine::TextLabel& label = context.CreateNode("label").AddBehaviour<Engine::TextLabel>();
    Engine::Image& image = context.CreateNode("image").AddBehaviour<Engine::Image>();
    label.SetText("20$");
    label.SetText("20$");
    label.SetText("");
    image.SetFillAmount(1.0f);  // full already
    image.SetFillAmount(0.25f);
    // Heard as 0, the value kept after clamping; the set to 0 that follows therefore changes
    // nothing and stays silent.
    image.SetFillAmount(-3.0f);
    image.SetFillAmount(0.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"text 20$", "text ", "fill 0.250000", "fill 0.000000"}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
