/*
 * Takes text through righost::json in both directions: parse fills a JsonObject and can report
 * where it stopped, JsonValue holds one value of a given kind, and toJsonText writes compact text.
 * The accepted input is wider than JSON, with bare keys, comments, hexadecimal numbers and a comma
 * before a closing brace, while the output is plain JSON with quoted keys. Most tests walk a table
 * and stream the row's text into each check, so that a failure names its row. The last test joins
 * both directions by parsing what was written.
 */
#include "foundation/righost_json.h"

#include "data/kelm_jsonexception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using righost::json::JsonArray;
using righost::json::JsonObject;
using righost::json::JsonValue;
using righost::json::ParseOutcome;

namespace {

// The layout text the host sends when the plug-in has no shell, for an 800 x 480 panel.
constexpr char DefaultLayout[] =
    "{layout:{buttons:[],leds:[],panel_corner_size:0,panel_border:0,panel_rect:{x:0,y:0,w:800,h:480}}}";

// The root object counts as the first level, so nested(3) is "{a:[[]]}". The depth must be at
// least 1: at 0 the count of -1 would turn into a huge size and the string constructor would
// throw.
std::string nested(int depth)
{
    // An object at the root, then arrays: depth levels in all.
    return "{a:" + std::string(static_cast<std::size_t>(depth - 1), '[') + std::string(static_cast<std::size_t>(depth - 1), ']')
        + "}";
}

// A failed parse is reported but does not end the test, because a function that returns a value
// cannot use ASSERT_TRUE. The caller then goes on with whatever the object holds.
JsonObject parsed(const std::string& text)
{
    JsonObject object;
    EXPECT_TRUE(object.parse(text)) << text;
    return object;
}

} // namespace

TEST(HostJsonParse, OutcomeOfEachText)
{
    const struct
    {
        std::string text;
        bool result;
        // Concerns the text alone, apart from the returned result: "[1,2]" returns false yet has 0
        // here, since nothing in it was refused.
        std::int32_t failed;
        // Line and column count from zero. On failure they give the place of the refused byte: in
        // "{a:tru}" that is the brace at column 6, where the "e" was due. On success the column is
        // the length of the last line, such as 7 for {"a":1}. For nested(65) the brackets start at
        // column 3, so the 64th one, which opens level 65, stands at column 66.
        std::int32_t line;
        std::int32_t column;
    } cases[] = {
        {"{\"a\":1}", true, 0, 0, 7},
        {"[1,2]", false, 0, 0, 5},                 // well formed, but no object at the root
        {"5", false, 0, 0, 1},
        {"", false, 1, 0, 0},
        {"{", false, 1, 0, 1},                     // the end of the text finds the object open
        {"{} {}", false, 1, 0, 3},                 // a second root: refused at its first byte
        {"{} x", false, 1, 0, 3},
        {"{\n  \"a\": 1,\n  \"b\": @\n}", false, 1, 2, 7},
        {"{\r\n\"a\":x}", false, 1, 1, 4},         // carriage returns take no column
        {"{a:[1,]}", false, 1, 0, 6},              // a comma before a closing bracket
        {"{a:1,}", true, 0, 0, 6},                 // before a closing brace it is accepted
        {"{a:012}", false, 1, 0, 4},
        {"{a:1e5}", false, 1, 0, 4},               // an exponent needs a fraction first
        {"{a:tru}", false, 1, 0, 6},
        {"{a:\"\\q\"}", false, 1, 0, 5},
        {"/* c */ {a: // d\n 1}", true, 0, 1, 3},
        {nested(64), true, 0, 0, static_cast<std::int32_t>(nested(64).size())},
        {nested(65), false, 1, 0, 66},            // the scanner's 64 levels
    };
    for (const auto& c : cases) {
        JsonObject object;
        // A member from before the call lets the comparison below show that a refused text neither
        // clears the object nor leaves part of itself in it.
        object["before"] = JsonValue(true);
        const JsonObject untouched = object;
        // No row expects -1, so a field that parse fails to set shows up as a mismatch.
        ParseOutcome outcome{-1, -1, -1};
        EXPECT_EQ(object.parse(c.text, &outcome), c.result) << c.text;
        EXPECT_EQ(outcome.failed, c.failed) << c.text;
        EXPECT_EQ(outcome.line, c.line) << c.text;
        EXPECT_EQ(outcome.column, c.column) << c.text;
        if (!c.result) {
            EXPECT_EQ(object, untouched) << c.text;
        }
        EXPECT_EQ(object.parse(c.text), c.result) << c.text;   // without an outcome record
    }
}

