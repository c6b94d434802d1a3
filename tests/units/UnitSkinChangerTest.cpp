/*
 * Checks that a UnitSkinChanger dresses four renderers with the meshes of the current power level,
 * at registration and again on each notification of currentUpgradeLevel. The fixture keeps the
 * renderers outside the hero and compares their mesh names; assignment counts show when a mesh was
 * set again without changing. The last test leaves the fixture aside and compares the shipped
 * power table with the shipped mesh catalogue.
 */
#include <filesystem>

#include "platform/render/MeshCatalogue.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "progress/GameConfigLoader.h"
#include "units/UnitScene.h"
#include "units/UnitSkinChanger.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::SkinnedMeshRenderer;
using TheGame::Components::UnitSkinChanger;
using UnitTests::Make;

class UnitSkinChangerTest : public UnitTests::UnitScene {
protected:
    // The parts hang below this node and not below the hero, so they can still be read after the
    // hero is destroyed. It must be declared before them, because Part uses it as their parent.
    Engine::Node& model = context.CreateNode("model");
    SkinnedMeshRenderer& body = Part("body");
    SkinnedMeshRenderer& bodyOutline = Part("body outline");
    SkinnedMeshRenderer& cloak = Part("cloak");
    SkinnedMeshRenderer& cloakOutline = Part("cloak outline");

    SkinnedMeshRenderer& Part(const std::string& name) {
        return context.CreateNode(name, &model).AddBehaviour<SkinnedMeshRenderer>();
    }

    // Only creates the unit; the changer puts on the outfit once a Frame has registered it.
    void Spawn() {
        MakeUnit("hero", {0, 0, 0}, {Make<UnitSkinChanger>(&body, &bodyOutline, &cloak, &cloakOutline)});
    }

    std::string Outfit() const {
        return body.SharedMesh() + " " + bodyOutline.SharedMesh() + " " + cloak.SharedMesh() + " " +
               cloakOutline.SharedMesh();
    }
};

/// Renders what the changer did at registration, before any tick of the first frame.
class OutfitProbe : public TheGame::Components::Component {
public:
    explicit OutfitProbe(SkinnedMeshRenderer& body) : body(&body) {}
    std::string seen;

protected:
    void OnInit() override { seen = body->SharedMesh(); }

private:
    Engine::Ref<SkinnedMeshRenderer> body;
};

TEST_F(UnitSkinChangerTest, ASavedPowerLevelIsWornFromTheFirstFrame) {
    // Written before the first frame, so the level is already 3 when the changer registers.
    store->SetString("DATA", R"({"currentUpgradeLevel":{"value":3}})");
    auto probe = Make<OutfitProbe>(body);
    MakeUnit("hero", {0, 0, 0}, {Make<UnitSkinChanger>(&body, &bodyOutline, &cloak, &cloakOutline), probe});
    Frame();
    EXPECT_EQ(probe->seen, "body_3");
    EXPECT_EQ(Outfit(), "body_3 body_outline_3 cloak_3 cloak_outline_3");
    // One assignment means that the level 0 outfit was not put on first and then replaced.
    EXPECT_EQ(body.AssignmentCount(), 1);
}

TEST_F(UnitSkinChangerTest, BuyingPowerSwapsAllFourMeshesInTheSameCall) {
    Spawn();
    Frame();
    EXPECT_EQ(Outfit(), "body_0 body_outline_0 cloak_0 cloak_outline_0");
    Progress().currentUpgradeLevel.SetValueAndForceNotify(1);
    // No Frame runs in between: the meshes change inside the notification itself.
    EXPECT_EQ(Outfit(), "body_1 body_outline_1 cloak_1 cloak_outline_1");
}

TEST_F(UnitSkinChangerTest, EveryNotificationReassignsEvenAnUnchangedMesh) {
    Spawn();
    Progress().currentUpgradeLevel.SetValue(3);
    Frame();
    // Counted after the first dressing, so that only the later notifications are measured.
    const int before = cloak.AssignmentCount();
    Progress().currentUpgradeLevel.SetValue(4);  // level 4 shares level 3's cloak
    EXPECT_EQ(cloak.SharedMesh(), "cloak_3");
    EXPECT_EQ(cloak.AssignmentCount(), before + 1);
    // The value is already 4, so the notification is forced to show that it alone causes another
    // assignment.
    Progress().currentUpgradeLevel.SetValueAndForceNotify(4);
    EXPECT_EQ(cloak.AssignmentCount(), before + 2);
}

TEST_F(UnitSkinChangerTest, AnEmptyMeshNameLeavesTheRendererWithoutAMesh) {
    Spawn();
    Frame();
    // Makes sure there is a mesh to lose before level 4, whose cloak outline name is empty, takes
    // it away.
    EXPECT_TRUE(cloakOutline.HasMesh());
    Progress().currentUpgradeLevel.SetValue(4);
    EXPECT_FALSE(cloakOutline.HasMesh());
    EXPECT_EQ(body.SharedMesh(), "body_4");
}

TEST_F(UnitSkinChangerTest, ALevelOutsideTheTableKeepsTheOutfit) {
    Spawn();
    Frame();
    // The test table has rows 0 to 4, so there is no row for 99 and all four meshes stay.
    Progress().currentUpgradeLevel.SetValue(99);
    EXPECT_EQ(Outfit(), "body_0 body_outline_0 cloak_0 cloak_outline_0");
}

TEST_F(UnitSkinChangerTest, TheSubscriptionEndsWithTheHero) {
    Spawn();
    Frame();
    // Spawn keeps no handle to the hero, so the node is found by name.
    for (Engine::Node* node : context.Roots()) {
        if (node->Name() == "hero") {
            node->Destroy();
        }
    }
    Frame();
    Progress().currentUpgradeLevel.SetValue(2);
    // A subscription still alive would have put on "body_2".
    EXPECT_EQ(body.SharedMesh(), "body_0");
}

TEST(ShippedOutfits, EveryMeshThePowerTableNamesIsInTheMeshCatalogue) {
    Engine::Context context;
    const auto loaded = TheGame::Configurations::GameConfigLoader::ReadFile(
        std::filesystem::path(THEGAME_SOURCE_DIR) / "assets" /
        TheGame::Configurations::GameConfigLoader::kAssetPath);
    // Must stop the test here, since loaded.config is dereferenced below.
    ASSERT_TRUE(loaded.Ok());
    Engine::MeshCatalogue catalogue;
    // LoadFile returns the problems it met, so an empty result means success.
    ASSERT_TRUE(
        catalogue.LoadFile(std::filesystem::path(THEGAME_SOURCE_DIR) / Engine::MeshCatalogue::kDefaultPath)
            .empty());
    for (const auto& row : loaded.config->UpgradesLevel) {
        for (const std::string& mesh : {row.Skin, row.SkinOutline, row.SkinCloak, row.SkinCloakOutline}) {
            // An empty name is allowed, as it stands for a renderer without a mesh; any other must
            // be in the catalogue.
            EXPECT_TRUE(mesh.empty() || catalogue.Contains(mesh)) << mesh;
        }
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
