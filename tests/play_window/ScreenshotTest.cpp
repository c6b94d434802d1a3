#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/Context.h"
#include "platform/render/Color.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/Widget.h"
#include "play/FollowCamera.h"
#include "play/PlaySession.h"
#include "play/ScreenView.h"
#include "play/SpriteAtlas.h"
#include "play/WidgetLayout.h"
#include "play/WorldScene.h"
#include "play_window/Picture.h"
#include "progress/DataManager.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

using TestSupport::Picture;

/// The session the window played, played again headless with its data in `dataDir` for `frames`
/// frames of 1/60 s, so that a test can work out what the picture must show. Null, with the reason
/// in `err`, when it does not open.
std::unique_ptr<TheGame::Play::PlaySession> PlayHeadless(TheGame::Play::PlayOptions options,
                                                         const std::filesystem::path& dataDir, int frames,
                                                         std::ostream& err) {
    options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
    options.dataDir = dataDir.string();
    std::unique_ptr<TheGame::Play::PlaySession> session = TheGame::Play::PlaySession::Open(options, err);
    for (int frame = 0; session != nullptr && frame < frames; ++frame) {
        session->Frame(1.0f / 60);
    }
    return session;
}

/// Whether a shaded pixel shows a colour: the same hue and saturation (each channel's share of the
/// sum) at some brightness, since light and shade scale all three channels alike.
::testing::AssertionResult Shows(const glm::vec3& pixel, const Engine::Color& color) {
    const glm::vec3 base(color.r, color.g, color.b);
    const glm::vec3 share = pixel / std::max(1e-3f, pixel.x + pixel.y + pixel.z);
    const glm::vec3 expected = base / (base.x + base.y + base.z);
    const float brightness = (pixel.x + pixel.y + pixel.z) / (base.x + base.y + base.z);
    if (glm::length(share - expected) < 0.04f && brightness > 0.35f && brightness < 1.3f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << pixel.x << ", " << pixel.y << ", " << pixel.z << ") does not show (" << base.x
           << ", " << base.y << ", " << base.z << ")";
}

/// Whether a pixel's hue and saturation are nearer `color`'s than any of `others`'.
::testing::AssertionResult NearestIs(const glm::vec3& pixel, const Engine::Color& color,
                                     const std::vector<Engine::Color>& others) {
    const auto share = [](const glm::vec3& c) { return c / std::max(1e-3f, c.x + c.y + c.z); };
    const auto distance = [&](const Engine::Color& c) {
        return glm::length(share(pixel) - share(glm::vec3(c.r, c.g, c.b)));
    };
    for (const Engine::Color& other : others) {
        if (distance(other) <= distance(color)) {
            return ::testing::AssertionFailure()
                   << "pixel (" << pixel.x << ", " << pixel.y << ", " << pixel.z << ") is nearer (" << other.r
                   << ", " << other.g << ", " << other.b << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

/// How many pixels within `radius` (a square) of `at` pass `test`.
template <typename Test>
int Around(const Picture& picture, glm::vec2 at, float radius, Test test) {
    int count = 0;
    for (float y = at.y - radius; y <= at.y + radius; y += 1.0f) {
        for (float x = at.x - radius; x <= at.x + radius; x += 1.0f) {
            count += test(picture.At(glm::vec2(x, y))) ? 1 : 0;
        }
    }
    return count;
}

/// Runs the program (for 300 frames unless a test says otherwise) and reads its screenshot.
class Screenshot : public ::testing::Test {
protected:
    // The yard with the hero alone (the city level before its fight and stages), so that what the
    // picture must show stays put while the shipped level grows.
    void SetUp() override {
        Take(std::string("--scene '") + THEGAME_SOURCE_DIR + "/tests/play/data/yard_level.json'");
    }

    void Take(const std::string& more, int width = kWidth, int height = kHeight, int frames = 300) {
        shot = directory.Path() / "shot.png";
        const std::string command = std::string("'") + THEGAME_PLAY_PROGRAM + "' --assets '" +
                                    THEGAME_SOURCE_DIR + "/assets' --data-dir '" + directory.Path().string() +
                                    "' --frames " + std::to_string(frames) + " --no-vsync --width " +
                                    std::to_string(width) + " --height " + std::to_string(height) +
                                    " --screenshot '" + shot.string() + "' " + more + " > '" +
                                    (directory.Path() / "out.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << TempDirectory::ReadFile(directory.Path() / "out.txt");
        ASSERT_TRUE(picture.Load(shot)) << "no PNG at " << shot;
    }

    TempDirectory directory;
    std::filesystem::path shot;
    Picture picture;
};

/// A level seen through its own camera, with a HUD: a bar filled a quarter, a label, two buttons
/// that look alike but for one being pressable.
class ScreenshotOfTheHud : public Screenshot {
protected:
    void SetUp() override {
        const std::filesystem::path scene = directory.Path() / "hud.json";
        TempDirectory::WriteFile(scene, R"({"nodes": [
            {"id": "ground", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [80, 1, 80]}]},
            {"id": "camera", "position": [0, 12, -12], "rotation": [45, 0, 0],
             "behaviours": [{"type": "Camera", "fieldOfView": 60, "screenSize": [1000, 2000]}]},
            {"id": "hud", "children": [
                {"id": "bar", "position": [500, 1800, 0],
                 "behaviours": [{"type": "Image", "fillAmount": 0.25, "size": [800, 100], "color": "#00ff00"}]},
                {"id": "coins", "position": [500, 1500, 0],
                 "behaviours": [{"type": "TextLabel", "text": "1234", "fontSize": 120, "size": [800, 200],
                                 "color": "#ff0000"}]},
                {"id": "buy", "position": [250, 500, 0],
                 "behaviours": [{"type": "Image", "size": [300, 200], "color": "#ffffff"},
                                {"type": "Button", "interactable": false, "size": [300, 200]}]},
                {"id": "next", "position": [750, 500, 0],
                 "behaviours": [{"type": "Image", "size": [300, 200], "color": "#ffffff"},
                                {"type": "Button", "size": [300, 200]}]}
            ]}
        ]})");
        Take("--scene '" + scene.string() + "'");
    }
};

TEST_F(ScreenshotOfTheHud, DrawsTheWidgetsWhereTheGamePlacesThemOnItsScreen) {
    // The portrait screen of 1000 by 2000 units stands in the middle of the 640 by 360 window, 180
    // pixels wide: 0.18 pixels a unit; the window is dark beside it.
    const float scale = 0.18f;
    const auto at = [&](float x, float y) { return glm::vec2(230.0f + x * scale, 360.0f - y * scale); };
    const glm::vec3 beside = picture.At(glm::vec2(100, 180));
    EXPECT_LT(beside.x + beside.y + beside.z, 0.4f);
    EXPECT_GT(picture.At(at(500, 1000)).z, 0.3f) << "the sky or the ground in the game's screen";

    const glm::vec3 filled = picture.At(at(150, 1800));
    const glm::vec3 unfilled = picture.At(at(800, 1800));
    EXPECT_GT(filled.y, 0.9f);
    EXPECT_LT(filled.x, 0.1f);
    EXPECT_GT(unfilled.x, 0.3f) << "the bar's empty part is only faintly green";

    int red = 0;
    for (float x = 150; x <= 850; x += 5) {
        for (float y = 1440; y <= 1560; y += 5) {
            const glm::vec3 p = picture.At(at(x, y));
            red += p.x > 0.8f && p.y < 0.3f && p.z < 0.3f ? 1 : 0;
        }
    }
    EXPECT_GT(red, 20) << "the label's text";

    const glm::vec3 disabled = picture.At(at(250, 500));
    const glm::vec3 enabled = picture.At(at(750, 500));
    EXPECT_GT(enabled.x + enabled.y + enabled.z, 2.7f);
    EXPECT_LT(disabled.x + disabled.y + disabled.z, 0.7f * (enabled.x + enabled.y + enabled.z))
        << "a button that cannot be pressed looks it";
}

/// Every sprite the window has a picture of, in white on a dark backdrop, in a row; below them the coin
/// tinted, the coin filled half way, and an image naming a sprite there is no picture of.
class ScreenshotOfTheSprites : public Screenshot {
protected:
    // A landscape screen of 2000 by 1000 units fills the 640 by 360 window's width: 0.32 pixels a unit,
    // 20 pixels of dark window above and below it. Each image is 240 units square, some 77 pixels.
    static constexpr float kScale = 0.32f;
    static constexpr float kSize = 240.0f;

    void SetUp() override {
        std::string images;
        for (std::size_t i = 0; i < Looks().size(); ++i) {
            images +=
                fmt::format(R"(,{{"id": "look{}", "position": [{}, 550, 0], "behaviours": [{{"type": "Image",
                "sprite": "{}", "size": [240, 240]}}]}})",
                            i, Column(i), Looks()[i].name);
        }
        const std::filesystem::path scene = directory.Path() / "sprites.json";
        TempDirectory::WriteFile(scene, fmt::format(R"({{"nodes": [
            {{"id": "camera", "position": [0, 12, -12], "rotation": [45, 0, 0],
             "behaviours": [{{"type": "Camera", "fieldOfView": 60, "screenSize": [2000, 1000]}}]}},
            {{"id": "hud", "children": [
                {{"id": "backdrop", "position": [1000, 500, 0],
                 "behaviours": [{{"type": "Image", "size": [2000, 1000], "color": "#202020"}}]}}{},
                {{"id": "tinted", "position": [{}, 200, 0], "behaviours": [{{"type": "Image",
                 "sprite": "icon_income", "color": "#8080ff", "size": [240, 240]}}]}},
                {{"id": "half", "position": [{}, 200, 0], "behaviours": [{{"type": "Image",
                 "sprite": "icon_income", "fillAmount": 0.5, "size": [240, 240]}}]}},
                {{"id": "unknown", "position": [{}, 200, 0], "behaviours": [{{"type": "Image",
                 "sprite": "no_such_sprite", "color": "#40a040", "size": [240, 240]}}]}}
            ]}}
        ]}})",
                                                    images, Column(0), Column(1), Column(2)));
        Take("--scene '" + scene.string() + "'");
    }

    static const std::vector<TheGame::Play::SpriteLook>& Looks() {
        return TheGame::Play::SpriteAtlas::Looks();
    }
    static float Column(std::size_t i) { return 150.0f + 280.0f * static_cast<float>(i); }
    /// Where a point of an image's square (0..1, y down) centred at (x, y) screen units shows in the window.
    static glm::vec2 At(float x, float y, glm::vec2 inSquare) {
        const glm::vec2 corner(x - kSize / 2, y + kSize / 2);
        return glm::vec2((corner.x + inSquare.x * kSize) * kScale,
                         20.0f + (1000.0f - corner.y + inSquare.y * kSize) * kScale);
    }

    /// Compares the picture with what the look shows, tinted, on a grid over an image's square, at
    /// the points whose neighbours show the same (an edge blends two colours): the share that matches.
    double Matching(const TheGame::Play::SpriteLook& look, float x, float y, const Engine::Color& tint,
                    float fill = 1.0f) {
        const Engine::Color backdrop = Engine::Color::FromHex("#202020").value();
        int compared = 0;
        int matched = 0;
        for (float v = 0.05f; v < 1.0f; v += 0.05f) {
            for (float u = 0.05f; u < 1.0f; u += 0.05f) {
                const auto expected = [&](glm::vec2 p) -> Engine::Color {
                    const std::optional<Engine::Color> shown = TheGame::Play::SpriteAtlas::ColorAt(look, p);
                    return shown && p.x <= fill ? TheGame::Play::SpriteAtlas::Tinted(*shown, tint) : backdrop;
                };
                const Engine::Color here = expected({u, v});
                bool plain = true;
                for (const glm::vec2 step :
                     {glm::vec2(0.03f, 0), glm::vec2(-0.03f, 0), glm::vec2(0, 0.03f), glm::vec2(0, -0.03f)}) {
                    plain = plain && expected(glm::vec2(u, v) + step) == here;
                }
                if (!plain) {
                    continue;
                }
                ++compared;
                const glm::vec3 pixel = picture.At(At(x, y, {u, v}));
                matched += glm::length(pixel - glm::vec3(here.r, here.g, here.b)) < 0.06f ? 1 : 0;
            }
        }
        return compared > 0 ? static_cast<double>(matched) / compared : 0.0;
    }
};

