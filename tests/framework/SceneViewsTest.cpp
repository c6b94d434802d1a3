// Views, controllers and components made from scene files rather than code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/Component.h"
#include "framework/Model.h"
#include "framework/UnitView.h"
#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/Recorder.h"
#include "support/SceneAssets.h"

namespace {
namespace THEGAME_FILE_ID {

// Tagged components are made by the type registry from a scene file, with no chance to hand them a
// recorder, so they find it here. It must point to a living Recorder whenever one of their hooks
// runs.
TestSupport::Recorder* recorder = nullptr;  // the running test's

/// Reports its hooks as "<tag>.<hook>@<frame>".
class Tagged : public TheGame::Components::Component {
public:
    std::string tag = "untagged";
    void OnReady() override { Report("ready"); }

protected:
    void OnInit() override { Report("init"); }
    void OnUpdate(float) override { Report("update"); }

private:
    // The first Step is frame 1, so the first event of a component tagged "hero.a" reads
    // "hero.a.init@1".
    void Report(const std::string& hook) const {
        recorder->Add(tag + "." + hook + "@" + std::to_string(GetContext().Time().frame));
    }
};

/// Makes one instance of its template, at its own place, in the frame it is told to.
class Spawner : public Engine::Behaviour {
public:
    Engine::TemplateHandle unit;
    // Frames count from 1, so the default 0 never comes up and a Spawner without this field makes
    // nothing.
    int atFrame = 0;
    Engine::Ref<TheGame::Objects::UnitView> made;

protected:
    void OnFrame(float) override {
        // Testing for the exact frame, not for that frame or later, keeps it to a single instance.
        // An empty template handle makes nothing.
        if (static_cast<int>(GetContext().Time().frame) == atFrame && unit) {
            Engine::Node& node = GetContext().Instantiate(*unit, GetNode().Position(), GetNode().Rotation());
            made = node.GetBehaviour<TheGame::Objects::UnitView>();
        }
    }
};

class SceneViews : public testing::Test {
protected:
    // The members are built before this body runs, so the context and its services can be used.
    // The types have to be registered before a scene file is loaded, since the file refers to them
    // by these names, and the bandit template has to be written before a level that refers to it.
    SceneViews() {
        recorder = &events;
        Engine::TypeRegistry& registry = context.Service<Engine::TypeRegistry>();
        TheGame::RegisterGameTypes(registry);
        registry.Component<Tagged>("Tagged").Field("tag", &Tagged::tag);
        registry.Behaviour<Spawner>("Spawner")
            .Field("unit", &Spawner::unit)
            .Field("atFrame", &Spawner::atFrame);
        scenes.SetAssetRoot(assets.Root());
        assets.Write("templates/bandit.json", R"({"nodes": [{"id": "bandit", "behaviours": [
            {"type": "UnitView", "components": [{"type": "Tagged", "tag": "bandit"}]}]}]})");
    }
    // This body runs before the members are destroyed, so no Tagged hook may run from here on, not
    // even while the context is torn down.
    ~SceneViews() override { recorder = nullptr; }

    // Writes the text over the same level.json each time and loads it. ASSERT_TRUE leaves this
    // helper, not the test that called it. The first error is read only when the load has failed,
    // so the list is not empty then.
    void Load(const std::string& text) {
        const auto result =
            scenes.LoadSceneFile(assets.Write("level.json", text), Engine::LoadSceneMode::Single);
        ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    }

    // The order of these members matters. They are destroyed in reverse, so the context goes
    // before the assets and the recorder, and scenes must follow the context it is taken from.
    TestSupport::Recorder events;
    TestSupport::SceneAssets assets;
    Engine::Context context;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
};

// The spawner waits for frame 3, so a test of the first frame sees nothing of the bandit. The
// "empty" view leaves out its components altogether.
const char* kLevel = R"({"nodes": [
    {"id": "controllers", "behaviours": [{"type": "UnitController"}, {"type": "UIController"}]},
    {"id": "hero", "behaviours": [{"type": "UnitView", "components": [
        {"type": "Tagged", "tag": "hero.a"}, {"type": "Tagged", "tag": "hero.b"}]}]},
    {"id": "hud", "behaviours": [{"type": "UIView", "components": [{"type": "Tagged", "tag": "hud"}]}]},
    {"id": "empty", "behaviours": [{"type": "UnitView"}]},
    {"id": "spawn", "position": [3, 0, 4], "behaviours": [
        {"type": "Spawner", "unit": "templates/bandit.json", "atFrame": 3}]}]})";

