/*
 * Feeds maths texts to MathParser and compares the calls it makes on a program builder, the terms
 * it collects and the first error it returns. A RecordingBuilder writes each call as text, so an
 * expectation such as "real 1, real 2, op 6, op 53" is the postfix program in order, with @n
 * giving the byte offset of a name. Operands come before their operator, and code 53 closes a
 * statement list that parsed without errors. Most tests go through parse(), which uses a new
 * builder each time; those that need a throwing builder or a context call MathParser::parse
 * directly.
 */
#include "maths/language/kelm_mathparser.h"
#include "maths/language/test_recordingbuilder.h"
#include "maths/language/vlx_mathexception.h"

#include "xml/kelm_parserexception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

using kelm::String;
using kelm::parsers::MathParser;
using test::RecordingBuilder;

namespace {

// The result of one parse together with the builder calls made up to its end, which after an error
// are the calls made before it was noticed or while unwinding.
struct Parsed
{
    vlx::MathParseResult result;
    std::string calls;
};

// The text goes in as UTF-8 so that cases can spell out bytes and offsets. A null terms pointer
// means that no terms are collected, and the context is null in every call made here.
Parsed parse(const std::string& utf8, std::vector<vlx::MathTerm>* terms = nullptr)
{
    RecordingBuilder builder;
    Parsed parsed;
    parsed.result = MathParser::parse(String::fromUtf8(utf8), builder, terms, nullptr);
    parsed.calls = builder.text();
    return parsed;
}

// A text that must parse, with the exact sequence of builder calls it leads to.
struct PostfixCase
{
    std::string text;
    std::string calls;
};

// A text that must fail, with its message. The place is optional, as many cases are only about the
// wording.
struct ErrorCase
{
    std::string text;
    std::string message;
    std::int32_t offset = -1;   // -1: not checked
    std::int32_t length = -1;
};

// Each text fails with its first problem, and the end of the statement list is reported only
// for a text without errors.
void expectFirstErrors(const std::vector<ErrorCase>& cases)
{
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        // No builder throws here, so a failure can only come from the lexer or the parser.
        const Parsed parsed = parse(c.text);
        EXPECT_FALSE(parsed.result.ok);
        EXPECT_EQ(parsed.result.message.toUtf8(), c.message);
        // A negative offset or length marks a value that the case leaves open, so it is skipped
        // and not compared.
        if (c.offset >= 0) {
            EXPECT_EQ(parsed.result.errorOffset, c.offset);
        }
        if (c.length >= 0) {
            EXPECT_EQ(parsed.result.errorLength, c.length);
        }
        // A failed text may already have produced calls, but never the closing 53. A builder can
        // therefore take 53 as the sign of a complete program.
        EXPECT_EQ(parsed.calls.find("op 53"), std::string::npos) << parsed.calls;
    }
}

} // namespace

TEST(MathParser, PostfixStreams)
{
    // For "1 + 2 * 3" the product (8) is emitted before the sum (6), as * binds tighter. ** shares
    // the level of *, so "2 ** 3 * 4" runs from the left. Assignments group to the left as well:
    // "a = b = c" emits its first 38 before c. A unary minus is 3 and a binary one 7, while a
    // unary plus emits nothing. The units of an operand follow it directly.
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
        SCOPED_TRACE(c.text);
        const Parsed parsed = parse(c.text);
        EXPECT_TRUE(parsed.result.ok) << parsed.result.message.toUtf8();
        // On success the place fields hold 0 and 1, not 0 and 0, so only ok tells success from
        // failure.
        EXPECT_EQ(parsed.result.errorOffset, 0);
        EXPECT_EQ(parsed.result.errorLength, 1);
        EXPECT_TRUE(parsed.result.message.empty());
        EXPECT_EQ(parsed.calls, c.calls);
    }
}

// Pairs each kind of failure with its message. Where a place is given, it covers the token in
// bytes, as in "2 + ''" with 4 and 2.
TEST(MathParser, FirstErrorWithItsPlace)
{
    // The number in "1 2" is named in the message, while the quoted text in "1 'a'" yields just
    // "Expected ;". The symbol ? is known to the lexer, but no grammar level takes it, so it ends
    // the statement like any stray token.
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
    expectFirstErrors(cases);
}

// The builder gets the number less one. $2147483648 becomes 2147483647, the largest 32-bit signed
// index, which is why $2147483649 is refused in the test above.
TEST(MathParser, LargestInputVariableIsAccepted)
{
    EXPECT_EQ(parse("$2147483648").calls, "input $2147483648 2147483647 @0, op 53");
}

