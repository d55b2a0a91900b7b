/*
 * Runs formula texts through MathParser and compares what reaches the builder. RecordingBuilder
 * turns each builder call into text, so a whole parse becomes one comparable string in postfix
 * order, with op 53 closing the stream of a text that parsed without error. Tables cover accepted
 * and rejected texts; separate tests cover builder exceptions, collected terms, the nesting limit,
 * number conversion and damaged Unicode. Most go through the local parse helper, while those that
 * need their own builder or a wide string call MathParser directly.
 */
#include "kelm_mathparser.h"
#include "test_recordingbuilder.h"
#include "vlx_mathexception.h"

#include "xml/kelm_parserexception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using kelm::String;
using kelm::parsers::MathParser;
using test::RecordingBuilder;

namespace {

// The calls are kept for failed parses too, since the builder has already received whatever came
// before the error.
struct Parsed
{
    vlx::MathParseResult result;
    std::string calls;
};

// Each call has its own builder, so streams of different texts never mix. Pass terms only where
// the collected terms matter.
Parsed parse(const std::string& utf8, std::vector<vlx::MathTerm>* terms = nullptr)
{
    RecordingBuilder builder;
    Parsed parsed;
    parsed.result = MathParser::parse(String::fromUtf8(utf8), builder, terms, nullptr);
    parsed.calls = builder.text();
    return parsed;
}

struct PostfixCase
{
    std::string text;
    std::string calls;
};

// The message must match exactly. Offset and length are compared only from 0 up, so a case may
// leave out either one.
struct ErrorCase
{
    std::string text;
    std::string message;
    std::int32_t offset = -1;   // -1: not checked
    std::int32_t length = -1;
};

} // namespace

TEST(MathParser, PostfixStreams)
{
    // Operands come before their operator: 1 + 2 * 3 sends the three numbers, then op 8 for the
    // product, op 6 for the sum and op 53 for the end. The number after @ is where the name starts
    // in the text. Operators of one level group from the left, assignments included: a = b = c
    // sends op 38 before c. Plain decimals are real, and the suffixes i and u make them int or
    // uns. A hex literal is int while it fits 64 signed bits, otherwise uns. In 0x1e+5 the e is a
    // hex digit, so it reads as 30 plus 5.
    const std::vector<PostfixCase> cases = {
        {"1 + 2 * 3", "real 1, real 2, real 3, op 8, op 6, op 53"},
        {"2 ** 3 * 4", "real 2, real 3, op 13, real 4, op 8, op 53"},
        {"1 - 2 - 3", "real 1, real 2, op 7, real 3, op 7, op 53"},
        {"-x", "input x 0 @1, op 3, op 53"},
        {"+x", "input x 0 @1, op 53"},
        {"!a && ~b", "const a @1, op 4, const b @7, op 5, op 17, op 53"},
        {"- -y", "input y 1 @3, op 3, op 3, op 53"},
        {"a = b = c", "const a @0, const b @4, op 38, const c @8, op 38, op 53"},
        {"a = b || c && d | e ^ f & g == h < i << j + k * l",
         "const a @0, const b @4, const c @9, const d @14, const e @18, const f @22, const g @26, const h @31, "
         "const i @35, const j @40, const k @44, const l @48, op 8, op 6, op 10, op 22, op 19, op 14, op 16, op 15, "
         "op 17, op 18, op 38, op 53"},
        {"a += 1; a -= 2; a *= 3; a /= 4; a %= 5", "const a @0, real 1, op 39, const a @8, real 2, op 40, const a @16, "
                                                   "real 3, op 41, const a @24, real 4, op 42, const a @32, real 5, op 45, op 53"},
        {"a <<= 1 >>= 2 &= 3 |= 4 ^= 5",
         "const a @0, real 1, op 43, real 2, op 44, real 3, op 46, real 4, op 47, real 5, op 48, op 53"},
        {"a != b <= c >= d > e", "const a @0, const b @5, const c @10, op 24, const d @15, op 23, const e @19, op 21, op 20, op 53"},
        {"(1 + 2) * 3", "real 1, real 2, op 6, real 3, op 8, op 53"},
        {"$a = 1; $b = 2;", "var $a @0, real 1, op 38, var $b @8, real 2, op 38, op 53"},
        {"sin(x, 2)", "input x 0 @4, real 2, call sin 2 @0, op 53"},
        {"f()", "call f 0 @0, op 53"},
        {"f # why\n ( # no\n )", "call f 0 @0, op 53"},
        {"12", "real 12, op 53"},
        {"1.5e1f", "real 15, op 53"},
        {"12i", "int 12, op 53"},
        {"12u", "uns 12, op 53"},
        {"0x1F", "int 31, op 53"},
        {"0X1F", "int 31, op 53"},
        {"0x1Fu", "uns 31, op 53"},
        {"0xee", "int 238, op 53"},
        {"0x1e+5", "int 30, real 5, op 6, op 53"},
        {"0xFFFFFFFFFFFFFFFF", "uns 18446744073709551615, op 53"},
        {"0x7FFFFFFFFFFFFFFF", "int 9223372036854775807, op 53"},
        {"0xFFFFFFFFFFFFFFFFi", "int -1, op 53"},
        {"$3", "input $3 2 @0, op 53"},
        {"X + Y + Z + W", "input X 0 @0, input Y 1 @4, op 6, input Z 2 @8, op 6, input W 3 @12, op 6, op 53"},
        {"PI * v", "const PI @0, const v @5, op 8, op 53"},
        {"layer(1) x", "real 1, op 51, input x 0 @9, op 52, op 53"},
        {"x [m] [km]", "input x 0 @0, units m @2, units km @6, op 53"},
        {"'Oil P' [bar]", "chan Oil P @0, units bar @8, op 53"},
        {"1 # one\n + 2 # two", "real 1, real 2, op 6, op 53"},
        {"1;", "real 1, op 53"},
        {"'open", "chan open @0, op 53"},
    };
    for (const PostfixCase& c : cases) {
        // Names the formula in each failure message, as all cases share the same check lines.
        SCOPED_TRACE(c.text);
        const Parsed parsed = parse(c.text);
        EXPECT_TRUE(parsed.result.ok) << parsed.result.message.toUtf8();
        // Offset 0 and length 1 are what a successful parse reports, so callers must look at ok
        // and not at the place.
        EXPECT_EQ(parsed.result.errorOffset, 0);
        EXPECT_EQ(parsed.result.errorLength, 1);
        EXPECT_TRUE(parsed.result.message.empty());
        EXPECT_EQ(parsed.calls, c.calls);
    }
}

