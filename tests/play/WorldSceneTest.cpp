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
namespace THEGAME_FILE_ID {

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

    std::vector<Primitive> Of(Primitive::Role role) {
        std::vector<Primitive> found;
        for (const Primitive& primitive : world.Collect(session->GetContext())) {
            if (primitive.role == role) {
                found.push_back(primitive);
            }
        }
        return found;
    }
    Engine::Color CatalogueColor(const char* mesh) {
        return session->GetContext().Service<Engine::MeshCatalogue>().ColorOf(mesh).value();
    }
    static glm::vec3 Where(const Primitive& primitive) { return glm::vec3(primitive.transform[3]); }
    static int Count(const std::vector<Primitive>& primitives, const Engine::Color& color) {
        return static_cast<int>(std::count_if(primitives.begin(), primitives.end(),
                                              [&](const Primitive& p) { return p.color == color; }));
    }

    TempDirectory data;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    WorldScene world;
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

TEST_F(WorldSceneTest, TheStandingHeroIsAPersonInHisOutfitAndCloakWhereHeStands) {
    const auto units = Of(Primitive::Role::Unit);
    EXPECT_TRUE(Of(Primitive::Role::Bone).empty());
    // Torso, shoulders, both parts of both arms: the outfit; one cloak down his back.
    EXPECT_GE(Count(units, CatalogueColor("hero_body_0")), 7);
    EXPECT_EQ(Count(units, CatalogueColor("hero_cloak_0")), 1);
    float top = 0.0f;
    for (const Primitive& primitive : units) {
        EXPECT_LT(glm::length(glm::vec2(Where(primitive).x, Where(primitive).z)), 0.8f);
        top = std::max(top, Where(primitive).y);
    }
    EXPECT_GT(top, 1.5f) << "his head";
    EXPECT_LT(top, 2.1f);
    EXPECT_NE(CatalogueColor("hero_body_0"), WorldScene::kGround);
}

TEST_F(WorldSceneTest, ANewOutfitRecoloursTheHero) {
    TheGame::Data::DataManager::Current().currentUpgradeLevel.SetValue(2);
    session->Frame(1.0f / 60);
    const auto units = Of(Primitive::Role::Unit);
    // Nothing of the old outfit is left but, where the new cloak is of its colour, the cloak.
    EXPECT_EQ(Count(units, CatalogueColor("hero_body_0")),
              CatalogueColor("hero_cloak_2") == CatalogueColor("hero_body_0") ? 1 : 0);
    EXPECT_GE(Count(units, CatalogueColor("hero_body_2")), 7);
    EXPECT_EQ(Count(units, CatalogueColor("hero_cloak_2")), 1);
}

TEST_F(WorldSceneTest, ALimpHeroLiesAlongHisBonesInsteadOfStanding) {
    Engine::Node* hero = session->Hero();
    ASSERT_NE(hero, nullptr);
    TheGame::Components::Ragdoll* ragdoll = nullptr;
    ASSERT_TRUE(hero->GetBehaviour<TheGame::Objects::UnitView>()->GetModel()->TryGet(ragdoll));
    ragdoll->Activate();
    for (int i = 0; i < 30; ++i) {
        session->Frame(1.0f / 60);
    }
    EXPECT_TRUE(Of(Primitive::Role::Unit).empty());
    const auto bones = Of(Primitive::Role::Bone);
    EXPECT_GE(Count(bones, CatalogueColor("hero_body_0")), 7);
    // Each part lies near the bone it follows: nothing of him is farther from his hips than a man is tall.
    const Engine::Node* hipsNode =
        session->GetContext().Service<Engine::SceneManager>().FindNode("hero_hips");
    ASSERT_NE(hipsNode, nullptr);
    const glm::vec3 hips = hipsNode->Position();
    for (const Primitive& primitive : bones) {
        EXPECT_LT(glm::length(Where(primitive) - hips), 2.5f);
    }
}

TEST_F(WorldSceneTest, SceneryShowsItsMeshsColourTintedByTheRenderersOwn) {
    Engine::Node* crate = session->GetContext().Service<Engine::SceneManager>().FindNode("crate_a");
    ASSERT_NE(crate, nullptr);
    auto& renderer = crate->AddBehaviour<Engine::MeshRenderer>();
    renderer.SetSharedMesh("hero_cloak_2");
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
    // The camera fades what stands between it and the hero to white at a low alpha, and gives it
    // back as opaque white: the crate is see-through in its own colour, then itself again.
    const Engine::Color own = CatalogueColor("hero_cloak_2");
    Engine::MaterialPropertyBlock faded;
    faded.SetColor("_BaseColor", Engine::Color{1.0f, 1.0f, 1.0f, 0.2f});
    renderer.SetPropertyBlock(faded);
    EXPECT_EQ(crateShape().color, (Engine::Color{own.r, own.g, own.b, 0.2f}));
    Engine::MaterialPropertyBlock restored;
    restored.SetColor("_BaseColor", Engine::Color{1.0f, 1.0f, 1.0f, 1.0f});
    renderer.SetPropertyBlock(restored);
    EXPECT_EQ(crateShape().color, own);
    Engine::MaterialPropertyBlock tinted;
    tinted.SetColor("_Color", Engine::Color{0.5f, 1.0f, 0.0f, 1.0f});
    renderer.SetPropertyBlock(tinted);
    EXPECT_EQ(crateShape().color, (Engine::Color{own.r * 0.5f, own.g, 0.0f, 1.0f}));
}

TEST_F(WorldSceneTest, AMeshWithoutAColliderShowsAsItsCataloguesShapeSizedByItsNode) {
    // A danger zone as a fight lays it: a disc of radius 1 scaled to the zone's radius, its fill a
    // child scaled from nothing to the whole zone.
    Engine::Context& context = session->GetContext();
    context.Service<Engine::MeshCatalogue>().Use(
        {"zone", "zone_fill", "marker"},
        {Engine::Color{1, 0, 0, 1}, Engine::Color{1, 0.5f, 0, 1}, std::nullopt},
        {Engine::MeshShape::Disc, Engine::MeshShape::Disc, std::nullopt});
    Engine::Node& zone = context.CreateNode("zone");
    zone.SetPosition(glm::vec3(3, 0.01f, 2));
    zone.SetLocalScale(glm::vec3(1.5f));
    zone.AddBehaviour<Engine::MeshRenderer>().SetSharedMesh("zone");
    Engine::Node& fill = context.CreateNode("fill");
    fill.SetParent(&zone, false);
    fill.SetLocalScale(glm::vec3(0.5f));
    fill.AddBehaviour<Engine::MeshRenderer>().SetSharedMesh("zone_fill");
    Engine::Node& marker = context.CreateNode("marker");
    marker.AddBehaviour<Engine::MeshRenderer>().SetSharedMesh("marker");

    const auto meshes = Of(Primitive::Role::Mesh);
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0].shape, Primitive::Shape::Disc);
    EXPECT_EQ(meshes[0].color, (Engine::Color{1, 0, 0, 1}));
    EXPECT_NEAR(glm::length(Where(meshes[0]) - glm::vec3(3, 0.01f, 2)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(meshes[0].transform[0])), 1.5f, 1e-5f);
    EXPECT_EQ(meshes[1].shape, Primitive::Shape::Disc);
    EXPECT_NEAR(glm::length(glm::vec3(meshes[1].transform[0])), 0.75f, 1e-5f);
    EXPECT_GT(Where(meshes[1]).y, Where(meshes[0]).y + 0.005f) << "the fill lies over the zone";
    EXPECT_LT(Where(meshes[1]).y, Where(meshes[0]).y + 0.05f);
    EXPECT_EQ(meshes[2].shape, Primitive::Shape::Box) << "a mesh the catalogue gives no shape";
    EXPECT_EQ(meshes[2].color, WorldScene::kUnworn);

    zone.Hide();  // the zone is put away between attacks
    EXPECT_EQ(Of(Primitive::Role::Mesh).size(), 1u);
}

