// The shipped city played stage after stage in one session: after a completed stage the level is
// loaded again, and the new hero climbs once more and meets a new boss. The fixture loads the city as
// the runner does and plays the boss district's steps directly (the stage's goal counted at the
// police point, the hero put beside the skyscraper, the boss beaten, the stage completed), so that
// it stays fast in the sanitizer build; the autopilot's whole run is played in release by
// thegame-sim --autopilot --until level.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boss/CombatBoss.h"
#include "carry/UnstackCounter.h"
#include "combat/Health.h"
#include "framework/Messages.h"
#include "framework/Model.h"
#include "framework/ModelRegistry.h"
#include "framework/ObjectView.h"
#include "platform/core/Context.h"
#include "platform/navigation/Navigation.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationSurface.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/ui/Image.h"
#include "progress/DataManager.h"
#include "progress/DataText.h"
#include "progress/Level.h"
#include "progress/LevelManager.h"
#include "session/LevelLoader.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"
#include "ui/UI_Gameplay.h"
#include "units/Movement.h"

namespace StageReloadTests {
namespace {
namespace THEGAME_FILE_ID {

using TestSupport::kAssets;
using TestSupport::TempDirectory;
using TheGame::Levels::LevelManager;

constexpr float kFrame = 1.0f / 60.0f;
// Beside the skyscraper's trigger unit (23, 0, 8) against its west face, under the roof's ledge.
const glm::vec3 kAtTheSkyscraper(22.0f, 0.0f, 8.0f);
constexpr float kRoofHeight = 12.0f;

/// What a loaded level amounts to in the engine: a level that went and left something behind shows
/// as a count above that of the same level loaded afresh.
struct Footprint {
    std::size_t models = 0;
    std::size_t behaviours = 0;
    std::size_t objects = 0;
    std::size_t routines = 0;
    int physicsObjects = 0;
    std::size_t agents = 0;
    std::size_t surfaces = 0;
    std::size_t cameras = 0;
    std::size_t huds = 0;
    std::vector<std::size_t> busSubscribers;
    std::vector<std::size_t> recordSubscribers;

    bool operator==(const Footprint&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Footprint& f) {
    out << "models " << f.models << ", behaviours " << f.behaviours << ", objects " << f.objects
        << ", routines " << f.routines << ", physics " << f.physicsObjects << ", agents " << f.agents
        << ", surfaces " << f.surfaces << ", cameras " << f.cameras << ", huds " << f.huds << ", bus";
    for (std::size_t n : f.busSubscribers) {
        out << ' ' << n;
    }
    out << ", record";
    for (std::size_t n : f.recordSubscribers) {
        out << ' ' << n;
    }
    return out;
}

class StageReload : public ::testing::Test {
protected:
    /// The city from a record of `completed` stages, the tutorial done, as the runner loads it.
    std::unique_ptr<Engine::Context> Start(int completed, TempDirectory& data) {
        TheGame::Session::LevelLoader loader("test", kAssets.string(), err);
        std::unique_ptr<Engine::Context> context = loader.MakeContext(1);
        EXPECT_TRUE(context && loader.LoadAssets(*context) &&
                    loader.OpenProgress(*context, data.Path().string(), true))
            << err.str();
        TheGame::Data::Data& progress = TheGame::Data::DataManager::Current(*context);
        progress.currentLevel = 1;
        progress.currentStage = completed;
        progress.tutorialCompleted.SetValue(true);
        progress.firstArrested.SetValue(true);
        progress.firstUpgraded.SetValue(true);
        progress.currentCoins.SetValue(64);
        progress.currentUpgradeLevel.SetValue(2);
        progress.currentUpgradeSpeed.SetValue(1);
        TheGame::Session::LevelLoader::Level level;
        EXPECT_TRUE(loader.ChooseLevel(*context, "", level) && loader.LoadLevel(*context, level))
            << err.str();
        return context;
    }

    static void Frames(Engine::Context& context, int count) {
        for (int i = 0; i < count; ++i) {
            context.Step(kFrame);
        }
    }

