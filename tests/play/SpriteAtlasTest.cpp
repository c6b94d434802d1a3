#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "platform/ui/Image.h"
#include "play/PlaySession.h"
#include "play/SpriteAtlas.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;
using TheGame::Play::SpriteAtlas;
using TheGame::Play::SpriteLook;

void CollectSprites(const Engine::Node& node, std::set<std::string>& names) {
    for (Engine::Behaviour* behaviour : node.Behaviours()) {
        if (const auto* image = dynamic_cast<const Engine::Image*>(behaviour)) {
            for (const std::string& name : {image->Sprite(), image->OverrideSprite()}) {
                if (!name.empty()) {
                    names.insert(name);
                }
            }
        }
    }
    for (const Engine::Node* child : node.Children()) {
        CollectSprites(*child, names);
    }
}

/// What a look shows on a grid of points over its square, a colour or nothing at each.
std::vector<std::optional<Engine::Color>> Sample(const SpriteLook& look) {
    std::vector<std::optional<Engine::Color>> samples;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            samples.push_back(SpriteAtlas::ColorAt(look, (glm::vec2(x, y) + 0.5f) / 20.0f));
        }
    }
    return samples;
}

TEST(SpriteAtlasTest, EverySpriteTheShippedLevelNamesHasAPicture) {
    TempDirectory data;
    TheGame::Play::PlayOptions options;
    options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
    options.dataDir = data.Path().string();
    std::ostringstream err;
    const auto session = TheGame::Play::PlaySession::Open(options, err);
    ASSERT_NE(session, nullptr) << err.str();
    // The upgrade panel names its rows' icons as it builds them, in the first frame.
    session->Frame(1.0f / 60);
    std::set<std::string> names;
    for (const Engine::Node* root : session->GetContext().Roots()) {
        CollectSprites(*root, names);
    }
    // The four rows' icons and the tutorial's hand, hidden or not.
    ASSERT_GE(names.size(), 5u);
    for (const std::string& name : names) {
        EXPECT_NE(SpriteAtlas::Find(name), nullptr) << "no picture of the sprite \"" << name << '"';
    }
    EXPECT_EQ(SpriteAtlas::Find("no_such_sprite"), nullptr);
}

TEST(SpriteAtlasTest, EachLookIsAPictureOfItsOwnInsideItsSquare) {
    const std::vector<SpriteLook>& looks = SpriteAtlas::Looks();
    ASSERT_FALSE(looks.empty());
    for (const SpriteLook& look : looks) {
        SCOPED_TRACE(std::string(look.name));
        EXPECT_EQ(SpriteAtlas::Find(look.name), &look);
        for (const auto& shape : look.shapes) {
            ASSERT_GE(shape.outline.size(), 3u);
            for (const glm::vec2 corner : shape.outline) {
                EXPECT_TRUE(corner.x >= 0.0f && corner.x <= 1.0f && corner.y >= 0.0f && corner.y <= 1.0f)
                    << corner.x << ", " << corner.y;
            }
        }
        // More than one colour, and covering a good part of its square: not a plain rectangle, not a speck.
        std::set<std::tuple<float, float, float>> colours;
        int covered = 0;
        for (const auto& sample : Sample(look)) {
            if (sample) {
                colours.insert({sample->r, sample->g, sample->b});
                ++covered;
            }
        }
        EXPECT_GE(colours.size(), 2u);
        EXPECT_GT(covered, 400 / 3);
        EXPECT_LT(covered, 400) << "a look fills its whole square, like a plain rectangle";
    }
    // No two looks alike: each differs from every other in at least a tenth of its points.
    for (std::size_t a = 0; a < looks.size(); ++a) {
        for (std::size_t b = a + 1; b < looks.size(); ++b) {
            const auto one = Sample(looks[a]);
            const auto other = Sample(looks[b]);
            int differ = 0;
            for (std::size_t i = 0; i < one.size(); ++i) {
                differ += one[i] != other[i] ? 1 : 0;
            }
            EXPECT_GT(differ, 40) << looks[a].name << " and " << looks[b].name;
        }
    }
}

TEST(SpriteAtlasTest, TheLastShapeThatCoversAPointShowsThere) {
    const SpriteLook* coin = SpriteAtlas::Find("icon_income");
    ASSERT_NE(coin, nullptr);
    ASSERT_GE(coin->shapes.size(), 3u);
    // The rim, the face over it, the sign over the face; nothing in the corner beside the round coin.
    EXPECT_EQ(SpriteAtlas::ColorAt(*coin, {0.5f, 0.06f}), coin->shapes[0].color);
    EXPECT_EQ(SpriteAtlas::ColorAt(*coin, {0.25f, 0.5f}), coin->shapes[1].color);
    EXPECT_EQ(SpriteAtlas::ColorAt(*coin, {0.5f, 0.5f}), coin->shapes[2].color);
    EXPECT_EQ(SpriteAtlas::ColorAt(*coin, {0.03f, 0.03f}), std::nullopt);
}

TEST(SpriteAtlasTest, AnImagesColourTintsTheLookChannelByChannel) {
    const Engine::Color shape{1.0f, 0.5f, 0.25f, 1.0f};
    EXPECT_EQ(SpriteAtlas::Tinted(shape, Engine::Color{}), shape);
    EXPECT_EQ(SpriteAtlas::Tinted(shape, Engine::Color{0.5f, 0.5f, 1.0f, 0.5f}),
              (Engine::Color{0.5f, 0.25f, 0.25f, 0.5f}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