// When an argument fails, the parser drops the call and treats the name as a plain operand. Calls
// already made are not taken back, so the 1 of the first argument stays in the stream.
TEST(MathParser, CallWhoseArgumentFailsContinuesAsItsName)
{
    const Parsed parsed = parse("f(1,)");
    EXPECT_FALSE(parsed.result.ok);
    EXPECT_EQ(parsed.result.message.toUtf8(), "Unexpected symbol: ) \")\". Expected Expression");
    EXPECT_EQ(parsed.calls, "real 1, const f @0");

    // A one-letter name becomes its input variable.
    EXPECT_EQ(parse("x(+)").calls, "input x 0 @0");
}

TEST(MathParser, BuilderExceptionEndsTheParse)
{
    // Throws on the first literal, in the middle of an expression, to show that the parser catches
    // a builder's exception and does not pass it on to its caller.
    struct Throwing : RecordingBuilder
    {
        void addReal(double) override { throw vlx::MathVMInvalidArgument(L"sqrt"); }
    } builder;
    const vlx::MathParseResult result = MathParser::parse(L"1 + 2", builder, nullptr, nullptr);
    EXPECT_FALSE(result.ok);
    // The exception carries no place, so the result keeps the same 0 and 1 as a successful one.
    EXPECT_EQ(result.errorOffset, 0);
    EXPECT_EQ(result.errorLength, 1);
    EXPECT_EQ(result.message, String(L"Invalid argument passed to sqrt"));
}

// An encoding exception is turned into a result as well, but its message gains the prefix
// "EncodingError: ", unlike that of a maths exception.
TEST(MathParser, EncodingFailureBecomesTheResult)
{
    struct Throwing : RecordingBuilder
    {
        void addChannel(const String&, std::int32_t, const kelm::RCPtr<vlx::MathInfo>&) override
        {
            throw kelm::parsers::EncodingException("Can't UTF8 encode a UTF16 surrogate character");
        }
    } builder;
    const vlx::MathParseResult result = MathParser::parse(L"'a'", builder, nullptr, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, String(L"EncodingError: Can't UTF8 encode a UTF16 surrogate character"));
}

// A term holds its start, its end (exclusive), its text, its code and its argument count. Offsets
// count UTF-8 bytes, not the units of the wide string.
TEST(MathParser, TermsCarryByteOffsetsOfTheUtf8Text)
{
    std::vector<vlx::MathTerm> terms;
    const Parsed parsed = parse("'\xC3\x96l' + sin(x)", &terms);
    ASSERT_TRUE(parsed.result.ok);
    // The Ö takes two bytes, so the quoted channel fills bytes 0 to 4 and sin starts at 8, one
    // more than a count of characters would give.
    EXPECT_EQ(parsed.calls, "chan \xC3\x96l @0, input x 0 @12, call sin 1 @8, op 6, op 53");
    // The term of a call covers only its name, 8 to 11, and follows the terms of its arguments,
    // since its count is known only then.
    const std::vector<vlx::MathTerm> expected = {
        {0, 5, String::fromUtf8("\xC3\x96l"), 28, 0},
        {12, 13, L"x", 32, 0},
        {8, 11, L"sin", 33, 1},
    };
    EXPECT_EQ(terms, expected);

    // Emptied so that the second comparison cannot see terms of the first text.
    terms.clear();
    ASSERT_TRUE(parse("layer($1) $v [m] + PI", &terms).result.ok);
    // The layer keyword, the units and a constant leave terms too. Units cover their brackets, 13
    // to 16, although their text is just m. Numbers leave none, as the 1 in other texts shows.
    const std::vector<vlx::MathTerm> more = {
        {0, 5, L"layer", 51, 0}, {6, 8, L"$1", 32, 0}, {10, 12, L"$v", 31, 0}, {13, 16, L"m", 30, 0}, {19, 21, L"PI", 27, 0},
    };
    EXPECT_EQ(terms, more);
}

TEST(MathParser, BuilderReceivesTheSourceAndTheContext)
{
    RecordingBuilder builder;
    const kelm::RCPtr<vlx::MathInfo> info = kelm::makeRC<vlx::MathInfo>();
    // The builder compares the context it receives with this plain pointer, so info must live
    // until the parse is over.
    builder.expectedInfo = info.get();
    // The text mixes a channel, a variable, a call, a constant and units, so that the context is
    // checked on different kinds of builder call.
    const vlx::MathParseResult result = MathParser::parse(L"'a' + $b + c(d) [m]", builder, nullptr, info);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(builder.source, String(L"'a' + $b + c(d) [m]"));
    EXPECT_FALSE(builder.infoMismatch);
}

