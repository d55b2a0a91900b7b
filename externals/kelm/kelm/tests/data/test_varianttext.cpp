/*
 * Checks the text form of Variant in both directions, then its use inside archives. Most tests
 * walk a table: a value goes through VariantToJsonText, or a text through ParseVariantText, and
 * the result is compared with the row; tests that need the stopping line and column use scan()
 * instead. Variant equality crosses kinds, so a quoted "5" equals a 64-bit 5, and kind() is
 * compared on its own wherever the kind matters. Two conventions explain many expected texts:
 * digits without a minus read as UInt64, and 64-bit integers are written in quotes. The tests
 * share helpers and constants but no changing state, so they can run in any order.
 */
#include "data/kelm_variant.h"
#include "test_variant_support.h"
#include "data/kelm_varianttext.h"
#include "data/kelm_archive.h"
#include "xml/kelm_archivexml.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using kelm::HexWord;
using kelm::ParseVariantText;
using kelm::String;
using kelm::Variant;
using kelm::VariantArray;
using kelm::VariantKind;
using kelm::VariantMap;
using kelm::VariantToJsonText;

using varianttest::colour;

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();

// An icon value with no text form, used to make the writer refuse. It adds nothing to its base but
// clone(), which returns a copy of the same derived type.
class NamedIcon : public kelm::VariantIcon
{
public:
    std::unique_ptr<kelm::VariantIcon> clone() const override { return std::make_unique<NamedIcon>(*this); }
};

// Runs the scanner directly, because its status carries line, column and valueComplete, while
// ParseVariantText reports just one flag. The target is passed through untouched, so a caller can
// see what the scan does to an old value.
kelm::VariantScanStatus scan(const String& text, Variant& target)
{
    // The scanner gets raw begin and end pointers, so this copy has to live until the scan
    // returns. Passing an end pointer also lets texts hold a zero character.
    const std::wstring units = text.ToStdWstring();
    return kelm::runVariantJsonScan(units.data(), units.data() + units.size(), target);
}

// Builds a chain of lists, counting the empty innermost one: depth 1 is [], depth 3 is [[[]]]. A
// depth below 1 still gives [].
Variant nestedArrays(int depth)
{
    // The parentheses around the braces pick the constructor from a VariantArray, giving an empty
    // list and not an Empty value.
    Variant value(VariantArray{});
    for (int i = 1; i < depth; ++i)
        value = Variant(VariantArray{value});
    return value;
}

// Joins count copies of piece; a count of zero or less gives an empty text.
std::wstring repeat(std::wstring_view piece, int count)
{
    std::wstring out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Blanks and comments between the tokens of a compact text; texts in quotes stay as they are.
std::wstring withBlanksAndComments(const std::wstring& compact, const std::function<int(int)>& pick)
{
    static const wchar_t* const fillers[] = {
        L" ", L"\t", L"\r\n", L"\n", L"/* c */", L"/**/", L"/***/", L"/*/ * */", L"// line\n", L"//\r",
    };
    // About one gap in three gets a filler, so a single text mixes tight and spaced tokens. The
    // draws come from the caller's generator and therefore shift what that generator yields next.
    const auto filler = [&] { return pick(3) == 0 ? std::wstring(fillers[pick(static_cast<int>(std::size(fillers)))]) : std::wstring(); };
    std::wstring out;
    bool quoted = false;
    bool escaped = false;
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const wchar_t ch = compact[i];
        // Zero stands for the end of the text. It is not among the characters searched for below,
        // so no filler is added here after the last character; the return statement handles that
        // place.
        const wchar_t next = i + 1 < compact.size() ? compact[i + 1] : L'\0';
        out += ch;
        if (quoted) {
            // A quote closes the text unless a backslash escaped it. The flag must flip off after
            // a second backslash: in "a\\" the first one sets escaped, the second clears it, and
            // the quote then closes.
            quoted = escaped || ch != L'"';
            escaped = !escaped && ch == L'\\';
            // Inside a text nothing may be inserted, since it would change the value. After the
            // closing quote a filler goes in where a separator or closing bracket follows.
            if (quoted || std::wstring_view(L",]}:").find(next) == std::wstring_view::npos)
                continue;
            out += filler();
            continue;
        }
        if (ch == L'"') {
            quoted = true;
            continue;
        }
        // Fillers go after an opening bracket or separator, or before a closing one, so words and
        // numbers stay in one piece. In [12,3] the gaps are after "[", after "12", after the comma
        // and after "3", but not between "1" and "2".
        if (std::wstring_view(L"{[,:").find(ch) != std::wstring_view::npos
            || (next != L'\0' && std::wstring_view(L",]}:").find(next) != std::wstring_view::npos))
            out += filler();
    }
    // Leading and trailing fillers check that blanks and comments are also accepted outside the
    // top value, including a // comment with the text ending right behind its line break.
    return filler() + out + filler();
}

} // namespace

TEST(VariantJsonWriter, TextOfEachKind)
{
    // Some rows hide a rule. Map keys come out in character order, so B precedes a and b whatever
    // the insertion order. Bytes stop at the first zero, so h, i, 0, x gives "hi". The colour
    // 0xFF0000FF is packed as alpha FF, blue 00, green 00, red FF and written as alpha, red,
    // green, blue: #FFFF0000. The line member lets a failure name its row.
    const struct Case { Variant value; const wchar_t* want; int line; } cases[] = {
        {Variant(VariantMap{{L"a", 1}, {L"b", Variant(VariantArray{true, Variant(nullptr)})}}),
         L"{\"a\":1,\"b\":[true,null]}", __LINE__},
        {Variant(std::uint64_t{5}), L"\"5\"", __LINE__},          // 64-bit integers go out quoted
        {Variant(std::int64_t{-7}), L"\"-7\"", __LINE__},
        {Variant(std::int32_t{-7}), L"-7", __LINE__},
        {Variant(std::uint32_t{7}), L"7", __LINE__},
        {Variant(), L"null", __LINE__},
        {Variant(false), L"false", __LINE__},
        {Variant(1.5), L"1.5", __LINE__},
        {Variant(3.0), L"3.0", __LINE__},                         // a real reads back as a real
        {Variant(-0.0), L"-0.0", __LINE__},
        {Variant(0.25f), L"0.25", __LINE__},
        {Variant(1e20), L"1.0e+20", __LINE__},                    // readable: a fraction before the exponent
        {Variant(-2.5e-7), L"-2.5e-07", __LINE__},
        {Variant(1e-7), L"1.0e-07", __LINE__},
        {Variant(std::numeric_limits<double>::quiet_NaN()), L"\"nan\"", __LINE__},
        {Variant(-Inf), L"\"-inf\"", __LINE__},
        {Variant(HexWord{0x1F}), L"0x1F", __LINE__},               // a bare word
        {colour(0xFF0000FF), L"\"#FFFF0000\"", __LINE__},
        {Variant(L"a\t\"b\"\\\u00E9"), L"\"a\\t\\\"b\\\"\\\\\\u00E9\"", __LINE__},
        {Variant::fromUtf8("\xC3\xA9"), L"\"\\u00E9\"", __LINE__},
        {Variant(kelm::VariantBytes{'h', 'i', 0, 'x'}), L"\"hi\"", __LINE__},
        {Variant(VariantMap{}), L"{}", __LINE__},
        {Variant(VariantArray{}), L"[]", __LINE__},
        {Variant(VariantMap{{L"k\u00E9\"", 1}}), L"{\"k\\u00E9\\\"\":1}", __LINE__},
        {Variant(VariantMap{{L"b", 2}, {L"a", 1}, {L"B", 3}}), L"{\"B\":3,\"a\":1,\"b\":2}", __LINE__},
    };
    for (const auto& c : cases) {
        // Starts at the wrong answer so that the check below fails if the writer leaves the flag
        // alone. The other tests seed their flags the same way.
        bool ok = false;
        EXPECT_EQ(VariantToJsonText(c.value, &ok), String(c.want)) << "line " << c.line;
        EXPECT_TRUE(ok) << "line " << c.line;
    }
}

