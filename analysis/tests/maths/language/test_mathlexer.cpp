/*
 * Runs texts through MathLexer and compares the tokens, problems and source spans it yields, then
 * checks the name table and the operator and keyword tries behind it. The lex() helper drives a
 * fresh reader, reporter and lexer for one text and copies out what they produced, so the table
 * cases do not affect each other. Kinds are compared as plain numbers, which pins the codes
 * themselves and not just the enumerators. The lexer holds one token ahead: a token is read with
 * lookahead() and becomes the current one on advance().
 */
#include "maths/language/kelm_mathlexer.h"
#include "maths/language/vlx_mathop.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using kelm::parsers::ListReporter;
using kelm::parsers::MathLexer;
using kelm::parsers::SourceReader;
using kelm::parsers::SourceView;
using vlx::MathOp;

namespace {

// A token reduced to its numeric kind and an owned copy of its text, so it can outlive the lexer
// and the source it came from.
struct Lexed
{
    int kind;
    std::string text;

    bool operator==(const Lexed&) const = default;
};

// Lets a failed comparison print {27, "12"}. It stands in the namespace of Lexed because
// googletest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Lexed& token)
{
    return out << "{" << token.kind << ", \"" << token.text << "\"}";
}

struct LexResult
{
    std::vector<Lexed> tokens;
    std::vector<kelm::parsers::Token> errors;
};

// Every token up to the end, the first token of kind 0 or the first problem.
LexResult lex(std::string_view text)
{
    SourceReader reader{SourceView(text)};
    ListReporter reporter;
    MathLexer lexer(reader, &reporter);
    LexResult result;
    // The bound turns a lexer that stops moving forward into a failed comparison and not an
    // endless loop. It is far above the token count of the longest case.
    for (int guard = 0; guard < 64; ++guard) {
        const MathLexer::Token& token = lexer.lookahead();
        // Kind 0 alone does not mean the end. For "1.5.2" the second token is also kind 0 with no
        // text, but the reader still stands on the point, so that token is recorded.
        if (token.kind == MathOp::Invalid && token.view.empty() && lexer.readerAtEnd())
            break;
        // The text is copied before advance() runs, as token refers to the lexer's own lookahead.
        result.tokens.push_back({vlx::code(token.kind), std::string(MathLexer::text(token))});
        // A kind-0 token leaves the lexer on the character that starts nothing.
        if (token.kind == MathOp::Invalid || !lexer.advance())
            break;
    }
    // The reporter is local to this call, so its errors are copied into the result.
    result.errors.assign(reporter.errors().begin(), reporter.errors().end());
    return result;
}

// One text with its expected tokens. An empty error means that no problem may be reported;
// otherwise the offset and length give the bytes that the first problem covers.
struct LexCase
{
    std::string_view text;
    std::vector<Lexed> tokens;
    std::string error = {};
    std::int64_t errorOffset = 0;
    std::int64_t errorLength = 0;
};

} // namespace

