// Pictures of the window at moments of the shipped inputs (a fight, a delivery, the upgrade panel,
// the climb, the boss fight, the win screen), checked against the game's own camera: the same session
// played headless beside the window says where the hero, the police point and the widgets are.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camera/CameraZoom.h"
#include "platform/core/Context.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "play/PlaySession.h"
#include "play/ScreenView.h"
#include "play/WidgetLayout.h"
#include "play/WorldScene.h"
#include "play_window/Picture.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "support/TempDirectory.h"

// A namespace of its own: the folder is compiled as one unit, beside the other picture tests.
namespace GameMomentsPictures {
namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;
using TheGame::Play::WorldScene;

constexpr int kWidth = 450;
constexpr int kHeight = 800;
const std::string kAssets = std::string(THEGAME_SOURCE_DIR) + "/assets";
constexpr Engine::Color kSky{0.62f, 0.74f, 0.86f, 1.0f};

using TestSupport::Picture;

glm::vec3 Share(const glm::vec3& c) {
    return c / std::max(1e-3f, c.x + c.y + c.z);
}

/// Whether a shaded pixel shows a colour: its hue and saturation at some brightness.
bool Shows(const glm::vec3& pixel, const Engine::Color& color) {
    const glm::vec3 base(color.r, color.g, color.b);
    const float brightness = (pixel.x + pixel.y + pixel.z) / (base.x + base.y + base.z);
    return glm::length(Share(pixel) - Share(base)) < 0.05f && brightness > 0.35f && brightness < 1.3f;
}

/// Whether a pixel's hue and saturation are nearer `color`'s than any of `others'`, and it is not dark.
bool NearestIs(const glm::vec3& pixel, const Engine::Color& color, const std::vector<Engine::Color>& others) {
    const auto distance = [&](const Engine::Color& c) {
        return glm::length(Share(pixel) - Share(glm::vec3(c.r, c.g, c.b)));
    };
    if (pixel.x + pixel.y + pixel.z < 0.25f || distance(color) > 0.08f) {
        return false;
    }
    return std::all_of(others.begin(), others.end(),
                       [&](const Engine::Color& other) { return distance(other) > distance(color); });
}

/// What the headless session says of one moment.
struct Moment {
    TheGame::Play::ScreenView view;
    glm::vec3 hero{0.0f};
    Engine::Color outfit;
    glm::vec3 police{0.0f};
    glm::vec3 boss{0.0f};
    std::vector<TheGame::Play::WidgetItem> widgets;
    bool winShown = false;
    Picture picture;