// A real, whole or not, reads back as a real of the same value and sign, and writes the same
// text again; digits alone still read as an integer.
TEST(VariantJsonText, RealsRoundTripAsReals)
{
    // The want column is a plain double, so a float row such as 4.0f also states that a float
    // comes back as a double of the same value.
    const struct Case { Variant value; double want; } cases[] = {
        {Variant(1.0), 1.0},
        {Variant(-1.0), -1.0},
        {Variant(0.0), 0.0},
        {Variant(-0.0), -0.0},
        {Variant(5.0), 5.0},
        {Variant(1.5), 1.5},
        {Variant(-2.5e-7), -2.5e-7},
        {Variant(1e20), 1e20},
        {Variant(-1e20), -1e20},
        {Variant(123456789.0), 123456789.0},
        {Variant(9007199254740993.0), 9007199254740993.0},   // 2^53 + 1 rounds to 2^53
        {Variant(-9223372036854775808.0), -9223372036854775808.0},
        {Variant(4.0f), 4.0},
        {Variant(-0.0f), -0.0},
    };
    for (const auto& c : cases) {
        bool ok = false;
        // Wrapping the real in a list puts a bracket right behind the number, so the reader has to
        // find where the number ends by itself.
        const String text = VariantToJsonText(Variant(VariantArray{c.value}), &ok);
        ASSERT_TRUE(ok) << c.want;
        const Variant back = ParseVariantText(text, &ok);
        ASSERT_TRUE(ok) << text.toUtf8();
        // This refers into back, which must stay alive and unchanged for the checks that follow.
        const Variant& element = back.asArray()->at(0);
        EXPECT_EQ(element.kind(), VariantKind::Double) << text.toUtf8();
        EXPECT_EQ(element.toDouble(), c.want) << text.toUtf8();
        // -0.0 == 0.0 holds, so the comparison above cannot notice a lost minus sign; signbit can.
        EXPECT_EQ(std::signbit(element.toDouble()), std::signbit(c.want)) << text.toUtf8();
        EXPECT_EQ(VariantToJsonText(back), text);
    }

    // The counterpart of the rows above: without a point, digits become UInt64, both as the whole
    // text and inside a list. That is why the writer has to put ".0" behind a whole real.
    for (const wchar_t* const digits : {L"5", L"[5]"}) {
        const Variant read = ParseVariantText(digits);
        const Variant& number = read.kind() == VariantKind::Array ? read.asArray()->at(0) : read;
        EXPECT_EQ(number.kind(), VariantKind::UInt64) << String(digits).toUtf8();
        EXPECT_EQ(number, Variant(std::uint64_t{5})) << String(digits).toUtf8();
    }
}

TEST(VariantJsonWriter, UnwritableValueFailsTheWholeText)
{
    // Only the address is used, to have a pointer value that has no text form.
    int object = 0;
    // The rows cover a refused value at the top, behind a good entry in a map, and two lists deep.
    // In the map, "a" sorts before "z", so the refusal comes after a writable entry and the result
    // must still be empty, not a cut-off text.
    const Variant cases[] = {
        Variant(NamedIcon()),
        Variant::fromPointer(&object),
        Variant(wxBitmap()),
        Variant(wxFont(wxFontInfo(10))),
        Variant(VariantMap{{L"a", 1}, {L"z", Variant(NamedIcon())}}),
        Variant(VariantArray{1, Variant(VariantArray{Variant::fromPointer(&object)})}),
        nestedArrays(65),                                       // a reader stops at 64
    };
    for (const auto& value : cases) {
        bool ok = true;
        EXPECT_EQ(VariantToJsonText(value, &ok), L"");
        EXPECT_FALSE(ok);
    }
}