// Each nested level uses call stack, so the parser stops at MaxDepth with an ordinary error where
// it would otherwise run out of stack on a long text.
TEST(MathParser, NestingIsCapped)
{
    // Wraps a 1 in the given number of parentheses, so the nesting and the byte offset of the 1
    // are the same number.
    const auto nested = [](std::size_t depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    // The outermost level and 999 parentheses.
    EXPECT_TRUE(parse(nested(MathParser::MaxDepth - 1)).result.ok);

    const Parsed deep = parse(nested(MathParser::MaxDepth));
    EXPECT_FALSE(deep.result.ok);
    EXPECT_EQ(deep.result.message.toUtf8(), "Expression nested too deeply");
    // With MaxDepth parentheses in bytes 0 to MaxDepth - 1, the refused level is the one that
    // would read the 1 right after them.
    EXPECT_EQ(deep.result.errorOffset, MathParser::MaxDepth);
    EXPECT_EQ(deep.result.errorLength, 1);

    // Each layer takes the next one as its body, so this chain nests 20000 deep without any nested
    // parentheses.
    std::string layers;
    for (int i = 0; i < 20000; ++i)
        layers += "layer(1) ";
    // Layers, parentheses and unary operators each recurse in their own way, and all must count
    // towards the same limit. The one message also shows that unwinding from such a depth does not
    // replace the first error.
    for (const std::string& hostile : {layers + "x", std::string(100000, '('), std::string(100000, '-') + "1", std::string(50000, '(') + "f(" + std::string(50000, '!')}) {
        const Parsed parsed = parse(hostile);
        EXPECT_FALSE(parsed.result.ok);
        EXPECT_EQ(parsed.result.message.toUtf8(), "Expression nested too deeply");
    }
}

// A literal is converted whole, however long: leading zeros and long fractions change nothing,
// and an integer beyond 64 bits stays refused.
TEST(MathParser, LongLiteralsAreReadWhole)
{
    // 200 digits are longer than any number a fixed small buffer would be sized for, so a literal
    // cut short would show up as a wrong value.
    const std::string zeros(200, '0');
    // A 1 with 200 zeros is 1e200, where the added .5 is far below the precision of a double. In
    // "0." with 200 zeros and a 1, the 1 stands at decimal place 201, hence 1e-201. The leading
    // zeros of the integers do not count towards the 64-bit limit.
    const std::vector<PostfixCase> cases = {
        {"1" + zeros + ".5", "real 1e+200, op 53"},
        {"0." + zeros + "1", "real 1e-201, op 53"},
        {zeros + "2.5", "real 2.5, op 53"},
        {zeros + "42", "real 42, op 53"},
        {zeros + "42i", "int 42, op 53"},
        {"0x" + zeros + "1F", "int 31, op 53"},
        {zeros + "7u", "uns 7, op 53"},
    };
    for (const PostfixCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = parse(c.text);
        EXPECT_TRUE(parsed.result.ok) << parsed.result.message.toUtf8();
        EXPECT_EQ(parsed.calls, c.calls);
    }
    const Parsed input = parse("$" + zeros + "2");
    EXPECT_TRUE(input.result.ok) << input.result.message.toUtf8();
    // The name keeps its zeros as written, while the index is computed from the value: 2 gives 1.
    EXPECT_NE(input.calls.find("input $" + zeros + "2 1"), std::string::npos) << input.calls;
    // 18446744073709551616 is 2 to the power of 64, the first value that does not fit. The $ case
    // shows that zero is recognised by value and not by the text "$0".
    expectFirstErrors({{zeros + "18446744073709551616u", "Invalid integer: " + zeros + "18446744073709551616u"},
                       {"$" + zeros + "0", "Invalid input variable: $" + zeros + "0, must be $1 or greater."}});
}

// In a German locale the decimal separator is a comma, so a conversion that follows the locale
// would stop at the point and read 1.5 as 1.
TEST(MathParser, NumbersIgnoreTheUserLocale)
{
    // With a null locale this only asks for the current name. The answer is copied at once,
    // because a later setlocale call may overwrite the string it points to.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    // A failed setlocale changes nothing, so the test can be skipped without restoring anything.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale installed";
    const Parsed parsed = parse("1.5 + 2.25e1");
    // The locale belongs to the whole process, so it is put back before the check and before other
    // tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(parsed.calls, "real 1.5, real 22.5, op 6, op 53");
}

// A byte that is not valid UTF-8 is no error: it becomes U+FFFD, and the channel around it is
// kept.
TEST(MathParser, InvalidUtf8ReadsAsReplacementCharacter)
{
    std::vector<vlx::MathTerm> terms;
    // The text reaches the parser through its UTF-8 form, so build it from the bytes.
    const Parsed parsed = parse("'\xFF' + 1", &terms);
    ASSERT_TRUE(parsed.result.ok);
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].text, String(L"\uFFFD"));
}