TEST(MathLexer, TokensKindsAndProblems)
{
    // A plain decimal such as 12 is a real (27). The suffix i makes it an integer (25) and u an
    // unsigned one (26), while hexadecimal without a suffix is 25. On a bad character the token
    // keeps what was read: "12abc" gives kind 0 with "12a" and an error over bytes 0 to 2. A bad
    // suffix leaves the number valid but ends the list, as "1.5u" shows.
    const std::vector<LexCase> cases = {
        {"12", {{27, "12"}}},
        {"12i", {{25, "12i"}}},
        {"0x1F", {{25, "0x1F"}}},
        {"12u", {{26, "12u"}}},
        {"0x1Fu", {{26, "0x1Fu"}}},
        {"0x1Fi", {{25, "0x1Fi"}}},
        {"1.5f", {{27, "1.5f"}}},
        {"1e5", {{27, "1e5"}}},
        {"1e+5", {{27, "1e+5"}}},
        {"1f", {{27, "1f"}}},
        {"1+2", {{27, "1"}, {6, "+"}, {27, "2"}}},
        {"12abc", {{0, "12a"}}, "Invalid character in numeric literal", 0, 3},
        {"1.5u", {{27, "1.5"}}, "Invalid suffix on floating point number", 0, 3},
        {"1.5.2", {{27, "1.5"}, {0, ""}}},
        // Hexadecimal digits e and E repeat, and a sign after them ends the literal.
        {"0xee", {{25, "0xee"}}},
        {"0x1e+5", {{25, "0x1e"}, {6, "+"}, {27, "5"}}},
        {"a+=1", {{68, "a"}, {39, "+="}, {27, "1"}}},
        {"a+-1", {{68, "a"}, {6, "+"}, {7, "-"}, {27, "1"}}},
        {"a<<=b>>c", {{68, "a"}, {43, "<<="}, {68, "b"}, {11, ">>"}, {68, "c"}}},
        {"a**b*c", {{68, "a"}, {13, "**"}, {68, "b"}, {8, "*"}, {68, "c"}}},
        {"Layer layer2 layer", {{68, "Layer"}, {68, "layer2"}, {51, "layer"}}},
        {"@x", {{68, "@x"}}},
        {"@1", {{68, "@"}, {27, "1"}}},
        {"_a1 b_2", {{68, "_a1"}, {68, "b_2"}}},
        {"[km/h]", {{30, "km/h"}}},
        {"[]", {{30, ""}}, "Empty units expression", 0, 2},
        {"'Engine Speed'", {{69, "Engine Speed"}}},
        {"''", {{69, ""}}},
        {"'open", {{69, "open"}}},
        {"\"a\\tb\\q\\\"\"", {{70, "a\tb\""}}},
        {"'\\a\\b\\f\\n\\r\\v\\?\\\\\\''", {{69, "\a\b\f\n\r\v?\\'"}}},
        {"$speed", {{31, "$speed"}}},
        {"$0 $12", {{32, "$0"}, {32, "$12"}}},
        {"$", {{0, "$"}}, "Unexpected end of input in variable name / input variable index", 0, 1},
        {"$+", {{0, "$"}}, "Invalid character in variable name / input variable index", 0, 1},
        {"1 # note +\r\n2", {{27, "1"}, {67, "# note +"}, {27, "2"}}},
        {" \t\v\f\r\n7 ", {{27, "7"}}},
        {"\xC3\xA9", {{0, ""}}},
        {"'\xFF'", {{69, "\xEF\xBF\xBD"}}},
        {"a ? b : c; d", {{68, "a"}, {73, "?"}, {68, "b"}, {71, ":"}, {68, "c"}, {72, ";"}, {68, "d"}}},
        // Once the text is "0x" only hexadecimal digits continue it.
        {"0x1E5", {{25, "0x1E5"}}},
        {"0XaBi", {{25, "0XaBi"}}},
        {"0x1.5", {{25, "0x1"}, {0, ""}}},
        {"0x1-2", {{25, "0x1"}, {7, "-"}, {27, "2"}}},
        {"0x1Fg", {{0, "0x1Fg"}}, "Invalid character in numeric literal", 0, 5},
        // Decimal literals: one point, one exponent, a sign only right after the exponent.
        {"1.e2", {{27, "1.e2"}}},
        {"1E-3F", {{27, "1E-3F"}}},
        {"1e5e", {{0, "1e5e"}}, "Invalid character in numeric literal", 0, 4},
        {"1-2", {{27, "1"}, {7, "-"}, {27, "2"}}},
        {"3U 3I", {{26, "3U"}, {25, "3I"}}},
        {"12ui", {{0, "12ui"}}, "Invalid character in numeric literal", 0, 4},
        {"1e5u", {{27, "1e5"}}, "Invalid suffix on floating point number", 0, 3},
        {"1.5I", {{27, "1.5"}}, "Invalid suffix on floating point number", 0, 3},
        // Maximal munch reads back the characters after the last complete operator.
        {"a--b", {{68, "a"}, {7, "-"}, {7, "-"}, {68, "b"}}},
        {"a&&&b", {{68, "a"}, {17, "&&"}, {14, "&"}, {68, "b"}}},
        {"a**=b", {{68, "a"}, {13, "**"}, {38, "="}, {68, "b"}}},
        {"a>>>=b", {{68, "a"}, {11, ">>"}, {23, ">="}, {68, "b"}}},
        {"a!==b", {{68, "a"}, {20, "!="}, {38, "="}, {68, "b"}}},
        {"a<", {{68, "a"}, {22, "<"}}},
        {"a>>", {{68, "a"}, {11, ">>"}}},
        {"(-)", {{64, "("}, {7, "-"}, {65, ")"}}},
        // Units are not escaped; quoted texts are, and a stray escape at the end adds nothing.
        {"[a\\]", {{30, "a\\"}}},
        {"[\xC2\xB0" "C] [m", {{30, "\xC2\xB0" "C"}, {30, "m"}}},
        {"'a\\", {{69, "a"}}},
        {"'\\z\\\xC3\x96'", {{69, ""}}},
        {"$_a1 $9x", {{31, "$_a1"}, {32, "$9"}, {68, "x"}}},
        {"layers layer_ _layer", {{68, "layers"}, {68, "layer_"}, {68, "_layer"}}},
        {"@@a", {{68, "@"}, {68, "@a"}}},
        {"# only\n", {{67, "# only"}}},
        {"#a\rb", {{67, "#a"}, {68, "b"}}},
    };
    for (const LexCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const LexResult result = lex(c.text);
        // Tokens are compared for failing texts too, so a case also fixes how far the lexer gets
        // before its problem.
        EXPECT_EQ(result.tokens, c.tokens);
        if (c.error.empty()) {
            EXPECT_TRUE(result.errors.empty());
            continue;
        }
        // Calling front() on an empty vector is undefined, so this check must come before the ones
        // below.
        ASSERT_FALSE(result.errors.empty());
        EXPECT_EQ(result.errors.front().code, 1000);
        // Only the first problem is compared. One text can report several; the lone dollar, which
        // reports two, has its own test.
        EXPECT_EQ(result.errors.front().message, c.error);
        EXPECT_EQ(result.errors.front().location.offset, c.errorOffset);
        EXPECT_EQ(result.errors.front().location.length, c.errorLength);
    }
}