TEST(VariantJsonWriter, HexTextEscapes)
{
    // The border lies between 127, copied as it is, and 128, escaped. Characters above U+FFFF
    // become two escapes: U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give D83D and
    // lower ten bits 0x200 give DE00. Hex digits are written in upper case. The row that starts
    // with a zero character needs its explicit length.
    const struct Case { String text; const wchar_t* want; } cases[] = {
        {L"plain ~", L"plain ~"},
        {L"\"\\", L"\\\"\\\\"},
        {L"\t\n\r", L"\\t\\n\\r"},
        {String(L"\0\x01\x1F", 3), L"\\u0000\\u0001\\u001F"},
        {L"\x7F", L"\x7F"},                                      // 127 is copied
        {L"\x80\u00E9\u20AC", L"\\u0080\\u00E9\\u20AC"},
        {L"\U0001F600", L"\\uD83D\\uDE00"},
        {L"\U0010FFFF", L"\\uDBFF\\uDFFF"},
        {L"/", L"/"},
        {L"\b", L"\\u0008"},                 // no short forms beyond \t \n \r
        {L"\f", L"\\u000C"},
        {L"\x1B", L"\\u001B"},
        {L" ", L" "},
        {L"\x9F", L"\\u009F"},
        {L"\u00FF", L"\\u00FF"},
        {L"\uFFFF", L"\\uFFFF"},
        {L"\uFFFE", L"\\uFFFE"},
        {L"\U00010000", L"\\uD800\\uDC00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::toHexText(c.text), String(c.want)) << c.text.toUtf8();
}

TEST(VariantJsonReader, ScalarsByTheirText)
{
    // The text alone picks the kind. Without a minus an integer is UInt64; with one it is Int32 if
    // it fits, else Int64, so -2147483648 is Int32 and -2147483649 is Int64, and "-0" is an Int32
    // zero. A fraction makes a Double. Integers too large for 64 bits stop at the limit instead of
    // failing, while an exponent that is too large gives infinity and one that is too small gives
    // zero.
    const struct Case { const wchar_t* text; Variant want; int line; } cases[] = {
        {L"-5", Variant(std::int32_t{-5}), __LINE__},
        {L"5", Variant(std::uint64_t{5}), __LINE__},
        {L"0", Variant(std::uint64_t{0}), __LINE__},
        {L"-0", Variant(std::int32_t{0}), __LINE__},
        {L"-2147483648", Variant(std::int32_t{-2147483647 - 1}), __LINE__},
        {L"-2147483649", Variant(std::int64_t{-2147483649}), __LINE__},
        {L"-9223372036854775808", Variant(std::numeric_limits<std::int64_t>::min()), __LINE__},
        {L"-9223372036854775809", Variant(std::numeric_limits<std::int64_t>::min()), __LINE__},   // saturates
        {L"18446744073709551615", Variant(std::numeric_limits<std::uint64_t>::max()), __LINE__},
        {L"99999999999999999999", Variant(std::numeric_limits<std::uint64_t>::max()), __LINE__},
        {L"0x1F", Variant(std::uint64_t{31}), __LINE__},
        {L"0x1E", Variant(std::uint64_t{30}), __LINE__},           // an "E" among hex digits is no exponent
        {L"-0x10", Variant(std::int32_t{-16}), __LINE__},
        {L"0x", Variant(std::uint64_t{0}), __LINE__},
        {L"1.5", Variant(1.5), __LINE__},
        {L"-0.25", Variant(-0.25), __LINE__},
        {L"1.5e3", Variant(1500.0), __LINE__},
        {L"2.5E-1", Variant(0.25), __LINE__},
        {L"1.0e999", Variant(Inf), __LINE__},
        {L"1.0e-999", Variant(0.0), __LINE__},
        {L"1.00000000000000000000000000000000000000000000000000000000000000000000e2", Variant(100.0), __LINE__},
        {L"true", Variant(true), __LINE__},
        {L" false ", Variant(false), __LINE__},
        {L"null", Variant(), __LINE__},
        {L"\"a\\u00e9\\t\"", Variant(L"a\u00E9\t"), __LINE__},
        {L"\"\\ud83d\\ude00\"", Variant(L"\U0001F600"), __LINE__},
        {L"\"\\ud83d\"", Variant(L"\uFFFD"), __LINE__},             // a lone surrogate
        {L"\"\\ude00x\"", Variant(L"\uFFFDx"), __LINE__},
        {L"\"\u00E9\U0001F600\"", Variant(L"\u00E9\U0001F600"), __LINE__},   // written directly
        {L"\"a\\/b\"", Variant(L"a/b"), __LINE__},
        {L"/* c */ 7 // d", Variant(std::uint64_t{7}), __LINE__},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const Variant got = ParseVariantText(c.text, &ok);
        EXPECT_TRUE(ok) << "line " << c.line;
        // Checked apart from the value, because a number of another kind could still compare
        // equal.
        EXPECT_EQ(got.kind(), c.want.kind()) << "line " << c.line;
        EXPECT_EQ(got, c.want) << "line " << c.line;
    }
}

// Applies the same choice of kinds to map members; -3000000000 lies below the Int32 minimum of
// -2147483648 and so becomes Int64.
TEST(VariantJsonReader, NumberKindsInAMap)
{
    bool ok = false;
    const Variant got = ParseVariantText(L"{\"x\":-5,\"y\":5,\"z\":1.5,\"w\":-3000000000}", &ok);
    ASSERT_TRUE(ok);
    const VariantMap* map = got.asMap();
    // An ASSERT, since the lines below dereference the pointer and a failed EXPECT would carry on
    // into them.
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->size(), 4u);
    EXPECT_EQ(map->at(L"x").kind(), VariantKind::Int32);
    EXPECT_EQ(map->at(L"x").toInt32(), -5);
    EXPECT_EQ(map->at(L"y").kind(), VariantKind::UInt64);
    EXPECT_EQ(map->at(L"y").toUInt64(), 5u);
    EXPECT_EQ(map->at(L"z").kind(), VariantKind::Double);
    EXPECT_EQ(map->at(L"z").toDouble(), 1.5);
    EXPECT_EQ(map->at(L"w").kind(), VariantKind::Int64);
    EXPECT_EQ(map->at(L"w").toInt64(), -3000000000);
}

TEST(VariantJsonReader, Structures)
{
    bool ok = false;
    const Variant nested = ParseVariantText(L"[1,[2]]", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(nested.kind(), VariantKind::Array);
    const VariantArray& outer = *nested.asArray();
    ASSERT_EQ(outer.size(), 2u);
    ASSERT_EQ(outer[1].kind(), VariantKind::Array);
    EXPECT_EQ(outer[1].asArray()->at(0).kind(), VariantKind::UInt64);
    EXPECT_EQ(outer[1].asArray()->at(0).toUInt64(), 2u);

    // Relaxed forms; a repeated key keeps its last value.
    const Variant relaxed = ParseVariantText(L"{a: {b: [true, {}]}, \"a\": [[], null], c_2 : \"x\",}", &ok);
    // The text used bare keys, a blank before a colon and a comma before the closing brace, all of
    // which pass in an object. The comma is not accepted before a closing square bracket, as
    // MalformedTextFails shows.
    ASSERT_TRUE(ok);
    // The first value of "a", a whole map with a list in it, is gone without trace; nothing of it
    // is merged into the second one.
    EXPECT_EQ(relaxed.toString(), L"{\"a\":[[],null],\"c_2\":\"x\"}");
}

TEST(VariantJsonReader, SixtyFourLevelsOfNesting)
{
    bool ok = false;
    // Depth counts open containers, so 64 brackets in a row reach the limit exactly and the
    // innermost list is empty.
    const Variant deepest = ParseVariantText(String(std::wstring(64, L'[') + std::wstring(64, L']')), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(deepest, nestedArrays(64));

    Variant target;
    const auto status = scan(String(std::wstring(65, L'[') + std::wstring(65, L']')), target);
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.column, 65);                               // the 65th opening bracket

    // What the writer accepts, the reader reads back.
    bool written = false;
    // Writer and reader must keep the same limit. If the writer allowed more, it could produce
    // text that cannot be read again.
    const String text = VariantToJsonText(nestedArrays(64), &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(ParseVariantText(text, &ok), nestedArrays(64));
    EXPECT_TRUE(ok);
}

TEST(VariantJsonText, StringReadsBackEqual)
{
    // Three parts of 4, 300 and 9 characters. The last needs its explicit length because it
    // contains a zero, which would otherwise end it before "end". U+1F600 counts as one character,
    // which relies on a wchar_t wide enough for a whole code point.
    const String text = String(L"\tA\u00E9\U0001F600") + String(300, L'x') + String(L"\"\\\n\r\x01\0end", 9);
    bool ok = false;
    const String json = VariantToJsonText(Variant(VariantMap{{L"s", Variant(text)}}), &ok);
    ASSERT_TRUE(ok);
    // These searches look at the written text itself. Reading back equal would not show whether a
    // character was escaped or written directly, since the reader takes both.
    EXPECT_NE(json.find(L"\\t"), String::npos);
    EXPECT_NE(json.find(L"\\u00E9"), String::npos);
    EXPECT_NE(json.find(L"\\uD83D\\uDE00"), String::npos);
    EXPECT_EQ(json.find(L"\u00E9"), String::npos);              // nothing above 127 goes out raw

    const Variant back = ParseVariantText(json, &ok);
    ASSERT_TRUE(ok);
    const Variant& s = back.asMap()->at(L"s");
    EXPECT_EQ(s.kind(), VariantKind::String);
    EXPECT_EQ(s.toString(), text);
    EXPECT_EQ(s.toString().length(), 4u + 300u + 9u);
}

// What comes back from the text, by kind: 64-bit integers, colours and bytes as texts, Hex
// as an unsigned number, non-finite doubles as texts that still read as numbers.
TEST(VariantJsonText, RoundTripKinds)
{
    // The back column is the kind after reading, which often differs from the kind written.
    // Infinity, for one, returns as a String.
    const struct Case { Variant value; VariantKind back; int line; } cases[] = {
        {Variant(VariantMap{{L"n", std::int64_t{5}}}), VariantKind::Map, __LINE__},
        {Variant(std::int64_t{-3000000000}), VariantKind::String, __LINE__},
        {Variant(std::uint64_t{5}), VariantKind::String, __LINE__},
        {colour(0xFF0000FF), VariantKind::String, __LINE__},
        {Variant(kelm::VariantBytes{'a', 'b'}), VariantKind::String, __LINE__},
        {Variant(std::int32_t{-5}), VariantKind::Int32, __LINE__},
        {Variant(true), VariantKind::Bool, __LINE__},
        {Variant(0.5), VariantKind::Double, __LINE__},
        {Variant(1e20), VariantKind::Double, __LINE__},
        {Variant(-1e-7), VariantKind::Double, __LINE__},
        {Variant(Inf), VariantKind::String, __LINE__},
        {Variant(), VariantKind::Empty, __LINE__},
        {Variant(VariantArray{Variant(VariantMap{{L"\u00E9", Variant(VariantArray{})}}), Variant(L"")}),
         VariantKind::Array, __LINE__},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const String text = VariantToJsonText(c.value, &ok);
        ASSERT_TRUE(ok) << "line " << c.line;
        const Variant back = ParseVariantText(text, &ok);
        EXPECT_TRUE(ok) << "line " << c.line << " " << text.toUtf8();
        EXPECT_EQ(back.kind(), c.back) << "line " << c.line;
        // Holds even where the kind changed, because equality compares across kinds: the text
        // "-3000000000" equals the Int64 it came from.
        EXPECT_EQ(back, c.value) << "line " << c.line << " " << text.toUtf8();
    }

    // The flag argument is optional. Looking inside the map shows the member's own kind, which the
    // table above leaves out by checking just the outer kind.
    const Variant map = ParseVariantText(VariantToJsonText(Variant(VariantMap{{L"n", std::int64_t{5}}})));
    EXPECT_EQ(map.asMap()->at(L"n").kind(), VariantKind::String);
    EXPECT_EQ(map.asMap()->at(L"n").toString(), L"5");

    const Variant nan = ParseVariantText(VariantToJsonText(Variant(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(nan.toDouble()));

    // 0x1E is chosen for its last digit: taken as an exponent mark, the E would spoil the number.
    const Variant hex = ParseVariantText(VariantToJsonText(Variant(HexWord{0x1E})));
    EXPECT_EQ(hex.kind(), VariantKind::UInt64);
    EXPECT_EQ(hex.toUInt64(), 0x1Eu);
}

TEST(VariantJsonText, CharactersWithoutUtf16Form)
{
    // A lone surrogate unit and a value beyond U+10FFFF come back as U+FFFD.
    const String odd(L"\xD800-\x110000", 3);
    // The two bad characters are replaced at different moments. The writer still emits the lone
    // surrogate as its own escape and the reader turns that into U+FFFD, while the value beyond
    // the Unicode range is replaced on writing.
    EXPECT_EQ(kelm::toHexText(odd), L"\\uD800-\\uFFFD");
    EXPECT_EQ(ParseVariantText(VariantToJsonText(Variant(odd))).toString(), L"\uFFFD-\uFFFD");
    // The same lone unit placed raw between quotes, with no escape involved, is replaced as well.
    EXPECT_EQ(ParseVariantText(String(L"\"\xD800\"", 3)).toString(), L"\uFFFD");   // written directly
}

// Every character there is, in values and in keys: the text written holds only printable
// ASCII and reads back to the same characters.
TEST(VariantJsonText, EveryCharacterRoundTripsAsPrintableAscii)
{
    std::wstring all;
    // Surrogates are left out because alone they do not come back as themselves. That leaves
    // 0x110000 - 0x800 = 1,112,064 characters, beginning with zero.
    for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code < 0xD800 || code > 0xDFFF)
            all += static_cast<wchar_t>(code);
    }
    const String text(all);
    // The key takes the first 12,288 characters, which covers the control characters, the quote,
    // the backslash and the border at 128.
    const String key(all.substr(0, 0x3000));
    bool ok = false;
    const String json = VariantToJsonText(Variant(VariantMap{{key, Variant(VariantArray{Variant(text)})}}), &ok);
    ASSERT_TRUE(ok);
    // ASSERT stops at the first bad character; with a text of this size EXPECT could print a
    // message for a million of them. 127 is allowed because the writer copies it.
    for (const wchar_t ch : json.ToStdWstring())
        ASSERT_TRUE(ch >= 32 && ch <= 127) << "character " << static_cast<std::uint32_t>(ch) << " written raw";

    const Variant back = ParseVariantText(json, &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(back.asMap(), nullptr);
    // Must hold before begin() is dereferenced below.
    ASSERT_EQ(back.asMap()->size(), 1u);
    EXPECT_EQ(back.asMap()->begin()->first, key);
    const Variant& element = back.asMap()->begin()->second.asArray()->at(0);
    EXPECT_EQ(element.kind(), VariantKind::String);
    EXPECT_EQ(element.toString().length(), text.length());
    EXPECT_EQ(element.toString(), text);
}

// Non-finite values go out quoted so the reader takes them; they must come back as the same
// non-finite number. The NaN that arithmetic produces on this processor has its sign bit set.
TEST(VariantJsonText, NonFiniteValuesReadBackAsNumbers)
{
    // volatile keeps the compiler from working out 0/0 beforehand, so the division runs on the
    // processor and yields the NaN that real arithmetic would.
    volatile double zero = 0.0;
    const double computedNaN = zero / zero;
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case { const char* name; Variant value; } cases[] = {
        {"quiet NaN", Variant(std::numeric_limits<double>::quiet_NaN())},
        {"NaN from 0/0", Variant(computedNaN)},
        {"NaN from 0/0 as float", Variant(static_cast<float>(computedNaN))},
        {"-NaN", Variant(-std::numeric_limits<double>::quiet_NaN())},
        {"inf", Variant(inf)},
        {"-inf", Variant(-inf)},
        {"-inf as float", Variant(-std::numeric_limits<float>::infinity())},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const String json = VariantToJsonText(Variant(VariantArray{c.value}), &ok);
        ASSERT_TRUE(ok) << c.name;
        const Variant back = ParseVariantText(json, &ok);
        ASSERT_TRUE(ok) << c.name << " " << json.toUtf8();
        bool read = false;
        // The element is a text by now. The read flag tells a successful conversion apart from a
        // failed one, which the returned number alone might not.
        const double number = back.asArray()->at(0).toDouble(&read);
        EXPECT_TRUE(read) << c.name << " written as " << json.toUtf8();
        const double original = c.value.toDouble();
        // NaN needs its own branch since it equals nothing. For the infinities plain equality is
        // enough and also catches a lost minus sign.
        if (std::isnan(original)) {
            EXPECT_TRUE(std::isnan(number)) << c.name << " written as " << json.toUtf8();
        } else {
            EXPECT_EQ(number, original) << c.name << " written as " << json.toUtf8();
        }
    }
}

// Random nested values of the kinds the text carries: each writes, reads back as one whole
// value, and equals what was written (64-bit integers, colours and bytes return as texts that
// equal them). Blanks and comments between the tokens change nothing.
TEST(VariantJsonText, RandomNestedValuesRoundTripWithBlanksAndComments)
{
    // A fixed seed starts the generator from the same state in every run, so a failure can be
    // reproduced.
    std::mt19937 random(4142);
    // Gives a number from 0 to count - 1, so count must be at least 1.
    const std::function<int(int)> pick = [&random](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    // Awkward texts on purpose: one ends in a backslash, so its written form has an escaped
    // backslash right before the closing quote; one holds a zero character; one looks like a
    // comment but must survive as text.
    const String texts[] = {L"", L"plain", L"\t\"q\"\\", L"\u00E9\u4E2D\U0001F600", String(L"nul\0in", 6), L"/*x*/"};
    // A std::function and not auto, because the lambda calls itself by this name.
    std::function<Variant(int)> make = [&](int depth) -> Variant {
        // Cases 0 to 10 are plain values, 11 and 12 are containers. Depth 0 draws 11 or 12, so the
        // top is a container; beyond depth 5 the draw stays within 0 to 10, which ends the
        // recursion. Containers thus nest six deep at most, far from the limit of 64.
        switch (depth == 0 ? 11 + pick(2) : depth > 5 ? pick(11) : pick(13)) {
        case 0: return Variant();
        case 1: return Variant(pick(2) == 0);
        case 2: return Variant(static_cast<std::int32_t>(random()));
        case 3: return Variant(static_cast<std::uint32_t>(random()));
        // One draw gives 32 bits, so two are joined to reach values over the full 64-bit range,
        // negative ones included.
        case 4: return Variant(static_cast<std::int64_t>((std::uint64_t{random()} << 32) | random()));
        case 5: return Variant((std::uint64_t{random()} << 32) | random());
        // Quarters from -250.0 to 249.75, which binary floating point holds exactly, so the
        // comparison after reading can ask for equality.
        case 6: return Variant((pick(2000) - 1000) / 4.0);   // few digits: the text keeps six
        case 7: return Variant(static_cast<float>(pick(1000)) / 8.0f);
        case 8: return colour(static_cast<std::uint32_t>(random()));
        case 9: return Variant(texts[pick(static_cast<int>(std::size(texts)))]);
        case 10: return Variant::fromUtf8("\xE2\x82\xAC" + std::to_string(pick(100)));
        case 11: {
            VariantMap map;
            // Keys are one of six texts plus a digit from 0 to 2. Two rounds may hit the same key,
            // and the later value then replaces the earlier, so the map can end up with fewer than
            // n entries.
            for (int n = pick(5); n > 0; --n)
                map[texts[pick(static_cast<int>(std::size(texts)))] + String::number(pick(3))] = make(depth + 1);
            return Variant(map);
        }
        default: {
            VariantArray array;
            for (int n = pick(5); n > 0; --n)
                array.push_back(make(depth + 1));
            return Variant(array);
        }
        }
    };
    for (int i = 0; i < 300; ++i) {
        const Variant value = make(0);
        bool ok = false;
        const String json = VariantToJsonText(value, &ok);
        ASSERT_TRUE(ok) << ::testing::PrintToString(value);
        const Variant back = ParseVariantText(json, &ok);
        EXPECT_TRUE(ok) << json.toUtf8();
        // Compares with the value and not with its text, relying on equality across kinds for the
        // integers, colours and bytes that return as texts.
        EXPECT_EQ(back, value) << json.toUtf8();

        // Starts from the compact text just checked, so a failure below can be put down to the
        // inserted blanks and comments.
        const String spaced(withBlanksAndComments(json.ToStdWstring(), pick));
        const Variant spacedBack = ParseVariantText(spaced, &ok);
        EXPECT_TRUE(ok) << spaced.toUtf8();
        EXPECT_EQ(spacedBack, value) << spaced.toUtf8();
    }
}

// 64 open containers are the limit in both directions, counted along one path only.
TEST(VariantJsonText, SixtyFourLevelsAlongOnePathBothWays)
{
    enum Shape { Maps, Alternating };
    // Builds exactly depth containers, the innermost being the list around "leaf", which is why
    // the loop starts at 1. For Alternating, odd levels add a list and even ones a map: depth 3
    // gives {"k":[["leaf"]]}.
    const auto nest = [](Shape shape, int depth) {
        Variant value(VariantArray{Variant(L"leaf")});
        for (int level = 1; level < depth; ++level) {
            if (shape == Maps || level % 2 == 0)
                value = Variant(VariantMap{{L"k", value}});
            else
                value = Variant(VariantArray{value});
        }
        return value;
    };
    for (const Shape shape : {Maps, Alternating}) {
        bool ok = false;
        const String deepest = VariantToJsonText(nest(shape, 64), &ok);
        EXPECT_TRUE(ok) << shape;
        EXPECT_EQ(ParseVariantText(deepest, &ok), nest(shape, 64)) << shape;
        EXPECT_TRUE(ok) << shape;

        // Set back to true so that the refusal of the 65th level has to clear it.
        ok = true;
        EXPECT_EQ(VariantToJsonText(nest(shape, 65), &ok), L"") << shape;
        EXPECT_FALSE(ok) << shape;
    }

    // Many siblings at the deepest level do not add to the depth.
    VariantArray wide(200, Variant(nest(Maps, 63)));
    // The list adds one level to the 63 of its members, which makes 64. If closing a container did
    // not lower the count, the second of the 200 members would already exceed the limit.
    bool ok = false;
    const String wideText = VariantToJsonText(Variant(wide), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ParseVariantText(wideText, &ok), Variant(wide));
    EXPECT_TRUE(ok);

    // Reading: 64 nested objects pass, the 65th opening brace stops the text where it stands.
    const struct Case { int depth; int status; int column; } reads[] = {{64, 0, 64 * 5 + 1 + 64}, {65, 1, 64 * 5 + 1}};
    // One opening piece {"k": is five characters. With 64 of them the scan ends on the last brace,
    // at 64 * 5 + 1 + 64 = 385; with 65 it stops on the 65th opening brace, at 64 * 5 + 1 = 321.
    for (const auto& c : reads) {
        const String text(repeat(L"{\"k\":", c.depth) + L"1" + repeat(L"}", c.depth));
        Variant target;
        const auto status = scan(text, target);
        EXPECT_EQ(status.status, c.status) << c.depth;
        EXPECT_EQ(status.line, 1) << c.depth;
        EXPECT_EQ(status.column, c.column) << c.depth;
    }
}

TEST(VariantJsonText, LongTextsListsAndNumberTexts)
{
    // A long text value and a long key.
    const String longText(std::wstring(1 << 18, L'\u00E9') + L"end");
    const String longKey(std::wstring(100000, L'k'));
    bool ok = false;
    const Variant big(VariantMap{{longKey, Variant(longText)}});
    const String json = VariantToJsonText(big, &ok);
    ASSERT_TRUE(ok);
    // Each U+00E9 grows to a six-character escape. The 10 is made of two braces, four quotes and a
    // colon, plus the three letters of "end".
    EXPECT_EQ(json.length(), longKey.length() + 6 * (std::size_t{1} << 18) + 10);
    EXPECT_EQ(ParseVariantText(json, &ok), big);
    EXPECT_TRUE(ok);

    // A long list, written and read.
    VariantArray list;
    // Even entries are written as bare digits and read back as UInt64, odd ones are texts of
    // digits. Mixing them shows that neither form disturbs its neighbours over a long list.
    for (std::int32_t i = 0; i < 100000; ++i)
        list.emplace_back(i % 2 == 0 ? Variant(i) : Variant(String::number(i)));
    const Variant longList(list);
    EXPECT_EQ(ParseVariantText(VariantToJsonText(longList), &ok), longList);
    EXPECT_TRUE(ok);

    // Number texts far longer than any width.
    const struct Case { std::wstring text; Variant want; } numbers[] = {
        {std::wstring(5000, L'9'), Variant(U64Max)},
        {L"-" + std::wstring(5000, L'9'), Variant(I64Min)},
        {L"0." + std::wstring(5000, L'0') + L"1", Variant(0.0)},
        {L"1" + std::wstring(400, L'0') + L".0", Variant(std::numeric_limits<double>::infinity())},
        {L"0x" + std::wstring(5000, L'0') + L"1F", Variant(std::uint64_t{31})},
        {L"0." + std::wstring(5000, L'3'), Variant(1.0 / 3.0)},
    };
    // Length alone is no error. The nines stop at the 64-bit limits, a 1 with 400 zeros passes the
    // range of a double and becomes infinity, leading zeros leave 0x1F at 31, and a long run of
    // threes gives the double nearest to one third.
    for (const auto& c : numbers) {
        const Variant value = ParseVariantText(c.text, &ok);
        EXPECT_TRUE(ok) << c.text.size();
        EXPECT_EQ(value.kind(), c.want.kind()) << c.text.size();
        EXPECT_EQ(value, c.want) << c.text.size();
    }
}

TEST(VariantJsonReader, MalformedTextFails)
{
    // Several rows sit right beside an accepted form: 1e5 fails where 1.5e3 passes because an
    // exponent needs a fraction before it, 01 fails for its leading zero, and {,} fails although a
    // comma after a member is fine. The last row has an explicit length so that its zero character
    // reaches the reader.
    const String cases[] = {
        L"", L" ", L"\n", L"// only a comment", L"/* open", L"{", L"[", L"[1", L"{\"a\":1", L"{\"a\"", L"{\"a\":",
        L"\"abc", L"\"abc\\", L"\"\\u12", L"[1,]", L"[,1]", L"{,}", L"{\"a\":}", L"{1:2}", L"{\"a\" 1}", L"[1 2]",
        L"1 2", L"1,", L"1,2", L"[}", L"{]", L"]", L"}", L"[1]]", L"{}}", L"nul", L"tru", L"fals", L"nulll", L"-",
        L"--1", L"+1", L"01", L"1e5", L"1.5e", L"1.5e-x", L".5", L"0x1G", L"\"\\q\"", L"'a'", L"{a-b:1}", L"{\"a\"::1}",
        L"\u00E9", L"[\u00E9]", L"[1]x", L"[1] /", L"{\"a\":1}, b: 2", L"\x01", String(L"[\0]", 3),
    };
    for (const String& text : cases) {
        bool ok = true;
        // The returned value is ignored here; what a failed text leaves behind is checked in
        // FailedTextKeepsWhatWasBuilt.
        ParseVariantText(text, &ok);
        EXPECT_FALSE(ok) << text.toUtf8();
    }
}

TEST(VariantJsonReader, StopPosition)
{
    // Lines count from 1, and column 0 means that nothing on the line has been read, as for an
    // empty text. The complete member is separate from the status: "[1] x" fails, yet its top
    // value was finished. In the row with the stray b, the comma behind the object is passed over
    // and the scan stops at the key, column 10.
    const struct Case {
        const wchar_t* text;
        int status;
        int line;
        int column;
        bool complete;
    } cases[] = {
        {L"[1]", 0, 1, 3, true},
        {L"[1,\n2,]", 1, 2, 3, false},
        {L"{\"\u00E9\": x}", 1, 1, 7, false},              // characters, not UTF-8 bytes
        {L"[\r\n  x", 1, 2, 3, false},                     // CR is no column
        {L"[1", 1, 1, 2, false},                           // the end came too early
        {L"\n\n", 1, 3, 0, false},
        {L"[1] x", 1, 1, 5, true},
        {L"{\"a\":1}, b: 2", 1, 1, 10, true},              // a key outside any object
        {L"", 1, 1, 0, false},
    };
    for (const auto& c : cases) {
        Variant target;
        const auto status = scan(c.text, target);
        EXPECT_EQ(status.status, c.status) << String(c.text).toUtf8();
        EXPECT_EQ(status.line, c.line) << String(c.text).toUtf8();
        EXPECT_EQ(status.column, c.column) << String(c.text).toUtf8();
        EXPECT_EQ(status.valueComplete, c.complete) << String(c.text).toUtf8();
    }
}

TEST(VariantJsonReader, FailedTextKeepsWhatWasBuilt)
{
    bool ok = true;
    const Variant partial = ParseVariantText(L"{\"a\":1,\"b\":[2,", &ok);
    EXPECT_FALSE(ok);
    // The inner list was still open when the text ended, yet it is kept with its one element. The
    // numbers show in quotes because they were read as UInt64, and toString() quotes 64-bit
    // integers.
    EXPECT_EQ(partial.toString(), L"{\"a\":\"1\",\"b\":[\"2\"]}");
}

TEST(VariantJsonReader, ParseVariantMap)
{
    // parseVariantMap asks less than ParseVariantText: it succeeds once a map at the top is
    // finished, even if the rest of the text is bad. When it fails, the map is empty and holds no
    // partial content. In the expected texts 1 is quoted, being UInt64, while -1 is Int32 and
    // stays bare.
    const struct Case { const wchar_t* text; bool ok; const wchar_t* map; } cases[] = {
        {L"{\"a\":1,\"b\":{}}", true, L"{\"a\":\"1\",\"b\":{}}"},
        {L"{}", true, L"{}"},
        {L"{\"a\":1} trailing", true, L"{\"a\":\"1\"}"},      // the map was finished before the error
        {L"{\"a\":-1}{\"b\":2}", true, L"{\"a\":-1}"},
        {L"{\"a\":-1}]", true, L"{\"a\":-1}"},
        {L" /* lead */ {\"a\":-1} // tail", true, L"{\"a\":-1}"},
        {L"{\"a\":1,\"b\":", false, L"{}"},                    // never finished
        {L"{\"a\":[1,2}", false, L"{}"},
        {L"{\"a\":{\"b\":1}", false, L"{}"},
        {L"[1]", false, L"{}"},                                 // no map at the top
        {L"[]", false, L"{}"},
        {L"[{\"a\":1}]", false, L"{}"},
        {L"1", false, L"{}"},
        {L"-1", false, L"{}"},
        {L"1.5", false, L"{}"},
        {L"0x10", false, L"{}"},
        {L"null", false, L"{}"},
        {L"true", false, L"{}"},
        {L"\"{}\"", false, L"{}"},
        {L"garbage", false, L"{}"},
        {L"", false, L"{}"},
    };
    for (const auto& c : cases) {
        // Seeded with the opposite of the expected answer, so both outcomes have to be set by the
        // call.
        bool ok = !c.ok;
        const VariantMap map = kelm::parseVariantMap(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << String(c.text).toUtf8();
        EXPECT_EQ(Variant(map).toString(), String(c.map)) << String(c.text).toUtf8();
    }
}

// Every proper prefix of an object is unfinished; no prefix may pass as a whole value.
TEST(VariantJsonReader, EveryPrefixOfAnObjectFails)
{
    // Holds a sample of most token kinds, so the cuts fall inside numbers, an escape, words, a
    // bare key and a hex number as well as between tokens.
    const std::wstring text = L"{\"a\":[1,-2,3.5,\"t\\u00E9xt\",{\"b\":null}],c:true,\"d\":0x1F}";
    // Runs from the empty text to the text without its last brace; the full text is checked after
    // the loop.
    for (std::size_t length = 0; length < text.size(); ++length) {
        bool ok = true;
        ParseVariantText(String(text.substr(0, length)), &ok);
        EXPECT_FALSE(ok) << length;
    }
    bool ok = false;
    // The hex number comes back as "31": it was read as a UInt64, which forgets the notation and
    // is written in decimal and quoted.
    EXPECT_EQ(ParseVariantText(String(text), &ok).toString(),
              L"{\"a\":[\"1\",-2,3.5,\"t\\u00E9xt\",{\"b\":null}],\"c\":true,\"d\":\"31\"}");
    EXPECT_TRUE(ok);
}

// Texts assembled from random JSON fragments: reading never crashes, and whatever reads as a
// whole value can be written and read again.
TEST(VariantJsonReader, RandomFragments)
{
    const wchar_t* fragments[] = {
        L"{", L"}", L"[", L"]", L":", L",", L"\"", L"\\", L"\\u", L"D83D", L"a", L"1", L"-", L".", L"e", L"0x",
        L"true", L"null", L" ", L"\n", L"/", L"*", L"\u00E9", L"\U0001F600", L"\"k\":", L"9999999999999999999999",
    };
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
    // At most 40 pieces with at most one opening bracket each cannot reach the nesting limit of
    // 64, so the writer has no reason of depth to refuse an accepted value.
    std::uniform_int_distribution<int> length(1, 40);
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        std::wstring text;
        for (int n = length(random); n > 0; --n)
            text += fragments[pick(random)];
        bool ok = false;
        const Variant value = ParseVariantText(String(text), &ok);
        if (!ok)
            continue;
        ++accepted;
        bool written = false;
        const String again = VariantToJsonText(value, &written);
        EXPECT_TRUE(written) << String(text).toUtf8();
        // Checks that the rewritten text can be read, without comparing the two values.
        ParseVariantText(again, &ok);
        EXPECT_TRUE(ok) << again.toUtf8();
    }
    // Guards against an empty success: if every random text were rejected, the checks inside the
    // loop would never run.
    EXPECT_GT(accepted, 0);
}

// Surrogate escapes in any order: a pair joins, anything alone becomes U+FFFD and the
// character after it survives.
TEST(VariantJsonReader, SurrogateEscapesJoinInPairsElseBecomeReplacements)
{
    // A high half waits for the very next escape. In D800 D800 DC00 the second high half cannot
    // complete the first, so the first becomes U+FFFD and the second joins with DC00 to U+10000.
    // An escaped quote after a lone half must still count as a character and not end the text.
    const struct Case { const wchar_t* text; String want; } cases[] = {
        {L"\"\\uD800\\uDC00\"", L"\U00010000"},
        {L"\"\\uDBFF\\uDFFF\"", L"\U0010FFFF"},
        {L"\"\\ud83d\\uDE00\"", L"\U0001F600"},                      // digits of either case
        {L"\"\\uD800\\uD800\\uDC00\"", L"\uFFFD\U00010000"},         // the first high has no partner
        {L"\"\\uD800\\u0041\"", L"\uFFFDA"},
        {L"\"\\uD800A\"", L"\uFFFDA"},
        {L"\"\\uD800\\n\"", L"\uFFFD\n"},
        {L"\"\\uD800\\\"\"", L"\uFFFD\""},
        {L"\"\\uDC00\\uD800\"", L"\uFFFD\uFFFD"},                    // wrong order: two lone halves
        {L"\"a\\uDFFF\"", L"a\uFFFD"},
        {L"\"\\uFFFF\\u0000\"", String(L"\uFFFF\0", 2)},
        {L"\"\\b\\f\\/\"", L"\b\f/"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const Variant value = ParseVariantText(c.text, &ok);
        EXPECT_TRUE(ok) << String(c.text).toUtf8();
        EXPECT_EQ(value.toString(), c.want) << String(c.text).toUtf8();

        // The same escapes in a key.
        const String asKey = String(L"{") + c.text + L":1}";
        // The row's text brings its own quotes, so it can serve as a key unchanged. Keys have to
        // decode just as values do, or the same name could end up as two entries.
        const VariantMap map = kelm::parseVariantMap(asKey, &ok);
        EXPECT_TRUE(ok) << asKey.toUtf8();
        ASSERT_EQ(map.size(), 1u) << asKey.toUtf8();
        EXPECT_EQ(map.begin()->first, c.want) << asKey.toUtf8();
    }
}

// A repeated key replaces the earlier value, whatever that value was.
TEST(VariantJsonReader, RepeatedKeyReplacesAnyEarlierValue)
{
    // Replacing means no merging: {"x":1} followed by {"y":2} leaves y alone, and a second list
    // does not add to the first. The rows pair maps, lists and plain values as old and new, and
    // the last one repeats the key in a map inside a list.
    const struct Case { const wchar_t* text; const wchar_t* want; } cases[] = {
        {L"{\"a\":1,\"a\":true}", L"{\"a\":true}"},
        {L"{\"a\":{\"x\":1},\"a\":{\"y\":2}}", L"{\"a\":{\"y\":\"2\"}}"},
        {L"{\"a\":{\"x\":1},\"a\":[2]}", L"{\"a\":[\"2\"]}"},
        {L"{\"a\":[1],\"a\":true}", L"{\"a\":true}"},
        {L"{\"a\":[1],\"a\":[2]}", L"{\"a\":[\"2\"]}"},
        {L"{\"a\":[1],\"a\":{\"y\":2}}", L"{\"a\":{\"y\":\"2\"}}"},
        {L"{a:[], b:0, a:null}", L"{\"a\":null,\"b\":\"0\"}"},
        {L"[{\"k\":[[1]],\"k\":-1}]", L"[{\"k\":-1}]"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const Variant value = ParseVariantText(c.text, &ok);
        EXPECT_TRUE(ok) << String(c.text).toUtf8();
        EXPECT_EQ(value.toString(), String(c.want)) << String(c.text).toUtf8();
    }
}

// The target is replaced by the text's value, whatever it held before.
TEST(VariantJsonReader, ScanReplacesWhatTheTargetHeld)
{
    const Variant targets[] = {
        Variant(VariantArray{Variant(L"old")}), Variant(VariantMap{{L"old", 1}}), Variant(L"old"), Variant(7),
    };
    const wchar_t* texts[] = {L"[2,[3]]", L"5", L"{\"a\":[4]}", L"null"};
    for (const Variant& before : targets) {
        for (const wchar_t* text : texts) {
            // A fresh copy for every text, so each scan starts from the old value and not from the
            // result of the scan before.
            Variant target = before;
            const auto status = scan(text, target);
            EXPECT_EQ(status.status, 0) << ::testing::PrintToString(before) << " " << String(text).toUtf8();
            EXPECT_TRUE(status.valueComplete) << ::testing::PrintToString(before) << " " << String(text).toUtf8();
            // Compared with a parse into a new value; anything left over from the old target would
            // make the two texts differ.
            EXPECT_EQ(VariantToJsonText(target), VariantToJsonText(ParseVariantText(text)))
                << ::testing::PrintToString(before) << " " << String(text).toUtf8();
        }
    }
}

TEST(VariantJsonReader, FirstErrorIsReportedAtItsLineAndCharacter)
{
    // The position is that of the character that cannot continue the text, not the start of the
    // token: "tru e" stops at the blank in column 6, behind two blanks and three letters, and 1e5
    // stops at the e. A tab counts as one column. The row's own source line is called sourceLine
    // because line is the expected result.
    const struct Case { const wchar_t* text; int line; int column; int sourceLine; } cases[] = {
        {L"x", 1, 1, __LINE__},
        {L"{\"a\":1,\n\"b\":2,\n\"c\":}", 3, 5, __LINE__},
        {L"[1,\r\n2,\r\n]", 3, 1, __LINE__},                          // CR takes no column
        {L"\r\r\rx", 1, 1, __LINE__},
        {L"/* one\ntwo */ [x]", 2, 9, __LINE__},                    // lines inside a comment count
        {L"// c\n\n  tru e", 3, 6, __LINE__},
        {L"[\"a\nb\" x]", 2, 4, __LINE__},                          // a raw line feed inside a text
        {L"\t\t[", 1, 3, __LINE__},                                 // the end came too early
        {L"[\"\u00E9\U0001F600\", x]", 1, 8, __LINE__},             // one column per character
        {L"{\"k\": [1, 2] ]", 1, 14, __LINE__},
        {L"[1] [2]", 1, 5, __LINE__},
        {L"{\"a\" 1}", 1, 6, __LINE__},
        {L"[1,\n 2,\n 1e5]", 3, 3, __LINE__},
    };
    for (const auto& c : cases) {
        Variant target;
        const auto status = scan(c.text, target);
        EXPECT_EQ(status.status, 1) << "line " << c.sourceLine;
        EXPECT_EQ(status.line, c.line) << "line " << c.sourceLine;
        EXPECT_EQ(status.column, c.column) << "line " << c.sourceLine;
        // The plain entry point has to agree with the scanner that the text is bad.
        bool ok = true;
        ParseVariantText(c.text, &ok);
        EXPECT_FALSE(ok) << "line " << c.sourceLine;
    }
}

// A variant inside a named child element is its text; the element is left in every case.
TEST(VariantArchiveEntry, ChildElementHoldsTheValueText)
{
    const struct Case { Variant value; const wchar_t* element; Variant back; } cases[] = {
        {Variant(std::int32_t{-5}), L"<v>-5</v>", Variant(std::int32_t{-5})},
        {Variant(2.5), L"<v>2.5</v>", Variant(2.5)},
        {Variant(L"\u00E9 a<b"), L"<v>\"\\u00E9 a&lt;b\"</v>", Variant(L"\u00E9 a<b")},
        {Variant(VariantMap{{L"a", true}}), L"<v>{\"a\":true}</v>", Variant(VariantMap{{L"a", true}})},
        {Variant(), L"<v>null</v>", Variant()},
        {Variant(std::int64_t{5}), L"<v>\"5\"</v>", Variant(L"5")},   // 64-bit integers come back as texts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.element).toUtf8());
        kelm::ArchiveXml writer(kelm::Archive::Save);
        writer.beginElement(L"r");
        // serializeChild works in both directions on the same argument, as the source when saving
        // and the target when loading, so it is given a copy that may be changed.
        Variant value = c.value;
        EXPECT_TRUE(writer.serializeChild(L"v", value));
        writer.endElement();
        String text;
        writer.toString(text, false);
        EXPECT_NE(text.find(String(L"<r>") + c.element + L"</r>"), String::npos) << text.toUtf8();

        kelm::ArchiveXml reader(kelm::Archive::Load);
        reader.parse(text);
        reader.beginElement(L"r");
        // Starts with another value, so that a load which stores nothing is noticed, also in the
        // row that expects Empty.
        Variant back(L"old");
        EXPECT_TRUE(reader.serializeChild(L"v", back));
        // A missing child returns false and must leave back as it was, since the comparison below
        // runs after this call. The reader also has to remain inside r for endElement() to match.
        EXPECT_FALSE(reader.serializeChild(L"missing", back));
        reader.endElement();
        EXPECT_EQ(back, c.back);
        EXPECT_EQ(back.kind(), c.back.kind());
    }
}

TEST(VariantArchiveEntry, ValuesWithoutTextAndTextsWithoutValueAreRefused)
{
    kelm::ArchiveXml writer(kelm::Archive::Save);
    writer.beginElement(L"r");
    Variant font(wxFont(wxFontInfo(10)));
    // The message names the kind by its number, so this text changes if the order of the kinds
    // does.
    EXPECT_EQ(testsupport::thrownMessage([&] { writer.serializeChild(L"v", font); }),
              L"Value of kind 20 has no text form to write");
    writer.endElement();

    // An unfinished object, two values in one element and an unknown word. Each is well-formed
    // XML, so parse() accepts it and the refusal comes from the value text.
    for (const wchar_t* text : {L"<r><v>{\"a\":</v></r>", L"<r><v>1 2</v></r>", L"<r><v>nope</v></r>"}) {
        kelm::ArchiveXml reader(kelm::Archive::Load);
        reader.parse(text);
        reader.beginElement(L"r");
        Variant value(7);
        EXPECT_THROW(reader.serializeChild(L"v", value), kelm::ArchiveException) << String(text).toUtf8();
        // A refused text must not leave a half-read value behind, unlike ParseVariantText, which
        // hands back what it had built.
        EXPECT_EQ(value, Variant(7)) << String(text).toUtf8();
    }

    // An element without text is present but empty: it loads as Empty with a result of true,
    // replacing the 7, whereas a missing element returns false and changes nothing.
    kelm::ArchiveXml empty(kelm::Archive::Load);
    empty.parse(L"<r><v /></r>");
    empty.beginElement(L"r");
    Variant value(7);
    EXPECT_TRUE(empty.serializeChild(L"v", value));
    EXPECT_EQ(value.kind(), VariantKind::Empty);
}

// The same entry serves the containers and archives without structure.
TEST(VariantArchiveEntry, SequencesAndBinaryArchivesRoundTrip)
{
    // Besides a number and a text, the list inside holds an Empty value, so nesting and the lack
    // of a value are both carried through the stream.
    const std::vector<Variant> values = {Variant(1), Variant(L"x"), Variant(VariantArray{Variant(true), Variant()})};
    std::ostringstream out;
    {
        // The inner scope ends the archive's life before out.str() is taken below. The loading
        // archive has to be opened with the same 8.
        kelm::Archive archive(out, kelm::Archive::Save | 8);
        std::vector<Variant> copy = values;
        archive.serializeSequence(copy);
    }
    std::istringstream in(out.str());
    kelm::Archive archive(in, kelm::Archive::Load | 8);
    std::vector<Variant> back;
    archive.serializeSequence(back);
    EXPECT_EQ(back, values);
}