TEST(HostJsonParse, SuccessReplacesTheMembersInOrder)
{
    JsonObject object;
    object["old"] = JsonValue(1.0);
    ASSERT_TRUE(object.parse(R"({"b": [true, false, null, "x"], a: {"c": -1.5}})"));
    ASSERT_EQ(object.size(), 2u);
    // Members keep the order of the text and are not sorted: "b" was written before "a".
    EXPECT_EQ(object.begin()->key, "b");
    // Looked up with find, because operator[] would add the missing key as a null member.
    EXPECT_EQ(object.find("old"), object.end());
    const JsonArray& b = object["b"].asArray();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_TRUE(b[0].asBool());
    EXPECT_FALSE(b[1].asBool());
    EXPECT_EQ(b[2].kind(), JsonValue::Null);
    EXPECT_EQ(b[3].asString(), "x");
    EXPECT_EQ(object["a"].asObject()["c"].asNumber(), -1.5);
}

TEST(HostJsonParse, NumbersAreDoublesHexadecimalIncluded)
{
    const struct
    {
        const char* text;
        double value;
        // The text made from the stored double, not the source spelling: 0x1F is 1 * 16 + 15 and
        // comes back as "31", and 1.5e2 as "150".
        const char* written;
    } cases[] = {
        {"0x1F", 31, "31"}, {"1.5e2", 150, "150"}, {"-0x10", -16, "-16"}, {"0", 0, "0"},
        {"9007199254740993", 9007199254740992.0, "9007199254740992"},   // beyond 2^53: a double
        {"0.1", 0.1, "0.100000"},
    };
    for (const auto& c : cases) {
        JsonObject object = parsed(std::string("{n:") + c.text + "}");
        const JsonValue& n = object["n"];
        ASSERT_EQ(n.kind(), JsonValue::Number) << c.text;
        EXPECT_EQ(n.asNumber(), c.value) << c.text;
        EXPECT_EQ(n.toText(), c.written) << c.text;
    }
}

TEST(HostJsonParse, TextsKeepTheirBytes)
{
    JsonObject object = parsed("{\"s\": \"a\nb\\t\\\"\xC3\xA9\\u0041\", \"\xFF\": 1}");
    // The literal is split before "A" because the hexadecimal escape \xA9 would otherwise take
    // that letter as a further digit.
    EXPECT_EQ(object["s"].asString(), "a\nb\t\"\xC3\xA9" "A");
    // The byte 0xFF cannot occur in valid UTF-8, yet it is kept as a key: the parser does not
    // check the encoding.
    EXPECT_NE(object.find("\xFF"), object.end());
}

TEST(HostJsonParse, DefaultLayoutWithBareKeys)
{
    JsonObject object = parsed(DefaultLayout);
    ASSERT_EQ(object.size(), 1u);
    JsonObject& layout = object["layout"].asObject();
    EXPECT_TRUE(layout["buttons"].asArray().empty());
    EXPECT_TRUE(layout["leds"].asArray().empty());
    EXPECT_EQ(layout["panel_corner_size"].asNumber(), 0);
    JsonObject& panel = layout["panel_rect"].asObject();
    EXPECT_EQ(panel["w"].asNumber(), 800);
    EXPECT_EQ(panel["h"].asNumber(), 480);
    // The bare keys come back quoted. The writer puts a space after a colon and none after a
    // comma, and whole numbers get no decimals.
    EXPECT_EQ(righost::json::toJsonText(object),
              R"({"layout": {"buttons": [],"leds": [],"panel_corner_size": 0,"panel_border": 0,)"
              R"("panel_rect": {"x": 0,"y": 0,"w": 800,"h": 480}}})");
}