// Half a surrogate pair has no UTF-8 form. In a quoted text it must turn into U+FFFD without
// failing the parse.
TEST(MathParser, LoneSurrogateInAQuotedText)
{
    std::wstring text = L"'a?' + 1";
    text[2] = static_cast<wchar_t>(0xD800);
    std::vector<vlx::MathTerm> terms;
    RecordingBuilder builder;
    const vlx::MathParseResult result = MathParser::parse(String(text), builder, &terms, nullptr);
    ASSERT_TRUE(result.ok) << result.message.toUtf8();
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].text, String(L"a\uFFFD"));
}

namespace {

// The binary operators by level, lowest precedence first, with the code each hands the builder.
struct BinaryOperator
{
    std::string text;
    int code;
    // Runs from 0 for the assignments to 10 for *, **, / and %; a higher level binds tighter.
    int level;
};

// Flattens the levels into one list. The precedence lives in the position of each inner list, so
// moving a row changes what the pair tests expect.
std::vector<BinaryOperator> binaryOperators()
{
    const std::vector<std::vector<std::pair<std::string, int>>> levels = {
        {{"=", 38}, {"+=", 39}, {"-=", 40}, {"*=", 41}, {"/=", 42}, {"%=", 45}, {">>=", 44}, {"<<=", 43}, {"&=", 46},
         {"^=", 48}, {"|=", 47}},
        {{"||", 18}},
        {{"&&", 17}},
        {{"|", 15}},
        {{"^", 16}},
        {{"&", 14}},
        {{"==", 19}, {"!=", 20}},
        {{"<", 22}, {"<=", 24}, {">", 21}, {">=", 23}},
        {{"<<", 10}, {">>", 11}},
        {{"+", 6}, {"-", 7}},
        {{"*", 8}, {"**", 13}, {"/", 9}, {"%", 12}},
    };
    std::vector<BinaryOperator> out;
    for (std::size_t level = 0; level < levels.size(); ++level)
        for (const auto& [text, code] : levels[level])
            out.push_back({text, code, static_cast<int>(level)});
    return out;
}

// Spells an operator call the way the recording builder writes it.
std::string op(int code)
{
    return "op " + std::to_string(code);
}

} // namespace

// Tries all 900 ordered pairs, and derives the expected stream from the two levels alone.
TEST(MathParser, EveryBinaryOperatorPairGroupsByLevelThenToTheLeft)
{
    const std::vector<BinaryOperator> operators = binaryOperators();
    // Guards the table itself: a row dropped from it would otherwise just shrink the test without
    // a failure.
    ASSERT_EQ(operators.size(), 30u);
    for (const BinaryOperator& first : operators) {
        for (const BinaryOperator& second : operators) {
            const std::string text = "a " + first.text + " b " + second.text + " c";
            SCOPED_TRACE(text);
            // Operand a, a blank, the operator and another blank come before b. In "a += b * c"
            // this puts b at 3 + 2 = 5 and c at 5 + 3 + 1 = 9. As * has the higher level there, c
            // and op 8 come before op 39.
            const std::size_t b = 3 + first.text.size();
            const std::size_t c = b + 3 + second.text.size();
            const std::string a = "const a @0, const b @" + std::to_string(b) + ", ";
            const std::string cc = "const c @" + std::to_string(c);
            // Equal levels group to the left, assignments included.
            const std::string expected = first.level >= second.level
                                             ? a + op(first.code) + ", " + cc + ", " + op(second.code) + ", op 53"
                                             : a + cc + ", " + op(second.code) + ", " + op(first.code) + ", op 53";
            const Parsed parsed = parse(text);
            EXPECT_TRUE(parsed.result.ok) << parsed.result.message.toUtf8();
            EXPECT_EQ(parsed.calls, expected);
        }
    }
}

