/*
 * Checks the coloured shapes that WorldScene::Collect derives from a running PlaySession. The
 * fixture opens a session on a small fixed level, with its save data in a temporary directory, and
 * steps it two frames before each test. A test then changes something in the live session, such as
 * the outfit, the ragdoll or a renderer, and collects the shapes again by role to see the effect.
 * Expected unit and mesh colours are read from the session's own catalogue, so a changed palette
 * does not break the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <sstream>

#include "framework/Model.h"
#include "framework/UnitView.h"
#include "platform/core/Context.h"
#include "platform/render/MeshCatalogue.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Node.h"
#include "platform/scenedata/SceneManager.h"
#include "play/PlaySession.h"
#include "play/WorldScene.h"
#include "progress/DataManager.h"
#include "support/TempDirectory.h"
#include "units/Ragdoll.h"

namespace {

using TestSupport::TempDirectory;
using TheGame::Play::Primitive;
using TheGame::Play::WorldScene;

class WorldSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheGame::Play::PlayOptions options;
        options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
        // The yard with the hero alone, as the city level was before its fight and stages: what is
        // drawn is checked against a scene that stays put while the shipped level grows.
        options.scene = std::string(THEGAME_SOURCE_DIR) + "/tests/play/data/yard_level.json";
        options.dataDir = data.Path().string();
        std::ostringstream err;
        session = TheGame::Play::PlaySession::Open(options, err);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // session without checking it again.
        ASSERT_NE(session, nullptr) << err.str();
        session->Frame(1.0f / 60);
        session->Frame(1.0f / 60);
    }

    // Collects afresh on each call and returns copies in Collect's order. A result kept from
    // before a frame or a change does not follow the session, so call this again afterwards.
    std::vector<Primitive> Of(Primitive::Role role) {
        std::vector<Primitive> found;
        for (const Primitive& primitive : WorldScene::Collect(session->GetContext())) {
            if (primitive.role == role) {
                found.push_back(primitive);
            }
        }
        return found;
    }
    // The mesh must have a colour in the catalogue, as the result is unwrapped unconditionally.
    Engine::Color CatalogueColor(const char* mesh) {
        return session->GetContext().Service<Engine::MeshCatalogue>().ColorOf(mesh).value();
    }
    // glm stores matrices by column, and column 3 holds the translation.
    static glm::vec3 Where(const Primitive& primitive) { return glm::vec3(primitive.transform[3]); }

    // Declared before the session so that it is destroyed after it: the directory outlives the
    // session that was given its path.
    TempDirectory data;
    std::unique_ptr<TheGame::Play::PlaySession> session;
};

TEST_F(WorldSceneTest, TheYardIsItsGroundAndItsObstacles) {
    const auto ground = Of(Primitive::Role::Ground);
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_EQ(ground[0].shape, Primitive::Shape::Box);
    EXPECT_EQ(ground[0].color, WorldScene::kGround);
    // A box 1 high centred at -0.5 has its top at y = 0.
    EXPECT_NEAR(Where(ground[0]).y, -0.5f, 1e-5f);
    // 80 by 1 by 80: the box's size is in its matrix.
    EXPECT_NEAR(glm::length(glm::vec3(ground[0].transform[0])), 80.0f, 1e-4f);

    const auto obstacles = Of(Primitive::Role::Obstacle);
    // Three boxes, and the barrel's capsule as a cylinder and two spheres.
    EXPECT_EQ(std::count_if(obstacles.begin(), obstacles.end(),
                            [](const Primitive& p) { return p.shape == Primitive::Shape::Box; }),
              3);
    EXPECT_EQ(std::count_if(obstacles.begin(), obstacles.end(),
                            [](const Primitive& p) { return p.shape == Primitive::Shape::Cylinder; }),
              0);  // the barrel's capsule is as high as it is wide: a sphere
    // With 3 boxes and no cylinder, a total of 4 leaves exactly one shape for the barrel.
    EXPECT_EQ(obstacles.size(), 4u);
}

TEST_F(WorldSceneTest, TheStandingHeroIsHisCapsuleInTheColourOfHisOutfit) {
    const auto units = Of(Primitive::Role::Unit);
    ASSERT_EQ(units.size(), 3u);  // a cylinder and its two caps
    EXPECT_TRUE(Of(Primitive::Role::Bone).empty());
    for (const Primitive& primitive : units) {
        EXPECT_EQ(primitive.color, CatalogueColor("hero_body_0"));
        // The cylinder and its caps are stacked along y, so only x and z are the same for all
        // three.
        EXPECT_NEAR(Where(primitive).x, 0.0f, 1e-3f);
        EXPECT_NEAR(Where(primitive).z, 0.0f, 1e-3f);
    }
    EXPECT_NE(CatalogueColor("hero_body_0"), WorldScene::kGround);
}

TEST_F(WorldSceneTest, ANewOutfitRecoloursTheHero) {
    TheGame::Data::DataManager::Current().currentUpgradeLevel.SetValue(2);
    // The new level is set between frames; this step lets the session act on it before the shapes
    // are collected.
    session->Frame(1.0f / 60);
    for (const Primitive& primitive : Of(Primitive::Role::Unit)) {
        EXPECT_EQ(primitive.color, CatalogueColor("hero_body_2"));
    }
}

TEST_F(WorldSceneTest, ALimpHeroLiesAsHisBonesInsteadOfHisCapsule) {
    Engine::Node* hero = session->Hero();
    ASSERT_NE(hero, nullptr);
    TheGame::Components::Ragdoll* ragdoll = nullptr;
    ASSERT_TRUE(hero->GetBehaviour<TheGame::Objects::UnitView>()->GetModel()->TryGet(ragdoll));
    ragdoll->Activate();
    // 30 steps of 1/60 s are half a second, so the bones are checked well after the switch and not
    // just at it.
    for (int i = 0; i < 30; ++i) {
        session->Frame(1.0f / 60);
    }
    EXPECT_TRUE(Of(Primitive::Role::Unit).empty());
    const auto bones = Of(Primitive::Role::Bone);
    // Hips box, spine and four limbs as capsules, the head as a sphere.
    EXPECT_EQ(std::count_if(bones.begin(), bones.end(),
                            [](const Primitive& p) { return p.shape == Primitive::Shape::Box; }),
              1);
    // Each capsule gives one cylinder, so this counts the spine and four limbs. Spheres are not
    // counted, since the capsules' caps and the head share that shape.
    EXPECT_EQ(std::count_if(bones.begin(), bones.end(),
                            [](const Primitive& p) { return p.shape == Primitive::Shape::Cylinder; }),
              5);
    for (const Primitive& primitive : bones) {
        EXPECT_EQ(primitive.color, CatalogueColor("hero_body_0"));
    }
}

TEST_F(WorldSceneTest, SceneryShowsItsMeshsColourTintedByItsRenderersOverride) {
    Engine::Node* crate = session->GetContext().Service<Engine::SceneManager>().FindNode("crate_a");
    ASSERT_NE(crate, nullptr);
    auto& renderer = crate->AddBehaviour<Engine::MeshRenderer>();
    renderer.SetSharedMesh("hero_cloak_2");
    // Finds the crate's shape by position and collects anew on each call, so it sees the
    // renderer's latest state. ASSERT macros need a function returning void, hence the recorded
    // failure and the default shape when nothing matches.
    const auto crateShape = [&] {
        for (const Primitive& primitive : Of(Primitive::Role::Obstacle)) {
            if (glm::length(Where(primitive) - crate->Position()) < 1e-4f) {
                return primitive;
            }
        }
        ADD_FAILURE() << "no crate";
        return Primitive{};
    };
    EXPECT_EQ(crateShape().color, CatalogueColor("hero_cloak_2"));
    // The camera fades what stands between it and the hero through the renderer's own tint, and
    // restores it to opaque white, which shows the mesh's colour again.
    const Engine::Color mesh = CatalogueColor("hero_cloak_2");
    Engine::MaterialPropertyBlock faded;
    faded.SetColor("_BaseColor", Engine::Color{0.5f, 0.5f, 0.5f, 0.3f});
    renderer.SetPropertyBlock(faded);
    // The tint multiplies the mesh's colour channel by channel, alpha included: a mesh alpha of 1
    // would come out as 0.3.
    EXPECT_EQ(crateShape().color,
              (Engine::Color{mesh.r * 0.5f, mesh.g * 0.5f, mesh.b * 0.5f, mesh.a * 0.3f}));
    faded.SetColor("_BaseColor", Engine::Color{1.0f, 1.0f, 1.0f, 1.0f});
    renderer.SetPropertyBlock(faded);
    EXPECT_EQ(crateShape().color, mesh);
}

TEST_F(WorldSceneTest, AHiddenUnitShowsNothing) {
    session->Hero()->Hide();
    // No frame runs after Hide, so the shapes must be gone from the very next collection. Both
    // roles are checked because a unit can be drawn as a capsule or as bones.
    EXPECT_TRUE(Of(Primitive::Role::Unit).empty());
    EXPECT_TRUE(Of(Primitive::Role::Bone).empty());
}

}  // namespace
