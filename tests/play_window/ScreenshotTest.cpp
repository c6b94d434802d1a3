#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/render/Color.h"
#include "play/FollowCamera.h"
#include "play/PlaySession.h"
#include "play/ScreenView.h"
#include "play/WorldScene.h"
#include "support/TempDirectory.h"

namespace {

using TestSupport::TempDirectory;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Picture {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};

    glm::vec3 At(glm::vec2 where) const {
        const int x = std::clamp(static_cast<int>(where.x), 0, width - 1);
        const int y = std::clamp(static_cast<int>(where.y), 0, height - 1);
        const unsigned char* p =
            pixels.get() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    }
};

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

/// Runs the program for 300 frames and reads its screenshot.
class Screenshot : public ::testing::Test {
protected:
    // The yard with the hero alone (the city level before its fight and stages), so that what the
    // picture must show stays put while the shipped level grows.
    void SetUp() override {
        Take(std::string("--scene '") + THEGAME_SOURCE_DIR + "/tests/play/data/yard_level.json'");
    }

    void Take(const std::string& more) {
        shot = directory.Path() / "shot.png";
        const std::string command =
            std::string("'") + THEGAME_PLAY_PROGRAM + "' --assets '" + THEGAME_SOURCE_DIR +
            "/assets' --data-dir '" + directory.Path().string() + "' --frames 300 --no-vsync --width " +
            std::to_string(kWidth) + " --height " + std::to_string(kHeight) + " --screenshot '" +
            shot.string() + "' " + more + " > '" + (directory.Path() / "out.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << TempDirectory::ReadFile(directory.Path() / "out.txt");
        int channels = 0;
        picture.pixels.reset(stbi_load(shot.c_str(), &picture.width, &picture.height, &channels, 3));
        ASSERT_NE(picture.pixels, nullptr) << "no PNG at " << shot;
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

TEST_F(Screenshot, ShowsTheGroundAndTheHeroWhereTheCameraPutsThem) {
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    // The default level is seen through its own camera: the same view, worked out headless.
    TheGame::Play::PlayOptions options;
    options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
    options.dataDir = (directory.Path() / "headless").string();
    std::ostringstream err;
    const auto session = TheGame::Play::PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();
    session->Frame(1.0f / 60);
    const auto view =
        TheGame::Play::ScreenView::Of(session->GetContext(), session->Hero(), glm::vec2(kWidth, kHeight));
    ASSERT_TRUE(view.gameCamera);
    const auto inWindow = [&](const glm::vec3& world) {
        return view.origin + *view.world.Project(world, view.size);
    };

    // Nobody touched the stick: the hero stands where the level puts him.
    EXPECT_TRUE(
        Shows(picture.At(inWindow(glm::vec3(0.0f, 0.6f, -0.3f))), Engine::Color::FromHex("#2f6fd0").value()))
        << "the hero's front";
    for (const glm::vec3 ground : {glm::vec3(3, 0, 2), glm::vec3(-3, 0, -2), glm::vec3(2, 0, -4)}) {
        EXPECT_TRUE(Shows(picture.At(inWindow(ground)), TheGame::Play::WorldScene::kGround))
            << "ground at " << ground.x << ", " << ground.z;
    }
    // Crate A, five units ahead, stands in the obstacles' colour.
    EXPECT_TRUE(
        Shows(picture.At(inWindow(glm::vec3(0.0f, 2.0f, 5.0f))), TheGame::Play::WorldScene::kObstacle))
        << "crate A";
}

TEST_F(Screenshot, IsNoBlankPictureAndCarriesTheDebugOverlay) {
    std::set<int> colours;
    for (int y = 0; y < picture.height; y += 4) {
        for (int x = 0; x < picture.width; x += 4) {
            const glm::vec3 p = picture.At(glm::vec2(x, y)) * 255.0f;
            colours.insert((static_cast<int>(p.x) << 16) | (static_cast<int>(p.y) << 8) |
                           static_cast<int>(p.z));
        }
    }
    EXPECT_GT(colours.size(), 50u);
    // The overlay's light text in the top left corner; the same corner on the right is plain.
    const auto lightIn = [&](int left) {
        int light = 0;
        for (int y = 8; y < 90; ++y) {
            for (int x = left; x < left + 160; ++x) {
                const glm::vec3 p = picture.At(glm::vec2(x, y));
                light += p.x > 0.75f && p.y > 0.75f && p.z > 0.75f ? 1 : 0;
            }
        }
        return light;
    };
    EXPECT_GT(lightIn(8), 100);
    EXPECT_EQ(lightIn(kWidth - 170), 0);
}

}  // namespace
