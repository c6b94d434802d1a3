/*
 * Builds scenes from JSON files and checks the resulting nodes, references, settings, events and
 * ids, then the loading and unloading of whole scenes and the reading of the build list and
 * project settings. One fixture writes two nested templates, a gear box and a rig of two such
 * boxes, and most of its tests load the same scene, which includes the rig and reaches into it. A
 * derived fixture adds three small scenes and a build list, and records each scene-loaded event.
 * Work asked for in the background is done by the next context.Step, so those tests compare the
 * state before and after a step.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "platform/core/Context.h"
#include "platform/scene/FactoryTemplate.h"
#include "platform/scenedata/ProjectSettings.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/SceneTestTypes.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/SceneAssets.h"

namespace {
namespace THEGAME_FILE_ID {

using SceneTest::Gear;
using SceneTest::Machine;
using SceneTest::Puppet;
using SceneTest::Spring;

// A gear box: a machine with a gear whose references stay inside the box it was built in.
const char* kGearBox = R"({"nodes": [{"id": "box", "name": "Gear Box", "position": [0, 1, 0],
    "behaviours": [{"type": "Machine", "power": 3, "parts": [
        {"type": "Gear", "axle": "axle", "sparks": "fx", "OnTurn": [{"show": "lid"}, {"play": "fx"}]},
        {"type": "Spring"}]}],
    "children": [
        {"id": "axle", "position": [0, 0.5, 0]},
        {"id": "fx", "behaviours": [{"type": "ParticleEffect"}]},
        {"id": "lid", "active": false}]}]})";

// A rig of two gear boxes: a template that includes another twice.
const char* kRig = R"({"nodes": [{"id": "rig",
    "behaviours": [{"type": "Machine", "power": 2, "partner": "left", "target": "right/axle"}],
    "children": [
        {"id": "left", "template": "templates/gearbox.json", "position": [-2, 0, 0]},
        {"id": "right", "template": "templates/gearbox.json", "position": [2, 0, 0], "name": "Right Box"}]}]})";

// Root "world" is moved and turned so that world and local placement differ, and "boss" sits
// outside it so that it survives when "world" is hidden or destroyed. A path such as
// "main/right/axle" starts at an instance's id and goes down through the ids inside it. The "//
// note" member loads without an error.
const char* kScene = R"({"nodes": [
    {"id": "world", "position": [10, 0, 0], "rotation": [0, 90, 0], "children": [
        {"id": "main", "template": "templates/rig.json"}]},
    {"id": "puppet", "behaviours": [{"type": "Puppet"}]},
    {"id": "boss", "// note": "the boss machine reaches into the rig's boxes",
     "behaviours": [{"type": "Machine", "power": 9, "target": "main/right/axle", "partner": "main/left",
        "waypoints": ["world", "puppet"], "product": "templates/gearbox.json",
        "parts": [{"type": "Gear", "radius": 4, "teeth": 30, "greased": true, "label": "big", "offset": [1, 2],
                   "tilt": [0, 0, 0, 1], "tint": "#ff800080", "mood": 2, "moods": [0, 1],
                   "curve": [{"time": 0, "value": 1}, {"time": 1}],
                   "OnTurn": [{"hide": "world"}, {"trigger": "Punch", "on": "puppet"}]}]}]}]})";

class SceneBuild : public testing::Test {
protected:
    // The templates are written here, before a test loads a scene that names them by their path
    // under the asset root.
    SceneBuild() {
        SceneTest::RegisterSceneTestTypes(context.Service<Engine::TypeRegistry>());
        scenes.SetAssetRoot(assets.Root());
        assets.Write("templates/gearbox.json", kGearBox);
        assets.Write("templates/rig.json", kRig);
    }

    Engine::SceneHandle Load(const char* text) {
        const auto result =
            scenes.LoadSceneFile(assets.Write("scene.json", text), Engine::LoadSceneMode::Single);
        // An EXPECT, because the ASSERT macros return nothing and cannot be used in a function
        // that returns a value. A failed load is thus recorded and the test runs on.
        EXPECT_TRUE(result.Ok()) << (result.errors.empty() ? "" : result.errors.front().ToString());
        return result.scene;
    }
    // The path must lead to a node that holds a Machine, since the result is a plain reference.
    Machine& MachineAt(std::string_view path) {
        Engine::Node* node = scenes.FindNode(path);
        EXPECT_NE(node, nullptr) << path;
        return *node->GetBehaviour<Machine>();
    }
    // The first part must be a Gear. The cast makes a temporary shared pointer, but the reference
    // stays valid after it because machine.parts still owns the gear.
    static Gear& FirstGear(Machine& machine) { return *std::dynamic_pointer_cast<Gear>(machine.parts.at(0)); }

    TestSupport::SceneAssets assets;
    Engine::Context context;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
};

TEST_F(SceneBuild, NestedTemplatesBuildWithTheirPlacementNamesAndIds) {
    const Engine::SceneHandle scene = Load(kScene);

    Engine::Node* world = scenes.FindNode("world");
    Engine::Node* main = scenes.FindNode("main");
    ASSERT_NE(world, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Parent(), world);
    // The rig's root has no "name" in its file, so its id serves as one; the instance's own id,
    // "main", does not replace it.
    EXPECT_EQ(main->Name(), "rig");  // an instance without a name keeps its template root's
    EXPECT_EQ(scenes.FindNode("main/right")->Name(), "Right Box");
    EXPECT_EQ(scenes.FindNode("main/left")->Name(), "Gear Box");
    // The instance's position replaces the template root's; its children keep theirs.
    const glm::vec3 axle = scenes.FindNode("main/right/axle")->Position();
    // The axle is at (2, 0.5, 0) within "world": the right box's x of 2 plus its own height.
    // Turning by 90 degrees about y takes that to (0, 0.5, -2), and the offset of 10 gives (10,
    // 0.5, -2). Had the gear box's own height of 1 been added, y would be 1.5.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(axle, glm::vec3(10.0f, 0.5f, -2.0f), 1e-4f)))
        << axle.x << " " << axle.z;
    EXPECT_FALSE(scenes.FindNode("main/left/lid")->ActiveSelf());
    for (Engine::Node* root : scenes.RootsOf(scene)) {
        EXPECT_EQ(root->Scene(), scene);
    }
    EXPECT_EQ(scenes.RootsOf(scene).size(), 3u);
    // Nodes deep inside nested templates carry the scene's handle too, not just its roots.
    EXPECT_EQ(scenes.FindNode("main/right/axle")->Scene(), scene);
}

TEST_F(SceneBuild, ReferencesResolveWithinTheFileOrInstanceTheyWereWrittenIn) {
    Load(kScene);
    Machine& boss = MachineAt("boss");
    Machine& rig = MachineAt("main");
    Machine& left = MachineAt("main/left");
    Machine& right = MachineAt("main/right");

    // The scene file has to spell out the way in from "main", while the rig's own file says just
    // "right/axle"; both end at the same node.
    EXPECT_EQ(boss.target.Get(), scenes.FindNode("main/right/axle"));
    EXPECT_EQ(boss.partner.Get(), &left);
    ASSERT_EQ(boss.waypoints.size(), 2u);
    EXPECT_EQ(boss.waypoints[1].Get(), scenes.FindNode("puppet"));
    EXPECT_EQ(rig.partner.Get(), &left);
    EXPECT_EQ(rig.target.Get(), scenes.FindNode("main/right/axle"));
    // Each box's gear points at that box's own axle and effect.
    EXPECT_EQ(FirstGear(left).axle.Get(), scenes.FindNode("main/left/axle"));
    EXPECT_EQ(FirstGear(right).axle.Get(), scenes.FindNode("main/right/axle"));
    // An id can stand for a node or for a behaviour on it, by the type of the field: axle takes
    // the node, sparks the ParticleEffect that the node holds.
    EXPECT_EQ(FirstGear(right).sparks.Get(),
              scenes.FindNode("main/right/fx")->GetBehaviour<Engine::ParticleEffect>());
}

TEST_F(SceneBuild, SettingsApplyAndConstructorDefaultsStayWhereNothingIsSet) {
    Load(kScene);
    Machine& boss = MachineAt("boss");
    Machine& left = MachineAt("main/left");
    ASSERT_EQ(left.parts.size(), 2u);
    // The gear box file gives its gear no radius or teeth, so these are the values its constructor
    // set.
    EXPECT_EQ(FirstGear(left).radius, 1.5f);
    EXPECT_EQ(FirstGear(left).teeth, 12);
    EXPECT_EQ(std::dynamic_pointer_cast<Spring>(left.parts[1])->stiffness, 2.0f);

    Gear& gear = FirstGear(boss);
    EXPECT_EQ(boss.power, 9);
    EXPECT_EQ(gear.radius, 4.0f);
    EXPECT_EQ(gear.teeth, 30);
    EXPECT_TRUE(gear.greased);
    EXPECT_EQ(gear.label, "big");
    EXPECT_EQ(gear.offset, glm::vec2(1, 2));
    // Read as red, green, blue, alpha: ff is 255, each 80 is 128 and 00 is 0.
    EXPECT_EQ(gear.tint, (Engine::Color{1.0f, 128.0f / 255.0f, 0.0f, 128.0f / 255.0f}));
    // Moods are written as numbers: 2 is Angry, and the list [0, 1] below is Calm, Wary.
    EXPECT_EQ(gear.mood, SceneTest::Mood::Angry);
    EXPECT_EQ(gear.moods, (std::vector<SceneTest::Mood>{SceneTest::Mood::Calm, SceneTest::Mood::Wary}));
    ASSERT_EQ(gear.curve.size(), 2u);
    EXPECT_EQ(gear.curve[0].value, 1.0f);
    EXPECT_EQ(gear.curve[1].time, 1.0f);
    // The second curve entry gives only a time, so its value stays at 0.
    EXPECT_EQ(gear.curve[1].value, 0.0f);
    // A reference that the file leaves out stays null and is no error.
    EXPECT_EQ(gear.axle.Get(), nullptr);
    ASSERT_TRUE(boss.product);
    EXPECT_EQ(boss.product->Name(), "templates/gearbox.json");
}

TEST_F(SceneBuild, EulerAnglesTurnAboutZThenXThenY) {
    // Three numbers are angles in degrees, four a quaternion with w last. glm::quat takes w first,
    // so [0, 0, 0, 2] is compared below with (1, 0, 0, 0) once it is scaled to length 1.
    Load(R"({"nodes": [{"id": "a", "rotation": [90, 90, 0]}, {"id": "b", "rotation": [0, 0, 0, 2]}]})");
    // Pitched down by x, then turned by y: forward (+z) ends up pointing down.
    const glm::vec3 forward = scenes.FindNode("a")->Forward();
    // The order matters: x first takes (0, 0, 1) to (0, -1, 0), which the turn about y leaves
    // alone. With y first, forward would end at (1, 0, 0).
    EXPECT_TRUE(glm::all(glm::epsilonEqual(forward, glm::vec3(0, -1, 0), 1e-5f)));
    const glm::vec3 right = scenes.FindNode("a")->Right();
    // The turn about x leaves (1, 0, 0) as it is, then y takes it to (0, 0, -1).
    EXPECT_TRUE(glm::all(glm::epsilonEqual(right, glm::vec3(0, 0, -1), 1e-5f)));
    // A quaternion is normalised.
    EXPECT_EQ(scenes.FindNode("b")->LocalRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(SceneBuild, BehavioursAreCreatedOnceTheirSettingsAreInAndStartInTheFirstFrame) {
    Load(kScene);
    Machine& boss = MachineAt("boss");
    Machine& left = MachineAt("main/left");
    EXPECT_EQ(boss.created, 1);
    // One and two are the lengths of the "parts" lists in the files; creation before the settings
    // were in would have seen fewer.
    EXPECT_EQ(boss.partsAtCreate, 1u);
    EXPECT_EQ(left.partsAtCreate, 2u);
    // Loading creates behaviours but does not start them; that waits for the step below.
    EXPECT_EQ(boss.started, 0);
    context.Step(1.0f / 60.0f);
    EXPECT_EQ(boss.started, 1);
    EXPECT_EQ(left.started, 1);
}

TEST_F(SceneBuild, SceneEventsRunTheDesignersActions) {
    Load(kScene);
    Gear& left = FirstGear(MachineAt("main/left"));
    Engine::ParticleEffect* fx = scenes.FindNode("main/left/fx")->GetBehaviour<Engine::ParticleEffect>();
    // The file's {"show": "lid"} is bound to the box it was built in, so only the left lid appears
    // and the right one stays hidden.
    left.OnTurn.Invoke();
    EXPECT_TRUE(scenes.FindNode("main/left/lid")->ActiveSelf());
    EXPECT_FALSE(scenes.FindNode("main/right/lid")->ActiveSelf());
    EXPECT_EQ(fx->PlayCount(), 1);

    Gear& boss = FirstGear(MachineAt("boss"));
    int heard = 0;
    // A listener from code joins the actions from the file; it does not replace them.
    boss.OnTurn.AddListener([&] { ++heard; });
    boss.OnTurn.Invoke();
    EXPECT_FALSE(scenes.FindNode("world")->ActiveSelf());
    EXPECT_EQ(scenes.FindNode("puppet")->GetBehaviour<Puppet>()->triggers, std::vector<std::string>{"Punch"});
    EXPECT_EQ(heard, 1);

    // Targets that are gone are skipped.
    scenes.FindNode("puppet")->Destroy();
    // The actions of boss.OnTurn point at both destroyed nodes. The next Invoke must pass over
    // them and still reach the listener, which takes heard to 2.
    scenes.FindNode("world")->Destroy();
    boss.OnTurn.Invoke();
    EXPECT_EQ(heard, 2);
}

TEST_F(SceneBuild, ATemplateInstancedMidRunIsPlacedUnderItsParentAndStartsThatFrame) {
    const Engine::SceneHandle scene = Load(kScene);
    // Gets the loaded scene's own first frame over, so that the start seen later belongs to the
    // new instance.
    context.Step(1.0f / 60.0f);
    Machine& boss = MachineAt("boss");
    Engine::Node* world = scenes.FindNode("world");

    // The position is in world space even with a parent. Taken as local to "world", (1, 2, 3)
    // would come out at (13, 2, -1) instead.
    Engine::Node& made = context.Instantiate(*boss.product, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), world);
    EXPECT_EQ(made.Parent(), world);
    // The new nodes join the scene of their parent.
    EXPECT_EQ(made.Scene(), scene);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(made.Position(), glm::vec3(1, 2, 3), 1e-5f)));
    Machine* machine = made.GetBehaviour<Machine>();
    ASSERT_NE(machine, nullptr);
    // Creation happens inside Instantiate, the start only in the following step.
    EXPECT_EQ(machine->created, 1);
    // Each instance resolves its references afresh, so this gear holds the new axle and not one
    // from a box built earlier.
    EXPECT_EQ(FirstGear(*machine).axle.Get(), made.FindChild("axle"));
    EXPECT_NE(FirstGear(*machine).axle.Get(), scenes.FindNode("main/left/axle"));
    context.Step(1.0f / 60.0f);
    EXPECT_EQ(machine->started, 1);
}

TEST_F(SceneBuild, InstancesMadeAtRunTimeAreNumberedByTheirRootIdAndCanBeFoundByIt) {
    Load(kScene);
    std::vector<std::string> told;
    // The observer reads SceneId, so the number must already be assigned when it is called.
    context.SetInstanceObserver([&](Engine::Node& root, const Engine::Template& source) {
        told.push_back(root.SceneId() + " " + source.Name());
    });
    Engine::TemplateHandle box = MachineAt("boss").product;
    // A template made by code has no root id from a file. Its instances are called "crate", like
    // the file name in the template's name, and not "Crate" like the node.
    Engine::FactoryTemplate unnamed("templates/crate.json",
                                    [](Engine::Context& c, Engine::Node* parent) -> Engine::Node& {
                                        return c.CreateNode("Crate", parent);
                                    });

    Engine::Node& first = context.Instantiate(*box, glm::vec3(0), glm::quat(1, 0, 0, 0));
    Engine::Node& crate = context.Instantiate(unnamed, glm::vec3(0), glm::quat(1, 0, 0, 0));
    Engine::Node& second =
        context.Instantiate(*box, glm::vec3(0), glm::quat(1, 0, 0, 0), scenes.FindNode("world"));

    EXPECT_EQ(first.SceneId(), "box#1");
    EXPECT_EQ(crate.SceneId(), "crate#1");
    // Numbers are counted per base name: the crate made in between does not use one up, and a
    // different parent does not start the count again.
    EXPECT_EQ(second.SceneId(), "box#2");
    EXPECT_EQ(told, (std::vector<std::string>{"box#1 " + box->Name(), "crate#1 templates/crate.json",
                                              "box#2 " + box->Name()}));
    EXPECT_EQ(scenes.FindNode("box#2"), &second);
    // The numbered id works as the start of a path, just like the id of an instance written in a
    // file.
    EXPECT_EQ(scenes.FindNode("box#2/axle"), second.FindChild("axle"));
    // The scene's own instance of the box keeps the id its file gave it.
    EXPECT_NE(scenes.FindNode("main/left"), nullptr);
}

// The id path of a node is the inverse of FindNode: the shortest path upward from its own id that
// finds it, past the boxes' axles of the same id; IdOf names a run-time instance's nodes after it.
TEST_F(SceneBuild, ANodesIdPathFindsItAndItsIdNamesTheInstanceItIsIn) {
    Load(kScene);
    Engine::Node& made = context.Instantiate(*MachineAt("boss").product, glm::vec3(0), glm::quat(1, 0, 0, 0),
                                             scenes.FindNode("world"));
    // Made by code without a template, so it gets no id, even though its parent has one.
    Engine::Node& unnamed = context.CreateNode("Unnamed", scenes.FindNode("puppet"));
    // The columns are the path used to look the node up, the shortest path expected back, and the
    // id. The left axle is met first, so "axle" is enough for it; the right one needs
    // "right/axle". The new box comes after the rig under "world", so its axle needs the prefix
    // "box#1/".
    const struct {
        const char* found;
        const char* path;
        const char* id;
    } cases[] = {
        {"puppet", "puppet", "puppet"},
        {"main/left/axle", "axle", "axle"},  // the first axle, depth first
        {"main/right/axle", "right/axle", "axle"},
        {"main/right", "right", "right"},
        {"box#1", "box#1", "box#1"},
        {"box#1/axle", "box#1/axle", "box#1/axle"},
        {"box#1/lid", "box#1/lid", "box#1/lid"},
    };
    for (const auto& c : cases) {
        const Engine::Node* node = scenes.FindNode(c.found);
        ASSERT_NE(node, nullptr) << c.found;
        EXPECT_EQ(scenes.IdPathOf(*node), c.path) << c.found;
        // The round trip is the rule that matters: a path that was too short would find another
        // node with the same id.
        EXPECT_EQ(scenes.FindNode(scenes.IdPathOf(*node)), node) << c.found;
        // IdOf need not be unique: both loaded axles give "axle". Nodes of an instance made at run
        // time carry its id in front.
        EXPECT_EQ(Engine::SceneManager::IdOf(*node), c.id) << c.found;
    }
    EXPECT_EQ(scenes.FindNode("box#1"), &made);
    // A node without an id has no path; it is named by its name.
    EXPECT_EQ(scenes.IdPathOf(unnamed), "");
    EXPECT_EQ(Engine::SceneManager::IdOf(unnamed), "Unnamed");
}

TEST_F(SceneBuild, ATemplateMayNameItselfInASetting) {
    // A setting refers to the template without building it, so loading can end; an instance arises
    // only when code calls Instantiate.
    assets.Write(
        "templates/spawner.json",
        R"({"nodes": [{"behaviours": [{"type": "Machine", "power": 1, "product": "templates/spawner.json"}]}]})");
    std::vector<Engine::JsonError> errors;
    Engine::TemplateHandle spawner = scenes.LoadTemplate("templates/spawner.json", errors);
    ASSERT_TRUE(spawner) << (errors.empty() ? "" : errors.front().ToString());
    Engine::Node& first = context.Instantiate(*spawner, glm::vec3(0), glm::quat(1, 0, 0, 0));
    Engine::TemplateHandle named = first.GetBehaviour<Machine>()->product;
    // The setting holds the very template that is being loaded, not a second copy of it.
    EXPECT_EQ(named, spawner);
    Engine::Node& second = context.Instantiate(*named, glm::vec3(0), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(second.GetBehaviour<Machine>()->product, spawner);
}

TEST_F(SceneBuild, CodeAsksForTemplatesByPathAndHearsWhyOneIsUnusable) {
    std::vector<Engine::JsonError> errors;
    // The "." in the path is accepted and adds no error.
    EXPECT_TRUE(scenes.LoadTemplate("templates/./gearbox.json", errors));
    // Asking twice gives the same handle, so templates can be compared by handle.
    EXPECT_EQ(scenes.LoadTemplate("templates/gearbox.json", errors),
              scenes.LoadTemplate("templates/gearbox.json", errors));
    EXPECT_TRUE(errors.empty());
    // A missing file gives an empty handle, with the reason added to errors.
    EXPECT_FALSE(scenes.LoadTemplate("templates/none.json", errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].ToString().find("no such template file"), std::string::npos);
}

class SceneManagement : public SceneBuild {
protected:
    SceneManagement() {
        assets.Write("scenes/base.json", R"({"nodes": [{"id": "camera"}]})");
        assets.Write("scenes/one.json",
                     R"({"nodes": [{"id": "one", "behaviours": [{"type": "Machine", "power": 1}]}]})");
        assets.Write("scenes/two.json",
                     R"({"nodes": [{"id": "two", "template": "templates/gearbox.json"}]})");
        // The order sets the build indexes used below: base is 0, one is 1 and two is 2.
        assets.Write("build_list.json",
                     R"({"scenes": ["scenes/base.json", "scenes/one.json", "scenes/two.json"]})");
        // An EXPECT, since an ASSERT contains a return with a value and does not compile in a
        // constructor.
        EXPECT_TRUE(scenes.LoadBuildList().empty());
        scenes.SubscribeSceneLoadedUnbound(
            [this](const Engine::SceneLoaded& loaded) { heard.push_back(loaded); });
    }
    std::vector<Engine::SceneLoaded> heard;
};

TEST_F(SceneManagement, TheFirstSceneBecomesActiveAndAnActivatedOneTakesOverBeforeSubscribersHear) {
    Engine::SceneHandle activeWhenHeard = 0;
    // Reads the active scene from inside the callback; a check after LoadScene returned could not
    // tell which came first. Each load overwrites the variable, so it ends with the second one's
    // answer.
    scenes.SubscribeSceneLoadedUnbound(
        [&](const Engine::SceneLoaded&) { activeWhenHeard = scenes.ActiveScene(); });
    EXPECT_EQ(scenes.SceneCount(), 3);
    const auto base = scenes.LoadScene(0, Engine::LoadSceneMode::Single);
    ASSERT_TRUE(base.Ok());
    EXPECT_EQ(scenes.ActiveScene(), base.scene);
    // The last argument asks for the scene to become active; without it an additive load leaves
    // the active scene as it was.
    const auto level = scenes.LoadScene(1, Engine::LoadSceneMode::Additive, true);
    ASSERT_TRUE(level.Ok());
    EXPECT_EQ(scenes.ActiveScene(), level.scene);
    EXPECT_EQ(activeWhenHeard, level.scene);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].mode, Engine::LoadSceneMode::Single);
    EXPECT_EQ(heard[1].scene, level.scene);
    EXPECT_EQ(scenes.Info(level.scene)->buildIndex, 1);
    EXPECT_EQ(scenes.Info(level.scene)->name, "one");
    // With three scenes the indexes run from 0 to 2, so 3 is the first one outside.
    EXPECT_FALSE(scenes.LoadScene(3, Engine::LoadSceneMode::Additive).Ok());
}

TEST_F(SceneManagement, ABackgroundLoadLandsInTheNextFrameBesideTheLoadedScenes) {
    const auto base = scenes.LoadScene(0, Engine::LoadSceneMode::Single);
    scenes.LoadSceneAsync(2);
    // The request alone builds nothing and tells no one; the single event heard so far is the base
    // scene's.
    EXPECT_EQ(scenes.FindNode("two"), nullptr);
    EXPECT_EQ(heard.size(), 1u);
    context.Step(1.0f / 60.0f);
    ASSERT_NE(scenes.FindNode("two"), nullptr);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].mode, Engine::LoadSceneMode::Additive);
    EXPECT_NE(heard[1].scene, base.scene);
    EXPECT_EQ(scenes.FindNode("two")->Scene(), heard[1].scene);
    EXPECT_NE(scenes.FindNode("camera"), nullptr) << "an additive load keeps what is loaded";
    EXPECT_EQ(scenes.ActiveScene(), base.scene) << "the loaded scene becomes active only when asked";
    // Its behaviours started in that same frame.
    EXPECT_EQ(scenes.FindNode("two")->GetBehaviour<Machine>()->started, 1);
}

TEST_F(SceneManagement, ABackgroundLoadOfAFaultyFileBuildsNothingAndReportsItsFaults) {
    assets.Write("scenes/two.json", R"({"nodes": [{"id": "two", "behaviours": [{"type": "Machin"}]}]})");
    std::vector<Engine::JsonError> reported;
    // The handler replaces reported at each call, so of two failed loads only the later one's
    // errors remain.
    scenes.SetLoadErrorHandler([&](const std::vector<Engine::JsonError>& errors) { reported = errors; });
    scenes.LoadSceneAsync(2);
    // An index outside the list is also reported through the handler during the step, not at the
    // call.
    scenes.LoadSceneAsync(7);
    context.Step(1.0f / 60.0f);
    EXPECT_TRUE(context.Roots().empty());
    EXPECT_TRUE(heard.empty());
    ASSERT_EQ(reported.size(), 1u);  // the last report: the index outside the list
    EXPECT_NE(reported[0].message.find("no scene with build index 7"), std::string::npos);
}

TEST_F(SceneManagement, UnloadingDestroysTheScenesNodesInTheNextFrameAndThenCallsBack) {
    const auto base = scenes.LoadScene(0, Engine::LoadSceneMode::Single);
    const auto one = scenes.LoadScene(1, Engine::LoadSceneMode::Additive, true);
    // A Ref does not keep its target alive, which lets the test watch the machine go.
    Engine::Ref<Machine> machine(scenes.FindNode("one")->GetBehaviour<Machine>());
    bool goneWhenCalled = false;
    int calls = 0;
    scenes.UnloadSceneAsync(one.scene, [&] {
        // Counts the calls and notes, at that very moment, whether the node's behaviour is gone; a
        // check after the step could not show the order.
        ++calls;
        goneWhenCalled = !machine.Alive();
    });
    // Until the next step the scene stays whole, so code may go on using it in the frame that
    // asked for the unload.
    EXPECT_TRUE(machine.Alive());
    context.Step(1.0f / 60.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(goneWhenCalled);
    EXPECT_FALSE(scenes.IsLoaded(one.scene));
    EXPECT_EQ(scenes.ActiveScene(), base.scene) << "the active scene falls back to one still loaded";
    EXPECT_NE(scenes.FindNode("camera"), nullptr);
    // Unloading what is not loaded still calls back, so what waits on it goes on.
    scenes.UnloadSceneAsync(one.scene, [&] { ++calls; });
    context.Step(1.0f / 60.0f);
    EXPECT_EQ(calls, 2);
}

TEST_F(SceneManagement, UnloadSubscribersHearOfEachSceneUnloadedOnceItsNodesAreGone) {
    const auto base = scenes.LoadScene(0, Engine::LoadSceneMode::Single);
    const auto one = scenes.LoadScene(1, Engine::LoadSceneMode::Additive, true);
    std::vector<std::string> unloaded;
    // Each entry joins name, build index and whether roots remain, as in "one/1/gone". The handle
    // can still be asked about: a scene that has been unloaded has no roots.
    scenes.SubscribeSceneUnloadedUnbound([&](const Engine::SceneInfo& scene) {
        unloaded.push_back(scene.name + "/" + std::to_string(scene.buildIndex) + "/" +
                           (scenes.RootsOf(scene.handle).empty() ? "gone" : "still there"));
    });
    scenes.UnloadSceneAsync(one.scene);
    scenes.UnloadSceneAsync(one.scene);  // not loaded any more by then: nothing to tell
    context.Step(1.0f / 60.0f);
    // No step follows before the comparison, so a Single load must unload the old scene and tell
    // its subscribers before it returns.
    scenes.LoadScene(1, Engine::LoadSceneMode::Single);  // replaces the base scene
    EXPECT_EQ(unloaded, (std::vector<std::string>{"one/1/gone", "base/0/gone"}));
    (void)base;
}

TEST_F(SceneManagement, ASingleLoadReplacesTheLoadedScenes) {
    scenes.LoadScene(0, Engine::LoadSceneMode::Single);
    // A node made by code without a parent belongs to no scene, which handle 0 stands for below,
    // so replacing the scenes must leave it alone.
    Engine::Node& made = context.CreateNode("made in code");
    const auto one = scenes.LoadScene(1, Engine::LoadSceneMode::Single);
    context.Step(1.0f / 60.0f);
    EXPECT_EQ(scenes.FindNode("camera"), nullptr);
    EXPECT_EQ(scenes.LoadedScenes().size(), 1u);
    EXPECT_EQ(scenes.ActiveScene(), one.scene);
    EXPECT_EQ(made.Scene(), 0u);
    EXPECT_NE(std::find(context.Roots().begin(), context.Roots().end(), &made), context.Roots().end());
}

TEST_F(SceneManagement, ALoadAfterACheckBuildsTheFileAsItReadsAtTheLoad) {
    // The check keeps what it parsed; a file changed between the check and the load must still be
    // built (or refused) as it reads then.
    const std::string checked =
        R"({"nodes": [{"id": "one", "behaviours": [{"type": "Machine", "power": 1}]}]})";
    struct Case {
        const char* name;
        std::string atLoad;  // empty: left as checked
        int power;           // 0: the load is refused
    };
    // The rewritten text is exactly as long as the checked one, as only 1 becomes 5, so the size
    // of the file alone would not reveal the change.
    const std::vector<Case> cases = {
        {"unchanged", "", 1},
        {"rewritten", R"({"nodes": [{"id": "one", "behaviours": [{"type": "Machine", "power": 5}]}]})", 5},
        {"broken", R"({"nodes": [{"id": "one", "behaviours": [{"type": "Machina"}]}]})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the checked text again, because the one before may have left
        // another in the file.
        assets.Write("scenes/one.json", checked);
        ASSERT_TRUE(scenes.CheckSceneFile(assets.PathOf("scenes/one.json")).empty());
        if (!c.atLoad.empty()) {
            assets.Write("scenes/one.json", c.atLoad);
        }
        const auto loaded = scenes.LoadScene(1, Engine::LoadSceneMode::Single);
        context.Step(1.0f / 60.0f);
        if (c.power == 0) {
            ASSERT_FALSE(loaded.Ok());
            // The error has to name the new type, which shows that the load read the changed file
            // and not the parse kept from the check.
            EXPECT_NE(loaded.errors.front().ToString().find("Machina"), std::string::npos)
                << loaded.errors.front().ToString();
            continue;
        }
        ASSERT_TRUE(loaded.Ok()) << loaded.errors.front().ToString();
        EXPECT_EQ(MachineAt("one").power, c.power);
        // Loaded again without a check: parsed afresh, built alike.
        ASSERT_TRUE(scenes.LoadScene(1, Engine::LoadSceneMode::Single).Ok());
        context.Step(1.0f / 60.0f);
        EXPECT_EQ(MachineAt("one").power, c.power);
    }
}

TEST(BuildList, NamesExistingScenesInsideTheAssetsFolder) {
    TestSupport::SceneAssets assets;
    assets.Write("scenes/a.json", "{}");
    // Four faults in one file: an unknown member, a scene that does not exist, a path out of the
    // folder and an entry that is not a string. Loading goes on past each one and reports them
    // all. The first scene passes although it holds just "{}", as a scene's content is not judged
    // here.
    assets.Write("build_list.json",
                 R"({"scenes": ["scenes/a.json", "scenes/b.json", "../x.json", 3], "extra": 1})");
    // Starts with an entry of its own, so that a faulty load which cleared or added to the list
    // would be noticed.
    Engine::BuildList list(std::vector<std::string>{"kept.json"});
    const std::vector<Engine::JsonError> errors = Engine::BuildList::Load(assets.Root(), list);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].pointer, "/extra");
    EXPECT_EQ(errors[1].pointer, "/scenes/1");
    EXPECT_NE(errors[1].message.find("no scene file \"scenes/b.json\""), std::string::npos);
    EXPECT_NE(errors[2].message.find("leaves the assets folder"), std::string::npos);
    EXPECT_EQ(errors[3].pointer, "/scenes/3");
    EXPECT_EQ(list.Count(), 1) << "a faulty list changes nothing";

    assets.Write("build_list.json", R"({"scenes": ["scenes/a.json"]})");
    EXPECT_TRUE(Engine::BuildList::Load(assets.Root(), list).empty());
    EXPECT_EQ(list.Path(0), "scenes/a.json");
    // The good list replaces "kept.json" instead of being added to it, so index 1 does not exist.
    EXPECT_FALSE(list.Contains(1));
}

TEST(ProjectSettings, ReadsTheStepsAndRefusesStepsThatCannotRun) {
    TestSupport::SceneAssets assets;
    Engine::ProjectSettings settings;
    EXPECT_FALSE(Engine::ProjectSettings::Load(assets.Root(), settings).empty())
        << "a missing file is a fault";

    assets.Write("project_settings.json", R"({"fixedStep": 0.01, "maximumStep": 0.1})");
    EXPECT_TRUE(Engine::ProjectSettings::Load(assets.Root(), settings).empty());
    EXPECT_EQ(settings.fixedStep, 0.01f);
    EXPECT_EQ(settings.maximumStep, 0.1f);

    // 1e-30 is above zero and fits a float, so a mere test for a positive step would let it
    // through. A maximum of 0.1 below a fixed step of 0.5 is blamed on the maximum. Keys are
    // case-sensitive: "fixedstep" is unknown.
    const std::pair<const char*, const char*> faulty[] = {
        {R"({"fixedStep": 0})", "/fixedStep"},
        {R"({"fixedStep": 1e-30})", "/fixedStep"},
        {R"({"fixedStep": 2})", "/fixedStep"},
        {R"({"fixedStep": 0.5, "maximumStep": 0.1})", "/maximumStep"},
        {R"({"maximumStep": 1e9})", "/maximumStep"},
        {R"({"fixedStep": "fast"})", "/fixedStep"},
        {R"({"fixedstep": 0.02})", "/fixedstep"},
    };
    for (const auto& [text, pointer] : faulty) {
        assets.Write("project_settings.json", text);
        const auto errors = Engine::ProjectSettings::Load(assets.Root(), settings);
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_EQ(errors[0].pointer, pointer) << text;
        // 0.01 comes from the good file above; settings is reused in each round, so a value taken
        // over from any faulty file would show here.
        EXPECT_EQ(settings.fixedStep, 0.01f) << "a faulty file changes nothing";
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