TEST_F(WorldSceneTest, AHiddenUnitShowsNothing) {
    session->Hero()->Hide();
    // No frame runs after Hide, so the shapes must be gone from the very next collection. Both
    // roles are checked because a unit can be drawn as a capsule or as bones.
    EXPECT_TRUE(Of(Primitive::Role::Unit).empty());
    EXPECT_TRUE(Of(Primitive::Role::Bone).empty());
}

/// The shipped level, played by its shipped first-delivery input at the runner's frame time.
class WorldSceneOfTheCityTest : public ::testing::Test {
protected:
    void PlayUntil(double seconds) {
        TheGame::Play::PlayOptions options;
        options.assets = std::string(THEGAME_SOURCE_DIR) + "/assets";
        options.dataDir = data.Path().string();
        options.input = options.assets + "/input/first_delivery.json";
        options.frameTime = 1.0 / 60.0;
        std::ostringstream err;
        session = TheGame::Play::PlaySession::Open(options, err);
        ASSERT_NE(session, nullptr) << err.str();
        while (session->GetContext().Time().time < seconds) {
            session->Frame(1.0f / 60);
            world.Collect(session->GetContext());  // as the window does every frame
        }
        EXPECT_TRUE(session->ScriptProblems().empty());
    }
    Engine::Color CatalogueColor(const char* mesh) {
        return session->GetContext().Service<Engine::MeshCatalogue>().ColorOf(mesh).value();
    }