TEST_F(ScreenshotOfTheSprites, EachSpriteShowsItsPictureTintedAndFilledAsItsImageSays) {
    const Engine::Color white;
    for (std::size_t i = 0; i < Looks().size(); ++i) {
        EXPECT_GT(Matching(Looks()[i], Column(i), 550, white), 0.95) << Looks()[i].name;
    }
    const TheGame::Play::SpriteLook& coin = *TheGame::Play::SpriteAtlas::Find("icon_income");
    const Engine::Color tint = Engine::Color::FromHex("#8080ff").value();
    EXPECT_GT(Matching(coin, Column(0), 200, tint), 0.95) << "the tinted coin";
    EXPECT_LT(Matching(coin, Column(0), 200, white), 0.5) << "the tint is seen";
    EXPECT_GT(Matching(coin, Column(1), 200, white, 0.5f), 0.95) << "the coin filled half way";

    // A sprite there is no picture of: the image's rectangle in its colour, crossed out in magenta.
    const glm::vec3 inside = picture.At(At(Column(2), 200, {0.5f, 0.2f}));
    EXPECT_LT(glm::length(inside - glm::vec3(0x40, 0xa0, 0x40) / 255.0f), 0.06f);
    const glm::vec3 cross = picture.At(At(Column(2), 200, {0.5f, 0.5f}));
    EXPECT_GT(cross.x, 0.8f);
    EXPECT_LT(cross.y, 0.3f);
    EXPECT_GT(cross.z, 0.8f);
}