    template <typename C>
    static C* On(Engine::Context& context, const char* id) {
        Engine::Node* node = context.Service<Engine::SceneManager>().FindNode(id);
        auto* view = node != nullptr ? node->GetBehaviour<TheGame::Objects::ObjectView>() : nullptr;
        TheGame::Models::Model* model = view != nullptr ? view->GetModel() : nullptr;
        C* component = nullptr;
        return model != nullptr && model->TryGet(component) ? component : nullptr;
    }

    template <typename B>
    static std::size_t Alive(Engine::Context& context) {
        std::size_t n = 0;
        for (const Engine::Ref<Engine::Behaviour>& ref : context.Behaviours()) {
            n += dynamic_cast<B*>(ref.Get()) != nullptr ? 1u : 0u;
        }
        return n;
    }

    static Footprint Measure(Engine::Context& context) {
        Footprint f;
        f.models = context.Service<TheGame::Models::ModelRegistry>().All().size();
        f.behaviours = Alive<Engine::Behaviour>(context);
        f.objects = context.LiveObjects();
        f.routines = context.Routines().RunningCount();
        f.physicsObjects = context.Service<Engine::PhysicsWorld>().SimulatedObjectCount();
        f.agents = Alive<Engine::NavigationAgent>(context);
        f.surfaces = context.Service<Engine::Navigation>().Surfaces().size();
        f.cameras = Alive<Engine::Camera>(context);
        for (TheGame::Models::Model* model : context.Service<TheGame::Models::ModelRegistry>().All()) {
            TheGame::Components::UI_Gameplay* hud = nullptr;
            f.huds += model->TryGet(hud) ? 1u : 0u;
        }
        namespace M = TheGame::Messages;
        const Engine::MessageBus& bus = context.Bus();
        f.busSubscribers = {bus.SubscriberCount<M::OpenBossRequest>(),
                            bus.SubscriberCount<M::BossDieMessage>(),
                            bus.SubscriberCount<M::NavigateToSpawn>(),
                            bus.SubscriberCount<M::NavigateToPolice>(),
                            bus.SubscriberCount<M::NavigateToBoss>(),
                            bus.SubscriberCount<M::NavigateToHome>(),
                            bus.SubscriberCount<M::RegisterViewRequest>(),
                            bus.SubscriberCount<M::RecalculateNavigationRequest>()};
        const TheGame::Data::Data& record = TheGame::Data::DataManager::Current(context);
        f.recordSubscribers = {
            record.currentCoins.SubscriberCount(),        record.tutorialCompleted.SubscriberCount(),
            record.firstArrested.SubscriberCount(),       record.firstUpgraded.SubscriberCount(),
            record.currentUpgradeLevel.SubscriberCount(), record.currentUpgradeSpeed.SubscriberCount(),
            record.currentUpgradeStack.SubscriberCount(), record.currentUpgradeIncome.SubscriberCount()};
        return f;
    }

    /// One stage's boss district, from the goal to the boss's death: the goal of bodies counted at the
    /// police point opens the boss, the hero put at the skyscraper is pulled up to the roof, the boss
    /// there is beaten. Returns the frames the hero needed to reach the roof; -1 if he did not.
    int PlayBossDistrict(Engine::Context& context) {
        auto* police = On<TheGame::Components::UnstackCounter>(context, "police");
        auto* hero = On<TheGame::Components::Movement>(context, "hero");
        auto* boss = On<TheGame::Components::Health>(context, "boss");
        EXPECT_TRUE(police != nullptr && hero != nullptr && boss != nullptr);
        if (police == nullptr || hero == nullptr || boss == nullptr) {
            return -1;
        }
        EXPECT_FALSE(boss->Dead()) << "a boss waits on the roof";
        const std::size_t opened = bossOpened;
        for (int i = 0; i < 20 && bossOpened == opened; ++i) {
            police->Count();
        }
        EXPECT_GT(bossOpened, opened) << "the stage's goal opens the boss";
        hero->Teleport(kAtTheSkyscraper);
        Engine::Node& heroNode = *context.Service<Engine::SceneManager>().FindNode("hero");
        int climbed = -1;
        for (int frame = 1; frame <= 180 && climbed < 0; ++frame) {
            Frames(context, 1);
            if (heroNode.Position().y > kRoofHeight - 0.5f) {
                climbed = frame;
            }
        }
        const std::size_t deaths = bossDeaths;
        boss->Punch(1000);
        EXPECT_EQ(bossDeaths, deaths + 1) << "the boss is beaten";
        return climbed;
    }

