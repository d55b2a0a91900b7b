/*
 * Parses short texts into JSON values and objects, checks what came out, and writes values back as
 * text to compare or read again. Success is problem code 0; a failed parse returns a token with
 * code, message and position, and the target must keep what it held. Failure tests therefore fill
 * the target first and look at it afterwards. Equality takes in the number's kind and the order of
 * members, so expected numbers are built with an exact type such as std::uint64_t{1}. Apart from
 * one locale switch, which is undone at the end of its test, the tests share no state.
 */
#include "xml/kelm_jsonvalue.h"

#include "base/kelm_narrowcast.h"
#include "xml/kelm_jsonparser.h"
#include "xml/kelm_jsonwriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using kelm::JsonNumber;
using kelm::JsonObject;
using kelm::JsonValue;
using Kind = JsonValue::Kind;

namespace {

// Parses text that is expected to be good. The check is EXPECT because gtest's ASSERT macros need
// a void function, so after a problem the value is still returned and the calling test goes on.
JsonValue parsed(std::string_view text)
{
    JsonValue value;
    const kelm::parsers::Token problem = value.parse(text);
    EXPECT_EQ(problem.code, 0) << text << ": " << problem.message;
    return value;
}

} // namespace

TEST(JsonValue, ReadsADocumentWithItsKindsAndLines)
{
    JsonObject object;
    ASSERT_EQ(object.parse(R"({"a": 1, "b": -2, "c": 2.5, "d": "x", "e": [true, null], "f": {}})").code, 0);
    ASSERT_EQ(object.size(), 6u);
    // An integer without a minus reads as unsigned and one with a minus as signed. Comparing with
    // the other type would fail even for the same amount.
    EXPECT_EQ(object.find("a")->asNumber(), JsonNumber(std::uint64_t{1}));
    EXPECT_EQ(object.find("b")->asNumber(), JsonNumber(std::int64_t{-2}));
    EXPECT_EQ(object.find("c")->asNumber(), JsonNumber(2.5));
    EXPECT_EQ(object.find("d")->asString(), "x");
    const JsonValue::Array& e = object.find("e")->asArray();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e[0].asBool());
    EXPECT_EQ(e[1].kind(), Kind::Null);
    EXPECT_TRUE(object.find("f")->asObject().empty());
    for (const auto& [key, value] : object.members())
        EXPECT_EQ(value.line(), 1) << key;
    EXPECT_EQ(e[1].line(), 1);

    const JsonValue lines = parsed("[\n1,\n\n{\"k\":\n true}]");
    EXPECT_EQ(lines.line(), 1);
    EXPECT_EQ(lines.asArray()[0].line(), 2);
    EXPECT_EQ(lines.asArray()[1].line(), 4);
    EXPECT_EQ(lines.asArray()[1].asObject().find("k")->line(), 5);
}