TEST_F(Screenshot, ShowsTheGroundAndTheHeroWhereTheCameraPutsThem) {
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const glm::vec2 size(kWidth, kHeight);
    // Nobody touched the stick: the hero stands where the level puts him.
    const auto camera = TheGame::Play::FollowCamera::Behind(glm::vec3(0.0f), size);

    const glm::vec2 chest = *camera.Project(glm::vec3(0.0f, 1.1f, 0.0f), size);
    EXPECT_GE(Around(picture, chest, 10.0f,
                     [](const glm::vec3& p) { return Shows(p, Engine::Color::FromHex("#2f6fd0").value()); }),
              15)
        << "the hero's back and shoulders";
    for (const glm::vec3 ground : {glm::vec3(3, 0, 2), glm::vec3(-3, 0, -2), glm::vec3(2, 0, -4)}) {
        const glm::vec2 at = *camera.Project(ground, size);
        EXPECT_TRUE(Shows(picture.At(at), TheGame::Play::WorldScene::kGround))
            << "ground at " << ground.x << ", " << ground.z;
    }
    // Crate A, five units ahead, stands in the obstacles' colour.
    const glm::vec2 crate = *camera.Project(glm::vec3(0.0f, 1.0f, 4.0f), size);
    EXPECT_TRUE(Shows(picture.At(crate), TheGame::Play::WorldScene::kObstacle)) << "crate A";
}

