/*
 * Checks the text that JsonBuilder produces: chained calls fill an object or array, Dump writes
 * it, and one case reads the result back through JsonDocument.
 */
#include <gtest/gtest.h>

#include "platform/data/JsonBuilder.h"
#include "platform/data/JsonDocument.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::JsonBuilder;

TEST(JsonBuilder, WritesCompactTextWithMembersInTheOrderSet) {
    JsonBuilder inner = JsonBuilder::Object();
    inner.Set("value", 20);
    JsonBuilder list = JsonBuilder::Array();
    list.Add(1).Add(2.5).Add("three").Add(false);
    JsonBuilder root = JsonBuilder::Object();
    // Members keep the order of the Set calls, not that of the alphabet. 1 << 40 is 1099511627776,
    // which does not fit in 32 bits.
    root.Set("zeta", 1).Set("alpha", inner).Set("list", list).Set("big", std::int64_t{1} << 40);
    EXPECT_EQ(root.Dump(),
              R"({"zeta":1,"alpha":{"value":20},"list":[1,2.5,"three",false],"big":1099511627776})");
}

TEST(JsonBuilder, SettingAnExistingMemberReplacesItInPlace) {
    JsonBuilder root = JsonBuilder::Object();
    // The later value takes the first place of "a", so the object holds two members, not three.
    root.Set("a", 1).Set("b", 2).Set("a", 3);
    EXPECT_EQ(root.Dump(), R"({"a":3,"b":2})");
}

TEST(JsonBuilder, StringsAreEscapedAndReadBackUnchanged) {
    // The last two bytes are one UTF-8 character and must come back as the same bytes.
    const std::string tricky = "quote \" backslash \\ newline \n tab \t unicode \xc3\xa9";
    JsonBuilder root = JsonBuilder::Object();
    root.Set("text", tricky);
    const std::string text = root.Dump();
    EXPECT_EQ(text.find('\n'), std::string::npos) << "compact: no line breaks";
    const Engine::JsonDocument document = Engine::JsonDocument::Parse(text, "t");
    ASSERT_TRUE(document.Ok());
    EXPECT_EQ(document.Root().Member("text")->GetString(), tricky);
}

TEST(JsonBuilder, CopiesAreIndependent) {
    JsonBuilder original = JsonBuilder::Object();
    original.Set("a", 1);
    // Taken after "a" is set, so it starts with that member; "b" then reaches the copy alone.
    JsonBuilder copy = original;
    copy.Set("b", 2);
    EXPECT_EQ(original.Dump(), R"({"a":1})");
    EXPECT_EQ(copy.Dump(), R"({"a":1,"b":2})");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