TEST_F(SceneViews, ANullEntryInAViewsComponentsIsALoadFaultNamingTheFileAndPointer) {
    // The null is on the third line of the text, as the second component of the second node. The
    // error counts lines from 1 and pointer entries from 0, hence ":3:" together with /nodes/1 and
    // components/1.
    const auto result = scenes.LoadSceneFile(assets.Write("level.json", R"({"nodes": [
        {"id": "controllers", "behaviours": [{"type": "UnitController"}]},
        {"id": "hero", "behaviours": [{"type": "UnitView", "components": [{"type": "Tagged"}, null]}]}]})"),
                                             Engine::LoadSceneMode::Single);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].ToString(), (assets.Root() / "level.json").generic_string() +
                                               ":3: node \"hero\": /nodes/1/behaviours/0/components/1: a "
                                               "list of components holds no null entries; remove "
                                               "this one");
    EXPECT_EQ(scenes.FindNode("hero"), nullptr) << "nothing is built";
    context.Step(0.02f);
}

TEST_F(SceneViews, ViewsOfALoadedLevelRegisterWithTheirComponentsInTheDesignersOrder) {
    Load(kLevel);
    context.Step(0.02f);
    // There is no ready event for the hud, as UI views do not get that hook. Tagged overrides no
    // fixed hook, so that phase leaves no entry.
    EXPECT_EQ(events.events, (std::vector<std::string>{"hero.a.init@1", "hero.b.init@1", "hud.init@1",
                                                       "hero.a.update@1", "hero.b.update@1", "hud.update@1",
                                                       "hero.a.ready@1", "hero.b.ready@1"}));
    auto* empty = scenes.FindNode("empty")->GetBehaviour<TheGame::Objects::UnitView>();
    ASSERT_NE(empty->GetModel(), nullptr);
    EXPECT_TRUE(empty->GetModel()->GetComponents().empty());
}

TEST_F(SceneViews, ATemplateInstancedMidRunRegistersByTheEndOfItsFrame) {
    Load(kLevel);
    context.Step(0.02f);
    context.Step(0.02f);
    // Frames 1 and 2 pass without a bandit; clearing here leaves the list to frame 3 alone.
    events.Clear();
    context.Step(0.02f);
    Spawner* spawner = scenes.FindNode("spawn")->GetBehaviour<Spawner>();
    ASSERT_TRUE(spawner->made);
    ASSERT_NE(spawner->made->GetModel(), nullptr);
    EXPECT_EQ(spawner->made->GetNode().Position(), glm::vec3(3, 0, 4));
    EXPECT_EQ(spawner->made->GetNode().Scene(), scenes.ActiveScene());
    // The bandit is made after the others have updated and gets init and ready in frame 3 but no
    // update; its first update comes in frame 4.
    EXPECT_EQ(events.events, (std::vector<std::string>{"hero.a.update@3", "hero.b.update@3", "hud.update@3",
                                                       "bandit.init@3", "bandit.ready@3"}));
    context.Step(0.02f);
    EXPECT_NE(std::find(events.events.begin(), events.events.end(), "bandit.update@4"), events.events.end());
}

TEST_F(SceneViews, EveryRegisteredTypeIsSoundAndTheViewsTakeComponentsOnly) {
    EXPECT_TRUE(context.Service<Engine::TypeRegistry>().Problems().empty());
    // UIController is a registered type, but a behaviour, so a list of components must refuse it.
    // The pointer leads to the type field of the entry, not just to the entry.
    const auto errors = scenes.CheckSceneFile(assets.Write("level.json", R"({"nodes": [{"behaviours": [
        {"type": "UnitView", "components": [{"type": "UIController"}]}]}]})"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pointer, "/nodes/0/behaviours/0/components/0/type");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
