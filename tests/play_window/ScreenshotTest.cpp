#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "platform/render/Color.h"
#include "play/FollowCamera.h"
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

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        shot = directory.Path() / "shot.png";
        const std::string command =
            std::string("'") + THEGAME_PLAY_PROGRAM + "' --assets '" + THEGAME_SOURCE_DIR +
            "/assets' --data-dir '" + directory.Path().string() + "' --frames 300 --no-vsync --width " +
            std::to_string(kWidth) + " --height " + std::to_string(kHeight) + " --screenshot '" +
            shot.string() + "' > '" + (directory.Path() / "out.txt").string() + "' 2>&1";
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

TEST_F(Screenshot, ShowsTheGroundAndTheHeroWhereTheCameraPutsThem) {
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const glm::vec2 size(kWidth, kHeight);
    // Nobody touched the stick: the hero stands where the level puts him.
    const auto camera = TheGame::Play::FollowCamera::Behind(glm::vec3(0.0f), size);

    const glm::vec2 chest = *camera.Project(glm::vec3(0.0f, 1.0f, -0.2f), size);
    EXPECT_TRUE(Shows(picture.At(chest), Engine::Color::FromHex("#2f6fd0").value())) << "the hero's chest";
    for (const glm::vec3 ground : {glm::vec3(3, 0, 2), glm::vec3(-3, 0, -2), glm::vec3(2, 0, -4)}) {
        const glm::vec2 at = *camera.Project(ground, size);
        EXPECT_TRUE(Shows(picture.At(at), TheGame::Play::WorldScene::kGround))
            << "ground at " << ground.x << ", " << ground.z;
    }
    // Crate A, five units ahead, stands in the obstacles' colour.
    const glm::vec2 crate = *camera.Project(glm::vec3(0.0f, 1.0f, 4.0f), size);
    EXPECT_TRUE(Shows(picture.At(crate), TheGame::Play::WorldScene::kObstacle)) << "crate A";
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
    // The overlay's dark panel over the sky in the top left corner, the plain sky to its right.
    const glm::vec3 panel = picture.At(glm::vec2(14, 14));
    const glm::vec3 sky = picture.At(glm::vec2(kWidth - 10, 10));
    EXPECT_LT(panel.x + panel.y + panel.z, 0.6f * (sky.x + sky.y + sky.z));
}

}  // namespace