TEST(JsonValue, NumbersAsTheReaderTakesThem)
{
    // The sign picks the integer type, so "-0" is a signed 0 while "+7" is unsigned. A decimal
    // reading ends at the first character that doesn't fit, which makes "12abc" 12 and "0b101" 0.
    // A double too large to hold becomes infinity and is not a problem.
    struct Case
    {
        const char* text;
        JsonNumber number;
    } cases[] = {
        {"7", JsonNumber(std::uint64_t{7})},
        {"+7", JsonNumber(std::uint64_t{7})},
        {"-0", JsonNumber(std::int64_t{0})},
        {"0x1F", JsonNumber(std::uint64_t{31})},
        {"-0x10", JsonNumber(std::int64_t{-16})},
        {"0b101", JsonNumber(std::uint64_t{0})},
        {"18446744073709551615", JsonNumber(std::uint64_t{18446744073709551615u})},
        {"-9223372036854775808", JsonNumber(std::numeric_limits<std::int64_t>::min())},
        {"12abc", JsonNumber(std::uint64_t{12})},
        {"3e0", JsonNumber(3.0)},
        {"1e400", JsonNumber(std::numeric_limits<double>::infinity())},
        {"-.5", JsonNumber(-0.5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.text).asNumber(), c.number) << c.text;
    // Inside an object the rest of the literal must be consumed along with its 0, or the closing
    // brace would not be the next symbol.
    EXPECT_EQ(parsed("{\"a\": 0b101}").asObject().find("a")->asNumber(), JsonNumber(std::uint64_t{0}));

    // Numbers are read in the classic locale whatever the process uses.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous == nullptr ? "C" : previous;
    // This locale writes a decimal comma, so code that followed it would stop at the point in
    // "2.5" or print "2,500000". Where it isn't installed, setlocale returns null and the two
    // checks are skipped.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        EXPECT_EQ(parsed("2.5").asNumber(), JsonNumber(2.5));
        EXPECT_EQ(JsonValue(2.5).toText(), "2.500000");
    }
    // The locale belongs to the whole process, so leaving it changed would affect tests that run
    // later.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// A number text is read whole, however long: what the writer puts out whole reads back as the
// same value, and leading zeros or a long fraction change nothing.
TEST(JsonValue, NumbersOfAnyLengthReadWhole)
{
    // Eighty zeros make each text far longer than its value needs. They are put in front of
    // integers, after a hex prefix, in a fraction and in an exponent: "2.5", zeros, "e", zeros,
    // "2" is still 2.5e2, or 250.
    const std::string zeros(80, '0');
    struct Case
    {
        std::string text;
        JsonNumber number;
    } cases[] = {
        {zeros + "42", JsonNumber(std::uint64_t{42})},
        {"-" + zeros + "42", JsonNumber(std::int64_t{-42})},
        {"0x" + zeros + "1F", JsonNumber(std::uint64_t{31})},
        {zeros + "18446744073709551615", JsonNumber(std::uint64_t{18446744073709551615u})},
        {"0." + std::string(79, '0') + "1", JsonNumber(1e-80)},
        {zeros + "2.5", JsonNumber(2.5)},
        {"1" + std::string(300, '0') + ".0", JsonNumber(1e300)},
        {"2.5" + zeros + "e" + zeros + "2", JsonNumber(250.0)},
    };
    // Each text is read twice, once ended by the end of the input and once by a closing bracket.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text).asNumber(), c.number);
        EXPECT_EQ(parsed("[" + c.text + "]").asArray().at(0).asNumber(), c.number);
    }

    // 1e63 has 64 digits, just past the 63 asserted below, so the assertion fails if the writer
    // ever shortens these texts and the case stops testing long input.
    for (const double value : {1e300, -std::numeric_limits<double>::max(), 1e63, 1.2345678901234567e200}) {
        const std::string text = kelm::jsonWriterNumberText(value);
        ASSERT_GT(text.size(), 63u) << value;
        EXPECT_EQ(parsed(text).asNumber(), JsonNumber(value)) << text;
    }
}

// An integer beyond 64 bits stays a problem however its digits are padded: no part of it is
// taken for the value.
TEST(JsonValue, LongIntegersBeyond64BitsAreProblems)
{
    // The digits are 2^64, one more than the largest unsigned 64-bit value, behind 60 zeros.
    const std::string digits = std::string(60, '0') + "18446744073709551616";
    for (const std::string& text : {digits, "-" + digits, "1" + std::string(99, '0')}) {
        JsonValue value("unchanged");
        const kelm::parsers::Token problem = value.parse("[" + text + "]");
        EXPECT_EQ(problem.code, 1000) << text;
        EXPECT_EQ(problem.message, "Failed to parse integer value " + text);
        EXPECT_EQ(value.asString(), "unchanged");
    }
}