// Each unary operator is tried on the left and on the right operand. In both places its code must
// directly follow its own operand, before the binary operator.
TEST(MathParser, UnaryOperatorsBindTighterThanEveryBinaryOperator)
{
    // The second part is what the operator adds to the stream, with its separator. It is empty for
    // +, which the parser accepts and drops.
    const std::vector<std::pair<std::string, std::string>> unaries = {{"!", ", op 4"}, {"~", ", op 5"}, {"-", ", op 3"}, {"+", ""}};
    for (const BinaryOperator& binary : binaryOperators()) {
        for (const auto& [unary, emitted] : unaries) {
            const std::string before = unary + "a " + binary.text + " b";
            const std::string after = "a " + binary.text + " " + unary + "b";
            // In "!a + b" the operand b is at 3 + 1 + 1 = 5. The sum is the same for "a + !b",
            // where the unary operator stands directly before b and not before a.
            const std::size_t bBefore = 3 + unary.size() + binary.text.size();
            const std::size_t bAfter = 3 + binary.text.size() + unary.size();
            SCOPED_TRACE(before + " | " + after);
            EXPECT_EQ(parse(before).calls, "const a @" + std::to_string(unary.size()) + emitted + ", const b @" +
                                               std::to_string(bBefore) + ", " + op(binary.code) + ", op 53");
            EXPECT_EQ(parse(after).calls,
                      "const a @0, const b @" + std::to_string(bAfter) + emitted + ", " + op(binary.code) + ", op 53");
        }
    }
}

// Without blanks the lexer alone decides where operators end, so these cases join its longest
// match with the parser's choice between unary and binary.
TEST(MathParser, OperatorsWrittenWithoutBlanks)
{
    // "a--b" has no -- operator to match, so it reads as a minus (-b). In "a+++b" the first plus
    // is binary and the other two vanish as unary ones. A chain such as "!-~+a" is emitted from
    // the operand outwards: 5, 3, 4. As unary operators bind tighter than **, "-a**2" squares the
    // negated a.
    const std::vector<PostfixCase> cases = {
        // Maximal munch: the longest operator wins, and what it leaves starts the next token.
        {"a--b", "const a @0, const b @3, op 3, op 7, op 53"},
        {"a-=-b", "const a @0, const b @4, op 3, op 40, op 53"},
        {"a+++b", "const a @0, const b @4, op 6, op 53"},
        {"a**-b", "const a @0, const b @4, op 3, op 13, op 53"},
        {"a<<=b", "const a @0, const b @4, op 43, op 53"},
        {"a>>b>=c", "const a @0, const b @3, op 11, const c @6, op 23, op 53"},
        {"a!=!b", "const a @0, const b @4, op 4, op 20, op 53"},
        {"a==~b", "const a @0, const b @4, op 5, op 19, op 53"},
        {"a&&!b||c", "const a @0, const b @4, op 4, op 17, const c @7, op 18, op 53"},
        {"!-~+a", "const a @4, op 5, op 3, op 4, op 53"},
        {"-(a+b)*c", "const a @2, const b @4, op 6, op 3, const c @7, op 8, op 53"},
        {"-a**2", "const a @1, op 3, real 2, op 13, op 53"},
        {"((a))", "const a @2, op 53"},
    };
    for (const PostfixCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = parse(c.text);
        EXPECT_TRUE(parsed.result.ok) << parsed.result.message.toUtf8();
        EXPECT_EQ(parsed.calls, c.calls);
    }
}

