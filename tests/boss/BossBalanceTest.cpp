// The boss as shipped against the hero as shipped, on a bare roof: a hero who walks straight at him
// and keeps punching wins with one or two power upgrades and loses without any.

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <set>
#include <string>

#include "combat/Health.h"
#include "framework/UnitView.h"
#include "game/RegisterGameTypes.h"
#include "platform/Engine.h"
#include "platform/data/JsonDocument.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Joystick.h"
#include "progress/DataManager.h"
#include "progress/GameConfigLoader.h"
#include "support/InMemoryProgress.h"
#include "support/SceneAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Components::Health;

// The hero's template and the configuration are read under this root, and Play makes it the scene
// manager's asset root, under which the boss's template is named.
const std::filesystem::path kShipped = std::filesystem::path(THEGAME_SOURCE_DIR) / "assets";

/// The shipped hero (his template) with what he fights with: his body, his stick, his
/// animation, mask, target and detector, his health, his skeleton and his fists (the rest of his
/// components serve the level around him).
std::string ShippedHero(const glm::vec3& at) {
    const Engine::JsonDocument file = Engine::JsonDocument::ReadFile(kShipped / "templates/hero.json");
    // Compared with each component's "type" further down. A component whose type is not in this
    // set is dropped without a message, so one the hero comes to need in a fight has to be added
    // here as well.
    const std::set<std::string> fighting{"Movement",     "Control", "UnitAnimation", "Mask",  "Target",
                                         "UnitDetector", "Health",  "Ragdoll",       "Combat"};
    const auto nodes = file.Root().Member("nodes");
    // The template has to hold exactly one node, the hero himself. The empty text returned
    // otherwise is the sign of failure that Play checks for.
    if (!nodes || nodes->Size() != 1) {
        return "";
    }
    const std::optional<Engine::JsonValue> hero = nodes->At(0);
    std::string behaviours;
    const auto list = hero->Member("behaviours");
    for (std::size_t i = 0; i < list->Size(); ++i) {
        const Engine::JsonValue behaviour = *list->At(i);
        // A behaviour other than the UnitView goes into the new node word for word; only the
        // UnitView is put together again from the components that pass the filter.
        std::string text = behaviour.Dump();
        if (behaviour.Member("type")->GetString() == "UnitView") {
            std::string components;
            const auto all = behaviour.Member("components");
            for (std::size_t j = 0; j < all->Size(); ++j) {
                if (fighting.contains(all->At(j)->Member("type")->GetString().value_or(""))) {
                    std::string component = all->At(j)->Dump();
                    // The template steers by the joystick of the level that includes it; here, this one's.
                    const std::string outer = R"("../joystick")";
                    // The quotes are part of the searched text, so only a whole value
                    // "../joystick" matches, and only its first occurrence in a component is
                    // replaced. The node built here stands beside the joystick at the top of the
                    // scene, so the path needs no step up.
                    if (const auto found = component.find(outer); found != std::string::npos) {
                        component.replace(found, outer.size(), R"("joystick")");
                    }
                    components += (components.empty() ? "" : ",") + component;
                }
            }
            // Only the type and the filtered components survive: another member of the template's
            // UnitView would not reach the test.
            text = R"({"type": "UnitView", "components": [)" + components + "]}";
        }
        behaviours += (behaviours.empty() ? "" : ",") + text;
    }
    // His skeleton, stack slots and looks; not the views that ride with him (the camera's zoom).
    std::string children;
    const auto parts = hero->Member("children");
    for (std::size_t i = 0; i < parts->Size(); ++i) {
        const std::string part = parts->At(i)->Dump();
        // The search runs over the child's whole text, so a UnitView at any depth below it leaves
        // out the entire child, not just the nested node.
        if (part.find(R"("UnitView")") == std::string::npos) {
            children += (children.empty() ? "" : ",") + part;
        }
    }
    // The id is the one Play looks up, and `at` stands in place of the template's own position.
    // std::to_string writes six decimals, so 23.8f arrives as 23.799999, close enough for a
    // starting point.
    return R"({"id": "hero", "position": [)" + std::to_string(at.x) + "," + std::to_string(at.y) + "," +
           std::to_string(at.z) + R"(], "behaviours": [)" + behaviours + R"(], "children": [)" + children +
           "]}";
}

struct Fight {
    bool heroWon = false;
    double seconds = 0.0;
    int bossHealth = 0;
    int heroHealth = 0;
};

// The name becomes the end of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
struct BalanceCase {
    const char* name;
    int powerLevel;
    glm::vec3 start;  // where the hero lands on the roof
    bool heroWins;
};

// GoogleTest builds a new fixture for each case, so no fight starts with the engine context or
// scratch directory of another.
class BossBalanceTest : public ::testing::TestWithParam<BalanceCase> {
protected:
    Engine::Context context;
    // Filled by Play. As a member it keeps this reference to the store until the fixture goes, not
    // just until Play returns.
    std::shared_ptr<Engine::PreferenceStore> store;
    TestSupport::TempDirectory scratch;

    // Gives the first Health in the unit's component list, or null when the node is missing or has
    // none. A node that is passed in must carry a UnitView. The caller shares ownership, so the
    // health stays readable after the fight.
    static std::shared_ptr<Health> HealthOf(Engine::Node* node) {
        if (node == nullptr) {
            return nullptr;
        }
        for (const auto& component : node->GetBehaviour<TheGame::Objects::UnitView>()->components) {
            if (auto health = std::dynamic_pointer_cast<Health>(component)) {
                return health;
            }
        }
        return nullptr;
    }