TEST_F(Screenshot, IsNoBlankPictureAndCarriesTheDebugOverlayOnlyWhenAsked) {
    std::set<int> colours;
    for (int y = 0; y < picture.height; y += 4) {
        for (int x = 0; x < picture.width; x += 4) {
            const glm::vec3 p = picture.At(glm::vec2(x, y)) * 255.0f;
            colours.insert((static_cast<int>(p.x) << 16) | (static_cast<int>(p.y) << 8) |
                           static_cast<int>(p.z));
        }
    }
    EXPECT_GT(colours.size(), 50u);
    const auto brightness = [&](glm::vec2 at) {
        const glm::vec3 p = picture.At(at);
        return p.x + p.y + p.z;
    };
    // Without --overlay the top left corner is the sky, as bright as the sky to its right.
    const float sky = brightness(glm::vec2(kWidth - 10, 10));
    EXPECT_GT(brightness(glm::vec2(14, 14)), 0.9f * sky);
    // With it, the overlay's dark panel.
    Take(std::string("--overlay --scene '") + THEGAME_SOURCE_DIR + "/tests/play/data/yard_level.json'");
    EXPECT_LT(brightness(glm::vec2(14, 14)), 0.6f * sky);
}

/// Without a display there is no window: the program says so and fails, rather than playing unseen.
TEST(ScreenshotWithoutDisplay, TheWindowFailsWithAClearError) {
    TempDirectory directory;
    const std::string out = (directory.Path() / "out.txt").string();
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '") +
                                THEGAME_PLAY_PROGRAM + "' --assets '" + THEGAME_SOURCE_DIR +
                                "/assets' --data-dir '" + directory.Path().string() +
                                "' --frames 3 --no-vsync > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(TempDirectory::ReadFile(out).find("no display to open a window on"), std::string::npos)
        << TempDirectory::ReadFile(out);
}

