// The scene schema an editor checks scene files against: written from the loader's own types,
// shipped current, met by every shipped scene and template, and never stricter than the loader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/RegisterGameTypes.h"
#include "platform/core/Context.h"
#include "platform/data/JsonDocument.h"
#include "platform/scenedata/SceneManager.h"
#include "platform/scenedata/SceneSchema.h"
#include "platform/scenedata/TypeRegistry.h"
#include "support/SceneAssets.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::kAssets;
using TestSupport::TempDirectory;

// Serves two ends: the text a freshly written schema is compared with, and the file the validation
// script gets through --schema, so both tests speak of the shipped copy.
const std::filesystem::path kSchema = kAssets / "scene.schema.json";

// Looks in the two folders themselves and not in folders below them, and takes files by their
// .json extension.
std::vector<std::filesystem::path> ShippedSceneFiles() {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"scenes", "templates"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kAssets / folder)) {
            if (entry.path().extension() == ".json") {
                files.push_back(entry.path());
            }
        }
    }
    // directory_iterator gives entries in no set order; sorting makes the command line and the
    // script's output come out alike from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The exit code stays -1 when the shell did not exit normally, which no expected code equals; the
// output holds what the script wrote to standard output and standard error together.
struct Validation {
    int exitCode = -1;
    std::string output;
};

// scripts/validate-scenes over the files, with one process for them all.
Validation Validate(const std::vector<std::filesystem::path>& files, const std::filesystem::path& scratch) {
    // The script, the schema and each scene path stand in single quotes, so the shell takes spaces
    // and other special characters in them literally. A path that itself holds a single quote
    // would end its quoting early.
    std::string command = std::string("'") + THEGAME_SOURCE_DIR + "/scripts/validate-scenes' --schema '" +
                          kSchema.string() + "'";
    for (const auto& file : files) {
        command += " '" + file.string() + "'";
    }
    const std::filesystem::path out = scratch / "validation.txt";
    // The order of the redirections matters: standard error is sent to where standard output
    // already points, the file. The other way round it would miss the file, and a fault reported
    // there would not be in the output.
    command += " >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDirectory::ReadFile(out)};
}

// Gives each test a context of its own whose type registry is filled in the constructor, before
// the test's body asks it for types, writes a schema or checks a scene.
class SceneSchema : public testing::Test {
protected:
    SceneSchema() { TheGame::RegisterGameTypes(context.Service<Engine::TypeRegistry>()); }

    Engine::Context context;
    TempDirectory scratch;
};

// Compares the two texts byte for byte, so a change of spacing or member order counts as well as a
// change of type. EXPECT_TRUE on the comparison keeps a failure from printing both whole schemas,
// as EXPECT_EQ would.
TEST_F(SceneSchema, TheShippedSchemaIsTheOneTheLoadersTypesWrite) {
    const std::string written = Engine::SceneSchema::Write(context.Service<Engine::TypeRegistry>());
    EXPECT_TRUE(written == TempDirectory::ReadFile(kSchema))
        << kSchema << " is not the schema of the types the loader knows; write it again with "
        << "`cmake --build --preset release --target scene-schema`";
    const Engine::JsonDocument parsed = Engine::JsonDocument::Parse(written, "schema");
    ASSERT_TRUE(parsed.Ok()) << parsed.Error().ToString();
    EXPECT_EQ(parsed.Root().Member("$schema")->GetString(), "https://json-schema.org/draft/2020-12/schema");
}

// Walks the registry rather than a list of names, so a type or field registered later is held to
// the same rule without a change here.
TEST_F(SceneSchema, EverySettingSaysWhatItMeans) {
    for (const auto& type : context.Service<Engine::TypeRegistry>().Types()) {
        for (const Engine::FieldInfo& field : type->fields) {
            EXPECT_FALSE(field.doc.empty()) << type->name << "." << field.name
                                            << " has no line of meaning (TypeBuilder::Doc) for --list-types "
                                               "and the scene schema";
        }
    }
}

TEST_F(SceneSchema, EveryShippedSceneAndTemplateNamesTheSchemaAndMeetsIt) {
    const std::vector<std::filesystem::path> files = ShippedSceneFiles();
    // Without a least number, an empty list would skip the loop below and prove nothing about the
    // shipped files.
    ASSERT_GE(files.size(), 4u);
    for (const auto& file : files) {
        const Engine::JsonDocument document = Engine::JsonDocument::ReadFile(file);
        ASSERT_TRUE(document.Ok()) << document.Error().ToString();
        // The member may be absent, so it is tested before its text is read. The expected path
        // goes up one folder because scenes/ and templates/ both lie directly under the assets
        // folder, where the schema is.
        const std::optional<Engine::JsonValue> schema = document.Root().Member("$schema");
        EXPECT_TRUE(schema && schema->GetString() == "../scene.schema.json")
            << file << " does not point editors at the scene schema (\"$schema\": \"../scene.schema.json\")";
    }
    const Validation validation = Validate(files, scratch.Path());
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    // Silence is required besides exit code 0, so a remark about a file that still passes fails
    // the test too.
    EXPECT_EQ(validation.output, "");
}

// The name becomes both the scene's file name and the label in a failure, so it has to be unique
// in the table; two equal names would write to one file.
struct BrokenScene {
    const char* name;
    const char* nodes;  // the "nodes" member's value
};