TEST(JsonValue, NumbersWithoutAReadingStopTheDocument)
{
    // The integers are each one step outside their range: 2^64, and one below the smallest signed
    // value. "-e5" has an exponent, so it is tried as a double and gets the other message.
    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"[+inf]", "Failed to parse integer value +inf"},
        {"[-]", "Failed to parse integer value -"},
        {"[18446744073709551616]", "Failed to parse integer value 18446744073709551616"},
        {"[-9223372036854775809]", "Failed to parse integer value -9223372036854775809"},
        {"[0xZ]", "Failed to parse integer value 0xZ"},
        {"[-e5]", "Failed to parse double value -e5"},
    };
    for (const Case& c : cases) {
        JsonValue value("unchanged");
        const kelm::parsers::Token problem = value.parse(c.text);
        EXPECT_EQ(problem.code, 1000) << c.text;
        EXPECT_EQ(problem.message, c.message) << c.text;
        // The bracket is column 1, so column 2 is where the number starts, not the character at
        // which reading it failed.
        EXPECT_EQ(problem.location.column, 2) << c.text;
        EXPECT_EQ(value.asString(), "unchanged");
    }
}

TEST(JsonValue, ProblemsLeaveTheTargetUnchanged)
{
    JsonValue value(std::int64_t{5});
    // The problem shows up only after the member "a" and the element 1 have been read, so a parser
    // filling its target as it goes would fail the check below.
    const kelm::parsers::Token problem = value.parse("{\"a\": [1, }");
    EXPECT_EQ(problem.code, 1001);
    EXPECT_EQ(problem.message, "Unexpected symbol: EndObject \"}\".");
    EXPECT_EQ(value, JsonValue(std::int64_t{5}));

    // A lone surrogate escape is a problem of the text like any other.
    const kelm::parsers::Token encoding = value.parse(R"(["\uD800"])");
    EXPECT_EQ(encoding.code, 1002);
    EXPECT_EQ(encoding.message, "Can't UTF8 encode a UTF16 surrogate character");
    EXPECT_EQ(value, JsonValue(std::int64_t{5}));

    JsonObject object;
    object.member("kept") = JsonValue(true);
    // "[1]" is valid JSON, but an object can't take an array as its root. This has its own code,
    // and the member set before must survive it as well.
    const kelm::parsers::Token notObject = object.parse("[1]");
    EXPECT_EQ(notObject.code, 3010);
    EXPECT_EQ(notObject.message, "JSON does not specify an object at the document root.");
    EXPECT_EQ(object.size(), 1u);
    EXPECT_EQ(object.parse("{").code, 1000);
    EXPECT_EQ(object.size(), 1u);

    // Nesting is bounded, so the tree stays shallow.
    EXPECT_EQ(value.parse(std::string(100000, '[')).message, "Nesting deeper than 512 levels");
    // The bound is inclusive: exactly 512 open arrays still read.
    EXPECT_EQ(parsed(std::string(512, '[') + std::string(512, ']')).kind(), Kind::Array);
}

