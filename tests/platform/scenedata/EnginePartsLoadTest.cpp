/*
 * Loads JSON scenes that hold cameras, labels, images, buttons, lines, spring chains and meshes,
 * and checks both what a good file builds and how a faulty one is refused. The fixture registers
 * the engine's types and one test component, writes each text to a file under the asset root and
 * loads it through the scene manager. The good path follows the component's references to the
 * parts and reads their settings back. The faulty path is a table: each case supplies one bad
 * node, and the single error that comes back must carry the right file, JSON pointer and message,
 * with no node built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/FloatCurve.h"
#include "platform/animation/SpringBoneChain.h"
#include "platform/core/Context.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scenedata/RegisterEngineTypes.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "support/SceneAssets.h"

namespace {
namespace THEGAME_FILE_ID {

/// What the game's components hold of these parts: references to them and a curve.
class Display : public Engine::Behaviour {
public:
    // A file gives only a node id for these; the reference's type picks the behaviour on that
    // node. So "close", which holds an Image and a Button, can fill button, and "hero" serves both
    // rope and chain.
    Engine::Ref<Engine::Camera> mainCamera;
    Engine::Ref<Engine::TextLabel> label;
    Engine::Ref<Engine::Image> fill;
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::LineRenderer> rope;
    Engine::Ref<Engine::SpringBoneChain> chain;
    Engine::Ref<Engine::MeshRenderer> obstacle;
    Engine::FloatCurve curveY;
};

void RegisterTypes(Engine::TypeRegistry& registry) {
    Engine::RegisterEngineTypes(registry);
    // The strings are the JSON keys a Display entry may use, so they must match the scene texts
    // below exactly.
    registry.Behaviour<Display>("Display")
        .Field("mainCamera", &Display::mainCamera)
        .Field("label", &Display::label)
        .Field("fill", &Display::fill)
        .Field("button", &Display::button)
        .Field("rope", &Display::rope)
        .Field("chain", &Display::chain)
        .Field("obstacle", &Display::obstacle)
        .Field("curveY", &Display::curveY);
}

// fillAmount 0.25 and interactable false differ from what a fresh Image and Button have, so a
// setting that got lost would show. Other things are left out on purpose of the checks: "progress"
// has no size and the middle curve key has no tangents, which must leave the defaults in place.
const char* kEveryPart = R"({"nodes": [
    {"id": "camera", "position": [0, 10, -10], "behaviours": [
        {"type": "Camera", "fieldOfView": 40, "screenSize": [720, 1280]}]},
    {"id": "hud", "children": [
        {"id": "coins", "position": [600, 1200, 0], "behaviours": [
            {"type": "TextLabel", "text": "20$", "color": "#ffcc00", "fontSize": 48, "size": [200, 60]}]},
        {"id": "progress", "behaviours": [
            {"type": "Image", "sprite": "bar", "fillAmount": 0.25, "color": [0, 1, 0, 0.5]}]},
        {"id": "close", "behaviours": [{"type": "Image"}, {"type": "Button", "interactable": false}]}]},
    {"id": "hero", "behaviours": [
        {"type": "SpringBoneChain", "root": "spine", "exclusions": ["cape"]},
        {"type": "LineRenderer", "positions": [[0, 1, 0], [0, 30, 0]]}],
     "children": [{"id": "spine", "children": [{"id": "cape"}]}]},
    {"id": "wall", "behaviours": [{"type": "MeshRenderer", "mesh": "building_a"}]},
    {"id": "display", "behaviours": [{"type": "Display", "mainCamera": "camera", "label": "coins",
        "fill": "progress", "button": "close", "rope": "hero", "chain": "hero", "obstacle": "wall",
        "curveY": {"keys": [{"time": 0, "value": 0, "outTangent": 4}, {"time": 0.5, "value": 1},
                            {"time": 1, "value": 0, "inTangent": -4}]}}]}]})";

class EngineParts : public testing::Test {
protected:
    // Both steps must come before the first Load: the type names in the JSON are looked up in this
    // registry, and files are found under this root.
    EngineParts() {
        RegisterTypes(context.Service<Engine::TypeRegistry>());
        scenes.SetAssetRoot(assets.Root());
    }

    // Goes through a real file rather than parsing the text directly, so that errors have a path
    // to report as their source.
    Engine::SceneManager::LoadResult Load(const std::string& text) {
        return scenes.LoadSceneFile(assets.Write("scene.json", text), Engine::LoadSceneMode::Single);
    }

    TestSupport::SceneAssets assets;
    Engine::Context context;
    // Taken from context, so it must stay declared after it: members are initialised in the order
    // of declaration.
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
};

TEST_F(EngineParts, EachPartTakesItsSettingsAndReferencesReachIt) {
    const auto result = Load(kEveryPart);
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // the empty list of a good load.
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    const Display& display = *scenes.FindNode("display")->GetBehaviour<Display>();

    const Engine::Camera* camera = display.mainCamera.Get();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->FieldOfView(), 40.0f);
    EXPECT_EQ(camera->ScreenSize(), glm::vec2(720, 1280));
    // The camera sits at z = -10 and looks along +z, so a point at z = 0 on its axis lands in the
    // middle of the 720 by 1280 screen, at (360, 640), with its distance of 10 as the depth.
    EXPECT_EQ(camera->WorldToScreenPoint({0, 10, 0}), glm::vec3(360, 640, 10)) << "its pose is its node's";

    const Engine::TextLabel* label = display.label.Get();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), "20$");
    // cc is 204, and 204 / 255 = 0.8; a colour of six digits gets full alpha.
    EXPECT_EQ(label->GetColor(), (Engine::Color{1.0f, 0.8f, 0.0f, 1.0f}));
    EXPECT_EQ(label->FontSize(), 48.0f);
    // The rectangle is centred on the node: 600 - 200 / 2 = 500 and 1200 - 60 / 2 = 1170.
    EXPECT_EQ(label->ScreenRect().min, glm::vec2(500, 1170));

    const Engine::Image* fill = display.fill.Get();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Sprite(), "bar");
    EXPECT_EQ(fill->FillAmount(), 0.25f);
    EXPECT_EQ(fill->GetColor(), (Engine::Color{0, 1, 0, 0.5f}));
    EXPECT_EQ(fill->Size(), glm::vec2(100, 100)) << "an unset size keeps the constructor's";

    ASSERT_NE(display.button.Get(), nullptr);
    EXPECT_FALSE(display.button->Interactable());
    // Press reports whether the press was taken, and a button that is not interactable takes none.
    EXPECT_FALSE(display.button->Press());

    ASSERT_NE(display.rope.Get(), nullptr);
    EXPECT_EQ(display.rope->Positions(), (std::vector<glm::vec3>{{0, 1, 0}, {0, 30, 0}}));

    const Engine::SpringBoneChain* chain = display.chain.Get();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->Root().Get(), scenes.FindNode("spine"));
    ASSERT_EQ(chain->Exclusions().size(), 1u);
    EXPECT_EQ(chain->Exclusions()[0].Get(), scenes.FindNode("cape"));

    ASSERT_NE(display.obstacle.Get(), nullptr);
    EXPECT_EQ(display.obstacle->SharedMesh(), "building_a");

    ASSERT_EQ(display.curveY.Keys().size(), 3u);
    EXPECT_EQ(display.curveY.Keys()[0].outTangent, 4.0f);
    EXPECT_EQ(display.curveY.Keys()[1].inTangent, 0.0f) << "tangents default to 0";
    // Cubic Hermite, halfway between the keys at 0 and 0.5: the values give 0.5 * 0 + 0.5 * 1 =
    // 0.5, and the first key's outgoing tangent adds 0.125 * 0.5 * 4 = 0.25. The second key's
    // tangent of 0 adds nothing.
    EXPECT_NEAR(display.curveY.Evaluate(0.25f), 0.75f, 1e-5f);
    // Past the last key, at time 1, the curve holds that key's value instead of running on along
    // its slope of -4.
    EXPECT_EQ(display.curveY.Evaluate(2.0f), 0.0f);
}

TEST_F(EngineParts, AFreshImageIsWholeAndAFreshButtonTakesPresses) {
    ASSERT_TRUE(
        Load(R"({"nodes": [{"id": "b", "behaviours": [{"type": "Image"}, {"type": "Button"}]}]})").Ok());
    Engine::Node* node = scenes.FindNode("b");
    EXPECT_EQ(node->GetBehaviour<Engine::Image>()->FillAmount(), 1.0f);
    EXPECT_TRUE(node->GetBehaviour<Engine::Button>()->Press());
}

struct PartErrorCase {
    std::string name;
    std::string node;  // one node, put after a node "spare" that holds one of every part
    // Compared whole, while message need only occur somewhere in the reported text.
    std::string pointer;
    std::string message;
};

// Found by argument-dependent lookup, so it must stay in the namespace of PartErrorCase; without
// it a failing case would be printed as raw bytes.
void PrintTo(const PartErrorCase& c, std::ostream* out) {
    *out << c.name;
}

std::string Behaviours(const std::string& list) {
    return R"({"id": "x", "behaviours": [)" + list + "]}";
}
// The settings must not be empty, or the comma before them would leave broken JSON.
std::string DisplayWith(const std::string& settings) {
    return Behaviours(R"({"type": "Display", )" + settings + "}");
}
// The three helpers nest: CurveOf("{}") gives {"id": "x", "behaviours": [{"type": "Display",
// "curveY": {}}]}.
std::string CurveOf(const std::string& curve) {
    return DisplayWith(R"("curveY": )" + curve);
}
// Index 1 because the spare node is nodes/0; it holds only while the test puts the case's node
// second.
const std::string kAt = "/nodes/1/behaviours/0/";

// How deep a pointer goes depends on the fault. A misspelt member is pointed at itself, but a
// missing one at the object that lacks it, as there is nothing else to point to: a key without a
// time gives curveY/keys/0. A vector's bad number is reported at the whole vector, a bad list
// entry at its index.
std::vector<PartErrorCase> PartErrorCases() {
    // Two curve cases sit on a limit: 1e300 is a valid double but exceeds the largest float, about
    // 3.4e38, and two keys both at time 0.5 are refused because times must strictly increase.
    return {
        {"FieldOfViewTooNarrow", Behaviours(R"({"type": "Camera", "fieldOfView": 0})"), kAt + "fieldOfView",
         "0 is out of range (1 to 179)"},
        {"ScreenWithoutHeight", Behaviours(R"({"type": "Camera", "screenSize": [720, 0]})"),
         kAt + "screenSize", "0 is out of range (1 to 16384)"},
        {"ScreenOfOneNumber", Behaviours(R"({"type": "Camera", "screenSize": [720]})"), kAt + "screenSize",
         "expected a vector [x, y], found an array"},
        {"MisspeltCameraField", Behaviours(R"({"type": "Camera", "fov": 60})"), kAt + "fov",
         "unknown field \"fov\" of Camera"},
        {"FillAboveOne", Behaviours(R"({"type": "Image", "fillAmount": 1.5})"), kAt + "fillAmount",
         "1.5 is out of range (0 to 1)"},
        {"MisspeltFill", Behaviours(R"({"type": "Image", "fillAmout": 0.5})"), kAt + "fillAmout",
         "unknown field \"fillAmout\" of Image; did you mean \"fillAmount\"?"},
        {"NegativeWidgetSize", Behaviours(R"({"type": "TextLabel", "size": [-10, 20]})"), kAt + "size",
         "-10 is out of range (0 to 16384)"},
        {"LabelTextNotAString", Behaviours(R"({"type": "TextLabel", "text": 20})"), kAt + "text",
         "expected a string, found an integer (20)"},
        {"ButtonFlagNotABool", Behaviours(R"({"type": "Button", "interactable": "yes"})"),
         kAt + "interactable", "expected true or false"},
        {"LinePointOfTwoNumbers", Behaviours(R"({"type": "LineRenderer", "positions": [[0, 1, 0], [0, 1]]})"),
         kAt + "positions/1", "expected a vector [x, y, z]"},
        {"ExclusionOfAnUnknownNode", Behaviours(R"({"type": "SpringBoneChain", "exclusions": ["hisp"]})"),
         kAt + "exclusions/0", "no node with id \"hisp\" in this file"},
        {"MeshNotAString", Behaviours(R"({"type": "MeshRenderer", "mesh": ["a"]})"), kAt + "mesh",
         "expected a string"},
        {"ImageReferenceToANodeWithoutOne", DisplayWith(R"("fill": "plain")"), kAt + "fill",
         "node \"plain\" holds no Image"},
        {"CameraReferenceToANodeWithoutOne", DisplayWith(R"("mainCamera": "spare")"), kAt + "mainCamera",
         "node \"spare\" holds no Camera"},
        {"LabelReferenceToAnImage", DisplayWith(R"("label": "picture")"), kAt + "label",
         "node \"picture\" holds no TextLabel"},
        {"CurveAsABareList", CurveOf(R"([{"time": 0, "value": 1}])"), kAt + "curveY",
         "expected a curve ({\"keys\": [{\"time\", \"value\", \"inTangent\", \"outTangent\"}, ...]}), found "
         "an "
         "array"},
        {"CurveWithoutKeys", CurveOf(R"({})"), kAt + "curveY", "missing required field \"keys\" of a curve"},
        {"CurveWithAMisspeltMember", CurveOf(R"({"kyes": [], "keys": []})"), kAt + "curveY/kyes",
         "unknown field \"kyes\" of a curve; did you mean \"keys\"?"},
        {"CurveKeysNotAList", CurveOf(R"({"keys": 3})"), kAt + "curveY/keys",
         "expected an array of keys, found an integer (3)"},
        {"CurveKeyNotAnObject", CurveOf(R"({"keys": [[0, 1]]})"), kAt + "curveY/keys/0", "expected a key"},
        {"CurveKeyWithAMisspeltTangent", CurveOf(R"({"keys": [{"time": 0, "value": 0, "outTangnet": 1}]})"),
         kAt + "curveY/keys/0/outTangnet",
         "unknown field \"outTangnet\" of a curve key; did you mean \"outTangent\"?"},
        {"CurveKeyWithoutTime", CurveOf(R"({"keys": [{"value": 0}]})"), kAt + "curveY/keys/0",
         "missing required field \"time\" of a curve key"},
        {"CurveKeyValueNotANumber", CurveOf(R"({"keys": [{"time": 0, "value": "up"}]})"),
         kAt + "curveY/keys/0/value", "expected a finite number, found a string (\"up\")"},
        {"CurveKeyBeyondAFloat", CurveOf(R"({"keys": [{"time": 0, "value": 1e300}]})"),
         kAt + "curveY/keys/0/value", "expected a finite number"},
        {"CurveKeysOutOfOrder",
         CurveOf(
             R"({"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}, {"time": 0.5, "value": 0}]})"),
         kAt + "curveY/keys/2/time",
         "time 0.5 is not after the previous key's time 1; a curve lists its keys in increasing time order"},
        {"CurveKeysAtTheSameTime",
         CurveOf(R"({"keys": [{"time": 0.5, "value": 0}, {"time": 0.5, "value": 1}]})"),
         kAt + "curveY/keys/1/time", "time 0.5 is not after the previous key's time 0.5"},
    };
}

class EnginePartLoadError : public EngineParts, public testing::WithParamInterface<PartErrorCase> {};

TEST_P(EnginePartLoadError, NamesTheFileThePointerAndTheFaultAndBuildsNothing) {
    const PartErrorCase& c = GetParam();
    // These nodes exist but lack the wanted part: "plain" has no behaviours, "spare" only a
    // MeshRenderer and "picture" only an Image. The reference cases thus fail on the type, not on
    // an unknown id.
    const std::string spare = R"({"id": "spare", "behaviours": [{"type": "MeshRenderer"}], "children": [
        {"id": "plain"}, {"id": "picture", "behaviours": [{"type": "Image"}]}]})";
    const auto result = Load(R"({"nodes": [)" + spare + ", " + c.node + "]}");
    // Exactly one, so a fault must not set off follow-up errors. The message guards front()
    // because the count may also be wrong by being zero.
    ASSERT_EQ(result.errors.size(), 1u) << (result.errors.empty() ? "" : result.errors.front().ToString());
    const Engine::JsonError& error = result.errors.front();
    EXPECT_EQ(error.source, assets.PathOf("scene.json").string());
    EXPECT_EQ(error.pointer, c.pointer) << error.ToString();
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.ToString();
    EXPECT_TRUE(context.Roots().empty()) << "a faulty file builds nothing";
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EnginePartLoadError, testing::ValuesIn(PartErrorCases()),
                         [](const testing::TestParamInfo<PartErrorCase>& param) { return param.param.name; });

}  // namespace THEGAME_FILE_ID
}  // namespace
