/*
 * Checks that a JSON pointer leads to the line its value starts on, by turning the offset found
 * for the pointer into a line number within one small text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/data/JsonTextPlace.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::JsonTextPlace;

// The line of the value at `pointer`, or 0 when the text has none there.
std::size_t LineOf(const std::string& text, const std::string& pointer) {
    const std::optional<std::size_t> offset = JsonTextPlace::OffsetOf(text, pointer);
    return offset ? JsonTextPlace::LineAt(text, *offset) : 0;
}

TEST(JsonTextPlace, FindsTheLineOfAValueByItsPointerThroughStringsThatLookLikeSyntax) {
    const std::string text = R"({
  "a": "not [ a { bracket, \" nor , a quote",
  "list": [1,
           {"x": "}]"},
           [2, 3]],
  "a~b/c": {"\u0041": true},
  "twice": 1,
  "twice":
    2
})";
    EXPECT_EQ(LineOf(text, ""), 1u);
    EXPECT_EQ(LineOf(text, "/a"), 2u);
    EXPECT_EQ(LineOf(text, "/list/1/x"), 4u);
    EXPECT_EQ(LineOf(text, "/list/2/1"), 5u);
    EXPECT_EQ(LineOf(text, "/a~0b~1c/A"), 6u) << "escaped pointer tokens and member names";
    EXPECT_EQ(LineOf(text, "/twice"), 9u) << "a member named twice is its last value";
    // The list has indices 0 to 2, "x" is no index, and the string at /a has no members.
    for (const char* nowhere : {"/b", "/list/3", "/list/x", "/a/0"}) {
        EXPECT_EQ(LineOf(text, nowhere), 0u) << nowhere;
    }
}

}  // namespace THEGAME_FILE_ID
}  // namespace