    /// Plays until one of them is down, for at most a minute at the runner's frame time.
    Fight Play(int powerLevel, const glm::vec3& start) {
        auto loaded =
            TheGame::Configurations::GameConfigLoader::ReadFile(kShipped / "config/game_config.json");
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and Play has to
        // return a Fight.
        EXPECT_TRUE(loaded.Ok());
        store = TestSupport::UseInMemoryProgress(*loaded.config);
        // Written after the in-memory progress is in place and before the scene is loaded, so the
        // level is already set when the hero is built.
        TheGame::Data::DataManager::Current().currentUpgradeLevel.SetValue(powerLevel);
        TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>());
        auto& scenes = context.Service<Engine::SceneManager>();
        scenes.SetAssetRoot(kShipped);
        const std::string hero = ShippedHero(start);
        EXPECT_FALSE(hero.empty()) << "the shipped level has a hero";
        // The roof's box is 1 high around y 11.5, so its top is at 12, the height at which both
        // fighters start. It spans x 23 to 33 and z 3 to 13, which puts either start of the hero
        // 0.8 inside an edge.
        const std::string scene = std::string(R"({"nodes": [
  {"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]},
  {"id": "physics", "behaviours": [{"type": "PhysicsSettings", "ignoredLayerPairs": [{"a": 8, "b": 9}]}]},
  {"id": "roof", "position": [28, 11.5, 8], "behaviours": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
  {"id": "joystick", "behaviours": [{"type": "Joystick"}]},
  {"id": "boss", "template": "templates/boss.json", "position": [28, 12, 8]},
  )") + hero + "]}";
        const auto file = scratch.Path() / "roof.json";
        TestSupport::TempDirectory::WriteFile(file, scene);
        const auto result = scenes.LoadSceneFile(file, Engine::LoadSceneMode::Single);
        Fight fight;
        if (!result.Ok()) {
            // The untouched Fight returned here says that the hero lost after 0 seconds, which is
            // just what a level 0 case would accept. The recorded failure is what turns such a
            // case red.
            ADD_FAILURE() << result.errors.front().ToString();
            return fight;
        }
        Engine::Node* heroNode = scenes.FindNode("hero");
        Engine::Node* bossNode = scenes.FindNode("boss");
        Engine::Joystick* stick = scenes.FindNode("joystick")->GetBehaviour<Engine::Joystick>();
        context.Step(1.0f / 60.0f);  // the views register
        const auto heroHealth = HealthOf(heroNode);
        const auto bossHealth = HealthOf(bossNode);
        if (heroHealth == nullptr || bossHealth == nullptr) {
            ADD_FAILURE() << "both fighters have health";
            return fight;
        }
        // 3600 steps of 1/60 s make the minute. The loop ends early as soon as either fighter is
        // dead.
        for (int frame = 0; frame < 3600 && !heroHealth->Dead() && !bossHealth->Dead(); ++frame) {
            // Straight at him, all the time: the simplest player there is.
            const glm::vec3 to = bossNode->Position() - heroNode->Position();
            // Height is dropped and the world's x and z become the stick's two axes. From the west
            // the offset (4.2, 0) gives a stick of (1, 0); from the south (1, 4.2) gives about
            // (0.23, 0.97). The direction has a length only while the two are apart on the ground.
            const glm::vec2 flat = glm::normalize(glm::vec2(to.x, to.z));
            stick->SetAxes(flat.x, flat.y);
            context.Step(1.0f / 60.0f);
            fight.seconds = (frame + 1) / 60.0;
        }
        // Both going down in the same step counts as a loss, and so does a fight that nobody
        // finished.
        fight.heroWon = bossHealth->Dead() && !heroHealth->Dead();
        fight.bossHealth = bossHealth->CurrentHealth.Value();
        fight.heroHealth = heroHealth->CurrentHealth.Value();
        return fight;
    }
};

TEST_P(BossBalanceTest, OneOrTwoPowerUpgradesBeatTheBossAndNoneDoesNot) {
    const BalanceCase& c = GetParam();
    const Fight fight = Play(c.powerLevel, c.start);
    EXPECT_EQ(fight.heroWon, c.heroWins) << "after " << fight.seconds << " s the boss has "
                                         << fight.bossHealth << " and the hero " << fight.heroHealth;
    // A fight that runs out of frames ends with seconds at 3600 / 60 = 60 and fails here. Without
    // this check a level 0 case would also pass when the two never hurt each other.
    EXPECT_LT(fight.seconds, 60.0) << "one of them went down";
}

// Each level is fought from both sides, 4.2 and about 4.3 away from the boss, so the outcome does
// not hang on one line of approach.
INSTANTIATE_TEST_SUITE_P(PowerLevels, BossBalanceTest,
                         ::testing::Values(BalanceCase{"Level0FromTheWest", 0, {23.8f, 12, 8}, false},
                                           BalanceCase{"Level0FromTheSouth", 0, {27, 12, 3.8f}, false},
                                           BalanceCase{"Level1FromTheWest", 1, {23.8f, 12, 8}, true},
                                           BalanceCase{"Level1FromTheSouth", 1, {27, 12, 3.8f}, true},
                                           BalanceCase{"Level2FromTheWest", 2, {23.8f, 12, 8}, true},
                                           BalanceCase{"Level2FromTheSouth", 2, {27, 12, 3.8f}, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace THEGAME_FILE_ID
}  // namespace
