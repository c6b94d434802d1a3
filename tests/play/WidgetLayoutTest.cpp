/*
 * Checks how the widgets of a running session become a flat list of window rectangles in drawing
 * order, and which button a click finds in it. ScreenView::Of works out where the game's screen
 * stands in the window, WidgetLayout::Collect places the widgets through that view, and ButtonAt
 * searches the result. The first fixture plays a small scene written for the test; the second
 * plays the shipped level to check which widgets cover which. Both play at least one frame before
 * taking the view, and their tests pass the same view on to Collect.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/core/Context.h"
#include "platform/render/Camera.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Widget.h"
#include "play/PlaySession.h"
#include "play/ScreenView.h"
#include "play/WidgetLayout.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;
using TheGame::Play::ScreenView;
using TheGame::Play::WidgetItem;
using TheGame::Play::WidgetLayout;

// A portrait screen of 1000 by 2000 screen units; the HUD's widgets sit on nodes placed in them.
const char* kScene = R"({"nodes": [
    {"id": "camera", "position": [0, 10, -10], "rotation": [45, 0, 0],
     "behaviours": [{"type": "Camera", "fieldOfView": 60, "screenSize": [1000, 2000]}]},
    {"id": "hud", "children": [
        {"id": "coins", "position": [500, 1900, 0],
         "behaviours": [{"type": "TextLabel", "text": "42", "fontSize": 50, "size": [300, 100], "color": "#ffcc00"}]},
        {"id": "bar", "position": [500, 100, 0],
         "behaviours": [{"type": "Image", "fillAmount": 0.25, "size": [800, 40], "color": "#00ff00"}]},
        {"id": "row", "position": [250, 1000, 0], "children": [
            {"id": "buy", "behaviours": [{"type": "Image", "size": [200, 100]},
                                         {"type": "Button", "interactable": false, "size": [200, 100]}]}]},
        {"id": "next", "position": [750, 1000, 0], "behaviours": [{"type": "Button", "size": [200, 100]}]},
        {"id": "over", "position": [750, 1000, 0], "behaviours": [{"type": "Button", "size": [50, 50]}]},
        {"id": "behind", "position": [500, 500, -3], "behaviours": [{"type": "Image", "size": [10, 10]}]},
        {"id": "hidden", "active": false, "children": [
            {"id": "inside", "behaviours": [{"type": "Image", "size": [10, 10]}]}]}
    ]},
    {"id": "joystick", "behaviours": [{"type": "Joystick"}]}
]})";

class WidgetLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheGame::Play::PlayOptions options;
        options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
        options.dataDir = data.Path().string();
        options.scene = (data.Path() / "screen.json").string();
        // The scene has to be on disk before Open reads it.
        TempDirectory::WriteFile(options.scene, kScene);
        std::ostringstream err;
        session = TheGame::Play::PlaySession::Open(options, err);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // session without checking it again.
        ASSERT_NE(session, nullptr) << err.str();
        session->Frame(1.0f / 60);
        // A landscape window: the portrait screen stands in its middle, 400 by 800 pixels.
        view = ScreenView::Of(session->GetContext(), nullptr, glm::vec2(1200, 800));
    }

    const WidgetItem* Find(const std::vector<WidgetItem>& items, WidgetItem::Kind kind,
                           const std::string& text = {}) {
        for (const WidgetItem& item : items) {
            if (item.kind == kind && (text.empty() || item.text == text)) {
                return &item;
            }
        }
        return nullptr;
    }

    // Declared before the session so that it is destroyed after it: members go in reverse order,
    // and the session's data directory is in here.
    TempDirectory data;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    ScreenView view;
};

TEST_F(WidgetLayoutTest, TheGameScreenIsFittedWholeIntoTheWindow) {
    EXPECT_TRUE(view.gameCamera);
    // The tighter side decides: 1200 / 1000 is 1.2 but 800 / 2000 is 0.4. The screen is then 400
    // pixels wide, and half of the 800 left over puts its origin at x = 400.
    EXPECT_FLOAT_EQ(view.scale, 0.4f);
    EXPECT_EQ(view.origin, glm::vec2(400, 0));
    EXPECT_EQ(view.size, glm::vec2(400, 800));
    // Screen units count y upwards and window pixels count it downwards, so the bottom of the
    // screen is at the window's y = 800.
    EXPECT_EQ(view.ToWindow(glm::vec2(0, 0)), glm::vec2(400, 800));      // bottom left
    EXPECT_EQ(view.ToWindow(glm::vec2(1000, 2000)), glm::vec2(800, 0));  // top right
}

TEST_F(WidgetLayoutTest, WidgetsStandWhereTheGamePlacesThemInTreeOrder) {
    const auto items = WidgetLayout::Collect(session->GetContext(), view);
    // The six are coins, bar, the image and the button of buy, next and over. The tests below
    // index into this order, so a widget added to the scene shifts them.
    ASSERT_EQ(items.size(), 6u);  // not the one behind the camera, not the hidden one
    EXPECT_EQ(items[0].kind, WidgetItem::Kind::Text);
    EXPECT_EQ(items[0].text, "42");
    EXPECT_EQ(items[0].color, Engine::Color::FromHex("#ffcc00"));
    // Font sizes scale with the screen: 50 * 0.4 = 20.
    EXPECT_FLOAT_EQ(items[0].fontPixels, 20.0f);
    // Centred at (500, 1900) in screen units, 300 by 100: the top of the window's screen.
    EXPECT_EQ(items[0].min, glm::vec2(400 + 140, 800 - 1950 * 0.4f));
    // The label spans 350 to 650 across and 1850 to 1950 up, which is 140 to 260 pixels from the
    // origin. As y turns over, the upper edge gives min.y = 20 and the lower one max.y = 60.
    EXPECT_EQ(items[0].max, glm::vec2(400 + 260, 800 - 1850 * 0.4f));

    EXPECT_EQ(items[1].kind, WidgetItem::Kind::Image);
    EXPECT_FLOAT_EQ(items[1].fill, 0.25f);
    // 800 by 40 around (500, 100) has its left edge at 100 and its top at 120, so min is (440,
    // 752).
    EXPECT_EQ(items[1].min, glm::vec2(400 + 40, 800 - 120 * 0.4f));

    EXPECT_EQ(items[2].kind, WidgetItem::Kind::Image);  // the buy row's image, then its button
    EXPECT_EQ(items[3].kind, WidgetItem::Kind::Button);
    // A button that can't be used is still collected, with the flag passed on.
    EXPECT_FALSE(items[3].interactable);
    EXPECT_EQ(items[4].kind, WidgetItem::Kind::Button);
    EXPECT_TRUE(items[4].interactable);
}

TEST_F(WidgetLayoutTest, AClickFindsTheTopmostButtonUnderIt) {
    const auto items = WidgetLayout::Collect(session->GetContext(), view);
    const glm::vec2 buy = view.ToWindow(glm::vec2(250, 1000));
    const glm::vec2 next = view.ToWindow(glm::vec2(750, 1000));
    // next spans 650 to 850 and over, on the same centre, 725 to 775; 840 is therefore on next
    // alone.
    const glm::vec2 nextEdge = view.ToWindow(glm::vec2(840, 1000));
    ASSERT_NE(WidgetLayout::ButtonAt(items, buy), nullptr);
    // The search doesn't skip a button that is not interactable; the caller has to look at the
    // flag.
    EXPECT_FALSE(WidgetLayout::ButtonAt(items, buy)->interactable);
    // Both buttons are under this point. over comes later in the tree and so is drawn on top,
    // which means that the last match in the list has to win.
    EXPECT_EQ(WidgetLayout::ButtonAt(items, next)->button.Get()->GetNode().SceneId(), "over");
    EXPECT_EQ(WidgetLayout::ButtonAt(items, nextEdge)->button.Get()->GetNode().SceneId(), "next");
    EXPECT_EQ(WidgetLayout::ButtonAt(items, view.ToWindow(glm::vec2(500, 1500))), nullptr);
}

TEST_F(WidgetLayoutTest, AClickedButtonIsPressedAndRecordedByTheShortestPathThatFindsIt) {
    const auto items = WidgetLayout::Collect(session->GetContext(), view);
    int taken = 0;
    // The click is at 840 because the centre of next is covered by over.
    Engine::Button& next = *WidgetLayout::ButtonAt(items, view.ToWindow(glm::vec2(840, 1000)))->button.Get();
    Engine::Button& buy = *WidgetLayout::ButtonAt(items, view.ToWindow(glm::vec2(250, 1000)))->button.Get();
    auto link = next.AddClickListener([&taken] { ++taken; });
    session->Press(next);
    session->Press(buy);  // not interactable: pressed, recorded, not taken
    session->Frame(1.0f / 60);
    EXPECT_EQ(taken, 1);
    const auto& events = session->Recorder().Script().Events();
    // Two events against one taken click: the recording holds what was pressed, whatever the
    // button made of it.
    ASSERT_EQ(events.size(), 2u);
    // The ids of the parents, hud and row, are left out because the node's own id is enough to
    // find it.
    EXPECT_EQ(events[0].node, "next");
    EXPECT_EQ(events[1].node, "buy");
    EXPECT_EQ(session->IdPathOf(buy.GetNode()), "buy");
}

TEST_F(WidgetLayoutTest, WithoutAGameCameraTheScreenIsTheWindow) {
    // The fixture's view was taken while the camera was active, so a new one is needed after
    // hiding it.
    session->GetContext().FindFirstActive<Engine::Camera>()->GetNode().Hide();
    const ScreenView plain = ScreenView::Of(session->GetContext(), nullptr, glm::vec2(1200, 800));
    EXPECT_FALSE(plain.gameCamera);
    EXPECT_EQ(plain.origin, glm::vec2(0, 0));
    EXPECT_EQ(plain.size, glm::vec2(1200, 800));
    EXPECT_FLOAT_EQ(plain.scale, 1.0f);
}

/// The shipped level's canvas: the loading screen of the first seconds and the win screen of a
/// completed level cover every other widget, the bars over the units among them.
class ShippedCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheGame::Play::PlayOptions options;
        options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
        options.dataDir = data.Path().string();
        // Coarse steps get through the loading screen in few frames; the calls to Frame below pass
        // the same 0.1.
        options.frameTime = 0.1;
        std::ostringstream err;
        session = TheGame::Play::PlaySession::Open(options, err);
        ASSERT_NE(session, nullptr) << err.str();
        session->Frame(0.1f);
        session->Frame(0.1f);
        view = ScreenView::Of(session->GetContext(), session->Hero(), glm::vec2(450, 800));
    }

    Engine::Node* Find(const char* id) {
        return session->GetContext().Service<Engine::SceneManager>().FindNode(id);
    }

    /// Where `node`'s first widget stands in the drawing order, or -1.
    int IndexOf(const std::vector<WidgetItem>& items, const Engine::Node& node) const {
        // Items are matched by rectangle, not by node. Of several items with the same rectangle
        // the first is returned, and a node whose widget wasn't collected gives -1.
        const Engine::Widget* widget = node.GetBehaviour<Engine::Widget>();
        if (widget == nullptr) {
            return -1;
        }
        const Engine::Widget::Rect rect = widget->ScreenRect();
        // The top left corner in the window is the smallest x with the largest y of the screen
        // rectangle, as y turns over.
        const glm::vec2 min = view.ToWindow(glm::vec2(rect.min.x, rect.max.y));
        const glm::vec2 max = view.ToWindow(glm::vec2(rect.max.x, rect.min.y));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Exact equality only holds if both sides went through the same view, so items must
            // come from Collect with this fixture's view.
            if (items[i].min == min && items[i].max == max) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    /// The widgets shown on `node` and below it.
    static int ShownWidgets(const Engine::Node& node) {
        // A hidden node hides its whole subtree, so the walk stops here. Nodes above the starting
        // one are not looked at; the caller has to pass a screen that is itself shown.
        if (!node.ActiveSelf()) {
            return 0;
        }
        int count = 0;
        for (const Engine::Behaviour* behaviour : node.Behaviours()) {
            // The cast accepts every kind of widget, and a node with an image and a button counts
            // as two, just as it gives two items.
            const auto* widget = dynamic_cast<const Engine::Widget*>(behaviour);
            count += widget != nullptr && widget->IsActiveAndEnabled() ? 1 : 0;
        }
        for (const Engine::Node* child : node.Children()) {
            count += ShownWidgets(*child);
        }
        return count;
    }

    /// Checks that `screen` is drawn after every shown widget but its own, and that the unit bars
    /// (there are some) are drawn before it.
    void ExpectOnTop(const Engine::Node& screen) {
        const std::vector<WidgetItem> items = WidgetLayout::Collect(session->GetContext(), view);
        const int at = IndexOf(items, screen);
        ASSERT_GE(at, 0);
        // The difference counts the items from the screen's first widget to the end, that one
        // included. With 14 items and the screen at 10 it is 4, so the screen must show exactly 4
        // widgets; one more means that something else is drawn over it.
        EXPECT_EQ(static_cast<int>(items.size()) - at, ShownWidgets(screen))
            << "only the screen's own widgets are drawn after it";
        const Engine::Node* bars = Find("unit_bars");
        ASSERT_NE(bars, nullptr);
        // Without any bars the loop below would pass having checked nothing.
        ASSERT_FALSE(bars->Children().empty());
        for (const Engine::Node* bar : bars->Children()) {
            const int barAt = IndexOf(items, *bar);
            ASSERT_GE(barAt, 0) << "a bar is shown";
            EXPECT_LT(barAt, at) << bar->SceneId() << " is drawn over the screen";
        }
    }

    TempDirectory data;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    ScreenView view;
};

TEST_F(ShippedCanvasTest, TheLoadingScreenCoversTheUnitBars) {
    const Engine::Node* loading = Find("hud_loading");
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(loading->ActiveInHierarchy());
    ExpectOnTop(*loading);
}

TEST_F(ShippedCanvasTest, TheWinScreenCoversTheUnitBars) {
    Engine::Node* loading = Find("hud_loading");
    Engine::Node* win = Find("hud_win");
    ASSERT_TRUE(loading != nullptr && win != nullptr);
    // The loading screen goes away by itself as time passes. The limit of 60 frames, 6 seconds of
    // play, keeps the test from hanging if it never does.
    for (int frame = 0; frame < 60 && loading->ActiveSelf(); ++frame) {
        session->Frame(0.1f);
    }
    ASSERT_FALSE(loading->ActiveSelf());
    // Shown by hand instead of winning the level, since only its place in the drawing order
    // matters here. The loading screen has to be gone first, or its widgets could be counted as
    // well.
    win->Show();
    ExpectOnTop(*win);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