TEST(MathParser, FirstErrorWithItsPlace)
{
    // Where a place is given, it covers the offending text: 2 + '' reports offset 4 and length 2,
    // both quotes, and 12abc reports length 3, up to and including the first wrong character. The
    // hex literal with 17 digits is 2^64, one more than 64 bits hold.
    const std::vector<ErrorCase> cases = {
        {"", "Expected Expression", 0, 0},
        {"   ", "Expected Expression", -1, 0},
        {"(1 + 2", "Expected )"},
        {"(1 2", "Unexpected symbol: Real Number \"2\". Expected )"},
        {"$0", "Invalid input variable: $0, must be $1 or greater.", 0, 2},
        {"2 + ''", "Empty channel reference", 4, 2},
        {"x []", "Empty units expression", 2, 2},
        // Text after the statements that no level takes.
        {"1 2", "Unexpected symbol: Real Number \"2\". Expected ;"},
        {"1 )", "Unexpected symbol: ) \")\". Expected ;"},
        {"1 ? 2 : 3", "Unexpected symbol: ? \"?\". Expected ;"},
        {"1 'a'", "Expected ;"},
        {"1; )", "Unexpected symbol: ) \")\". Expected Expression"},
        {"1 +", "Expected Expression"},
        {"1 + * 2", "Unexpected symbol: * \"*\". Expected Expression"},
        {"-", "Expected Expression"},
        {"\xC3\xA9", "Expected Expression"},
        {"layer 1", "Unexpected symbol: Real Number \"1\". Expected ("},
        {"layer(1 x", "Unexpected symbol: Identifier \"x\". Expected )"},
        {"layer(1)", "Expected Expression"},
        {"sin(x 2)", "Unexpected symbol: Real Number \"2\". Expected )"},
        {"12abc", "Invalid character in numeric literal", 0, 3},
        {"1.5u", "Invalid suffix on floating point number", 0, 3},
        {"$", "Unexpected end of input in variable name / input variable index", 0, 1},
        {"0x10000000000000000", "Invalid integer: 0x10000000000000000", 0, 19},
        {"$2147483649", "Invalid input variable: $2147483649", 0, 11},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = parse(c.text);
        EXPECT_FALSE(parsed.result.ok);
        EXPECT_EQ(parsed.result.message.toUtf8(), c.message);
        if (c.offset >= 0) {
            EXPECT_EQ(parsed.result.errorOffset, c.offset);
        }
        if (c.length >= 0) {
            EXPECT_EQ(parsed.result.errorLength, c.length);
        }
        // The end of the statement list is only reported for a text without errors.
        EXPECT_EQ(parsed.calls.find("op 53"), std::string::npos) << parsed.calls;
    }
}