    void Listen(Engine::Context& context) {
        context.Bus().SubscribeUnbound<TheGame::Messages::OpenBossRequest>(
            [this](const auto&) { ++bossOpened; });
        context.Bus().SubscribeUnbound<TheGame::Messages::BossDieMessage>(
            [this](const auto&) { ++bossDeaths; });
        context.Service<Engine::SceneManager>().SubscribeSceneLoadedUnbound(
            [this](const Engine::SceneLoaded&) { ++levelLoads; });
    }

    std::ostringstream err;
    std::size_t bossOpened = 0;
    std::size_t bossDeaths = 0;
    int levelLoads = 0;
};

TEST_F(StageReload, EveryStageOfTheCityInOneSessionEachWithItsClimbAndItsBoss) {
    TempDirectory data;
    std::unique_ptr<Engine::Context> context = Start(1, data);
    ASSERT_TRUE(context) << err.str();
    Listen(*context);
    Frames(*context, 2);
    const Engine::NodeRef firstHero(context->Service<Engine::SceneManager>().FindNode("hero"));
    const Engine::NodeRef firstRig(context->Service<Engine::SceneManager>().FindNode("camera_rig"));
    ASSERT_TRUE(firstHero.Alive() && firstRig.Alive());

    // Stage 2 in the level loaded at start.
    const int firstClimb = PlayBossDistrict(*context);
    EXPECT_GT(firstClimb, 0) << "the hook takes the hero up";
    LevelManager::Current(*context)->Complete();
    TheGame::Data::Data& progress = TheGame::Data::DataManager::Current(*context);
    EXPECT_EQ(progress.currentStage, 2);
    const std::string record = TheGame::Data::DataText::Write(progress);

    // The beat (3 s), the unload, the load; then the level as it stands a dozen frames in.
    Frames(*context, 180 + 2 + 12);
    EXPECT_EQ(levelLoads, 1) << "the level is loaded again once";
    EXPECT_FALSE(firstHero.Alive()) << "the old hero went with his level";
    EXPECT_FALSE(firstRig.Alive()) << "and the old camera rig";
    EXPECT_EQ(TheGame::Data::DataText::Write(progress), record) << "everything saved goes on";
    const Footprint reloaded = Measure(*context);
    {
        // The same level loaded afresh from the same record, in a session of its own.
        TempDirectory otherData;
        std::unique_ptr<Engine::Context> fresh = Start(2, otherData);
        ASSERT_TRUE(fresh) << err.str();
        Listen(*fresh);  // the test's own listeners, as in the session
        Frames(*fresh, 12);
        EXPECT_EQ(reloaded, Measure(*fresh)) << "nothing of the old level lingers";
    }

    // Stage 3 with the new hero: the hook arms again; the new boss waits unbeaten.
    Engine::Node* hero = context->Service<Engine::SceneManager>().FindNode("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_LT(hero->Position().y, 1.0f) << "the new hero starts in the street";
    const int secondClimb = PlayBossDistrict(*context);
    EXPECT_GT(secondClimb, 0) << "the hook takes the new hero up";
    EXPECT_NEAR(secondClimb, firstClimb, 1)
        << "the same climb (the frame's phase against the fixed step aside)";
    auto* hud = On<TheGame::Components::UI_Gameplay>(*context, "hud");
    ASSERT_NE(hud, nullptr);
    EXPECT_FLOAT_EQ(hud->EnemyProgressFill().Get()->FillAmount(), 1.0f)
        << "the police point reports to the new HUD";
    LevelManager::Current(*context)->Complete();
    EXPECT_EQ(progress.currentStage, 3);
    Frames(*context, 240);
    EXPECT_EQ(levelLoads, 1) << "after the last stage nothing reloads";
    EXPECT_TRUE(hud->WinScreen().Get()->ActiveInHierarchy()) << "the win screen shows";
}

}  // namespace THEGAME_FILE_ID
}  // namespace
}  // namespace StageReloadTests