    glm::vec2 InWindow(const glm::vec3& world) const {
        const std::optional<glm::vec2> at = view.world.Project(world, view.size);
        return at ? view.origin + *at : glm::vec2(-1000.0f);
    }
    bool OnScreen(glm::vec2 at) const {
        return at.x >= view.origin.x && at.y >= view.origin.y && at.x < view.origin.x + view.size.x &&
               at.y < view.origin.y + view.size.y;
    }
};

class GameMoments : public ::testing::Test {
protected:
    /// Plays `input` from the progress record `start` (a fresh one when empty) in the window, writing a
    /// picture at each of `frames`, while the same session plays headless here and notes each moment;
    /// `eachFrame` looks at the headless session after every frame.
    void Play(const std::string& input, const std::string& start, const std::vector<std::uint64_t>& frames,
              const std::string& assets = kAssets,
              const std::function<void(Engine::Context&, const Engine::Node* hero)>& eachFrame = {}) {
        std::string shots;
        for (const std::uint64_t frame : frames) {
            shots += fmt::format(" --shot {}:'{}'", frame,
                                 (directory.Path() / fmt::format("{}.png", frame)).string());
        }
        const std::string startSave = start.empty() ? std::string() : " --start-save '" + start + "'";
        const std::string out = (directory.Path() / "out.txt").string();
        const std::string command = fmt::format(
            "'{}' --assets '{}' --data-dir '{}' --frames {} --no-vsync --frame-time 0.0166667 --width {} "
            "--height {} "
            "--input '{}'{}{} > '{}' 2>&1",
            THEGAME_PLAY_PROGRAM, assets, (directory.Path() / "window-data").string(), frames.back(), kWidth,
            kHeight, input, startSave, shots, out);
        int status = -1;
        // Joined however the headless side ends (a std::thread left unjoined by an exception would
        // end the whole program, leaving the window running and the test's folders behind).
        std::jthread window([&] { status = std::system(command.c_str()); });

        TheGame::Play::PlayOptions options;
        options.assets = assets;
        options.dataDir = (directory.Path() / "headless-data").string();
        options.input = input;
        options.startSave = start;
        options.frameTime = 0.0166667;
        std::ostringstream err;
        std::unique_ptr<TheGame::Play::PlaySession> session = TheGame::Play::PlaySession::Open(options, err);
        if (session == nullptr) {
            window.join();
        }
        ASSERT_NE(session, nullptr) << err.str();
        Engine::Context& context = session->GetContext();
        std::uint64_t played = 0;
        for (const std::uint64_t frame : frames) {
            while (played < frame) {
                session->Frame(1.0f / 60);
                ++played;
                if (eachFrame) {
                    eachFrame(context, session->Hero());
                }
            }
            Moment& moment = moments[frame];
            moment.view = TheGame::Play::ScreenView::Of(context, session->Hero(), glm::vec2(kWidth, kHeight));
            if (const Engine::Node* hero = session->Hero()) {
                moment.hero = hero->Position();
            }
            const int level = TheGame::Data::DataManager::Current(context).currentUpgradeLevel.Value();
            const auto& outfits = TheGame::Configurations::GameConfigLoader::Config(context).UpgradesLevel;
            moment.outfit = context.Service<Engine::MeshCatalogue>()
                                .ColorOf(outfits[static_cast<std::size_t>(level)].Skin)
                                .value();
            const Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
            if (const Engine::Node* police = scenes.FindNode("police")) {
                moment.police = police->Position();
            }
            if (const Engine::Node* boss = scenes.FindNode("boss")) {
                moment.boss = boss->Position();
            }
            if (const Engine::Node* win = scenes.FindNode("hud_win")) {
                moment.winShown = win->ActiveInHierarchy();
            }
            moment.widgets = TheGame::Play::WidgetLayout::Collect(context, moment.view);
        }
        window.join();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << TempDirectory::ReadFile(out);
        for (const std::uint64_t frame : frames) {
            Picture& picture = moments[frame].picture;
            ASSERT_TRUE(picture.Load(directory.Path() / fmt::format("{}.png", frame)))
                << "no picture of frame " << frame;
        }
    }

    Engine::Color Mesh(const char* name) { return catalogue.ColorOf(name).value(); }

    /// The hero's pixels around where the camera shows his chest, in his outfit's colour rather than
    /// the ground's, the sky's, the scenery's or the other fighters'.
    void ExpectTheHeroInHisOutfit(const Moment& moment, const char* what) {
        ExpectShown(moment, moment.hero + glm::vec3(0.0f, 1.1f, 0.0f), moment.outfit, Mesh("boss_body"),
                    std::string(what) + ": the hero");
    }

    /// The boss's pixels around his chest in his own colour, the other fighter's being the hero's.
    void ExpectTheBoss(const Moment& moment, const char* what) {
        ExpectShown(moment, moment.boss + glm::vec3(0.0f, 1.4f, 0.0f), Mesh("boss_body"), moment.outfit,
                    std::string(what) + ": the boss");
    }