// Covers the operands that are more than a single token, and the comments and separators allowed
// between their parts.
TEST(MathParser, CallsLayersChannelsUnitsAndStatements)
{
    // In "f(g(1), h())" the inner calls come first, each with the offset of its own name, and f
    // closes with its count of 2. A parenthesis after x makes it a call and not an input. Units
    // bind tighter than a unary operator, so "-f(x) [m]" emits them before op 3. Nested layers
    // close from the inside, giving two 52 in a row.
    const std::vector<PostfixCase> cases = {
        // Calls with none to many arguments; each argument is a whole assignment-level expression.
        {"f()", "call f 0 @0, op 53"},
        {"f(1)", "real 1, call f 1 @0, op 53"},
        {"f(1, 2, 3, 4, 5)", "real 1, real 2, real 3, real 4, real 5, call f 5 @0, op 53"},
        {"f(g(1), h())", "real 1, call g 1 @2, call h 0 @8, call f 2 @0, op 53"},
        {"f(a = 1, b || c)", "const a @2, real 1, op 38, const b @9, const c @14, op 18, call f 2 @0, op 53"},
        {"f ( 1 # first\n , # second\n 2 # end\n )", "real 1, real 2, call f 2 @0, op 53"},
        {"x(1) + W()", "real 1, call x 1 @0, call W 0 @7, op 6, op 53"},
        {"-f(x) [m]", "input x 0 @3, call f 1 @1, units m @6, op 3, op 53"},
        {"@f(1)", "real 1, call @f 1 @0, op 53"},
        // One letter of x, y, z, w in either case is an input; anything longer is a constant.
        {"x + y + z + w", "input x 0 @0, input y 1 @4, op 6, input z 2 @8, op 6, input w 3 @12, op 6, op 53"},
        {"xy + v + _x + @x", "const xy @0, const v @5, op 6, const _x @9, op 6, const @x @14, op 6, op 53"},
        {"$1 + $10 + $speed", "input $1 0 @0, input $10 9 @5, op 6, var $speed @11, op 6, op 53"},
        // Layers: the selector, 51, the body (a whole assignment-level expression), 52.
        {"layer(a == 1) x + 1; y",
         "const a @6, real 1, op 19, op 51, input x 0 @14, real 1, op 6, op 52, input y 1 @21, op 53"},
        {"layer(1) layer(2) x", "real 1, op 51, real 2, op 51, input x 0 @18, op 52, op 52, op 53"},
        {"1 + layer(2) x", "real 1, real 2, op 51, input x 0 @13, op 52, op 6, op 53"},
        {"layer # which\n (1) x [m]", "real 1, op 51, input x 0 @19, units m @21, op 52, op 53"},
        // Channels and units in their quoting forms; units follow the operand they qualify.
        {"'a\\'b' + 'c\\\\d'", "chan a'b @0, chan c\\d @9, op 6, op 53"},
        {"'\"x\"'", "chan \"x\" @0, op 53"},
        {"'Engine Speed' [rpm] / 60", "chan Engine Speed @0, units rpm @15, real 60, op 9, op 53"},
        {"(x + 1) [m]", "input x 0 @1, real 1, op 6, units m @8, op 53"},
        {"x [km / h] [m/s]", "input x 0 @0, units km / h @2, units m/s @11, op 53"},
        {"x [a\\]", "input x 0 @0, units a\\ @2, op 53"},
        {"x [m", "input x 0 @0, units m @2, op 53"},
        {"'\xC3\x96l' [\xC2\xB0" "C] + $2", "chan \xC3\x96l @0, units \xC2\xB0" "C @6, input $2 1 @14, op 6, op 53"},
        // Statements: each leaves its own value; one end after the list.
        {"1 ; 2 ;", "real 1, real 2, op 53"},
        {"# lead\n1; # between\n2 # tail", "real 1, real 2, op 53"},
        {"a = 1;\nb = a * 2;\nb", "const a @0, real 1, op 38, const b @7, const a @11, real 2, op 8, op 38, const b @18, op 53"},
    };
    for (const PostfixCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = parse(c.text);
        EXPECT_TRUE(parsed.result.ok) << parsed.result.message.toUtf8();
        EXPECT_EQ(parsed.calls, c.calls);
    }
}

// Fixes the type and value of literals at the edges of their ranges.
TEST(MathParser, LiteralValues)
{
    // A hexadecimal literal without a suffix is signed while it fits: 0x7FFFFFFFFFFFFFFF stays an
    // int, and 0x8000000000000000 becomes unsigned. The suffix i forces the signed type and wraps,
    // so 9223372036854775808i is the lowest 64-bit value. A real beyond the range of a double
    // reads as infinity and is no error. In 0x1E5 the E is a digit: 256 + 224 + 5 = 485.
    const std::vector<PostfixCase> cases = {
        {"0", "real 0, op 53"},
        {"1e3", "real 1000, op 53"},
        {"1E-3", "real 0.001, op 53"},
        {"1.e2", "real 100, op 53"},
        {"1.5E+2f", "real 150, op 53"},
        {"2F", "real 2, op 53"},
        {"0.125", "real 0.125, op 53"},
        {"1e400", "real inf, op 53"},
        {"3U", "uns 3, op 53"},
        {"3I", "int 3, op 53"},
        {"9223372036854775807i", "int 9223372036854775807, op 53"},
        {"9223372036854775808i", "int -9223372036854775808, op 53"},
        {"9223372036854775808u", "uns 9223372036854775808, op 53"},
        {"18446744073709551615u", "uns 18446744073709551615, op 53"},
        {"0x0", "int 0, op 53"},
        {"0x1E5", "int 485, op 53"},
        {"0xabcdefu", "uns 11259375, op 53"},
        {"0XaBi", "int 171, op 53"},
        {"0x8000000000000000", "uns 9223372036854775808, op 53"},
        {"0x8000000000000000i", "int -9223372036854775808, op 53"},
        {"0x1U", "uns 1, op 53"},
    };
    for (const PostfixCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = parse(c.text);
        EXPECT_TRUE(parsed.result.ok) << parsed.result.message.toUtf8();
        EXPECT_EQ(parsed.calls, c.calls);
    }
}