TEST(MathParser, LargestInputVariableIsAccepted)
{
    // Variables count from 1 in the text and from 0 in the call, so $2147483648 gives 2147483647,
    // the largest signed 32-bit value. The next number is in the error table.
    EXPECT_EQ(parse("$2147483648").calls, "input $2147483648 2147483647 @0, op 53");
}

TEST(MathParser, CallWhoseArgumentFailsContinuesAsItsName)
{
    // Arguments are sent as they are read, so real 1 is already recorded when the missing second
    // argument fails. The name then follows as a plain constant, and neither a call nor op 53 is
    // sent.
    const Parsed parsed = parse("f(1,)");
    EXPECT_FALSE(parsed.result.ok);
    EXPECT_EQ(parsed.result.message.toUtf8(), "Unexpected symbol: ) \")\". Expected Expression");
    EXPECT_EQ(parsed.calls, "real 1, const f @0");

    // A one-letter name becomes its input variable.
    EXPECT_EQ(parse("x(+)").calls, "input x 0 @0");
}

TEST(MathParser, BuilderExceptionEndsTheParse)
{
    struct Throwing : RecordingBuilder
    {
        // The first literal already throws. The exception must not leave parse; its text becomes
        // the message, and the place stays at offset 0, length 1.
        void addReal(double) override { throw vlx::MathVMInvalidArgument(L"sqrt"); }
    } builder;
    const vlx::MathParseResult result = MathParser::parse(L"1 + 2", builder, nullptr, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorOffset, 0);
    EXPECT_EQ(result.errorLength, 1);
    EXPECT_EQ(result.message, String(L"Invalid argument passed to sqrt"));
}

TEST(MathParser, EncodingFailureBecomesTheResult)
{
    struct Throwing : RecordingBuilder
    {
        void addChannel(const String&, std::int32_t, const kelm::RCPtr<vlx::MathInfo>&) override
        {
            // This exception's text arrives with the prefix EncodingError, unlike the one in the
            // test above.
            throw kelm::parsers::EncodingException("Can't UTF8 encode a UTF16 surrogate character");
        }
    } builder;
    const vlx::MathParseResult result = MathParser::parse(L"'a'", builder, nullptr, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, String(L"EncodingError: Can't UTF8 encode a UTF16 surrogate character"));
}

TEST(MathParser, TermsCarryByteOffsetsOfTheUtf8Text)
{
    std::vector<vlx::MathTerm> terms;
    const Parsed parsed = parse("'\xC3\x96l' + sin(x)", &terms);
    ASSERT_TRUE(parsed.result.ok);
    // The umlaut takes two bytes, so the quoted name covers bytes 0 to 5 and sin starts at 8.
    // Counted in characters it would start at 7.
    EXPECT_EQ(parsed.calls, "chan \xC3\x96l @0, input x 0 @12, call sin 1 @8, op 6, op 53");
    // Each term begins with its start and its end, the end being one past the last byte. The span
    // takes in quotes or brackets, but the text does not. The argument x comes before sin, as in
    // the recorded calls.
    const std::vector<vlx::MathTerm> expected = {
        {0, 5, String::fromUtf8("\xC3\x96l"), 28, 0},
        {12, 13, L"x", 32, 0},
        {8, 11, L"sin", 33, 1},
    };
    EXPECT_EQ(terms, expected);

    // Emptied first, so that the comparison below sees the second formula's terms alone.
    terms.clear();
    ASSERT_TRUE(parse("layer($1) $v [m] + PI", &terms).result.ok);
    const std::vector<vlx::MathTerm> more = {
        {0, 5, L"layer", 51, 0}, {6, 8, L"$1", 32, 0}, {10, 12, L"$v", 31, 0}, {13, 16, L"m", 30, 0}, {19, 21, L"PI", 27, 0},
    };
    EXPECT_EQ(terms, more);
}

