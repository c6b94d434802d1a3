// The boss as a level designer writes him: the shipped template on a roof, and the faults of boss
// scene data, each a clear error naming the file and the JSON pointer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "boss/BossZoomTrigger.h"
#include "boss/CombatBoss.h"
#include "camera/CameraZoom.h"
#include "combat/CombatScene.h"
#include "framework/UnitView.h"
#include "game/RegisterGameTypes.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/GameSceneData.h"
#include "support/TextEdit.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::ReplaceOnce;

/// A roof with a hero and `boss` (a node), and a camera with its zoom.
std::string Roof(const std::string& boss) {
    // The order of the nodes matters: the hero is node 2 and the boss node 3, and the tests below
    // spell out these indices in the pointers they expect. `boss` has to be one complete JSON node
    // without a comma after it.
    return std::string(R"({"nodes": [
  {"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]},
  {"id": "camera", "behaviours": [{"type": "CameraZoom"}]},
  {"id": "hero", "position": [24, 12, 8], "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [
      {"type": "UnitAnimation", "animator": "hero"}, {"type": "Mask", "mask": 0}, {"type": "Target", "contactBound": 0.5},
      {"type": "UnitDetector", "detectionMasks": [1], "detectionRadius": 10},
      {"type": "BossZoomTrigger", "cameraZoom": "camera"}, {"type": "Movement"}, {"type": "Health", "InitialHealth": 50}]}]},
  )") + boss +
           "]}";
}

/// A boss of the test's own, whose fight settings are `fight` (the members after "type").
std::string OwnBoss(const std::string& fight,
                    const std::string& health = R"({"type": "Health", "InitialHealth": 5},)") {
    // `health` brings its own trailing comma, so an empty text removes the component and leaves
    // valid JSON. With it in place the CombatBoss is component 5 of behaviour 1, the place named
    // by the expected pointers. The children's ids are the ones kFight refers to.
    return R"({"id": "boss", "position": [28, 12, 8], "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [
      {"type": "UnitAnimation", "animator": "boss"}, {"type": "Mask", "mask": 1}, {"type": "Target", "contactBound": 0.6},
      {"type": "UnitDetector", "detectionMasks": [0], "detectionRadius": 7},)" +
           health + R"({"type": "CombatBoss", )" + fight + R"(}]}],
  "children": [{"id": "zone", "children": [{"id": "fill"}]}, {"id": "blast", "behaviours": [{"type": "ParticleEffect"}]}]})";
}

// Without and With edit this as plain text and count on its spacing: one space after each colon
// and each comma, and no comma inside a value. "explode" is last and so has no comma behind it, a
// case both helpers have to cope with.
const std::string kFight =
    R"("punchRadius": 2, "punchCooldown": 2, "punchForce": 3, "punchDuration": 0.4, "punchDamage": 2, "rangedRadius": 1.5, "rangedDuration": 1, "rangedCooldown": 3, "rangedDamage": 3, "rangedIndicator": "zone", "rangedFill": "fill", "explode": "blast")";

class BossSceneDataTest : public CombatTests::CombatScene {
protected:
    // Has to stay the first member: the reference and the pointer below are initialised from it,
    // and members are initialised in the order of their declaration.
    TestSupport::GameSceneData sceneData{context};
    TestSupport::SceneAssets& assets = sceneData.assets;
    Engine::SceneManager* scenes = &sceneData.scenes;

    void SetUp() override {
        controllers.Destroy();  // the scene brings its own
        sceneData.Ship({"templates/boss.json"});
    }

    Engine::SceneManager::LoadResult Load(const std::string& text) { return sceneData.Load(text); }
};

TEST_F(BossSceneDataTest, TheShippedBossStandsReadyOnTheRoofAndTheHerosCameraZoomsIn) {
    const auto result =
        Load(Roof(R"({"id": "boss", "template": "templates/boss.json", "position": [28, 12, 8]})"));
    // GoogleTest evaluates the streamed text only when the check fails, so front() is not called
    // on an empty list after a good load.
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    // Looked up while the zone still hangs under the boss. The first frame detaches it, so the
    // rest of the test keeps to this pointer and not to the path.
    Engine::Node* zone = scenes->FindNode("boss/boss_zone");
    ASSERT_NE(zone, nullptr);
    Frame();
    EXPECT_EQ(zone->Parent(), nullptr) << "the zone no longer moves with him";
    EXPECT_EQ(zone->LocalScale(), glm::vec3(1.5f));
    // The hero, 4 away on the roof, is beyond the punch: the first zone falls where he stands.
    EXPECT_TRUE(zone->ActiveSelf());
    // The hero's x and z, and 0.01 above the height of 12 at which he stands.
    EXPECT_NEAR(glm::distance(zone->Position(), glm::vec3(24, 12.01f, 8)), 0.0f, 1e-4f);
    // The zoom takes one frame more than the zone, because the trigger's first fixed step comes
    // before the hero's detector has looked. The boss, 4 away, is well within its radius of 10.
    Frame();
    EXPECT_EQ(scenes->FindNode("camera")->GetBehaviour<TheGame::CameraZoom>()->Zoom(), 0.5f);
}