    void ExpectShown(const Moment& moment, const glm::vec3& chest, const Engine::Color& color,
                     const Engine::Color& otherFighter, const std::string& what) {
        const glm::vec2 at = moment.InWindow(chest);
        ASSERT_TRUE(moment.OnScreen(at)) << what << " is off the screen";
        const std::vector<Engine::Color> others = {
            WorldScene::kGround, WorldScene::kObstacle, kSky, Mesh("bandit_body"), otherFighter,
            Mesh("windows_lit"), Mesh("police_pad")};
        int shown = 0;
        for (float y = at.y - 14.0f; y <= at.y + 14.0f; y += 1.0f) {
            for (float x = at.x - 10.0f; x <= at.x + 10.0f; x += 1.0f) {
                shown += NearestIs(moment.picture.At(glm::vec2(x, y)), color, others) ? 1 : 0;
            }
        }
        EXPECT_GE(shown, 8) << what << "'s colour around " << at.x << ", " << at.y;
    }

    /// How many points of the police pad's ring (where nobody stands on it) show the pad's colour; -1
    /// when the police point is off the screen.
    int PadShown(const Moment& moment) {
        if (!moment.OnScreen(moment.InWindow(moment.police))) {
            return -1;
        }
        int shown = 0;
        for (int i = 0; i < 16; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / 16.0f;
            const glm::vec3 ring =
                moment.police + glm::vec3(1.35f * std::cos(angle), 0.02f, 1.35f * std::sin(angle));
            shown += Shows(moment.picture.At(moment.InWindow(ring)), Mesh("police_pad")) ? 1 : 0;
        }
        return shown;
    }

