// The one JSON reader: syntax errors with their place, values it cannot hold left out with
// their path and place while the rest still counts, and no input that recurses or throws.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/content/json_reader.h"

namespace ws {
namespace {

using nlohmann::json;
using testing::HasSubstr;

// Each row is either accepted, and then compared with the tree it should give, or refused with a
// place.
TEST(JsonReader, ReadsWhatNlohmannReadsAndNamesTheFirstSyntaxErrorsPlace) {
    struct Case {
        const char* what;
        std::string text;
        const char* value;  // the tree as dumped, or null when the text is refused
        // Every string contains the empty one, so a row that is accepted need not say anything
        // about the error.
        const char* says = "";
        // Set for text that stops before it is complete, such as a file cut short, as opposed to
        // text that is wrong where it stands.
        bool endsEarly = false;
    };
    // Lines and columns count from 1 and name the character that could not be read: in the
    // trailing comma row that is the brace in column 27, not the comma in 26. Text that ends early
    // is placed one past its last character. The row with a NUL gives its length of 7, as a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"a document", R"({"a": [1, -2, 2.5, "x\n\u00e9\ud83d\ude00"], "b": {"c": null, "d": true}})",
         R"({"a":[1,-2,2.5,"x\né😀"],"b":{"c":null,"d":true}})"},
        {"a byte-order mark in front", "\xEF\xBB\xBF{\"levelAt\": 4}", R"({"levelAt":4})"},
        {"integers past 64 bits and numbers too small to tell from zero", "[18446744073709551615, 99999999999999999999, 1e-400, -2e-999]",
         "[18446744073709551615,1e+20,0.0,-0.0]"},
        {"the last of two equal names wins", R"({"a": 1, "a": 2})", R"({"a":2})"},
        {"a trailing comma", "{\"layers\": {\"8\": \"Player\",}}", nullptr, "parse error at line 1, column 27"},
        {"text after the document", R"({"version":1} x)", nullptr, "line 1, column 15: unexpected 'x'"},
        {"cut short", "{\n\"a\": [1,", nullptr, "line 2, column 9", true},
        {"a string that never ends", "[\"abc", nullptr, "a string that never ends", true},
        {"empty", "", nullptr, "the text is empty", true},
        {"blank", " \n ", nullptr, "line 2, column 2", true},
        {"a leading zero", "[01]", nullptr, "line 1, column 3"},
        {"a bare minus", "[-]", nullptr, "invalid number"},
        {"single quotes", "{'a': 1}", nullptr, "expected a member name in double quotes"},
        {"comments where none are allowed", "// hello\n{}", nullptr, "unexpected '/'"},
        {"a NUL outside strings", std::string("[1,\0 2]", 7), nullptr, "unexpected '\\x00'"},
        {"a million open brackets", std::string(1000000, '['), nullptr, "unexpected end of text", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JsonRead r = readJson(c.text);
        EXPECT_EQ(r.ok, c.value != nullptr) << r.error;
        // Compared as dumped text, because -0.0 equals 0.0 as a number and a lost sign would go
        // unseen.
        if (c.value) EXPECT_EQ(r.value.dump(), c.value);
        else EXPECT_TRUE(r.value.is_null());
        EXPECT_THAT(r.error, HasSubstr(c.says));
        EXPECT_EQ(r.endsEarly, c.endsEarly);
    }
    // The brackets inside the comments would upset the nesting if they were read as JSON.
    JsonRead commented = readJson("// a [ in a comment\n{/* { */ \"a\": 1} // end", {.comments = true});
    ASSERT_TRUE(commented.ok) << commented.error;
    EXPECT_EQ(commented.value, json::parse(R"({"a": 1})"));
    // The document itself is complete, yet an unclosed comment after it still refuses the text.
    EXPECT_FALSE(readJson("{} /* never closed", {.comments = true}).ok);
}

// A well-formed value that cannot be held costs only itself, wherever it sits.
TEST(JsonReader, AValueThatCannotBeHeldIsLeftOutWithItsPathAndPlace) {
    struct Case {
        const char* what;
        // The raw text of the value, put unchanged into the document below. Some hold a NUL or
        // invalid bytes, so it is a string with its own length.
        std::string value;
        JsonFaultKind kind;
        const char* problem;
    };
    const Case cases[] = {
        {"beyond double range", "1e400", JsonFaultKind::NumberOverflow, "number overflow parsing '1e400'"},
        {"a negative one", "-7e775", JsonFaultKind::NumberOverflow, "number overflow parsing '-7e775'"},
        {"NaN", "NaN", JsonFaultKind::NotANumber, "NaN is not a number JSON can hold"},
        {"Infinity", "Infinity", JsonFaultKind::NotANumber, "Infinity"},
        {"-Infinity", "-Infinity", JsonFaultKind::NotANumber, "-Infinity"},
        {"a byte that is not UTF-8", "\"caf\xe9\"", JsonFaultKind::BadString, "a string is not valid UTF-8"},
        {"an overlong form", "\"\xc0\xaf\"", JsonFaultKind::BadString, "not valid UTF-8"},
        {"a lone surrogate", R"("\ud800")", JsonFaultKind::BadString, "lone surrogate"},
        {"a raw NUL", std::string("\"a\0b\"", 5), JsonFaultKind::BadString, "control character U+0000 unescaped"},
        {"an unknown escape", R"("\q")", JsonFaultKind::BadString, "unknown escape"},
        {"100000 arrays deep", std::string(100000, '[') + std::string(100000, ']'), JsonFaultKind::TooDeep,
         "nested deeper than 256 levels"},
        {"100000 objects deep", [] {
             // The nested objects are built in a loop, because a repeated name and brace cannot be
             // made by filling a string with one character.
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "{\"k\":";
             return s + "1" + std::string(100000, '}');
         }(), JsonFaultKind::TooDeep, "nested deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value is the second key on the second line, with good data before and after it.
        // Counting from the space that opens the line, it begins in column 38.
        const std::string text = "{\"keep\": 1,\n \"bindings\": {\"Fire\": {\"keys\": [\"F\", " + c.value + "]}},\n \"after\": [2]}";
        JsonRead r = readJson(text);
        // ok speaks of syntax only, so it stays true although a value had to be left out; the loss
        // is told by faults.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.value["keep"], 1);
        EXPECT_EQ(r.value["after"], json::parse("[2]"));
        // Exactly one fault, even for a value nested 100000 deep, which must not report once for
        // each level.
        ASSERT_EQ(r.faults.size(), 1u);
        const JsonFault& f = r.faults[0];
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_THAT(f.problem, HasSubstr(c.problem));
        // True for a path that begins with these names, so a caller can ask whether a whole
        // section was touched.
        EXPECT_TRUE(f.under({"bindings", "Fire"}));
        EXPECT_FALSE(f.under({"keep"}));
        EXPECT_EQ(f.place.line, 2u);
        // A value that is too deep is found at fault somewhere inside itself, so its path runs on
        // past keys[1] and its column is not fixed. The path is cut at kMaxPath.
        if (c.kind != JsonFaultKind::TooDeep) {
            EXPECT_EQ(f.where(), "bindings.Fire.keys[1]");
            EXPECT_EQ(f.place.column, 38u);
            EXPECT_EQ(r.value["bindings"]["Fire"]["keys"], json::parse(R"(["F"])")) << "only the bad value is left out";
        } else {
            EXPECT_THAT(f.where(), testing::StartsWith("bindings.Fire.keys[1]"));
            EXPECT_LE(f.path.size(), JsonFault::kMaxPath);
        }
        // The excerpt stays short even when the value it quotes is 200000 characters long.
        EXPECT_LE(f.excerpt.size(), 40u);
        EXPECT_THAT(f.message(), HasSubstr(" at line 2, column "));
    }
}

TEST(JsonReader, AMemberWithABrokenNameIsLeftOutWhole) {
    // Two names cannot be held: one has invalid bytes, the other an escaped lone surrogate. The
    // first also holds a number out of range, which must not add a third fault.
    JsonRead r = readJson("{\"ok\": 1, \"\xff\xfe\": {\"inner\": 1e400}, \"\\ud800x\": 3, \"also\": 2}");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, json::parse(R"({"ok": 1, "also": 2})"));
    ASSERT_EQ(r.faults.size(), 2u) << "nothing is reported from inside a member that is left out";
    EXPECT_EQ(r.faults[0].kind, JsonFaultKind::BadKey);
    // Bytes that are no text are written as hexadecimal escapes, so the path can be printed.
    EXPECT_EQ(r.faults[0].where(), "\\xff\\xfe");
    EXPECT_THAT(r.faults[1].problem, HasSubstr("a member name is not valid UTF-8"));
}

// The limit applies to the reports and not to the reading, so a huge broken file cannot fill
// memory with faults and still yields its good values.
TEST(JsonReader, AFileOfFaultsKeepsAHundredAndReadsOn) {
    std::string text = "[";
    for (int i = 0; i < 100000; ++i) text += "NaN,";
    text += "7]";
    JsonRead r = readJson(text);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value, json::parse("[7]"));
    EXPECT_EQ(r.faults.size(), 100u);
    // The first hundred are the ones kept. Each entry with its comma is 4 wide and the first
    // begins in column 2, so the hundredth begins at 2 + 99 * 4, which is 398.
    EXPECT_EQ(r.faults.back().place.column, 2u + 99 * 4);
}