// A document is one root value: whatever follows it but blanks and comments is a problem (a
// truncated or garbled file must not read as complete), and the target keeps its content.
TEST(JsonValue, TextAfterTheRootIsAProblem)
{
    // The NUL is added as a single char, since a string literal converted to std::string would end
    // at it.
    const std::string nulMessage = std::string("Unexpected symbol: Undefined \"") + '\0' + "\".";
    // Columns count from 1: {"a": 1} fills 1 to 8 and the blank is 9, so the star is at 10. Texts
    // holding a NUL are given their length so that it stays in. Of two NULs only the first is
    // reported, while the two bytes C3 A4 are quoted together as one symbol.
    struct Case
    {
        std::string text;
        std::string message;
        std::int32_t line;
        std::int32_t column;
    } cases[] = {
        {"{\"a\": 1} *", "Unexpected symbol: Undefined \"*\".", 1, 10},
        {"*", "Unexpected symbol: Undefined \"*\".", 1, 1},
        {"  \n  *{}", "Unexpected symbol: Undefined \"*\".", 2, 3},
        {"42 *", "Unexpected symbol: Undefined \"*\".", 1, 4},
        {"{\"a\": 1} [2]", "Unexpected symbol: BeginArray \"[\".", 1, 10},
        {"[1]\n// c\n{}", "Unexpected symbol: BeginObject \"{\".", 3, 1},
        {"[1] 2", "Unexpected symbol: IntegerLiteral \"2\".", 1, 5},
        {"{} 'x'", "Unexpected symbol: StringLiteral \"x\".", 1, 4},
        {"{} }", "Unexpected symbol: EndObject \"}\".", 1, 4},
        {"[1] \xC3\xA4", "Unexpected symbol: Undefined \"\xC3\xA4\".", 1, 5},
        {std::string("{}\0", 3), nulMessage, 1, 3},
        {std::string("{}\0\0", 4), nulMessage, 1, 3},
        {std::string("\0", 1), nulMessage, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonValue value("unchanged");
        const kelm::parsers::Token problem = value.parse(c.text);
        EXPECT_EQ(problem.code, 1001);
        EXPECT_EQ(problem.message, c.message);
        EXPECT_EQ(problem.location.line, c.line);
        EXPECT_EQ(problem.location.column, c.column);
        EXPECT_EQ(value.asString(), "unchanged");

        // Roots such as 42 or [1] also give 1001 here and not 3010, so a syntax problem is
        // reported ahead of a root of the wrong kind.
        JsonObject object;
        object.member("kept") = JsonValue(true);
        EXPECT_EQ(object.parse(c.text).code, 1001);
        EXPECT_EQ(object.size(), 1u);
    }

    // Blanks and the dialect's comments may follow the root; a text without a root is null.
    for (const char* text : {"{\"a\": 1} // c", "{\"a\": 1} /* c */ # d\n\t", "{\"a\": 1}\n/* open", "{\"a\": 1}\r\n"})
        EXPECT_EQ(parsed(text), parsed("{\"a\": 1}")) << text;
    for (const char* text : {"", " \n\t", "// c", "/* c */"})
        EXPECT_EQ(parsed(text).kind(), Kind::Null) << text;
}

TEST(JsonValue, TextsAndEquality)
{
    // Whole doubles print without a fraction and others with six decimals, and negative zero keeps
    // its sign. Arrays and objects give only the name of their kind; a default value gives an
    // empty text, unlike Null.
    struct Case
    {
        JsonValue value;
        const char* text;
    } cases[] = {
        {JsonValue(), ""},
        {JsonValue(Kind::Null), "null"},
        {JsonValue(false), "false"},
        {JsonValue(std::int64_t{-12}), "-12"},
        {JsonValue(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
        {JsonValue(1.5), "1.500000"},
        {JsonValue(3.0), "3"},
        {JsonValue(-0.0), "-0"},
        {JsonValue("x"), "x"},
        {JsonValue(Kind::Array), "array"},
        {JsonValue(Kind::Object), "object"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.toText(), c.text);
    EXPECT_EQ(parsed("1.5").toText(), "1.500000");
    // "%.f" of any double fits: the text is sized, not a fixed buffer.
    EXPECT_EQ(JsonValue(1e300).toText().size(), 301u);
    // The largest double has 309 digits before the point, and the minus makes 310.
    EXPECT_EQ(JsonValue(-std::numeric_limits<double>::max()).toText().size(), 310u);
    EXPECT_EQ(parsed("3e0").toText(), "3");

    // The == operator on plain doubles takes 0.0 and -0.0 as equal, but JsonValue tells them
    // apart.
    EXPECT_NE(JsonValue(0.0), JsonValue(-0.0));
    EXPECT_NE(JsonValue(std::int64_t{1}), JsonValue(std::uint64_t{1}));
    EXPECT_NE(JsonValue(1.0), JsonValue(true));
    EXPECT_EQ(JsonValue(), JsonValue());
    // A key may be written without quotes and gives the same member.
    EXPECT_EQ(parsed("[1, {\"a\": null}]"), parsed("[1, {a: null}]"));
    EXPECT_NE(parsed("{\"a\": 1, \"b\": 2}"), parsed("{\"b\": 2, \"a\": 1}"));
    EXPECT_THROW(JsonValue(static_cast<Kind>(7)), kelm::JsonUnhandledType);
}

TEST(JsonValue, CopiesMovesAndAccessors)
{
    const JsonValue original = parsed("\n{\"a\": [1, 2]}");
    EXPECT_EQ(original.line(), 2);
    const JsonValue copy = original;
    EXPECT_EQ(copy, original);
    // A copy has no source line, yet it equals the original, so lines play no part in equality.
    EXPECT_EQ(copy.line(), 0);

    // Moves from a copy, because the original is still needed below.
    JsonValue moved = JsonValue(original);
    JsonValue target(std::move(moved));
    EXPECT_TRUE(moved.isUndefined());
    EXPECT_EQ(target, original);

    EXPECT_THROW(original.asArray(), kelm::JsonInvalidType);
    EXPECT_THROW(original.asString(), kelm::JsonInvalidType);
    EXPECT_THROW(JsonValue().asObject(), kelm::JsonInvalidType);

    JsonValue value;
    // setArray and setString turn the value into that kind and return the new content for filling.
    // Whatever it held before is gone, as the comparison with "s" shows.
    value.setArray().emplace_back(true);
    EXPECT_EQ(value.kind(), Kind::Array);
    value.setString() = "s";
    EXPECT_EQ(value, JsonValue("s"));
    value.clear();
    EXPECT_TRUE(value.isUndefined());

    JsonObject object;
    object.member("a") = JsonValue(std::int64_t{1});
    // Naming a key through member() is enough to add it, while a key already there is found again.
    // That leaves two members after three calls. For an absent key position() gives size(), here
    // 2, and find() gives null.
    object.member("b");
    object.member("a") = JsonValue(std::int64_t{2});
    EXPECT_EQ(object.size(), 2u);
    EXPECT_EQ(object.position("b"), 1u);
    EXPECT_EQ(object.position("c"), 2u);
    EXPECT_EQ(object.find(std::string("a"))->asNumber(), JsonNumber(std::int64_t{2}));
    EXPECT_EQ(object.find("c"), nullptr);
    // Keys compare byte for byte, length included.
    object.member(std::string_view("a\0b", 3));
    // find() points at the stored value itself, not at a copy. The new key is third, after "a" and
    // "b".
    EXPECT_EQ(object.find(std::string("a\0b", 3)), &object.members()[2].second);
}

TEST(JsonValue, CompactTextReadsBackAsTheSameValues)
{
    JsonObject object;
    object.member("control") = JsonValue(std::string("a\x01\x7F\b\f\"\\", 7));
    object.member("tenth") = JsonValue(0.1);
    // This sum is not the double nearest 0.3, so it needs all 17 digits to read back unchanged.
    object.member("sum") = JsonValue(0.1 + 0.2);
    object.member("huge") = JsonValue(1e300);
    object.member("tiny") = JsonValue(5e-324);
    object.member("negative") = JsonValue(-2.5);
    object.member("max") = JsonValue(std::numeric_limits<double>::max());
    object.member("list") = JsonValue(JsonValue::Kind::Array);
    object.member("list").asArray().emplace_back(JsonValue(Kind::Null));
    object.member("list").asArray().emplace_back(std::int64_t{-3});
    const std::string text = object.toJsonText();
    EXPECT_TRUE(text.starts_with(R"({"control":"a\u0001\u007f\b\f\"\\","tenth":0.1,"sum":0.30000000000000004,)"))
        << text;

    JsonObject read;
    ASSERT_EQ(read.parse(text).code, 0) << text;
    EXPECT_EQ(read, object) << text;

    // Kept out of the round trip: 3.0 is written as "3", which reads back as an unsigned integer
    // and would not compare equal.
    JsonObject whole;
    whole.member("three") = JsonValue(3.0);
    whole.member("big") = JsonValue(1e20);
    EXPECT_EQ(whole.toJsonText(), R"({"three":3,"big":1e+20})");
    EXPECT_EQ(kelm::jsonText(JsonValue(-0.0)), "-0");
    EXPECT_THROW(kelm::jsonText(JsonValue()), kelm::JsonUnhandledType);
    // Only the new, undefined element is passed on, not the array around it. The temporary array
    // lives until the end of the full expression, so the reference stays valid during the call.
    EXPECT_THROW(kelm::jsonText(parsed("[1]").asArray().emplace_back()), kelm::JsonUnhandledType);
}

TEST(JsonNumber, ToBoolOnlyForZeroAndOne)
{
    EXPECT_TRUE(kelm::jsonNumberToBool(JsonNumber(1.0)));
    EXPECT_FALSE(kelm::jsonNumberToBool(JsonNumber(std::uint64_t{0})));
    EXPECT_FALSE(kelm::jsonNumberToBool(JsonNumber(std::int64_t{0})));
    struct Case
    {
        // Messages are compared exactly and name the source type, so signed 2 and unsigned 2
        // differ. NaN fails just as 0.5 does.
        JsonNumber number;
        const char* message;
    } cases[] = {
        {JsonNumber(0.5), "bool __cdecl kelm::narrow_cast<bool,double>(double) failed"},
        {JsonNumber(std::numeric_limits<double>::quiet_NaN()),
         "bool __cdecl kelm::narrow_cast<bool,double>(double) failed"},
        {JsonNumber(std::int64_t{2}), "bool __cdecl kelm::narrow_cast<bool,__int64>(__int64) failed"},
        {JsonNumber(std::uint64_t{2}),
         "bool __cdecl kelm::narrow_cast<bool,unsigned __int64>(unsigned __int64) failed"},
    };
    for (const Case& c : cases) {
        try {
            kelm::jsonNumberToBool(c.number);
            // Reached only if nothing was thrown. It records the failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const kelm::narrow_cast_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    try {
        // fromBits can build a number whose type is none of those the conversion handles, which
        // must end in an exception and not in some bool.
        kelm::jsonNumberToBool(JsonNumber::fromBits(3, 1));
        FAIL() << "nothing thrown";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "JsonNumber: Unhandled type");
    }
}

// Doubles whose shortest text has no point or exponent (from 2^53 to 1e22) are read back as
// integers; those beyond 64 bits must still read, as the same value.
TEST(JsonValue, LargeWholeDoublesReadBack)
{
    for (const double value : {0x1p53, 0x1p63, 0x1p64, -0x1p63, -0x1p64, 1.2345678901234567e21, 9.999999999999999e21}) {
        const std::string text = kelm::jsonText(JsonValue(value));
        JsonValue read;
        ASSERT_EQ(read.parse(text).code, 0) << text;
        ASSERT_EQ(read.kind(), Kind::Number) << text;
        const JsonNumber& number = read.asNumber();
        // The kind read back depends on the text and the range: 2^63 is too large for signed but
        // fits unsigned. Each kind is therefore turned into a double before comparing.
        const double back = number.kind() == JsonNumber::Double   ? number.asDouble()
                            : number.kind() == JsonNumber::Signed ? static_cast<double>(number.asSigned())
                                                                  : static_cast<double>(number.asUnsigned());
        EXPECT_EQ(back, value) << text;
    }
}

TEST(JsonValue, ARepeatedKeyKeepsOneMemberWithTheLastValue)
{
    JsonObject object;
    ASSERT_EQ(object.parse(R"({"a": 1, "b": 2, "a": [3]})").code, 0);
    // Containers under a repeated key are replaced whole, not merged: nothing of [1, {"x": 2}]
    // remains, and an object may give way to a plain number.
    JsonObject twice;
    ASSERT_EQ(twice.parse(R"({"a": [1, {"x": 2}], "a": [{"y": 3}], "b": {"c": [4]}, "b": 5})").code, 0);
    EXPECT_EQ(twice.toJsonText(), R"({"a":[{"y":3}],"b":5})");
    ASSERT_EQ(object.size(), 2u);
    // The later value takes the place of the first one, so "a" stays ahead of "b".
    EXPECT_EQ(object.members()[0].first, "a");
    EXPECT_EQ(object.position("b"), 1u);
    EXPECT_EQ(object.position("c"), 2u);
    ASSERT_EQ(object.find("a")->kind(), Kind::Array);
    EXPECT_EQ(object.find("a")->asArray().at(0).asNumber(), JsonNumber(std::uint64_t{3}));
    // Keys compare by all their bytes.
    object.member(std::string("x\0y", 3)) = JsonValue(true);
    // A comparison that stopped at the NUL would wrongly find the longer key here.
    EXPECT_EQ(object.find(std::string("x")), nullptr);
    EXPECT_NE(object.find(std::string("x\0y", 3)), nullptr);
}