TEST(MathParser, BuilderReceivesTheSourceAndTheContext)
{
    RecordingBuilder builder;
    const kelm::RCPtr<vlx::MathInfo> info = kelm::makeRC<vlx::MathInfo>();
    builder.expectedInfo = info.get();
    // The formula mixes a channel, a variable, a call with an argument and units, so the context
    // is checked across different kinds of builder call.
    const vlx::MathParseResult result = MathParser::parse(L"'a' + $b + c(d) [m]", builder, nullptr, info);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(builder.source, String(L"'a' + $b + c(d) [m]"));
    EXPECT_FALSE(builder.infoMismatch);
}

TEST(MathParser, NestingIsCapped)
{
    const auto nested = [](std::size_t depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    // The outermost level and 999 parentheses.
    EXPECT_TRUE(parse(nested(MathParser::MaxDepth - 1)).result.ok);

    const Parsed deep = parse(nested(MathParser::MaxDepth));
    EXPECT_FALSE(deep.result.ok);
    EXPECT_EQ(deep.result.message.toUtf8(), "Expression nested too deeply");
    // The parentheses fill offsets 0 to MaxDepth - 1, so the error is placed on the digit after
    // them.
    EXPECT_EQ(deep.result.errorOffset, MathParser::MaxDepth);
    EXPECT_EQ(deep.result.errorLength, 1);

    // Chains of unary minus count towards the limit just as parentheses do.
    for (const std::string& hostile : {std::string(100000, '('), std::string(100000, '-') + "1", std::string(50000, '(') + "f(" + std::string(50000, '!')}) {
        const Parsed parsed = parse(hostile);
        EXPECT_FALSE(parsed.result.ok);
        EXPECT_EQ(parsed.result.message.toUtf8(), "Expression nested too deeply");
    }
}

TEST(MathParser, LongLiteralsAreCutBeforeConversion)
{
    const Parsed parsed = parse("1" + std::string(200, '0') + ".5");
    EXPECT_TRUE(parsed.result.ok);
    // The literal has 203 characters, but the value is 1 followed by 62 zeros: only the first 63
    // characters are converted. The cut changes the value without making the parse fail.
    EXPECT_EQ(parsed.calls, "real 1e+62, op 53");
}

TEST(MathParser, NumbersIgnoreTheUserLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the query returned.
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale installed";
    // German uses a decimal comma, so a conversion that follows the locale would stop at the point
    // and read 1 instead of 1.5.
    const Parsed parsed = parse("1.5 + 2.25e1");
    // Restored before the check, so that later tests run in the locale they expect.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(parsed.calls, "real 1.5, real 22.5, op 6, op 53");
}

TEST(MathParser, InvalidUtf8ReadsAsReplacementCharacter)
{
    std::vector<vlx::MathTerm> terms;
    // The text reaches the parser through its UTF-8 form, so build it from the bytes.
    const Parsed parsed = parse("'\xFF' + 1", &terms);
    ASSERT_TRUE(parsed.result.ok);
    // Only the quoted name makes a term, the number does not. The assertion also guards the access
    // to terms[0].
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].text, String(L"\uFFFD"));
}

TEST(MathParser, LoneSurrogateInAQuotedText)
{
    std::wstring text = L"'a?' + 1";
    // Replaces the question mark by the first half of a surrogate pair without its second half.
    // The wide string goes straight to MathParser, since valid UTF-8 cannot carry such a value.
    text[2] = static_cast<wchar_t>(0xD800);
    std::vector<vlx::MathTerm> terms;
    RecordingBuilder builder;
    const vlx::MathParseResult result = MathParser::parse(String(text), builder, &terms, nullptr);
    ASSERT_TRUE(result.ok) << result.message.toUtf8();
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].text, String(L"a\uFFFD"));
}