TEST(MathLexer, LoneDollarReportsBothVariableProblems)
{
    const LexResult result = lex("$");
    ASSERT_EQ(result.errors.size(), 2u);
    EXPECT_EQ(result.errors[0].message, "Unexpected end of input in variable name / input variable index");
    EXPECT_EQ(result.errors[1].message, "Invalid character in variable name / input variable index");
}

// The text of a quoted or bracketed token is held apart from its view, which stays empty. Code
// that needs the place of such a token must use the span, which includes the delimiters.
TEST(MathLexer, QuotedAndBracketedTokensKeepAnEmptyViewButCarryTheirSpan)
{
    const std::string text = "x ['m/s'] '\xC3\x96l'";
    SourceReader reader{SourceView(std::string_view(text))};
    ListReporter reporter;
    MathLexer lexer(reader, &reporter);
    // Turns a span into its byte offset in the source, which makes the expected places readable.
    const auto offsetOf = [&](SourceView span) { return lexer.location(span).offset; };
    ASSERT_TRUE(lexer.advance());
    // The lexer starts with x as its lookahead, so the first advance() brings up the units.
    EXPECT_EQ(lexer.lookahead().kind, MathOp::Units);
    EXPECT_TRUE(lexer.lookahead().view.empty());
    EXPECT_EQ(offsetOf(lexer.lookaheadSpan()), 2);
    // The bytes ['m/s'] run from 2 to 8. The quotes inside the brackets are part of the units and
    // count towards the 7.
    EXPECT_EQ(lexer.lookaheadSpan().size(), 7u);
    ASSERT_TRUE(lexer.advance());
    // After the second advance() the units are the current token and keep their span, while the
    // string becomes the lookahead.
    EXPECT_EQ(lexer.currentSpan().size(), 7u);
    EXPECT_EQ(lexer.lookahead().kind, MathOp::SingleQuotedString);
    EXPECT_EQ(MathLexer::text(lexer.lookahead()), "\xC3\x96l");
    EXPECT_EQ(offsetOf(lexer.lookaheadSpan()), 10);
    // Two quotes, two bytes for the Ö and one for the l make 5, so sizes count bytes and not
    // characters.
    EXPECT_EQ(lexer.lookaheadSpan().size(), 5u);
    EXPECT_TRUE(reporter.ok());
}