// The multi-byte characters stand before the failing spot, so an offset counted in characters
// would differ from the expected one. In "'ÖÖ' + ''" the second quoted text begins at byte 9, but
// at character 7.
TEST(MathParser, FirstErrorOfEachKindWithItsBytePlace)
{
    // Places are byte offsets into the UTF-8 text; "Ö" takes two bytes, "°" two.
    const std::vector<ErrorCase> cases = {
        // Expected symbols stand at the character the lexer is looking at (past the last token
        // at the end of the input), with no length.
        {"(1 + 2", "Expected )", 5, 0},
        {"('\xC3\x96'", "Expected )", 4, 0},
        {"(1 2", "Unexpected symbol: Real Number \"2\". Expected )", 3, 0},
        {"f(1", "Expected )", 2, 0},
        {"f(", "Expected Expression", 1, 0},
        {"f(,1)", "Unexpected symbol: , \",\". Expected Expression"},
        {"(1, 2)", "Unexpected symbol: , \",\". Expected )"},
        {";", "Unexpected symbol: ; \";\". Expected Expression", 0, 0},
        {"# only a comment", "Expected Expression"},
        {"\"text\"", "Expected Expression"},
        {".5", "Expected Expression"},
        {"a &&& b", "Unexpected symbol: & \"&\". Expected Expression"},
        {"a ** = b", "Unexpected symbol: = \"=\". Expected Expression"},
        {"layer", "Expected (", 4, 0},
        {"layer()", "Unexpected symbol: ) \")\". Expected Expression"},
        {"Layer(1) x", "Unexpected symbol: Identifier \"x\". Expected ;"},
        {"0x1.5", "Expected ;"},
        // Problems at a token cover the token.
        {"'\xC3\x96' + $0", "Invalid input variable: $0, must be $1 or greater.", 7, 2},
        {"'\xC3\x96\xC3\x96' + ''", "Empty channel reference", 9, 2},
        {"'\xC3\x96' [\xC2\xB0] + x []", "Empty units expression", 14, 2},
        {"'\xC3\x96l' + 12abc", "Invalid character in numeric literal", 8, 3},
        {"'\xC3\x96l' + 1.5i", "Invalid suffix on floating point number", 8, 3},
        {"'\xC3\x96' * 1e5u", "Invalid suffix on floating point number", 7, 3},
        {"12ui", "Invalid character in numeric literal", 0, 4},
        {"0x1Fg", "Invalid character in numeric literal", 0, 5},
        {"'\xC3\x96' + $", "Unexpected end of input in variable name / input variable index", 7, 1},
        {"$ + 1", "Invalid character in variable name / input variable index", 0, 1},
        {"x + 18446744073709551616u", "Invalid integer: 18446744073709551616u", 4, 21},
        {"'\xC3\x96' \xC3\xA9", "Expected ;", 5, 0},
        {"('\xC3\x96' 2", "Unexpected symbol: Real Number \"2\". Expected )", 6, 0},
        {"# \xC3\x96l\n$0", "Invalid input variable: $0, must be $1 or greater.", 6, 2},
        {"\t\r\n$0", "Invalid input variable: $0, must be $1 or greater.", 3, 2},
        // The first problem wins over those the parser adds while it unwinds.
        {"(1 + $0", "Invalid input variable: $0, must be $1 or greater.", 5, 2},
        {"f($0, 1", "Invalid input variable: $0, must be $1 or greater.", 2, 2},
        {"layer(12abc) x", "Invalid character in numeric literal", 6, 3},
        {"1; 2; ''", "Empty channel reference", 6, 2},
    };
    expectFirstErrors(cases);
}

// Differs from a failing argument, where the call is dropped and its name kept as an operand: here
// just the closing parenthesis is absent.
TEST(MathParser, CallWhoseClosingParenthesisIsMissingIsStillReported)
{
    // The arguments parsed, so the call reaches the builder before the parse fails.
    const Parsed parsed = parse("f(1, x");
    EXPECT_FALSE(parsed.result.ok);
    EXPECT_EQ(parsed.result.message.toUtf8(), "Expected )");
    // The call carries both arguments, but the closing 53 does not follow it.
    EXPECT_EQ(parsed.calls, "real 1, input x 0 @5, call f 2 @0");
}