    TempDirectory directory;
    std::map<std::uint64_t, Moment> moments;
    Engine::MeshCatalogue catalogue;
};

TEST_F(GameMoments, TheFirstFightDeliveryAndUpgradePanelShowTheHeroThePoliceAndThePanel) {
    ASSERT_TRUE(catalogue.LoadFile(kAssets + "/meshes/catalogue.json").empty());
    // A fresh game: the tutorial's fight at 5.5 s, the first delivery landing at 10.2 s, the upgrade
    // panel open at 12.7 s (the picture of docs/screenshots/upgrade_panel.png).
    Play(kAssets + "/input/first_delivery.json", "", {330, 612, 760});
    ExpectTheHeroInHisOutfit(moments[330], "the fight");
    ExpectTheHeroInHisOutfit(moments[612], "the delivery");
    // At the panel the hero stands under its rows, which cover him.
    EXPECT_GE(PadShown(moments[612]), 4) << "the police pad under the delivery";

    // The panel's power row: its icon's red badge where the game lays it out.
    const Moment& panel = moments[760];
    const auto icon = std::find_if(panel.widgets.begin(), panel.widgets.end(), [](const auto& item) {
        return item.kind == TheGame::Play::WidgetItem::Kind::Image && item.text == "icon_power";
    });
    ASSERT_NE(icon, panel.widgets.end()) << "the panel is open";
    EXPECT_TRUE(Shows(panel.picture.At((icon->min + icon->max) * 0.5f +
                                       glm::vec2(0.0f, (icon->max.y - icon->min.y) * 0.3f)),
                      Engine::Color{0.8f, 0.2f, 0.16f, 1.0f}))
        << "the power icon's badge";
}

TEST_F(GameMoments, TheClimbTheBossFightAndTheWinScreenShowTheHeroInHisOutfitAndWhatWasWon) {
    ASSERT_TRUE(catalogue.LoadFile(kAssets + "/meshes/catalogue.json").empty());
    // The shipped game with the city's first stage as its last, played from the saved record at power
    // level 2: on the rope at 25.75 s, landed on the roof 8.8 from the boss at 26.7 s, fighting him at
    // 29 s; the delivery of the boss
    // at 42.1 s completes the level, and the win screen shows.
    TempDirectory assets;
    std::filesystem::copy(kAssets, assets.Path(), std::filesystem::copy_options::recursive);
    const std::filesystem::path config = assets.Path() / "config" / "game_config.json";
    std::string text = TempDirectory::ReadFile(config);
    const std::size_t first = text.find("\"EnemyGoal\": 3");
    ASSERT_NE(first, std::string::npos);
    const std::size_t from = text.find('}', first) + 1;
    const std::size_t to = text.find("\n  ]", from);
    ASSERT_NE(to, std::string::npos);
    text.erase(from, to - from);
    TempDirectory::WriteFile(config, text);

    // On the roof, while the camera is zoomed in for the boss, both fighters stand whole on the
    // game's screen every frame, from the hero's landing 8.8 from the boss to the boss's death.
    int frame = 0;
    int zoomedOnTheRoof = 0;
    int offTheScreen = 0;
    std::string firstOff;
    const auto bothOnScreen = [&](Engine::Context& context, const Engine::Node* hero) {
        ++frame;
        const Engine::Camera* camera = context.FindFirstActive<Engine::Camera>();
        const Engine::Node* boss = context.Service<Engine::SceneManager>().FindNode("boss");
        if (camera == nullptr || hero == nullptr || boss == nullptr || hero->Position().y < 11.9f) {
            return;
        }
        const auto* zoom = camera->GetNode().GetBehaviour<TheGame::CameraZoom>();
        if (zoom == nullptr || zoom->Zoom() != 0.5f) {
            return;
        }
        ++zoomedOnTheRoof;
        const std::pair<const char*, glm::vec3> fighters[] = {{"the hero", hero->Position()},
                                                              {"the boss", boss->Position()}};
        for (const auto& [who, feet] : fighters) {
            for (const float height : {0.0f, 2.2f}) {
                const glm::vec3 at = camera->WorldToScreenPoint(feet + glm::vec3(0.0f, height, 0.0f));
                const glm::vec2 screen = camera->ScreenSize();
                if (at.z <= 0.0f || at.x < 0.0f || at.y < 0.0f || at.x > screen.x || at.y > screen.y) {
                    if (offTheScreen++ == 0) {
                        firstOff = fmt::format("{} at {}, {} in frame {}", who, at.x, at.y, frame);
                    }
                }
            }
        }
    };
    Play(kAssets + "/input/boss_sequence.json", kAssets + "/saves/mid_tutorial.json",
         {1545, 1600, 1740, 2580}, assets.Path().string(), bothOnScreen);
    EXPECT_GT(zoomedOnTheRoof, 300) << "frames on the roof with the boss zoom on";
    EXPECT_EQ(offTheScreen, 0) << "a fighter's feet or head off the game's screen, first " << firstOff;
    EXPECT_EQ(moments[1545].outfit, Mesh("hero_body_2"));
    ExpectTheHeroInHisOutfit(moments[1545], "the climb");
    ExpectTheHeroInHisOutfit(moments[1600], "the landing on the roof");
    ExpectTheBoss(moments[1600], "the landing on the roof");
    ExpectTheHeroInHisOutfit(moments[1740], "the boss fight");
    ExpectTheBoss(moments[1740], "the boss fight");

    const Moment& won = moments[2580];
    ASSERT_TRUE(won.winShown);
    const auto title = std::find_if(won.widgets.begin(), won.widgets.end(), [](const auto& item) {
        return item.kind == TheGame::Play::WidgetItem::Kind::Text && item.text == "YOU WIN!";
    });
    ASSERT_NE(title, won.widgets.end());
    int lettering = 0;
    for (float y = title->min.y; y <= title->max.y; y += 1.0f) {
        for (float x = title->min.x; x <= title->max.x; x += 1.0f) {
            lettering += Shows(won.picture.At(glm::vec2(x, y)), title->color) ? 1 : 0;
        }
    }
    EXPECT_GT(lettering, 150) << "the title's letters";
    const auto coins = std::find_if(won.widgets.begin(), won.widgets.end(), [](const auto& item) {
        return item.kind == TheGame::Play::WidgetItem::Kind::Text && item.text.starts_with("+") &&
               item.text.ends_with("$");
    });
    ASSERT_NE(coins, won.widgets.end()) << "the coins of the level";
    EXPECT_NE(coins->text, "+0$");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace GameMomentsPictures