struct FaultCase {
    const char* name;
    std::string boss;
    std::string expected;  // in the error's text
};

// WithParamInterface adds the parameter to the existing fixture, so the fault cases load their
// scenes just as the plain tests do.
class BossSceneFaultTest : public BossSceneDataTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BossSceneFaultTest, IsRefusedNamingTheFileAndThePointer) {
    const FaultCase& c = GetParam();
    const auto result = Load(Roof(c.boss));
    ASSERT_FALSE(result.Ok());
    const std::string text = result.errors.front().ToString();
    EXPECT_NE(text.find("scene.json"), std::string::npos) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_EQ(scenes->FindNode("boss"), nullptr) << "nothing is built";
}

// Cuts from the quoted name through the next comma and its space: removing "a" from "a": 1, "b": 2
// leaves "b": 2. The last member has no comma after it, so the cut runs to the end and the
// separator left in front goes too. The member has to be present, or erase throws.
std::string Without(std::string fight, const std::string& member) {
    const auto at = fight.find(member);
    const auto end = fight.find(',', at);
    fight.erase(at, end == std::string::npos ? std::string::npos : end - at + 2);
    if (fight.ends_with(", ")) {
        fight.erase(fight.size() - 2);
    }
    return fight;
}

// Replaces what stands between the colon with its space and the next comma. For the last member no
// comma is found, the count becomes huge and replace stops at the end of the text. The value is
// raw JSON, so a string has to bring its own quotes.
std::string With(std::string fight, const std::string& member, const std::string& value) {
    const auto at = fight.find(member);
    const auto colon = fight.find(':', at);
    const auto end = fight.find(',', colon);
    fight.replace(colon + 2, end - colon - 2, value);
    return fight;
}

// Each row breaks one thing in a boss that otherwise loads. "zon" is the id of no node, while
// "zone" exists but carries no ParticleEffect. Rows that expect just a field's name leave the
// pointer unchecked.
INSTANTIATE_TEST_SUITE_P(
    Faults, BossSceneFaultTest,
    ::testing::Values(
        FaultCase{"NoIndicator", OwnBoss(Without(kFight, R"("rangedIndicator")")),
                  R"(/nodes/3/behaviours/1/components/5: missing required field "rangedIndicator")"},
        FaultCase{"NoBlast", OwnBoss(Without(kFight, R"("explode")")),
                  R"(/nodes/3/behaviours/1/components/5: missing required field "explode")"},
        FaultCase{"NoPunchDamage", OwnBoss(Without(kFight, R"("punchDamage")")), "punchDamage"},
        FaultCase{"AnIndicatorThatIsNotThere", OwnBoss(With(kFight, R"("rangedIndicator")", R"("zon")")),
                  "rangedIndicator"},
        FaultCase{"ABlastThatIsNoEffect", OwnBoss(With(kFight, R"("explode")", R"("zone")")), "explode"},
        FaultCase{"AnInstantPush", OwnBoss(With(kFight, R"("punchDuration")", "0")), "punchDuration"},
        FaultCase{"AnInstantZone", OwnBoss(With(kFight, R"("rangedDuration")", "0")), "rangedDuration"},
        FaultCase{"NoHealth", OwnBoss(kFight, ""), "Health"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BossSceneDataTest, AZoomTriggerNeedsACameraZoom) {
    // Has to match the trigger in Roof character for character, since it is the text to be
    // replaced. The first fault points at a node that exists but has no CameraZoom, the second
    // leaves the reference out.
    const std::string trigger = R"({"type": "BossZoomTrigger", "cameraZoom": "camera"})";
    for (const std::string& fault : {std::string(R"({"type": "BossZoomTrigger", "cameraZoom": "hero"})"),
                                     std::string(R"({"type": "BossZoomTrigger"})")}) {
        const auto result = Load(ReplaceOnce(Roof(OwnBoss(kFight)), trigger, fault));
        ASSERT_FALSE(result.Ok()) << fault;
        const std::string text = result.errors.front().ToString();
        // The hero is node 2, his UnitView behaviour 1, and the trigger the fifth of its
        // components.
        EXPECT_NE(text.find("/nodes/2/behaviours/1/components/4"), std::string::npos) << text;
        EXPECT_NE(text.find("cameraZoom"), std::string::npos) << text;
    }
}

// The counterpart of the fault cases: the unedited text loads, so what they report comes from
// their one edit.
TEST_F(BossSceneDataTest, AGoodOwnBossLoads) {
    const auto result = Load(Roof(OwnBoss(kFight)));
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
}

}  // namespace THEGAME_FILE_ID
}  // namespace
