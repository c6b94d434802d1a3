/*
 * Checks how JSON text becomes values and how values become typed fields, with the exact wording
 * of the faults on the way. JsonDocument parses a string or a file and holds either a root value
 * or one error; a JsonValue knows its source and its pointer, which lead the messages.
 * JsonObjectReader works on one such value: the caller asks for members, faults gather in a vector
 * the caller owns, and Finish adds the members nobody asked for and tells whether all went well.
 * Finish thus has to come after the last request.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/data/JsonDocument.h"
#include "platform/data/JsonObjectReader.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using Engine::JsonDocument;
using Engine::JsonError;
using Engine::JsonObjectReader;
using Engine::JsonValue;

TEST(JsonDocument, TextThatIsNotJsonNamesItsSourceAndThePlace) {
    // The value of "b" is missing on the third line. Only the start of the message is compared, as
    // rfind from position 0 tests for a prefix, so the column and the parser's own words are left
    // open.
    const JsonDocument document = JsonDocument::Parse("{\n  \"a\": 1,\n  \"b\": }", "level.json");
    ASSERT_FALSE(document.Ok());
    const std::string message = document.Error().ToString();
    EXPECT_EQ(message.rfind("level.json: not JSON: parse error at line 3, column ", 0), 0u) << message;
    EXPECT_EQ(message.find("json.exception"), std::string::npos)
        << "the library's tag is left out: " << message;
}

// The text is a std::string because a plain C string would end at the very NUL under test.
struct NulCase {
    const char* name;
    std::string text;
    /// The fault named, from "line": where the NUL is, or the earlier fault.
    const char* says;
};

// The parser alone takes a NUL for the end of the text and reads nothing after it.
TEST(JsonDocument, ANulByteIsASyntaxErrorAtItsPlaceUnlessAnEarlierFaultComesFirst) {
    using namespace std::string_literals;
    // The s suffix keeps the bytes after \0. Columns count from 1: {"nodes":[]} has 12 characters,
    // so the NUL behind it stands at column 13. In "[1 x]" the x at column 4 comes before the NUL
    // and is the fault named. The blank after \0 in "[1,\0 2]" matters, since a digit right behind
    // it would join the octal escape.
    const NulCase cases[] = {
        {"after a whole value", "{\"nodes\":[]}\0garbage"s, "line 1, column 13: a NUL byte"},
        {"at the very end", "{}\0"s, "line 1, column 3: a NUL byte"},
        {"after a number", "12\0"s, "line 1, column 3: a NUL byte"},
        {"on a later line", "{\n  \"a\": 1\n}\n\0"s, "line 4, column 1: a NUL byte"},
        {"inside a value", "[1,\0 2]"s, "line 1, column 4: a NUL byte"},
        {"inside a word", "tru\0e"s, "line 1, column 4: a NUL byte"},
        {"inside a string", "\"a\0b\""s, "line 1, column 3: a NUL byte"},
        {"after an earlier fault", "[1 x]\0"s, "line 1, column 4: syntax error"},
    };
    for (const NulCase& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonDocument document = JsonDocument::Parse(c.text, "level.json");
        ASSERT_FALSE(document.Ok());
        const std::string message = document.Error().ToString();
        EXPECT_EQ(message.rfind("level.json: not JSON: parse error at ", 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // Written as an escape, a NUL is a character of a string like any other.
    const JsonDocument escaped = JsonDocument::Parse("[\"a\\u0000b\"]", "level.json");
    ASSERT_TRUE(escaped.Ok()) << escaped.Error().ToString();
    // The expected text needs the s suffix as well; without it, it would end after "a".
    EXPECT_EQ(escaped.Root().At(0)->GetString(), "a\0b"s);
}

TEST(JsonDocument, AFileIsReadWholeAndANulByteInItIsNamed) {
    TestSupport::TempDirectory directory;
    const std::filesystem::path file = directory.Path() / "scene.json";
    // The explicit length carries the bytes behind the NUL into the file: 12 + 1 + 10, and the
    // literal's own closing NUL makes 24. The first NUL is the one named.
    TestSupport::TempDirectory::WriteFile(file, std::string("{\"nodes\":[]}\0{\"more\":1}", 24));
    const JsonDocument document = JsonDocument::ReadFile(file);
    ASSERT_FALSE(document.Ok());
    EXPECT_EQ(document.Error().ToString(),
              file.string() +
                  ": not JSON: parse error at line 1, column 13: a NUL byte, which JSON text never holds");
}

// The reason after the path is the system's text for a file that does not exist.
TEST(JsonDocument, AFileThatCannotBeReadIsNamed) {
    const JsonDocument document = JsonDocument::ReadFile("/no/such/dir/config.json");
    ASSERT_FALSE(document.Ok());
    EXPECT_EQ(document.Error().ToString(),
              "/no/such/dir/config.json: cannot be read: No such file or directory");
}

// Arrays and objects nested `depth` deep, each object followed by a sibling member: the shape that
// made copies of the tree recurse once per level.
std::string Nested(std::size_t depth, bool objects) {
    // With depth 2, objects give {"a":{"a":1,"b":2},"b":2} and arrays give [[1]].
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) {
        text += objects ? "{\"a\":" : "[";
    }
    text += "1";
    for (std::size_t i = 0; i < depth; ++i) {
        text += objects ? ",\"b\":2}" : "]";
    }
    return text;
}

// The limit itself is still accepted and one level more is refused. A depth of 100000 must give
// the same plain error, where a recursion per level could use up the stack. The message spells the
// limit out as 256, so it is tied to kMaxDepth.
TEST(JsonDocument, NestingBeyondTheLimitIsAClearErrorNotACrash) {
    for (const bool objects : {true, false}) {
        SCOPED_TRACE(objects ? "objects" : "arrays");
        EXPECT_TRUE(JsonDocument::Parse(Nested(JsonDocument::kMaxDepth, objects), "deep.json").Ok());
        for (const std::size_t depth : {JsonDocument::kMaxDepth + 1, std::size_t{100000}}) {
            const JsonDocument document = JsonDocument::Parse(Nested(depth, objects), "deep.json");
            ASSERT_FALSE(document.Ok());
            EXPECT_EQ(
                document.Error().ToString(),
                "deep.json: values are nested more than 256 levels deep, which no file of the game needs");
        }
    }
}

// Large objects are indexed for look-up by name; the index must agree with the members in every case
// the text can produce, a name given twice included (it keeps its first place and its last value).
TEST(JsonDocument, MembersAreFoundByNameInObjectsOfEverySize) {
    for (const std::size_t size : {std::size_t{3}, std::size_t{15}, std::size_t{16}, std::size_t{1000}}) {
        SCOPED_TRACE(size);
        std::string text = "{";
        for (std::size_t i = 0; i < size; ++i) {
            text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        }
        // "k0" is given a second time and "inner" twice. Neither adds a member, so size 3 gives
        // k0, k1, k2 and inner: size + 1 = 4.
        text += R"("k0":"again","inner":{"x":1},"inner":{"y":2}})";
        const JsonDocument document = JsonDocument::Parse(text, "wide.json");
        ASSERT_TRUE(document.Ok()) << document.Error().ToString();
        const JsonValue& root = document.Root();
        ASSERT_EQ(root.Size(), size + 1);
        EXPECT_EQ(root.MemberNames().front(), "k0");
        EXPECT_EQ(root.MemberNames().back(), "inner");
        EXPECT_EQ(root.Member("k0")->GetString(), "again");
        // Starts at 1 because "k0" now holds a string.
        for (std::size_t i = 1; i < size; ++i) {
            ASSERT_EQ(root.Member("k" + std::to_string(i))->GetInt(), static_cast<int>(i));
        }
        // One past the last name written, so an index that answers with a neighbour would show
        // here.
        EXPECT_FALSE(root.Member("k" + std::to_string(size)).has_value());
        // The second "inner" replaces the first as a whole; the two are not merged, so "x" is
        // gone.
        EXPECT_FALSE(root.Member("inner")->Member("x").has_value());
        EXPECT_EQ(root.Member("inner")->Member("y")->GetInt(), 2);
        const auto members = root.Members();
        ASSERT_EQ(members.size(), size + 1);
        EXPECT_EQ(members.back().second.Pointer(), "/inner");
    }
}

// A large object replaced by a later member of the same name frees its members, whose memory a
// later large object may take: the look-up must find that object's own members.
TEST(JsonDocument, AReplacedLargeObjectLeavesNoIndexBehind) {
    // Builds an object of 40 members: wide("old") runs from "old0":0 to "old39":39.
    const auto wide = [](const std::string& prefix) {
        std::string text = "{";
        for (int i = 0; i < 40; ++i) {
            text += (i > 0 ? ",\"" : "\"") + prefix + std::to_string(i) + "\":" + std::to_string(i);
        }
        return text + "}";
    };
    std::string text = "{";
    // From the second round on, the new "a" replaces the one before it, and the "b" object that
    // follows may be given the freed memory. Fifty rounds give that many chances.
    for (int i = 0; i < 50; ++i) {
        text += "\"a\":" + wide("old") + ",\"b" + std::to_string(i) + "\":" + wide("new") + ",";
    }
    text += "\"end\":0}";
    const JsonDocument document = JsonDocument::Parse(text, "t");
    ASSERT_TRUE(document.Ok());
    for (int i = 0; i < 50; ++i) {
        const JsonValue b = *document.Root().Member("b" + std::to_string(i));
        ASSERT_EQ(b.Member("new39")->GetInt(), 39);
        // A look-up left over from a replaced "a" would find this name.
        ASSERT_FALSE(b.Member("old1").has_value());
    }
    // The last "a" is the one that stays, and it must still be searchable.
    EXPECT_EQ(document.Root().Member("a")->Member("old7")->GetInt(), 7);
}

TEST(JsonDocument, OnlyRegularFilesOfBoundedSizeAreRead) {
    TestSupport::TempDirectory directory;
    const std::filesystem::path pipe = directory.Path() / "pipe.json";
    // Opening a named pipe for reading normally waits for a writer, and there is none, so a reader
    // that opened it that way would hang here.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::filesystem::path big = directory.Path() / "big.json";
    // 1 + 100 + 1 = 102 bytes of valid JSON: over the limit of 64 used below, so size alone is the
    // reason to refuse it.
    TestSupport::TempDirectory::WriteFile(big, "[" + std::string(100, ' ') + "]");
    // /dev/zero never comes to an end, so it has to be refused by its kind and not by reading up
    // to the limit.
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {directory.Path(), ": is a directory, not a file"},
        {pipe, ": is a named pipe, not a regular file"},
        {"/dev/zero", ": is a device, not a regular file"},
        {big, ": is larger than the 64 bytes a file of this kind may hold"},
    };
    for (const auto& [path, message] : cases) {
        const JsonDocument document = JsonDocument::ReadFile(path, 64);
        ASSERT_FALSE(document.Ok()) << path;
        EXPECT_EQ(document.Error().ToString(), path.string() + message);
    }
    // The limit is inclusive: a file of exactly 102 bytes passes a limit of 102.
    EXPECT_TRUE(JsonDocument::ReadFile(big, 102).Ok());
}

// A member name may hold a line break (JSON allows "\n" in it); the fault is still one line.
TEST(JsonError, ControlCharactersInNamesAreEscapedToKeepAFaultOnOneLine) {
    const JsonDocument document = JsonDocument::Parse("{\"Mod\\nIncome\\u001b\": 1}", "c.json");
    ASSERT_TRUE(document.Ok());
    std::vector<JsonError> errors;
    JsonObjectReader reader(document.Root(), errors);
    // No member was asked for, so the single one present becomes the fault.
    reader.Finish();
    ASSERT_EQ(errors.size(), 1u);
    // The pointer keeps the real characters, so it still matches the member; only ToString escapes
    // them.
    EXPECT_EQ(errors[0].pointer, "/Mod\nIncome\x1b");
    EXPECT_EQ(errors[0].ToString(), "c.json: /Mod\\nIncome\\u001b: unknown member \"Mod\\nIncome\\u001b\"");
}

TEST(JsonDocument, AFileIsReadAndItsValuesKnowTheFile) {
    TestSupport::TempDirectory directory;
    const std::filesystem::path file = directory.Path() / "c.json";
    TestSupport::TempDirectory::WriteFile(file, R"({"x":[1,{"y":true}]})");
    const JsonDocument document = JsonDocument::ReadFile(file);
    ASSERT_TRUE(document.Ok()) << document.Error().ToString();
    const JsonValue y = *document.Root().Member("x")->At(1)->Member("y");
    EXPECT_EQ(y.GetBool(), true);
    // A value can make an error of its own: the file comes from its document, and /x/1/y is the
    // path of look-ups that led to it.
    EXPECT_EQ(y.Error("bad").ToString(), file.string() + ": /x/1/y: bad");
}

TEST(JsonValue, PointersEscapeTildeAndSlashInMemberNames) {
    const JsonDocument document = JsonDocument::Parse(R"({"a/b":{"c~d":[0,1,2]}})", "t");
    ASSERT_TRUE(document.Ok());
    const std::optional<JsonValue> element = document.Root().Member("a/b")->Member("c~d")->At(2);
    ASSERT_TRUE(element.has_value());
    // "/" in a name becomes ~1 and "~" becomes ~0, so a slash in a pointer separates levels and
    // nothing else.
    EXPECT_EQ(element->Pointer(), "/a~1b/c~0d/2");
    EXPECT_EQ(element->GetInt(), 2);
}

TEST(JsonValue, MembersKeepTheOrderOfTheText) {
    const JsonDocument document = JsonDocument::Parse(R"({"z":1,"a":2,"m":3})", "t");
    EXPECT_EQ(document.Root().MemberNames(), (std::vector<std::string>{"z", "a", "m"}));
    // Dump writes the members in the same order, and the input is compact already, so the text
    // comes back unchanged.
    EXPECT_EQ(document.Root().Dump(), R"({"z":1,"a":2,"m":3})");
}

// Asking a value of the wrong kind is no error: the number 3 has no members, no elements and a
// size of 0. At(1) on a list of one element is just past its end.
TEST(JsonValue, LookUpsThatFindNothingReturnNothing) {
    const JsonDocument document = JsonDocument::Parse(R"({"list":[1],"n":3})", "t");
    const JsonValue& root = document.Root();
    EXPECT_FALSE(root.Member("absent").has_value());
    EXPECT_FALSE(root.Member("list")->At(1).has_value());
    EXPECT_FALSE(root.Member("n")->Member("x").has_value());
    EXPECT_FALSE(root.Member("n")->At(0).has_value());
    EXPECT_EQ(root.Member("n")->Size(), 0u);
}

struct TypedCase {
    const char* text;
    const char* asInt;     // "" when GetInt gives nothing
    const char* asDouble;  // "" when GetDouble gives nothing
};

TEST(JsonValue, TypedAccessGivesAValueOnlyOfTheRightTypeAndRange) {
    // GetInt neither rounds nor wraps: 2147483648 is one more than a 32-bit int holds and gives
    // nothing, while GetDouble still reads it. A string of digits is not converted by either.
    const TypedCase cases[] = {
        {"7", "7", "7"},
        {"-7", "-7", "-7"},
        {"2.5", "", "2.5"},
        {"3.0", "", "3"},  // written with a fraction: a number, not an integer
        {"2147483648", "", "2.14748e+09"},
        {"18446744073709551615", "", "1.84467e+19"},
        {"\"7\"", "", ""},
        {"true", "", ""},
        {"null", "", ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonDocument document = JsonDocument::Parse(c.text, "t");
        ASSERT_TRUE(document.Ok());
        const std::optional<int> asInt = document.Root().GetInt();
        EXPECT_EQ(asInt ? std::to_string(*asInt) : "", c.asInt);
        const std::optional<double> asDouble = document.Root().GetDouble();
        // A stream prints six significant digits by default, hence 2.14748e+09 for 2147483648.
        std::ostringstream printed;
        if (asDouble) {
            printed << *asDouble;
        }
        EXPECT_EQ(printed.str(), c.asDouble);
    }
}

struct FieldCase {
    const char* text;
    const char* error;  // "" when the field is read
};

TEST(JsonObjectReader, AMemberOfTheWrongTypeKeepsTheFieldAndNamesTheMember) {
    // 4294967296 is an integer of the right type but too large for an int, and 1e300 fits a double
    // but not a float; both are range faults, not type faults.
    const FieldCase cases[] = {
        {R"({"i":"5"})", "s: /i: expected an integer, found a string (\"5\")"},
        {R"({"i":1.5})", "s: /i: expected an integer, found a number (1.5)"},
        {R"({"i":4294967296})", "s: /i: the integer 4294967296 is out of range"},
        {R"({"f":true})", "s: /f: expected a number, found a boolean (true)"},
        {R"({"b":1})", "s: /b: expected a boolean, found an integer (1)"},
        {R"({"s":null})", "s: /s: expected a string, found null"},
        {R"({"f":1e300})", "s: /f: the number 1e+300 is out of range"},
        {R"({"i":-3,"f":2,"b":false,"s":"x"})", ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonDocument document = JsonDocument::Parse(c.text, "s");
        std::vector<JsonError> errors;
        JsonObjectReader reader(document.Root(), errors);
        // These starting values differ from those in the good case, so a field that was written
        // and one that was left alone can be told apart.
        int i = 10;
        float f = 0.5f;
        bool b = true;
        std::string s = "default";
        // A single & makes all four calls run. With &&, the text {"f":true} would stop at the
        // absent "i"; "f" would never be asked for, and Finish would call it unknown in place of
        // naming its type.
        const bool readAll = reader.Optional("i", i) & reader.Optional("f", f) & reader.Optional("b", b) &
                             reader.Optional("s", s);
        // Finish returns true only when no fault was found, so it must agree with the expected
        // error being empty.
        EXPECT_EQ(reader.Finish(), std::string(c.error).empty());
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(readAll);
            EXPECT_EQ(i, -3);
            EXPECT_EQ(f, 2.0f);
            EXPECT_FALSE(b);
            EXPECT_EQ(s, "x");
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].ToString(), c.error);
            // A failed read leaves the field as it was, so the caller's default survives.
            EXPECT_EQ(i, 10);
            EXPECT_EQ(f, 0.5f);
            EXPECT_TRUE(b);
            EXPECT_EQ(s, "default");
        }
    }
}

TEST(JsonObjectReader, AbsentOptionalMembersKeepTheirDefaultsAndRequiredOnesAreFaults) {
    const JsonDocument document = JsonDocument::Parse(R"({"inner":{}})", "s");
    std::vector<JsonError> errors;
    // The reader starts at a nested value, so its faults carry the pointer /inner.
    JsonObjectReader reader(*document.Root().Member("inner"), errors);
    int optional = 4;
    int required = 5;
    // An absent optional member gives false but no fault; the one error counted below comes from
    // Required.
    EXPECT_FALSE(reader.Optional("a", optional));
    EXPECT_FALSE(reader.Required("b", required));
    EXPECT_EQ(optional, 4);
    EXPECT_EQ(required, 5);
    EXPECT_FALSE(reader.Finish());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "s: /inner: missing member \"b\"");
}

TEST(JsonObjectReader, MembersNobodyAskedForAreReportedAtFinish) {
    const JsonDocument document =
        JsonDocument::Parse(R"({"Speed":1,"Sped":2,"Note":"x","Nested":{"k":1}})", "s");
    std::vector<JsonError> errors;
    JsonObjectReader reader(document.Root(), errors);
    float speed = 0.0f;
    reader.Optional("Speed", speed);
    // Marks the member as known without reading it. Optional and OptionalMember have the same
    // effect on the names they are given, which leaves "Sped" alone to be reported.
    reader.Accept("Note");
    // Asking for "Nested" covers that member only. What lies inside is not looked into, so "k"
    // raises no fault here.
    ASSERT_TRUE(reader.OptionalMember("Nested").has_value());
    EXPECT_FALSE(reader.Finish());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "s: /Sped: unknown member \"Sped\"; did you mean \"Speed\"?");
}

TEST(JsonObjectReader, AValueThatIsNotAnObjectIsOneFaultAndReadsNothing) {
    const JsonDocument document = JsonDocument::Parse(R"([1,2])", "s");
    std::vector<JsonError> errors;
    JsonObjectReader reader(document.Root(), errors);
    int value = 1;
    // Fails without a "missing member" fault of its own, as the wrong kind of value is already the
    // one fault. The root's pointer is empty, so the message goes straight from the source to the
    // reason.
    EXPECT_FALSE(reader.Required("a", value));
    EXPECT_FALSE(reader.Finish());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "s: expected an object, found an array");
}

TEST(JsonObjectReader, ACallersOwnFaultNamesTheMember) {
    const JsonDocument document = JsonDocument::Parse(R"({"Goal":0})", "s");
    std::vector<JsonError> errors;
    JsonObjectReader reader(document.Root(), errors);
    int goal = 1;
    reader.Optional("Goal", goal);
    // Lets a caller add a check the reader cannot know, here a lower bound on a value that was
    // read well. It counts like the reader's own faults, so Finish returns false.
    reader.Fault("Goal", "must be at least 1");
    EXPECT_FALSE(reader.Finish());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "s: /Goal: must be at least 1");
}

}  // namespace THEGAME_FILE_ID
}  // namespace
