/*
 * Checks what the scene loader reports for faulty scene files and that a load with errors builds
 * nothing. Small helpers assemble JSON texts around one fault, and a table pairs each text with
 * the errors it must give. A parameterised test writes the texts to an assets folder, loads the
 * scene and compares the errors with the table by position. The tests after it cover what the
 * table does not express, such as links, named pipes, very many faults and repeated loads.
 * Throughout, files are written, and any types and asset root set, before the load that needs
 * them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Context.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/SceneParser.h"
#include "platform/scenedata/SceneTestTypes.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/SceneAssets.h"

namespace {
namespace THEGAME_FILE_ID {

// One error a case must produce. The message is matched as a substring and the other fields
// exactly, so a field left at its default is a check too: an empty node means the error must name
// no node.
struct Expected {
    std::string file;     // the faulty file, under the assets folder
    std::string pointer;  // the JSON pointer of the fault
    std::string message;  // a part of the message
    // The default suits snippets written on a single line. A case that expects 0 demands that the
    // error carries no line, as for text that does not parse.
    std::size_t line = 1;
    std::string node = {};     // the nearest node with an id
    // Left empty it asserts that the error names no setting, as for the misspelt "radus", which is
    // no field of Gear.
    std::string setting = {};  // "Type.setting" of the value at fault
    std::string namedBy = {};  // for a template's fault, the scene's node that named the template
};

// One row of the table: the files to write and the errors that loading them must give.
struct ErrorCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as gtest demands.
    std::string name;
    std::string scene;
    // Keyed by the path under the assets folder, spelt as the "template" entries in the JSON spell
    // it. Empty when the case needs the scene file alone.
    std::map<std::string, std::string> templates;
    // In the order the loader reports them, which need not be the order in the file:
    // EveryFaultOfAFileIsReported expects the duplicate id of node 1 before the misspelt field of
    // node 0.
    std::vector<Expected> errors;
};

// A machine needs its power; most snippets start from one that is sound apart from the fault.
const std::string kHeader = R"({"nodes": [{"id": "hero", "behaviours": [{"type": "ParticleEffect"}]}, )";

// The header already holds "hero" as node 0, so the node given here is /nodes/1 in the expected
// pointers. Several nodes may be passed, separated by commas: with "motor" and "fan", the fan is
// /nodes/2.
std::string Scene(const std::string& node) {
    return kHeader + node + "]}";
}
// The node's id is "rig", which is why faults inside it expect that as their nearest node. The
// settings follow a comma, so an empty string would leave a trailing comma and turn the case into
// a parse error.
std::string MachineWith(const std::string& settings) {
    return Scene(R"({"id": "rig", "behaviours": [{"type": "Machine", "power": 1, )" + settings + "}]}");
}
// Puts one Gear in the Machine's "parts", so a field "teeth" ends up at
// /nodes/1/behaviours/0/parts/0/teeth. As in MachineWith, the settings must not be empty.
std::string GearWith(const std::string& settings) {
    return MachineWith(R"("parts": [{"type": "Gear", )" + settings + "}]");
}
// Pointer to the first entry of "parts" in the rig's Machine. It fits GearWith and also the
// MachineWith cases whose first part is at fault. It depends on the header holding exactly one
// node.
const std::string kGear = "/nodes/1/behaviours/0/parts/0";

// `levels` nodes, each the only child of the one before; the innermost is `innermost`.
std::string NestedNodes(int levels, const std::string& innermost = "{}") {
    // Built from the inside out, each turn wrapping the text in one more parent. The loop starts
    // at 1 because the innermost node counts as a level: 1 gives it unwrapped, and 3 gives
    // {"children": [{"children": [{}]}]}.
    std::string text = innermost;
    for (int i = 1; i < levels; ++i) {
        text = R"({"children": [)" + text + "]}";
    }
    return text;
}
// The JSON pointer of the node `levels` deep in NestedNodes under the first root.
std::string NestedPointer(int levels) {
    // Counts as NestedNodes does, the root being level 1. So 1 gives /nodes/0 and 3 gives
    // /nodes/0/children/0/children/0.
    std::string pointer = "/nodes/0";
    for (int i = 1; i < levels; ++i) {
        pointer += "/children/0";
    }
    return pointer;
}
// Templates t0 to t{count - 1}, each one node that is an instance of the next.
std::map<std::string, std::string> TemplateChain(int count) {
    // Holds count + 1 files in the end. For a count of 2, t0 names t1, t1 names t2, and t2 is a
    // plain node.
    std::map<std::string, std::string> files;
    for (int i = 0; i < count; ++i) {
        files["templates/t" + std::to_string(i) + ".json"] =
            R"({"nodes": [{"template": "templates/t)" + std::to_string(i + 1) + R"(.json"}]})";
    }
    // Ends the chain with a file that names no template. Without it the last link would name a
    // file that does not exist, and a chain short enough to load would still have a fault.
    files["templates/t" + std::to_string(count) + ".json"] = R"({"nodes": [{}]})";
    return files;
}

// The table behind SceneLoadError. In the expected message and namedBy, "assets-root" stands for
// the folder of the running test, which is not known until then, and the test puts the real path
// in its place. To add a case, list all the errors the load gives, since the number of errors must
// match as well.
std::vector<ErrorCase> Cases() {
    // Some numbers follow from the texts. In NodesNestedTooDeepThroughATemplate the template's
    // root takes the place of the instance at level 50, so its 60 levels reach 50 + 60 - 1 = 109.
    // In TrailingCommaInAnArray the third line has two spaces and the 11 characters of {"id": "b"}
    // before the comma, hence column 14. In TemplatePathWithANulByte, templates/a.json does exist,
    // so a path cut off at the NUL would load without an error.
    return {
        {"NotJson", R"({"nodes": [ {"id": "hero", )", {}, {{"scene.json", "", "not JSON", 0}}},
        {"RootIsNoObject", R"([1, 2])", {}, {{"scene.json", "", "an object with \"nodes\""}}},
        {"MissingNodes",
         R"({"node": []})",
         {},
         {{"scene.json", "/node", "unknown field \"node\" of a scene file; did you mean \"nodes\"?"},
          {"scene.json", "", "missing required field \"nodes\""}}},
        {"UnknownBehaviourType",
         Scene(R"({"behaviours": [{"type": "Machnie", "power": 1}]})"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0/type",
           "unknown type \"Machnie\"; did you mean \"Machine\"?"}}},
        {"UnknownComponentType",
         MachineWith(R"("parts": [{"type": "Geer"}])"),
         {},
         {{"scene.json", kGear + "/type", "unknown type \"Geer\"; did you mean \"Gear\"?", 1, "rig"}}},
        {"UnknownComponentField",
         GearWith(R"("radus": 2)"),
         {},
         {{"scene.json", kGear + "/radus", "unknown field \"radus\" of Gear; did you mean \"radius\"?", 1,
           "rig"}}},
        {"UnknownNodeField",
         Scene(R"({"postion": [0, 0, 0]})"),
         {},
         {{"scene.json", "/nodes/1/postion",
           "unknown field \"postion\" of a node; did you mean \"position\"?"}}},
        {"NumberGivenAsString",
         GearWith(R"("radius": "2")"),
         {},
         {{"scene.json", kGear + "/radius", "expected a number, found a string (\"2\")", 1, "rig",
           "Gear.radius"}}},
        {"IntegerGivenAFraction",
         GearWith(R"("teeth": 12.5)"),
         {},
         {{"scene.json", kGear + "/teeth", "expected an integer, found a number (12.5)", 1, "rig",
           "Gear.teeth"}}},
        {"IntegerOutOfRange",
         GearWith(R"("teeth": 2)"),
         {},
         {{"scene.json", kGear + "/teeth", "2 is out of range (3 to 200)", 1, "rig", "Gear.teeth"}}},
        {"EnumOutOfRange",
         GearWith(R"("moods": [1, 3])"),
         {},
         {{"scene.json", kGear + "/moods/1", "3 is out of range (0 to 2)", 1, "rig", "Gear.moods"}}},
        {"BoolGivenAsNumber",
         GearWith(R"("greased": 1)"),
         {},
         {{"scene.json", kGear + "/greased", "expected true or false, found an integer (1)", 1, "rig",
           "Gear.greased"}}},
        {"VectorOfTheWrongSize",
         Scene(R"({"position": [1, 2]})"),
         {},
         {{"scene.json", "/nodes/1/position", "expected a vector [x, y, z], found an array"}}},
        {"BadColour",
         GearWith(R"("tint": "#12345")"),
         {},
         {{"scene.json", kGear + "/tint", "expected a colour", 1, "rig", "Gear.tint"}}},
        {"ColourChannelAboveOne",
         GearWith(R"("tint": [1, 0.5, 2])"),
         {},
         {{"scene.json", kGear + "/tint", "colour channels lie in 0..1", 1, "rig", "Gear.tint"}}},
        {"ZeroQuaternion",
         GearWith(R"("tilt": [0, 0, 0, 0])"),
         {},
         {{"scene.json", kGear + "/tilt", "a rotation quaternion has length 0", 1, "rig", "Gear.tilt"}}},
        {"UnknownStructField",
         GearWith(R"("curve": [{"time": 0, "valu": 1}])"),
         {},
         {{"scene.json", kGear + "/curve/0/valu",
           "unknown field \"valu\" of Keyframe; did you mean \"value\"?", 1, "rig"}}},
        {"NullEntryInAComponentList",
         MachineWith(R"("parts": [{"type": "Gear"}, null])"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0/parts/1",
           "a list of components holds no null entries; remove this one", 1, "rig"}}},
        {"MissingRequiredField",
         Scene(R"({"behaviours": [{"type": "Machine"}]})"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0", "missing required field \"power\" of Machine"}}},
        {"MissingType",
         Scene(R"({"behaviours": [{"power": 1}]})"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0", "missing required field \"type\" of a behaviour"}}},
        {"UnresolvedReference",
         MachineWith(R"("target": "hreo")"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0/target",
           "no node with id \"hreo\" in this file; did you mean "
           "\"hero\"?",
           1, "rig", "Machine.target"}}},
        {"ReferenceToAMissingBehaviour",
         GearWith(R"("sparks": "rig")"),
         {},
         {{"scene.json", kGear + "/sparks", "node \"rig\" holds no ParticleEffect", 1, "rig",
           "Gear.sparks"}}},
        {"AmbiguousReference",
         R"({"nodes": [{"id": "fx", "behaviours": [{"type": "ParticleEffect"}, {"type": "ParticleEffect"}]},
                       {"behaviours": [{"type": "Machine", "power": 1, "parts": [{"type": "Gear", "sparks": "fx"}]}]}]})",
         {},
         {{"scene.json", "/nodes/1/behaviours/0/parts/0/sparks",
           "node \"fx\" holds 2 behaviours that are a ParticleEffect; the reference is ambiguous", 2, "",
           "Gear.sparks"}}},
        {"IdWithAHash",
         Scene(R"({"id": "bandit#1"})"),
         {},
         {{"scene.json", "/nodes/1/id", "node id \"bandit#1\" holds a '#'", 1, "bandit#1"}}},
        {"ListShorterThanItsLeast",
         MachineWith(R"("parts": [{"type": "Gear"}, {"type": "Pawl", "stops": [0.5]}])"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0/parts/1/stops", "holds 1 item; at least 2 are needed", 1,
           "rig", "Pawl.stops"}}},
        {"ComponentWithoutThePartnerItNeeds",
         MachineWith(R"("parts": [{"type": "Spring"}, {"type": "Pawl"}])"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0/parts/1",
           "Pawl needs a Gear beside it in this list, and there is none", 1, "rig"}}},
        {"DuplicateNodeId",
         Scene(R"({"id": "hero"})"),
         {},
         {{"scene.json", "/nodes/1/id", "duplicate node id \"hero\" (first used at /nodes/0)", 1, "hero"}}},
        {"ComponentAmongBehaviours",
         Scene(R"({"behaviours": [{"type": "Gear"}]})"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0/type", "\"Gear\" is a component; it goes in a view's"}}},
        {"BehaviourAmongComponents",
         MachineWith(R"("parts": [{"type": "Joystick"}])"),
         {},
         {{"scene.json", kGear + "/type", "\"Joystick\" is a behaviour, not a component", 1, "rig"}}},
        {"ActionWithAnUnknownVerb",
         GearWith(R"("OnTurn": [{"shwo": "hero"}])"),
         {},
         {{"scene.json", kGear + "/OnTurn/0/shwo",
           "unknown field \"shwo\" of a scene event action; did you mean "
           "\"show\"?",
           1, "rig", "Gear.OnTurn"},
          {"scene.json", kGear + "/OnTurn/0", "found an object with 0 of them", 1, "rig", "Gear.OnTurn"}}},
        {"PlayOnANodeWithoutAnEffect",
         GearWith(R"("OnTurn": [{"play": "rig"}])"),
         {},
         {{"scene.json", kGear + "/OnTurn/0/play", "node \"rig\" holds no ParticleEffect", 1, "rig",
           "Gear.OnTurn"}}},
        {"TriggerOnANodeThatTakesNone",
         GearWith(R"("OnTurn": [{"trigger": "Punch", "on": "hero"}])"),
         {},
         {{"scene.json", kGear + "/OnTurn/0/on", "node \"hero\" holds nothing that takes a trigger", 1, "rig",
           "Gear.OnTurn"}}},
        {"MissingTemplateFile",
         Scene(R"({"template": "templates/nothing.json"})"),
         {},
         {{"scene.json", "/nodes/1/template", "no template file \"templates/nothing.json\""}}},
        {"TemplatePathLeavingTheAssets",
         Scene(R"({"template": "../secret.json"})"),
         {},
         {{"scene.json", "/nodes/1/template", "leaves the assets folder"}}},
        {"NodesNestedTooDeep",
         R"({"nodes": [)" + NestedNodes(101) + "]}",
         {},
         {{"scene.json", NestedPointer(101),
           "nodes nest 101 deep here, more than the 100 a scene may nest"}}},
        {"NodesNestedTooDeepThroughATemplate",
         R"({"nodes": [)" + NestedNodes(50, R"({"template": "templates/deep.json"})") + "]}",
         {{"templates/deep.json", R"({"nodes": [)" + NestedNodes(60) + "]}"}},
         {{"scene.json", NestedPointer(50) + "/template",
           "nodes nest 109 deep here, more than the 100 a scene may nest"}}},
        {"TemplatesNamingEachOtherTooDeep",
         Scene(R"({"template": "templates/t0.json"})"),
         TemplateChain(150),
         {{"templates/t99.json", "/nodes/0/template",
           "template \"templates/t100.json\" is named 100 templates deep, more than the 100 a scene may "
           "nest",
           1, "", "", "the node at assets-root/scene.json:1"}}},
        {"TemplatePathWithANulByte",
         Scene(R"({"template": "templates/a.json\u0000.png"})"),
         {{"templates/a.json", R"({"nodes": [{}]})"}},
         {{"scene.json", "/nodes/1/template", "template path \"templates/a.json\" holds a NUL byte"}}},
        {"TemplateIncludingItself",
         Scene(R"({"template": "templates/a.json"})"),
         {{"templates/a.json", R"({"nodes": [{"children": [{"template": "templates/a.json"}]}]})"}},
         {{"templates/a.json", "/nodes/0/children/0/template",
           "template \"templates/a.json\" includes itself: templates/a.json -> templates/a.json", 1, "", "",
           "the node at assets-root/scene.json:1"}}},
        {"TemplatesIncludingEachOther",
         Scene(R"({"template": "templates/a.json"})"),
         {{"templates/a.json", R"({"nodes": [{"children": [{"template": "templates/b.json"}]}]})"},
          {"templates/b.json", R"({"nodes": [{"children": [{"template": "templates/a.json"}]}]})"}},
         {{"templates/b.json", "/nodes/0/children/0/template",
           "includes itself: templates/a.json -> templates/b.json -> templates/a.json", 1, "", "",
           "the node at assets-root/scene.json:1"}}},
        {"FaultInsideATemplateNamesTheTemplate",
         Scene(R"({"template": "templates/a.json"})"),
         {{"templates/a.json", R"({"nodes": [{"behaviours": [{"type": "Machine", "power": "high"}]}]})"}},
         {{"templates/a.json", "/nodes/0/behaviours/0/power", "expected an integer, found a string", 1, "",
           "Machine.power", "the node at assets-root/scene.json:1"}}},
        {"TemplateWithTwoRoots",
         Scene(R"({"template": "templates/a.json"})"),
         {{"templates/a.json", R"({"nodes": [{}, {}]})"}},
         {{"templates/a.json", "/nodes", "a template holds exactly one root node, this one holds 2", 1, "",
           "", "the node at assets-root/scene.json:1"}}},
        {"InstanceWithChildrenOfItsOwn",
         Scene(R"({"template": "templates/a.json", "children": []})"),
         {{"templates/a.json", R"({"nodes": [{}]})"}},
         {{"scene.json", "/nodes/1/children", "a template instance takes no \"children\" of its own"}}},
        {"PathIntoANodeThatIsNoInstance",
         MachineWith(R"("target": "hero/arm")"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0/target", "node \"hero\" is not a template instance", 1, "rig",
           "Machine.target"}}},
        {"PathIntoAnInstanceThatLacksTheNode",
         R"({"nodes": [{"id": "box", "template": "templates/box.json"},
                       {"behaviours": [{"type": "Machine", "power": 1, "target": "box/lid"}]}]})",
         {{"templates/box.json", R"({"nodes": [{"id": "base", "children": [{"id": "lip"}]}]})"}},
         {{"scene.json", "/nodes/1/behaviours/0/target",
           "no node with id \"lid\" in template \"assets-root/templates/box.json\" (instance \"box\"); did "
           "you mean "
           "\"lip\"?",
           2, "", "Machine.target"}}},
        {"AFaultDeepInAFileNamesItsLineTheNearestIdAndTheSetting",
         R"({"nodes": [
  {"id": "hero", "behaviours": [{"type": "ParticleEffect"}]},
  {"id": "rig",
   "children": [
     {"name": "no id of its own",
      "behaviours": [{"type": "Machine",
                      "power": 1.5}]}]}]})",
         {},
         {{"scene.json", "/nodes/1/children/0/behaviours/0/power",
           "expected an integer, found a number (1.5)", 7, "rig", "Machine.power"}}},
        {"TrailingCommaInAnArray",
         "{\"nodes\": [\n  {\"id\": \"a\"},\n  {\"id\": \"b\"},\n]}",
         {},
         {{"scene.json", "",
           "not JSON: a trailing comma at line 3, column 14: JSON takes no comma after the last element of "
           "an array",
           0}}},
        {"TrailingCommaInAnObject",
         "{\"nodes\": [{\"id\": \"a\",\n }]}",
         {},
         {{"scene.json", "",
           "not JSON: a trailing comma at line 1, column 22: JSON takes no comma after the last member of an "
           "object",
           0}}},
        {"FaultInsideATemplateNamesTheNodeThatInstancedIt",
         "{\"nodes\": [{\"id\": \"hero\"},\n  {\"id\": \"crate_7\", \"template\": "
         "\"templates/crate.json\"}]}",
         {{"templates/crate.json", R"({"nodes": [{"id": "crate",
  "children": [{"id": "lid",
                "behaviours": [{"type": "Machine", "power": "high"}]}]}]})"}},
         {{"templates/crate.json", "/nodes/0/children/0/behaviours/0/power",
           "expected an integer, found a string", 3, "lid", "Machine.power",
           "node \"crate_7\" at assets-root/scene.json:2"}}},
        {"TemplateNamingANodeTheIncluderLacks",
         Scene(R"({"id": "fan", "template": "templates/fan.json"})"),
         {{"templates/fan.json",
           R"({"nodes": [{"id": "fan", "behaviours": [{"type": "Machine", "power": 1, "partner": "../motor"}]}]})"}},
         {{"scene.json", "/nodes/1/template",
           "templates/fan.json\" names \"../motor\" (at /nodes/0/behaviours/0/partner): no node with id "
           "\"motor\" in this file, which includes it",
           1, "fan"}}},
        {"TemplateNamingABehaviourTheIncludersNodeLacks",
         Scene(R"({"id": "motor"}, {"id": "fan", "template": "templates/fan.json"})"),
         {{"templates/fan.json",
           R"({"nodes": [{"id": "fan", "behaviours": [{"type": "Machine", "power": 1, "partner": "../motor"}]}]})"}},
         {{"scene.json", "/nodes/2/template", "node \"motor\" of this file holds no Machine", 1, "fan"}}},
        {"SceneFileNamingTheFileThatIncludesIt",
         MachineWith(R"("target": "../hero")"),
         {},
         {{"scene.json", "/nodes/1/behaviours/0/target", "only a template can", 1, "rig", "Machine.target"}}},
        {"TemplateThatNamesItsIncluderMadeBySetting",
         MachineWith(R"("product": "templates/fan.json")"),
         {{"templates/fan.json",
           R"({"nodes": [{"id": "fan", "behaviours": [{"type": "Machine", "power": 1, "target": "../rig"}]}]})"}},
         {{"scene.json", "/nodes/1/behaviours/0/product", "can only be included as a node of a file", 1,
           "rig", "Machine.product"}}},
        {"EveryFaultOfAFileIsReported",
         R"({"nodes": [{"id": "a", "postion": [0, 0, 0]},
                       {"id": "a", "behaviours": [{"type": "Machine", "power": 1, "target": "zz"}, {"type": "Nope"}]}]})",
         {},
         {{"scene.json", "/nodes/1/id", "duplicate node id \"a\"", 2, "a"},
          {"scene.json", "/nodes/0/postion", "unknown field \"postion\"", 1, "a"},
          {"scene.json", "/nodes/1/behaviours/0/target", "no node with id \"zz\"", 2, "a", "Machine.target"},
          {"scene.json", "/nodes/1/behaviours/1/type", "unknown type \"Nope\"", 2, "a"}}},
    };
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ErrorCase.
// Without it a parameter would be printed as a dump of its bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

// Adds nothing to the gtest base but the parameter type. Each case makes its own assets folder and
// context in the test body, so the cases share no state through the fixture.
class SceneLoadError : public testing::TestWithParam<ErrorCase> {};

// Runs once per row of the table: writes the row's files, loads the scene, then checks the number
// of errors, each field of each error, the text it prints as, and that the context stayed empty.
TEST_P(SceneLoadError, NamesTheFileThePointerAndTheFaultAndBuildsNothing) {
    const ErrorCase& c = GetParam();
    TestSupport::SceneAssets assets;
    Engine::Context context;
    // The snippets use types such as Machine, Gear and Pawl, so these have to be in the registry
    // before the load. Otherwise sound parts of a snippet would add errors of their own.
    SceneTest::RegisterSceneTestTypes(context.Service<Engine::TypeRegistry>());
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    // Templates are named by paths under this folder, so it is set to the folder the files are
    // written to.
    scenes.SetAssetRoot(assets.Root());
    const std::filesystem::path file = assets.Write("scene.json", c.scene);
    // All templates are on disk before the load starts, since the scene names them by path. Most
    // cases have none and skip the loop.
    for (const auto& [path, text] : c.templates) {
        assets.Write(path, text);
    }

    const Engine::SceneManager::LoadResult result = scenes.LoadSceneFile(file, Engine::LoadSceneMode::Single);

    // The printed form of each error, kept at the same index as the error. It serves as the
    // failure message below and is itself checked for its layout.
    std::vector<std::string> lines;
    for (const Engine::JsonError& error : result.errors) {
        lines.push_back(error.ToString());
    }
    // Has to be an ASSERT: the loop indexes result.errors by the expected count and would run past
    // the end if fewer errors came back. All the lines are printed, so a surplus error can be read
    // at once.
    ASSERT_EQ(result.errors.size(), c.errors.size()) << testing::PrintToString(lines);
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
        const Engine::JsonError& error = result.errors[i];
        std::string message = c.errors[i].message;
        // 11 is the length of "assets-root". Just the first occurrence is replaced, so an expected
        // message may hold the placeholder once. Messages use the generic form of the path, with
        // forward slashes, while namedBy below uses the native form.
        if (const auto at = message.find("assets-root"); at != std::string::npos) {
            message.replace(at, 11, assets.Root().generic_string());
        }
        EXPECT_EQ(error.source, assets.PathOf(c.errors[i].file).string()) << lines[i];
        EXPECT_EQ(error.pointer, c.errors[i].pointer) << lines[i];
        EXPECT_EQ(error.line, c.errors[i].line) << lines[i];
        EXPECT_EQ(error.node, c.errors[i].node) << lines[i];
        EXPECT_EQ(error.setting, c.errors[i].setting) << lines[i];
        std::string namedBy = c.errors[i].namedBy;
        // An empty namedBy holds no placeholder and stays empty, so a fault in the scene file
        // itself must not claim that a node named a template.
        if (const auto at = namedBy.find("assets-root"); at != std::string::npos) {
            namedBy.replace(at, 11, assets.Root().string());
        }
        EXPECT_EQ(error.namedBy, namedBy) << lines[i];
        // "file:7: node \"rig\": /nodes/...": the place first, as editors and terminals read it.
        const std::string place = error.source + (error.line > 0 ? ":" + std::to_string(error.line) : "") +
                                  (error.node.empty() ? "" : ": node \"" + error.node + "\"");
        EXPECT_TRUE(lines[i].starts_with(place + ": ")) << lines[i];
        // A substring is enough, so a case pins down just the part that tells its fault apart and
        // leaves the rest of the wording free.
        EXPECT_NE(error.message.find(message), std::string::npos) << lines[i];
        // Some snippets span several lines, and none of their line breaks may get into the printed
        // error.
        EXPECT_EQ(lines[i].find('\n'), std::string::npos) << "one line per fault";
    }
    // One fault rejects the whole file. In most cases the "hero" node is sound, yet not even that
    // node may appear among the roots, and the scene must not count as loaded.
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(context.Roots().empty()) << "a faulty file builds nothing";
    EXPECT_TRUE(scenes.LoadedScenes().empty());
}

// The lambda names each test after its case instead of its index, so a failure shows which row
// broke and a single row can be picked with a gtest filter.
INSTANTIATE_TEST_SUITE_P(Cases, SceneLoadError, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ErrorCase>& param) { return param.param.name; });

// A template names nodes of whichever file includes it: each instance reaches its own includer's.
TEST(TemplateOuterReferences, EachInstanceReachesTheNodeOfTheFileThatIncludesIt) {
    TestSupport::SceneAssets assets;
    Engine::Context context;
    SceneTest::RegisterSceneTestTypes(context.Service<Engine::TypeRegistry>());
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(assets.Root());
    // The "../" steps out of the template into the file that includes it, so the same text must
    // lead to different nodes. "target" refers to the node and "partner" to the Machine on it,
    // which covers both kinds of reference.
    assets.Write("templates/fan.json", R"({"nodes": [{"id": "fan", "behaviours": [
        {"type": "Machine", "power": 1, "target": "../motor", "partner": "../motor"}]}]})");
    // This file has a "motor" of its own, with the same id as the one in the scene. Its
    // ParticleEffect comes before its Machine, so "partner" has to be found by type and not by
    // position.
    assets.Write("templates/room.json", R"({"nodes": [{"id": "room", "children": [
        {"id": "motor", "behaviours": [{"type": "ParticleEffect"}, {"type": "Machine", "power": 3}]},
        {"id": "fan", "template": "templates/fan.json"}]}]})");
    // The fan is included twice: directly, beside the scene's motor, and through the room, beside
    // the room's motor. A lookup that ignored the including file would give both fans the same
    // motor.
    const auto result = scenes.LoadSceneFile(assets.Write("scene.json", R"({"nodes": [
        {"id": "motor", "behaviours": [{"type": "Machine", "power": 2}]},
        {"id": "fan", "template": "templates/fan.json"},
        {"id": "room", "template": "templates/room.json"}]})"),
                                             Engine::LoadSceneMode::Single);
    // The streamed text is evaluated just when the assertion fails, so front() is not called on
    // the empty error list of a good load.
    ASSERT_TRUE(result.Ok()) << result.errors.front().ToString();
    // Pairs each fan with the motor it must reach. A path such as "room/fan" goes through the
    // instance "room" to a node inside its template.
    for (const auto& [fan, motor] : {std::pair{"fan", "motor"}, std::pair{"room/fan", "room/motor"}}) {
        SceneTest::Machine* machine = scenes.FindNode(fan)->GetBehaviour<SceneTest::Machine>();
        Engine::Node* motorNode = scenes.FindNode(motor);
        EXPECT_EQ(machine->target.Get(), motorNode) << fan;
        // Checked first, because the comparison below would also pass if both sides were null.
        ASSERT_NE(machine->partner.Get(), nullptr) << fan;
        EXPECT_EQ(machine->partner.Get(), motorNode->GetBehaviour<SceneTest::Machine>()) << fan;
    }
}

TEST(SceneLoadErrors, AFileOfThousandsOfFaultsNamesTheLinesOfTheFirstOnes) {
    TestSupport::SceneAssets assets;
    Engine::Context context;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    std::string text = R"({"nodes": [)";
    // Taken from the parser's own constant, so the test still crosses the limit if that changes.
    const std::size_t faults = Engine::SceneParser::kPlacedFaults + 50;
    for (std::size_t i = 0; i < faults; ++i) {
        text += std::string(i > 0 ? "," : "") + "\n{\"postion\": 1}";
    }
    // No types are registered, as these nodes hold no behaviours, and the closing brackets are
    // added here to make the text valid JSON.
    const auto errors = scenes.CheckSceneFile(assets.Write("scene.json", text + "]}"));
    ASSERT_EQ(errors.size(), faults);
    EXPECT_EQ(errors[0].line, 2u);
    EXPECT_EQ(errors[Engine::SceneParser::kPlacedFaults - 1].line, Engine::SceneParser::kPlacedFaults + 1);
    EXPECT_EQ(errors.back().line, 0u) << "beyond them, the pointer alone";
    EXPECT_EQ(errors.back().pointer, "/nodes/" + std::to_string(faults - 1) + "/postion");
}

// A missing file comes back as a single error in the result, with the path as it was passed for
// its source.
TEST(SceneLoadErrors, AFileThatCannotBeReadSaysSo) {
    Engine::Context context;
    SceneTest::RegisterSceneTestTypes(context.Service<Engine::TypeRegistry>());
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    const auto result = scenes.LoadSceneFile("/nonexistent/scene.json", Engine::LoadSceneMode::Single);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].source, "/nonexistent/scene.json");
    EXPECT_NE(result.errors[0].message.find("cannot be read"), std::string::npos);
}

// Neither path can hold a scene, and the error has to say which kind of thing was found instead.
TEST(SceneLoadErrors, ADirectoryOrANamedPipeIsNamedAndNotRead) {
    TestSupport::SceneAssets assets;
    Engine::Context context;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    const std::filesystem::path pipe = assets.PathOf("pipe.json");
    // Nothing ever writes to this pipe. A plain open for reading would block until a writer came,
    // so a loader that tried to read it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {assets.Root(), "is a directory, not a file"}, {pipe, "is a named pipe, not a regular file"}};
    for (const auto& [path, message] : cases) {
        const auto result = scenes.LoadSceneFile(path, Engine::LoadSceneMode::Single);
        ASSERT_EQ(result.errors.size(), 1u) << path;
        // The whole text is compared: path, colon, message, with no line and no node between them.
        EXPECT_EQ(result.errors[0].ToString(), path.string() + ": " + message);
    }
}

// Where a template really lies decides, not how its path is spelt: none of the three paths holds a
// "..", yet two of them lead outside.
TEST(SceneLoadErrors, ATemplateLinkedOutOfTheAssetsFolderIsRefused) {
    TestSupport::SceneAssets assets;
    TestSupport::SceneAssets elsewhere;
    Engine::Context context;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(assets.Root());
    // A sound template, so the place it lies in is the one thing that can be wrong with it.
    const auto outside = elsewhere.Write("secret.json", R"({"nodes": [{}]})");
    // Needed before the first link, since creating a symlink does not create its parent folder.
    std::filesystem::create_directories(assets.PathOf("templates"));
    std::filesystem::create_symlink(outside, assets.PathOf("templates/linked.json"));
    // Links a whole folder, so the file named through it is an ordinary file and the link sits in
    // the middle of the path.
    std::filesystem::create_symlink(elsewhere.Root(), assets.PathOf("away"));
    assets.Write("templates/real.json", R"({"nodes": [{}]})");
    // A relative link target is resolved from the link's own folder, so this leads to
    // templates/real.json. It stays inside the assets and must be accepted.
    std::filesystem::create_symlink("real.json", assets.PathOf("templates/inside.json"));
    const auto file = assets.Write("scene.json", R"({"nodes": [{"template": "templates/linked.json"},
        {"template": "away/secret.json"}, {"template": "templates/inside.json"}]})");

    const auto result = scenes.LoadSceneFile(file, Engine::LoadSceneMode::Single);
    // Two errors for three templates: the link that stays inside gives none.
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_EQ(result.errors[0].pointer, "/nodes/0/template");
    EXPECT_NE(result.errors[0].message.find("leads out of the assets folder, to " + outside.generic_string()),
              std::string::npos)
        << result.errors[0].ToString();
    EXPECT_EQ(result.errors[1].pointer, "/nodes/1/template");
    EXPECT_TRUE(context.Roots().empty());
}

// The scene reaches bad.json in three ways: as a node, through outer.json, and through the
// "product" setting of a Machine. Its one fault must be reported once and not three times.
TEST(SceneLoadErrors, ABrokenTemplateNamedTwiceIsReportedOnce) {
    TestSupport::SceneAssets assets;
    Engine::Context context;
    SceneTest::RegisterSceneTestTypes(context.Service<Engine::TypeRegistry>());
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(assets.Root());
    assets.Write("templates/bad.json", R"({"nodes": [{"behaviours": [{"type": "Nope"}]}]})");
    assets.Write("templates/outer.json",
                 R"({"nodes": [{"children": [{"template": "templates/bad.json"}]}]})");
    const auto file = assets.Write("scene.json", R"({"nodes": [{"template": "templates/bad.json"},
        {"template": "templates/outer.json"}, {"behaviours": [{"type": "Machine", "power": 1,
        "product": "templates/bad.json"}]}]})");

    const auto first = scenes.LoadSceneFile(file, Engine::LoadSceneMode::Single);
    ASSERT_EQ(first.errors.size(), 1u);
    // The pointer leads into bad.json, where the unknown type is, and not to one of the places
    // that name the file.
    EXPECT_EQ(first.errors[0].pointer, "/nodes/0/behaviours/0/type");
    // A second load of the same file meets the cached failure and reports it again.
    const auto second = scenes.LoadSceneFile(file, Engine::LoadSceneMode::Single);
    // Reporting once holds within a load, not across loads: the second must not come back without
    // errors because the fault was already told.
    ASSERT_EQ(second.errors.size(), 1u);
    EXPECT_EQ(second.errors[0].ToString(), first.errors[0].ToString());
}

}  // namespace THEGAME_FILE_ID
}  // namespace