// With no input the very first lookahead already meets the end condition in lex(), and reaching
// the end is not a problem in itself.
TEST(MathLexer, EmptySourceLeavesNoLookahead)
{
    const LexResult result = lex("");
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_TRUE(result.errors.empty());
}

TEST(MathSymbols, NamesOfTheTable)
{
    EXPECT_EQ(vlx::mathOpName(MathOp::Invalid), "INVALID");
    EXPECT_EQ(vlx::mathOpName(MathOp::Integer), "Integer");
    EXPECT_EQ(vlx::mathOpName(MathOp::Unsigned), "Unsigned Integer");
    EXPECT_EQ(vlx::mathOpName(MathOp::Real), "Real Number");
    EXPECT_EQ(vlx::mathOpName(MathOp::Channel), "Channel");
    EXPECT_EQ(vlx::mathOpName(MathOp::Variable), "Variable");
    EXPECT_EQ(vlx::mathOpName(MathOp::InputVariable), "Input Variable");
    EXPECT_EQ(vlx::mathOpName(MathOp::FunctionCall), "Function Call");
    EXPECT_EQ(vlx::mathOpName(MathOp::Layer), "layer");
    EXPECT_EQ(vlx::mathOpName(MathOp::Expression), "Expression");
    EXPECT_EQ(vlx::mathOpName(MathOp::Comment), "Comment");
    EXPECT_EQ(vlx::mathOpName(MathOp::Identifier), "Identifier");
    EXPECT_EQ(vlx::mathOpName(MathOp::SingleQuotedString), "Single Quoted String");
    EXPECT_EQ(vlx::mathOpName(MathOp::DoubleQuotedString), "Double Quoted String");
    EXPECT_EQ(vlx::mathOpName(MathOp::ArgumentList), "Argument List");
    // Codes without a name fall back to "Symbol", among them 30, the code of units, and -1, which
    // lies below the table. The name lookup has to accept any number.
    for (const int unnamed : {1, 2, 3, 29, 30, 34, 52, 53, 62, 75, 76, -1})
        EXPECT_EQ(vlx::mathOpName(unnamed), "Symbol") << unnamed;
}

TEST(MathSymbols, OperatorTrieHoldsEveryOperatorUnderItsName)
{
    // Each operator's name is its own text, so the trie and the name table must agree.
    const std::vector<std::string_view> operators = {
        "(", ")", ">>=", "<<=", "+=", "-=", "*=", "/=", "%=", "&=", "^=", "|=", ">>", "<<", "&&", "||", "<=", ">=", "==",
        "!=", ";", ",", ":", "=", "&", "!", "~", "-", "+", "*", "**", "/", "%", "<", ">", "^", "|", "?"};
    ASSERT_EQ(operators.size(), 38u);
    // The tries are shared tables, taken by reference and only read here.
    const kelm::parsers::SymbolTrie& trie = kelm::parsers::mathOperators();
    for (const std::string_view text : operators) {
        const auto [entry, end] = trie.longestMatch(text);
        ASSERT_NE(entry, nullptr) << text;
        // The end pointer shows that the whole operator matched. If ">>=" were absent, its prefix
        // ">>" would still give an entry, but the end would fall one character short.
        EXPECT_EQ(end, text.data() + text.size()) << text;
        EXPECT_EQ(vlx::mathOpName(entry->symbol()), text);
    }
    // An @ belongs to identifiers, so the operator trie must not claim it.
    EXPECT_EQ(trie.longestMatch(std::string_view("@")).first, nullptr);

    const auto [keyword, keywordEnd] = kelm::parsers::mathKeywords().longestMatch(std::string_view("layer"));
    ASSERT_NE(keyword, nullptr);
    EXPECT_EQ(keyword->symbol(), 51);
    // Keywords are case-sensitive, which is why "Layer" comes out of the lexer as an ordinary
    // identifier.
    EXPECT_EQ(kelm::parsers::mathKeywords().longestMatch(std::string_view("Layer")).first, nullptr);
}