/// The shipped level from a fresh save, 300 frames of 0.02 s into it (past the loading screen). What the
/// picture must show is worked out by the same session played headless beside it, so the checks hold wherever
/// the level puts its camera, its hero and its HUD as it grows.
class ScreenshotOfTheCity : public Screenshot {
protected:
    static constexpr int kCityWidth = 450;
    static constexpr int kCityHeight = 800;

    void SetUp() override {
        Take("--frame-time 0.02", kCityWidth, kCityHeight);
        TheGame::Play::PlayOptions options;
        options.frameTime = 0.02;
        std::ostringstream err;
        session = PlayHeadless(options, headless.Path(), 300, err);
        ASSERT_NE(session, nullptr) << err.str();
        view = TheGame::Play::ScreenView::Of(session->GetContext(), session->Hero(),
                                             glm::vec2(kCityWidth, kCityHeight));
    }
    /// Where a world point shows in the window.
    glm::vec2 InWindow(const glm::vec3& world) const {
        const std::optional<glm::vec2> at = view.world.Project(world, view.size);
        return at ? view.origin + *at : glm::vec2(-1.0f);
    }

    TempDirectory headless;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    TheGame::Play::ScreenView view;
};

// One picture for the three checks: each run of the program under a software renderer takes a while.
TEST_F(ScreenshotOfTheCity, ShowsTheHeroWhereTheCameraPutsHimTheSavedCoinsAndAnEmptyStickArea) {
    ASSERT_EQ(picture.width, kCityWidth);
    const Engine::Node* hero = session->Hero();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(view.gameCamera);
    const glm::vec2 chest = InWindow(hero->Position() + glm::vec3(0.0f, 0.9f, 0.0f));
    const Engine::Color outfit =
        session->GetContext().Service<Engine::MeshCatalogue>().ColorOf("hero_body_0").value();
    // The camera may see him through an obstacle it has faded, so the pixel need only be nearer his
    // colour than the ground's, the obstacles' or the sky's.
    EXPECT_GE(Around(picture, chest, 8.0f,
                     [&](const glm::vec3& p) {
                         return NearestIs(
                             p, outfit,
                             {TheGame::Play::WorldScene::kGround, TheGame::Play::WorldScene::kObstacle,
                              Engine::Color{0.62f, 0.74f, 0.86f, 1.0f}});
                     }),
              8)
        << "the hero's chest at " << chest.x << ", " << chest.y;

    // The coin label shows the saved coins.
    const int coins = TheGame::Data::DataManager::Current(session->GetContext()).currentCoins.Value();
    const Engine::Node* node = session->GetContext().Service<Engine::SceneManager>().FindNode("hud_coins");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetBehaviour<Engine::TextLabel>()->Text(), std::to_string(coins) + "$");
    const std::vector<TheGame::Play::WidgetItem> widgets =
        TheGame::Play::WidgetLayout::Collect(session->GetContext(), view);
    const auto label = std::find_if(widgets.begin(), widgets.end(), [&](const auto& item) {
        return item.kind == TheGame::Play::WidgetItem::Kind::Text && item.text == std::to_string(coins) + "$";
    });
    ASSERT_NE(label, widgets.end());
    // The text is drawn in the label's colour, a bright one over the sky and the ground.
    int bright = 0;
    for (float y = label->min.y; y <= label->max.y; y += 1.0f) {
        for (float x = label->min.x; x <= label->max.x; x += 1.0f) {
            const glm::vec3 p = picture.At(glm::vec2(x, y));
            bright += p.x + p.y + p.z > 2.6f ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 10) << "the coin label's text";

    // The lower corners of the game's screen, away from the hero: nothing of the stick is drawn
    // there, only the ground the camera looks at.
    const glm::vec2 feet = InWindow(hero->Position());
    int ground = 0;
    int looked = 0;
    for (float y = view.origin.y + view.size.y * 0.8f; y < view.origin.y + view.size.y - 2.0f; y += 6.0f) {
        for (float x = view.origin.x + 4.0f; x < view.origin.x + view.size.x - 4.0f; x += 6.0f) {
            if (glm::length(glm::vec2(x, y) - feet) < 80.0f) {
                continue;
            }
            ++looked;
            ground += Shows(picture.At(glm::vec2(x, y)), TheGame::Play::WorldScene::kGround) ? 1 : 0;
        }
    }
    ASSERT_GT(looked, 100);
    EXPECT_GT(ground, looked * 9 / 10) << "the stick's area";
}

