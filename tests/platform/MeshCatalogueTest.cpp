#include <gtest/gtest.h>

#include <string>

#include "platform/render/MeshCatalogue.h"
#include "support/TempDirectory.h"

namespace {

struct BadCatalogue {
    const char* name;
    const char* text;
    const char* pointer;
    const char* message;
};

class MeshCatalogueTest : public ::testing::TestWithParam<BadCatalogue> {
protected:
    TestSupport::TempDirectory directory;
    Engine::MeshCatalogue catalogue;

    std::filesystem::path Write(const std::string& text) {
        const auto file = directory.Path() / "catalogue.json";
        TestSupport::TempDirectory::WriteFile(file, text);
        return file;
    }
};

TEST_F(MeshCatalogueTest, ListsTheNamesOfItsFile) {
    EXPECT_TRUE(catalogue.LoadFile(Write(R"({"meshes": ["body", "cloak"]})")).empty());
    EXPECT_TRUE(catalogue.Contains("cloak"));
    EXPECT_FALSE(catalogue.Contains("Cloak"));
    EXPECT_EQ(catalogue.Names().size(), 2u);
}

TEST_P(MeshCatalogueTest, AFaultyFileIsNamedWithThePlaceAndKeepsTheCatalogue) {
    catalogue.Use({"kept"});
    const auto errors = catalogue.LoadFile(Write(GetParam().text));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().pointer, GetParam().pointer);
    EXPECT_NE(errors.front().message.find(GetParam().message), std::string::npos)
        << errors.front().ToString();
    EXPECT_NE(errors.front().ToString().find("catalogue.json"), std::string::npos);
    EXPECT_TRUE(catalogue.Contains("kept"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MeshCatalogueTest,
    ::testing::Values(
        BadCatalogue{"NotJson", R"({"meshes": [)", "", ""},
        BadCatalogue{"NotAnObject", R"(["body"])", "", "expected an object"},
        BadCatalogue{"NoList", R"({})", "", "missing member \"meshes\""},
        BadCatalogue{"UnknownMember", R"({"meshes": [], "mesh": []})", "/mesh", "unknown member"},
        BadCatalogue{"ListIsNoArray", R"({"meshes": "body"})", "/meshes", "expected an array"},
        BadCatalogue{"NameIsNoString", R"({"meshes": ["body", 3]})", "/meshes/1", "expected a string"},
        BadCatalogue{"EmptyName", R"({"meshes": [""]})", "/meshes/0", "empty"},
        BadCatalogue{"Twice", R"({"meshes": ["a", "b", "a"]})", "/meshes/2", "listed twice"}),
    [](const ::testing::TestParamInfo<BadCatalogue>& param) { return std::string(param.param.name); });

}  // namespace