TEST(JsonReader, PositionsNameWhereEachObjectAndMemberBegan) {
    JsonPositions at;
    const std::string text = "{\"a\": {\"b\": 1},\n \"c\": [{\"d\": 2}]}";
    JsonRead r = readJson(text, {.positions = &at});
    ASSERT_TRUE(r.ok);
    // Objects are looked up by the address of their storage within the tree that was read. A copy
    // of the tree has other addresses and would not be found.
    auto objectOf = [](const json& j) { return static_cast<const void*>(j.get_ptr<const json::object_t*>()); };
    EXPECT_EQ(at.objectAt.at(objectOf(r.value)), 0u);
    EXPECT_EQ(at.objectAt.at(objectOf(r.value["a"])), text.find("{\"b\""));
    EXPECT_EQ(at.objectAt.at(objectOf(r.value["c"][0])), text.find("{\"d\""));
    // A member is found by its object together with its name, so equal names in different objects
    // stay apart. The offset is that of the opening quote.
    EXPECT_EQ(at.keyAt.at({objectOf(r.value), "c"}), text.find("\"c\""));
    // Offsets are turned into lines and columns only when asked for: here the quote before d is
    // the ninth character of the second line.
    TextPlace d = placeOf(text, at.keyAt.at({objectOf(r.value["c"][0]), "d"}));
    EXPECT_EQ(d.line, 2u);
    EXPECT_EQ(d.column, 9u);
}

// Stricter than readJson: a value that would only be left out there makes the whole text fail
// here, with the whole message compared.
TEST(ContentJson, AnyLeftOutValueIsAnErrorWithItsPlace) {
    json out;
    std::string error;
    EXPECT_FALSE(parseContentJson("{\"a\": 1,\n \"b\": NaN}", out, error));
    EXPECT_EQ(error, "NaN is not a number JSON can hold at line 2, column 7");
    EXPECT_FALSE(parseContentJson("{\"duration\": 1e400}", out, error));
    EXPECT_EQ(error, "number overflow parsing '1e400' at line 1, column 14");
    // Comments are accepted without asking for them, unlike in readJson.
    ASSERT_TRUE(parseContentJson("// comment\n{\"a\": [1]}", out, error)) << error;
    EXPECT_EQ(out, json::parse(R"({"a": [1]})"));
}

}  // namespace
}  // namespace ws
