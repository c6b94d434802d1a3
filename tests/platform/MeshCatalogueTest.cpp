/*
 * Writes small JSON catalogues to a temporary directory, loads them and asks the catalogue about
 * names, colours, shapes, glow and icons. A load answers with a list of errors, and an empty list
 * means success. The same fixture serves the plain tests and a table of faulty files, where a load
 * that fails must leave the earlier contents in place. One further test loads the catalogue from
 * the source tree instead of a written file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/MeshCatalogue.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

struct BadCatalogue {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* text;
    // Path to the faulty value, with array positions counted from 0: in ["a", "b", "a"] the
    // repeated entry is /meshes/2.
    const char* pointer;
    // Only a part of the expected message; the test searches for it, so wording around it may
    // change.
    const char* message;
};

// Tests written with TEST_F may use this parameterised fixture too, but must not call GetParam(),
// which has a value only inside TEST_P.
class MeshCatalogueTest : public ::testing::TestWithParam<BadCatalogue> {
protected:
    TestSupport::TempDirectory directory;
    Engine::MeshCatalogue catalogue;

    std::filesystem::path Write(const std::string& text) {
        // The faulty-file test looks for this file name in the error text, so the two must change
        // together.
        const auto file = directory.Path() / "catalogue.json";
        TestSupport::TempDirectory::WriteFile(file, text);
        return file;
    }
};

TEST_F(MeshCatalogueTest, ListsTheNamesOfItsFile) {
    EXPECT_TRUE(catalogue.LoadFile(Write(R"({"meshes": ["body", "cloak"]})")).empty());
    EXPECT_TRUE(catalogue.Contains("cloak"));
    // Names are matched by exact case.
    EXPECT_FALSE(catalogue.Contains("Cloak"));
    EXPECT_EQ(catalogue.Names().size(), 2u);
}

TEST_F(MeshCatalogueTest, GivesEachMeshTheColourItIsListedWith) {
    // An entry is either a bare name or an object with a name, and one list may mix both forms.
    EXPECT_TRUE(catalogue
                    .LoadFile(Write(
                        R"({"meshes": [{"name": "body", "color": "#ff8000"}, "cloak", {"name": "rim"}]})"))
                    .empty());
    // The names come back in the order of the file, whichever form each entry has.
    EXPECT_EQ(catalogue.Names(), (std::vector<std::string>{"body", "cloak", "rim"}));
    // Each pair of hex digits is divided by 255: ff gives 1, 80 is 128 and gives about 0.502, 00
    // gives 0. Alpha is not in the text and becomes 1.
    EXPECT_EQ(catalogue.ColorOf("body"), (Engine::Color{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
    // A bare name, an object without a colour and an unlisted name all answer with an empty
    // optional, so only Contains tells an unlisted mesh from an uncoloured one.
    EXPECT_FALSE(catalogue.ColorOf("cloak").has_value());
    EXPECT_FALSE(catalogue.ColorOf("rim").has_value());
    EXPECT_FALSE(catalogue.ColorOf("boots").has_value());
}

TEST_F(MeshCatalogueTest, GivesAMeshTheShapeItIsListedWith) {
    EXPECT_TRUE(catalogue
                    .LoadFile(Write(R"({"meshes": [{"name": "zone", "shape": "disc"}, "body",
                                       {"name": "arrow", "color": "#ffd21f", "shape": "arrow"}]})"))
                    .empty());
    EXPECT_EQ(catalogue.ShapeOf("zone"), Engine::MeshShape::Disc);
    EXPECT_EQ(catalogue.ShapeOf("arrow"), Engine::MeshShape::Arrow);
    EXPECT_FALSE(catalogue.ShapeOf("body").has_value());
    EXPECT_FALSE(catalogue.ShapeOf("boots").has_value());
}

TEST_F(MeshCatalogueTest, SaysWhichMeshesGlowAndWhichCarryAnIcon) {
    EXPECT_TRUE(catalogue
                    .LoadFile(Write(R"({"meshes": [{"name": "pad", "lit": true, "icon": "icon_police"},
                                       {"name": "dim", "lit": false}, "body"]})"))
                    .empty());
    EXPECT_TRUE(catalogue.IsLit("pad"));
    EXPECT_EQ(catalogue.IconOf("pad"), "icon_police");
    // A plain bool has no room for "not stated": lit set to false, lit left out and an unlisted
    // mesh all read as false.
    EXPECT_FALSE(catalogue.IsLit("dim"));
    EXPECT_EQ(catalogue.IconOf("dim"), "");
    EXPECT_FALSE(catalogue.IsLit("body"));
    EXPECT_FALSE(catalogue.IsLit("boots"));
    EXPECT_EQ(catalogue.IconOf("boots"), "");
}

TEST_F(MeshCatalogueTest, TheShippedCatalogueColoursEveryMesh) {
    ASSERT_TRUE(catalogue.LoadFile(std::filesystem::path(THEGAME_SOURCE_DIR) / "assets/meshes/catalogue.json")
                    .empty());
    // Without this the loop below would pass on an empty list having checked nothing.
    ASSERT_FALSE(catalogue.Names().empty());
    for (const std::string& name : catalogue.Names()) {
        EXPECT_TRUE(catalogue.ColorOf(name).has_value()) << name;
    }
}

TEST_P(MeshCatalogueTest, AFaultyFileIsNamedWithThePlaceAndKeepsTheCatalogue) {
    // Gives the catalogue contents before the faulty load, so the last check can tell a kept
    // catalogue from a cleared one.
    catalogue.Use({"kept"});
    const auto errors = catalogue.LoadFile(Write(GetParam().text));
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().pointer, GetParam().pointer);
    EXPECT_NE(errors.front().message.find(GetParam().message), std::string::npos)
        << errors.front().ToString();
    EXPECT_NE(errors.front().ToString().find("catalogue.json"), std::string::npos);
    EXPECT_TRUE(catalogue.Contains("kept"));
}

// A missing member is reported at the object that lacks it, an unknown one at the member itself. A
// repeated name is reported at the entry when it is bare, but at its /name when the entry is an
// object.
INSTANTIATE_TEST_SUITE_P(
    Faults, MeshCatalogueTest,
    ::testing::Values(
        BadCatalogue{"NotJson", R"({"meshes": [)", "", ""},
        BadCatalogue{"NotAnObject", R"(["body"])", "", "expected an object"},
        BadCatalogue{"NoList", R"({})", "", "missing member \"meshes\""},
        BadCatalogue{"UnknownMember", R"({"meshes": [], "mesh": []})", "/mesh", "unknown member"},
        BadCatalogue{"ListIsNoArray", R"({"meshes": "body"})", "/meshes", "expected an array"},
        BadCatalogue{"NameIsNoString", R"({"meshes": ["body", 3]})", "/meshes/1", "expected a mesh name"},
        BadCatalogue{"EmptyName", R"({"meshes": [""]})", "/meshes/0", "empty"},
        BadCatalogue{"Twice", R"({"meshes": ["a", "b", "a"]})", "/meshes/2", "listed twice"},
        BadCatalogue{"TwiceAsObject", R"({"meshes": ["a", {"name": "a"}]})", "/meshes/1/name",
                     "listed twice"},
        BadCatalogue{"EntryWithoutName", R"({"meshes": [{"color": "#ffffff"}]})", "/meshes/0",
                     "missing member \"name\""},
        BadCatalogue{"EntryNameIsNoString", R"({"meshes": [{"name": 1}]})", "/meshes/0/name",
                     "expected a mesh name"},
        BadCatalogue{"UnknownEntryMember", R"({"meshes": [{"name": "a", "colour": "#ffffff"}]})",
                     "/meshes/0/colour", "unknown member"},
        BadCatalogue{"ColorIsNoHexText", R"({"meshes": [{"name": "a", "color": "red"}]})", "/meshes/0/color",
                     "expected a colour"},
        BadCatalogue{"ColorIsNoText", R"({"meshes": [{"name": "a", "color": [1, 0, 0]}]})", "/meshes/0/color",
                     "expected a colour"},
        BadCatalogue{"UnknownShape", R"({"meshes": [{"name": "a", "shape": "cone"}]})", "/meshes/0/shape",
                     "expected a shape"},
        BadCatalogue{"LitIsNoBool", R"({"meshes": [{"name": "a", "lit": 1}]})", "/meshes/0/lit",
                     "expected true or false"},
        BadCatalogue{"IconIsEmpty", R"({"meshes": [{"name": "a", "icon": ""}]})", "/meshes/0/icon",
                     "expected the name of a sprite"}),
    [](const ::testing::TestParamInfo<BadCatalogue>& param) { return std::string(param.param.name); });

}  // namespace THEGAME_FILE_ID
}  // namespace