/// The docks, opened as a player who has won the city opens the game: the save names level 2. Its
/// HUD stands on the screen its camera gives, as the city's does.
class ScreenshotOfTheDocks : public Screenshot {
protected:
    static constexpr int kDocksWidth = 450;
    static constexpr int kDocksHeight = 800;

    void SetUp() override {
        const std::filesystem::path save = saves.Path() / "after_the_city.json";
        TempDirectory::WriteFile(
            save,
            R"({"currentPass":1,"currentLevel":2,"currentStage":3,"tutorialCompleted":{"value":true},)"
            R"("firstArrested":{"value":true},"firstUpgraded":{"value":true},"currentCoins":{"value":37},)"
            R"("currentUpgradeLevel":{"value":2},"currentUpgradeSpeed":{"value":1},)"
            R"("currentUpgradeStack":{"value":1},"currentUpgradeIncome":{"value":1}})");
        Take("--frame-time 0.02 --start-save '" + save.string() + "'", kDocksWidth, kDocksHeight);
        TheGame::Play::PlayOptions options;
        options.startSave = save.string();
        options.frameTime = 0.02;
        std::ostringstream err;
        session = PlayHeadless(options, headless.Path(), 300, err);
        ASSERT_NE(session, nullptr) << err.str();
        view = TheGame::Play::ScreenView::Of(session->GetContext(), session->Hero(),
                                             glm::vec2(kDocksWidth, kDocksHeight));
    }

    TempDirectory saves;
    TempDirectory headless;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    TheGame::Play::ScreenView view;
};