TEST(HostJsonObject, RepeatedKeysStayAndLookupsTakeTheFirst)
{
    JsonObject object = parsed(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_EQ(object.size(), 3u);
    EXPECT_EQ(object.find("a")->value.asNumber(), 1);
    EXPECT_EQ(object["a"].asNumber(), 1);
    object["a"] = JsonValue(9.0);
    EXPECT_EQ(std::next(object.begin(), 2)->value.asNumber(), 3);   // the second "a" is untouched

    // A key is matched by its exact bytes and length.
    EXPECT_EQ(object.find(std::string_view("a\0", 2)), object.end());
    EXPECT_EQ(object.find("A"), object.end());
    // Reading a missing key through operator[] appends a null member at the end, which takes the
    // size from 3 to 4. The two find calls above added nothing.
    JsonValue& added = object["c"];
    EXPECT_EQ(added.kind(), JsonValue::Null);
    EXPECT_EQ(object.size(), 4u);
    EXPECT_EQ(std::prev(object.end())->key, "c");
}

TEST(HostJsonValue, KindsTextsAndWrongAccess)
{
    const struct
    {
        std::int32_t kind;
        const char* text;
    } cases[] = {
        {JsonValue::None, ""}, {JsonValue::Null, "null"}, {JsonValue::Boolean, "false"}, {JsonValue::Number, "0"},
        {JsonValue::String, ""}, {JsonValue::Array, "array"}, {JsonValue::Object, "object"},
    };
    for (const auto& c : cases) {
        // An integer argument selects the kind and gives its default value: false, zero, or an
        // empty text, array or object.
        const JsonValue value(c.kind);
        EXPECT_EQ(value.kind(), c.kind);
        EXPECT_EQ(value.toText(), c.text) << c.kind;
        if (c.kind != JsonValue::Object) {
            EXPECT_THROW(value.asObject(), kelm::JsonInvalidType) << c.kind;
        }
        if (c.kind != JsonValue::Array) {
            EXPECT_THROW(value.asArray(), kelm::JsonInvalidType) << c.kind;
        }
    }
    // An integer is taken as a kind and not as a number, so 7 throws here. This is why numbers in
    // these tests are written as doubles, such as 1.0.
    EXPECT_THROW(JsonValue(std::int32_t{7}), kelm::JsonUnhandledType);
    EXPECT_THROW(JsonValue(std::int32_t{-1}), kelm::JsonUnhandledType);
    EXPECT_THROW(JsonValue(1.0).asString(), kelm::JsonInvalidType);
    EXPECT_EQ(JsonValue(true).toText(), "true");
    // toText returns a string unchanged, without quotes or escapes; toJsonText adds both.
    EXPECT_EQ(JsonValue("as is \"x\"").toText(), "as is \"x\"");

    // EXPECT_THROW compares only the type, so the text of what() needs a catch of its own.
    try {
        JsonValue(2.0).asObject();
    } catch (const kelm::JsonInvalidType& e) {
        EXPECT_STREQ(e.what(), "JsonInvalidType");
    }
}

TEST(HostJsonValue, NumberTexts)
{
    const struct
    {
        double value;
        // Whole values print without decimals and others with exactly six, rounded: 0.1234567
        // gives "0.123457" and 1e-7 leaves only zeros. Negative zero keeps its sign.
        const char* text;
    } cases[] = {
        {800, "800"}, {-2, "-2"}, {0.5, "0.500000"}, {2.25, "2.250000"}, {-0.0, "-0"}, {1e-7, "0.000000"},
        {0.1234567, "0.123457"}, {4294967295.0, "4294967295"},
        {std::numeric_limits<double>::infinity(), "inf"}, {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonValue(c.value).toText(), c.text) << c.value;

    // Sized to the number: "%.f" of 1e300 has 301 digits, "%f" of 1e300 + a fraction the same.
    const std::string big = JsonValue(1e300).toText();
    EXPECT_EQ(big.size(), 301u);
    EXPECT_EQ(std::strtod(big.c_str(), nullptr), 1e300);
    // The largest double has 309 digits before the point, and the minus sign makes 310 characters.
    EXPECT_EQ(JsonValue(-std::numeric_limits<double>::max()).toText().size(), 310u);
    EXPECT_EQ(JsonValue(1.5e200).toText().size(), 201u);
}

TEST(HostJsonValue, CopiesAreDeep)
{
    JsonObject object = parsed(R"({"list": [1, {"x": "y"}], "n": 2})");
    JsonValue value(object);
    JsonValue copy = value;
    // Changes a text two containers down. If the copy shared its array or inner object with the
    // source, the checks on value below would see it.
    copy.asObject()["list"].asArray()[1].asObject()["x"] = JsonValue("changed");
    copy.asObject()["list"].asArray().emplace_back(3.0);
    EXPECT_EQ(value.asObject()["list"].asArray().size(), 2u);
    EXPECT_EQ(value.asObject()["list"].asArray()[1].asObject()["x"].asString(), "y");

    JsonValue assigned(5.0);
    assigned = value;
    EXPECT_EQ(assigned, value);
    assigned.clear();
    EXPECT_EQ(assigned.kind(), JsonValue::None);
    EXPECT_EQ(value.asObject().size(), 2u);

    // A value can take over one of its own parts.
    JsonValue whole(object);
    // The source lies inside the object being replaced. Releasing the old contents before taking
    // the part out would destroy the source in the middle of the assignment.
    whole = std::move(whole.asObject()["list"]);
    ASSERT_EQ(whole.kind(), JsonValue::Array);
    EXPECT_EQ(whole.asArray()[0].asNumber(), 1);
    JsonValue self(object);
    // The same hazard with the whole value: clearing the target first would also empty the source.
    self = self;
    EXPECT_EQ(self, JsonValue(object));
}

TEST(HostJsonWrite, CompactTextOfEveryKind)
{
    JsonObject object;
    object["s"] = JsonValue(std::string("q\"\\\n\x01/", 6));
    object["n"] = JsonValue(2.5);
    object["i"] = JsonValue(-3.0);
    object["b"] = JsonValue(false);
    object["z"] = JsonValue(JsonValue::Null);
    object["a"] = JsonValue(JsonArray{JsonValue(1.0), JsonValue(JsonArray{}), JsonValue(JsonObject{})});
    object["o"] = JsonValue(JsonObject{});
    EXPECT_EQ(righost::json::toJsonText(object),
              R"({"s": "q\"\\\n\u0001/","n": 2.500000,"i": -3,"b": false,"z": null,"a": [1,[],{}],"o": {}})");
    EXPECT_EQ(righost::json::toJsonText(JsonValue(object)), righost::json::toJsonText(object));
    EXPECT_EQ(righost::json::toJsonText(JsonValue("x")), R"("x")");
}

TEST(HostJsonWrite, NumbersWithoutJsonFormAreNullAndKindZeroThrows)
{
    JsonObject object;
    object["inf"] = JsonValue(std::numeric_limits<double>::infinity());
    object["nan"] = JsonValue(std::numeric_limits<double>::quiet_NaN());
    // toText gives "inf" and "nan" for these, which JSON has no form for, so the writer puts null
    // in their place. Read back, such a member has the kind Null and is no longer a number.
    EXPECT_EQ(righost::json::toJsonText(object), R"({"inf": null,"nan": null})");

    JsonObject withNone;
    // A default JsonValue has the kind None, which differs from Null: Null is written as null,
    // while None throws, inside an object as well as at the root.
    withNone["x"] = JsonValue();
    EXPECT_THROW(righost::json::toJsonText(withNone), kelm::JsonUnhandledType);
    EXPECT_THROW(righost::json::toJsonText(JsonValue()), kelm::JsonUnhandledType);
}

TEST(HostJsonWrite, WrittenTextReadsBackAsTheSameDocument)
{
    // Between them the texts hold bare keys, escapes, control characters, deep empty arrays and a
    // repeated key. Their fractions fit the six decimals of the output, so no number changes on
    // the way.
    const std::string texts[] = {
        DefaultLayout,
        R"({"name": "VARKO ZVE9", "version": "10x43", "logging_version": 3, "page_size": 2048, "ecc_size": 64,)"
        R"( "setup_path": "/tmp/a b/\u00e9.bin", "extra": [0.5, -2, {"deep": [[[]]]}], "a": 1, "a": 2})",
        "{k: \"tab\\there\", \"ctl\": \"\\u0001\\u001f\", e: {}}",
    };
    for (const std::string& text : texts) {
        const JsonObject first = parsed(text);
        const std::string written = righost::json::toJsonText(first);
        const JsonObject again = parsed(written);
        // The documents are compared, since the written text may differ from the source in quoting
        // and spacing. Writing a second time must then give the same text again.
        EXPECT_EQ(again, first) << written;
        EXPECT_EQ(righost::json::toJsonText(again), written);
    }
}