    TempDirectory data;
    std::unique_ptr<TheGame::Play::PlaySession> session;
    WorldScene world;
};

TEST_F(WorldSceneOfTheCityTest, TheBodiesOnTheHerosBackStayBanditsAndHeStandsUnderThem) {
    // By eight seconds the tutorial batch is beaten and stacked, and the hero walks to the police.
    PlayUntil(8.3);
    const glm::vec3 hero = session->Hero()->Position();
    int heroShapes = 0;
    int carriedBones = 0;
    for (const Primitive& primitive : world.Collect(session->GetContext())) {
        const glm::vec3 at(primitive.transform[3]);
        const bool onHim = glm::length(glm::vec2(at.x - hero.x, at.z - hero.z)) < 1.5f;
        if (primitive.role == Primitive::Role::Unit && onHim) {
            EXPECT_NE(primitive.color, CatalogueColor("bandit_body"));
            heroShapes += primitive.color == CatalogueColor("hero_body_0") ? 1 : 0;
        }
        if (primitive.role == Primitive::Role::Bone && onHim) {
            EXPECT_NE(primitive.color, CatalogueColor("hero_body_0")) << "a bone at height " << at.y;
            carriedBones += at.y > 1.5f && primitive.color == CatalogueColor("bandit_body") ? 1 : 0;
        }
    }
    EXPECT_GE(heroShapes, 7) << "the hero standing in his outfit";
    EXPECT_GT(carriedBones, 6) << "the bodies on his back, in the bandits' red";
}

TEST_F(WorldSceneOfTheCityTest, TheGuideArrowIsAnArrowOverTheHerosHeadPointingWhereHeMustGo) {
    PlayUntil(8.3);
    const glm::vec3 hero = session->Hero()->Position();
    std::vector<Primitive> arrows;
    for (const Primitive& primitive : world.Collect(session->GetContext())) {
        if (primitive.role == Primitive::Role::Mesh && primitive.shape == Primitive::Shape::Arrow) {
            arrows.push_back(primitive);
        }
    }
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].color, CatalogueColor("guide_arrow"));
    const glm::vec3 at(arrows[0].transform[3]);
    EXPECT_NEAR(at.x, hero.x, 1e-3f);
    EXPECT_NEAR(at.y, hero.y + 2.6f, 1e-3f);
    // Its tip (+z) points at the police point, at (-8, 0, -8).
    const glm::vec3 along = glm::normalize(glm::vec3(arrows[0].transform[2]));
    const glm::vec3 toPolice = glm::normalize(glm::vec3(-8.0f - hero.x, 0.0f, -8.0f - hero.z));
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(along.x, 0.0f, along.z)), toPolice), 0.95f);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