TEST_F(ScreenshotOfTheDocks, ShowsItsHudOnTheScreen) {
    ASSERT_EQ(picture.width, kDocksWidth);
    ASSERT_TRUE(view.gameCamera) << "the docks have a camera of their own";
    auto& scenes = session->GetContext().Service<Engine::SceneManager>();
    ASSERT_NE(scenes.FindNode("quay"), nullptr) << "the docks are in play";
    const std::vector<TheGame::Play::WidgetItem> widgets =
        TheGame::Play::WidgetLayout::Collect(session->GetContext(), view);
    const auto label = std::find_if(widgets.begin(), widgets.end(), [](const auto& item) {
        return item.kind == TheGame::Play::WidgetItem::Kind::Text && item.text == "37$";
    });
    ASSERT_NE(label, widgets.end()) << "the coin label";
    const glm::vec2 screenMin = view.origin;
    const glm::vec2 screenMax = view.origin + view.size;
    EXPECT_TRUE(label->min.x >= screenMin.x && label->min.y >= screenMin.y && label->max.x <= screenMax.x &&
                label->max.y <= screenMax.y)
        << "the coin label lies on the screen: " << label->min.x << ", " << label->min.y;
    int bright = 0;
    for (float y = label->min.y; y <= label->max.y; y += 1.0f) {
        for (float x = label->min.x; x <= label->max.x; x += 1.0f) {
            const glm::vec3 p = picture.At(glm::vec2(x, y));
            bright += p.x + p.y + p.z > 2.6f ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 10) << "the coin label's text is drawn";
    // The delivery progress bar, its fill at 0 of the last stage's goal, stands on the screen too.
    const Engine::Node* progress = scenes.FindNode("hud_progress");
    ASSERT_NE(progress, nullptr);
    const auto bar = std::find_if(widgets.begin(), widgets.end(), [&](const auto& item) {
        return item.kind == TheGame::Play::WidgetItem::Kind::Image && item.min.y < label->max.y + 200.0f &&
               item.max.x - item.min.x > view.size.x * 0.4f;
    });
    ASSERT_NE(bar, widgets.end()) << "the progress bar";
    EXPECT_TRUE(bar->min.x >= screenMin.x && bar->max.x <= screenMax.x && bar->min.y >= screenMin.y)
        << "the progress bar lies on the screen";
}

/// The shipped level 30 frames of 0.02 s into it, while the loading screen is up: it hides everything
/// of the game, the bars over the units as well, but for its own bar.
class ScreenshotOfTheCityLoading : public Screenshot {
protected:
    static constexpr int kCityWidth = 450;
    static constexpr int kCityHeight = 800;

    void SetUp() override { Take("--frame-time 0.02", kCityWidth, kCityHeight, 30); }
};

TEST_F(ScreenshotOfTheCityLoading, TheLoadingScreenCoversEverythingOfTheGame) {
    ASSERT_EQ(picture.width, kCityWidth);
    // The same moment played headless: the loading screen is up, and bars stand over units in view.
    TempDirectory headless;
    TheGame::Play::PlayOptions options;
    options.frameTime = 0.02;
    std::ostringstream err;
    const auto session = PlayHeadless(options, headless.Path(), 30, err);
    ASSERT_NE(session, nullptr) << err.str();
    const TheGame::Play::ScreenView view = TheGame::Play::ScreenView::Of(
        session->GetContext(), session->Hero(), glm::vec2(kCityWidth, kCityHeight));
    const Engine::SceneManager& scenes = session->GetContext().Service<Engine::SceneManager>();
    const Engine::Node* loading = scenes.FindNode("hud_loading");
    const Engine::Node* bars = scenes.FindNode("unit_bars");
    ASSERT_TRUE(loading != nullptr && bars != nullptr);
    ASSERT_TRUE(loading->ActiveInHierarchy());
    const auto toWindow = [&](const Engine::Widget& widget) {
        const Engine::Widget::Rect rect = widget.ScreenRect();
        return std::pair(view.ToWindow(glm::vec2(rect.min.x, rect.max.y)),
                         view.ToWindow(glm::vec2(rect.max.x, rect.min.y)));
    };
    const auto [fillMin, fillMax] = toWindow(*loading->Children().front()->GetBehaviour<Engine::Widget>());
    const Engine::Color screen = loading->GetBehaviour<Engine::Image>()->GetColor();
    const auto covered = [&](glm::vec2 at) {
        return glm::length(picture.At(at) - glm::vec3(screen.r, screen.g, screen.b)) < 0.03f;
    };

    int barsInView = 0;
    for (const Engine::Node* bar : bars->Children()) {
        const auto [min, max] = toWindow(*bar->GetBehaviour<Engine::Widget>());
        const glm::vec2 centre = (min + max) * 0.5f;
        if (centre.x < 0 || centre.y < 0 || centre.x >= kCityWidth || centre.y >= kCityHeight) {
            continue;
        }
        ++barsInView;
        EXPECT_TRUE(covered(centre)) << bar->SceneId() << " shows at " << centre.x << ", " << centre.y;
    }
    EXPECT_GT(barsInView, 0);
    // Everywhere else too, but for the loading bar and the debug overlay in the top left corner.
    int uncovered = 0;
    for (int y = 0; y < kCityHeight; y += 3) {
        for (int x = 0; x < kCityWidth; x += 3) {
            const glm::vec2 at(x, y);
            const bool overlay = x < 200 && y < 100;
            const bool fill = at.x >= fillMin.x - 2 && at.x <= fillMax.x + 2 && at.y >= fillMin.y - 2 &&
                              at.y <= fillMax.y + 2;
            uncovered += overlay || fill || covered(at) ? 0 : 1;
        }
    }
    EXPECT_EQ(uncovered, 0);
}

/// Closed shapes show their outer faces, mirrored ones too: seen from above, a box's top and a ball's
/// near side are lit by the sun, where the inside of the box's bottom or the ball's far side would be
/// in shade.
class ScreenshotOfClosedShapes : public Screenshot {
protected:
    static constexpr const char* kScene = R"({"nodes": [
        {"id": "ground", "position": [0, -0.5, 0], "behaviours": [{"type": "BoxCollider", "size": [80, 1, 80]}]},
        {"id": "camera", "position": [0, 12, -12], "rotation": [45, 0, 0],
         "behaviours": [{"type": "Camera", "fieldOfView": 60, "screenSize": [2000, 1000]}]},
        {"id": "plain", "position": [-3, 1, 0], "behaviours": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
        {"id": "mirrored", "position": [3, 1, 0], "scale": [-1, 1, 1],
         "behaviours": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
        {"id": "ball", "position": [0, 1, 3], "behaviours": [{"type": "SphereCollider", "radius": 1}]}
    ]})";

    void SetUp() override {
        const std::filesystem::path scene = directory.Path() / "shapes.json";
        TempDirectory::WriteFile(scene, kScene);
        Take("--scene '" + scene.string() + "'");
        TheGame::Play::PlayOptions options;
        options.scene = scene.string();
        std::ostringstream err;
        session = PlayHeadless(options, headless.Path(), 1, err);
        ASSERT_NE(session, nullptr) << err.str();
        view = TheGame::Play::ScreenView::Of(session->GetContext(), nullptr, glm::vec2(kWidth, kHeight));
    }

    /// The brightness of the picture where a world point shows, against the obstacles' colour.
    float Lit(const glm::vec3& world) const {
        const glm::vec2 at = view.origin + view.world.Project(world, view.size).value_or(glm::vec2(-1));
        const glm::vec3 pixel = picture.At(at);
        const Engine::Color& base = TheGame::Play::WorldScene::kObstacle;
        EXPECT_TRUE(Shows(pixel, base)) << "at " << at.x << ", " << at.y;
        return (pixel.x + pixel.y + pixel.z) / (base.r + base.g + base.b);
    }

    TempDirectory headless;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    TheGame::Play::ScreenView view;
};

TEST_F(ScreenshotOfClosedShapes, ShowTheirOuterFacesMirroredOrNot) {
    ASSERT_TRUE(view.gameCamera);
    EXPECT_GT(Lit({-3.0f, 2.0f, 0.0f}), 0.85f) << "the plain box's top";
    EXPECT_GT(Lit({3.0f, 2.0f, 0.0f}), 0.85f) << "the mirrored box's top";
    EXPECT_GT(Lit({0.0f, 1.0f, 3.0f}), 0.8f) << "the ball's near side";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