// Collects terms for channels, units, inputs, variables and calls from one text and compares the
// whole list at once, so an extra or misplaced term fails too.
TEST(MathParser, TermsOfEveryKindInTextOrder)
{
    std::vector<vlx::MathTerm> terms;
    const Parsed parsed = parse("'a\\'b' [\xC2\xB0" "C] + f(W, $speed) - g()", &terms);
    ASSERT_TRUE(parsed.result.ok) << parsed.result.message.toUtf8();
    // Terms appear in the order in which their parts are completed. f begins at byte 15 but comes
    // after W at 17 and $speed at 20, as its count of 2 is known only after them. The channel's
    // text has its escape resolved, yet its range of 0 to 6 still counts the backslash and both
    // quotes.
    const std::vector<vlx::MathTerm> expected = {
        {0, 6, L"a'b", 28, 0},
        {7, 12, String::fromUtf8("\xC2\xB0" "C"), 30, 0},
        {17, 18, L"W", 32, 0},
        {20, 26, L"$speed", 31, 0},
        {15, 16, L"f", 33, 2},
        {30, 31, L"g", 33, 0},
    };
    EXPECT_EQ(terms, expected);

    // An input variable is recorded even when its number is refused.
    terms.clear();
    EXPECT_FALSE(parse("$0", &terms).result.ok);
    // So a caller can still find the refused input in the term list although the parse failed.
    EXPECT_EQ(terms, (std::vector<vlx::MathTerm>{{0, 2, L"$0", 32, 0}}));
}

// Exceptions must be caught around the whole parse, including its very first and very last builder
// call.
TEST(MathParser, BuilderExceptionsFromAnyCallEndTheParse)
{
    // Throws before any token has been handed over; its message also goes through the filling of
    // %0.
    struct ThrowsAtBegin : RecordingBuilder
    {
        void begin(const String&) override { throw vlx::MathVMException(L"no %0", {L"begin"}); }
    } atBegin;
    struct ThrowsAtEnd : RecordingBuilder
    {
        void addOperator(std::int32_t code) override
        {
            // Only the closing code throws. Other operators are passed on, so the expression
            // itself is complete by then.
            if (code == 53)
                throw vlx::MathVMException(L"no end");
            RecordingBuilder::addOperator(code);
        }
    } atEnd;
    // Both builders are locals of this test and outlive the list, which holds plain pointers to
    // them.
    for (const auto& [builder, message] :
         std::vector<std::pair<vlx::IMathProgramBuilder*, const wchar_t*>>{{&atBegin, L"no begin"}, {&atEnd, L"no end"}}) {
        const vlx::MathParseResult result = MathParser::parse(L"x + 1", *builder, nullptr, nullptr);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errorOffset, 0);
        EXPECT_EQ(result.errorLength, 1);
        EXPECT_EQ(result.message, String(message));
    }
}

// Shows that parses share no changeable state. The text uses layers, channels, units, calls,
// variables and several literal forms, so the common lexer tables are read from all threads.
TEST(MathParser, ParsesOnSeveralThreadsAtOnce)
{
    const std::string text = "layer($1 > 2) 'A' [m] * sin(x, 0x1F) ** 2; $v = 1.5e3f";
    // Parsed once on this thread first, which gives the value the other threads must reproduce.
    const std::string expected = parse(text).calls;
    // Sized before the threads start and not resized after, so each thread's reference to its own
    // element stays valid and no two threads write to the same string.
    std::vector<std::string> seen(4);
    {
        // The jthreads join when this vector is destroyed at the end of the block, so the results
        // are complete before they are compared.
        std::vector<std::jthread> threads;
        for (std::string& out : seen)
            threads.emplace_back([&out, &text] {
                for (int i = 0; i < 50; ++i)
                    out = parse(text).calls;
            });
    }
    for (const std::string& calls : seen)
        EXPECT_EQ(calls, expected);
}

// The texts with a zero are built with an explicit length, since a wide string made from a bare
// literal would stop at the first zero. In the text "1 +" a length of 4 takes in the literal's
// terminator as a fourth character.
TEST(MathParser, ControlCharactersFailWithoutEndingTheParseEarly)
{
    // 3 is the lexer's end-of-include mark and 0 ends a scan; in a maths text both are just
    // characters that start no expression.
    for (const std::wstring& text : {std::wstring(L"\x03"), std::wstring(L"1 \x03"), std::wstring(L"1 + \x03 2"),
                                     std::wstring(L"1 +", 4), std::wstring(L"'a\0b'", 5), std::wstring(L"x [\0]", 5)}) {
        SCOPED_TRACE(String(text).toUtf8());
        RecordingBuilder builder;
        const vlx::MathParseResult result = MathParser::parse(String(text), builder, nullptr, nullptr);
        // Accepting one of these would mean that the text was cut off at the control character,
        // with the part before it taken as the whole. The wording is left open; it just must not
        // be empty.
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.message.empty());
    }
}