// One fault each, of a kind the schema can see.
const BrokenScene kBroken[] = {
    {"UnknownNodeField", R"([{"postion": [0, 0, 0]}])"},
    {"PositionOfTwo", R"([{"position": [0, 0]}])"},
    {"IdWithAHash", R"([{"id": "bandit#1"}])"},
    {"IdWithASlash", R"([{"id": "a/b"}])"},
    {"InstanceWithChildren", R"([{"template": "templates/x.json", "children": []}])"},
    {"UnknownBehaviour", R"([{"behaviours": [{"type": "Spwan"}]}])"},
    {"BehaviourWithoutAType", R"([{"behaviours": [{"fieldOfView": 60}]}])"},
    {"ComponentAmongBehaviours", R"([{"behaviours": [{"type": "Mask"}]}])"},
    {"UnknownSetting", R"([{"behaviours": [{"type": "Camera", "fieldOfVeiw": 60}]}])"},
    {"NumberAsAString", R"([{"behaviours": [{"type": "Camera", "fieldOfView": "60"}]}])"},
    {"EnabledAsANumber", R"([{"behaviours": [{"type": "Camera", "enabled": 1}]}])"},
    {"NumberOutOfRange", R"([{"behaviours": [{"type": "Camera", "fieldOfView": 1000}]}])"},
    {"IntegerWithAFraction", R"([{"behaviours": [{"type": "NavigationSurface", "tileSize": 6.5}]}])"},
    {"BadColour", R"([{"behaviours": [{"type": "TextLabel", "color": "#12345"}]}])"},
    {"ColourChannelAboveOne", R"([{"behaviours": [{"type": "TextLabel", "color": [1, 2, 1]}]}])"},
    {"MissingRequiredSetting", R"([{"behaviours": [{"type": "NavigationRequestHandler"}]}])"},
    {"EmptyReference", R"([{"id": "a", "behaviours": [{"type": "SpringBoneChain", "root": ""}]}])"},
    {"ReferencePathWithAnEmptyId",
     R"([{"id": "a", "behaviours": [{"type": "SpringBoneChain", "root": "a//b"}]}])"},
    {"UnknownComponent", R"([{"behaviours": [{"type": "UnitView", "components": [{"type": "Mask2"}]}]}])"},
    {"NullComponentInAList", R"([{"behaviours": [{"type": "UnitView", "components": [null]}]}])"},
    {"EnumOutOfRange",
     R"([{"behaviours": [{"type": "UnitView", "components": [{"type": "Mask", "mask": 9}]}]}])"},
    {"ComponentWithoutItsPartner",
     R"([{"behaviours": [{"type": "UnitView", "components": [{"type": "UnitDetector"}, {"type": "Building",
        "swapMod": true, "main": null, "secondary": null}, {"type": "Combat"}]}]}])"},
    {"RequiredInOneMode",
     R"([{"behaviours": [{"type": "UnitView", "components": [{"type": "UnitDetector"},
        {"type": "Building", "swapMod": true, "main": null}]}]}])"},
    {"ListShorterThanItsLeast",
     R"([{"behaviours": [{"type": "UnitView", "components": [{"type": "UnitAnimation", "animator": null},
        {"type": "AICivil", "corners": []}]}]}])"},
    {"CurveKeyWithoutATime",
     R"([{"behaviours": [{"type": "UnitView", "components": [{"type": "UnitDetector"},
        {"type": "UnitAnimation", "animator": null}, {"type": "Health"},
        {"type": "PickUp", "dBone": null, "curveY": {"keys": [{"value": 1}]}}]}]}])"},
    {"ActionWithTwoVerbs",
     R"([{"id": "a", "behaviours": [{"type": "UnitView", "components": [{"type": "UnitAnimation", "animator": null},
        {"type": "Health", "OnDie": [{"show": "a", "hide": "a"}]}]}]}])"},
};

// Holds both sides to the same table: the schema must refuse every entry, and so must the loader.
// A refusal by the schema alone would mark a scene in the editor that the game loads.
TEST_F(SceneSchema, WhatTheSchemaRefusesTheLoaderRefusesToo) {
    TestSupport::SceneAssets assets;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(assets.Root());
    // The template InstanceWithChildren names has to exist, so that the children beside the
    // template are the fault found and not a missing file.
    assets.Write("templates/x.json", R"({"nodes": [{}]})");
    std::vector<std::filesystem::path> files;
    for (const BrokenScene& broken : kBroken) {
        // The nodes text is pasted in as it stands. PositionOfTwo, for one, becomes
        // PositionOfTwo.json with "nodes": [{"position": [0, 0]}] after the schema member.
        files.push_back(assets.Write(
            std::string(broken.name) + ".json",
            std::string(R"({"$schema": "../scene.schema.json", "nodes": )") + broken.nodes + "}"));
    }
    const Validation validation = Validate(files, scratch.Path());
    // One exit code covers the whole batch and a single refused file is enough for it, hence the
    // search for each path in the loop below.
    EXPECT_EQ(validation.exitCode, 1) << validation.output;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // files was filled in the order of kBroken, so index i means the same case in both. The
        // colon and space after the path tie the match to a message about that file.
        EXPECT_NE(validation.output.find(files[i].string() + ": "), std::string::npos)
            << kBroken[i].name << ": the schema lets it through\n"
            << validation.output;
        EXPECT_FALSE(scenes.CheckSceneFile(files[i]).empty())
            << kBroken[i].name << ": the loader lets it through";
    }
}

// The loader accepts the member with any text, here one that leads to no schema, but a number
// gives exactly one error, and its JSON pointer leads to the member itself.
TEST_F(SceneSchema, TheLoaderTakesTheSchemaMemberAsAStringOnly) {
    TestSupport::SceneAssets assets;
    Engine::SceneManager& scenes = context.Service<Engine::SceneManager>();
    scenes.SetAssetRoot(assets.Root());
    EXPECT_TRUE(
        scenes.CheckSceneFile(assets.Write("a.json", R"({"$schema": "x.json", "nodes": []})")).empty());
    const auto errors = scenes.CheckSceneFile(assets.Write("b.json", R"({"$schema": 1, "nodes": []})"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pointer, "/$schema");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
