#include "xml/kelm_versionrange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::VersionRangeExpr;
using namespace kelm::parsers;
using namespace kelm::parsers::lang_version_range;

namespace {

struct Lexed
{
    Symbol kind;
    std::string text;

    bool operator==(const Lexed&) const = default;
};

void PrintTo(const Lexed& token, std::ostream* out)
{
    *out << symbolName(token.kind) << " " << testing::PrintToString(token.text);
}

std::vector<Lexed> lexed(std::string_view text)
{
    SourceReader reader{SourceView(text)};
    VersionRangeLexer lexer(reader);
    std::vector<Lexed> tokens;
    while (lexer.lookahead().kind != Undefined) {
        tokens.push_back({lexer.lookahead().kind, std::string(VersionRangeLexer::tokenText(lexer.lookahead()))});
        lexer.next();
    }
    return tokens;
}

Token problemOf(std::string_view text)
{
    ListReporter reporter;
    const VersionRangeExpr expression(text, &reporter);
    EXPECT_FALSE(expression.matches("1")) << text;
    return reporter.errors().empty() ? Token{} : reporter.errors().front();
}

} // namespace

TEST(VersionRange, Lexes)
{
    struct Case
    {
        const char* text;
        std::vector<Lexed> tokens;
    } cases[] = {
        {">=2.10", {{Ge, ">="}, {IntLiteral, "2"}, {Text, "."}, {IntLiteral, "10"}}},
        {"'beta 1'", {{Text, "beta 1"}}},
        {"beta 1", {{Text, "beta "}, {IntLiteral, "1"}}},
        {"<=", {{Le, "<="}}},
        {"< =", {{Lt, "<"}, {Eq, "="}}},
        {"<>", {{Lt, "<"}, {Gt, ">"}}},
        {R"('a\xb')", {{Text, "ab"}}},
        {R"("a\"b\'c\\d")", {{Text, R"(a"b'c\d)"}}},
        {"'open", {{Text, "open"}}},
        {"!(1|2)&?*", {{Not, "!"}, {LeftParen, "("}, {IntLiteral, "1"}, {Or, "|"}, {IntLiteral, "2"},
                       {RightParen, ")"}, {And, "&"}, {Optional, "?"}, {Wild, "*"}}},
        {" \t01V23 ", {{IntLiteral, "01"}, {Text, "V"}, {IntLiteral, "23"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lexed(c.text), c.tokens) << c.text;
}

TEST(VersionRange, Matches)
{
    struct Case
    {
        const char* expression;
        const char* version;
        bool matches;
    } cases[] = {
        {">= 01?23", "01V23", true},
        {">= 01?23", "01V30", true},
        {">= 01?23", "01V22", false},
        {">= 01?23", "02V00", true},
        {">= 01?23", "01V23x", false},
        {"1.*", "1.5", true},
        {"1.*", "1.5.7", true},
        {"1.*", "2.0", false},
        {"<2 | >=5", "1", true},
        {"<2 | >=5", "7", true},
        {"<2 | >=5", "3", false},
        {"<2 | >=5", "5", true},
        {">1 <3", "2", true},
        {">1 <3", "3", false},
        {">1 & <3", "4", false},
        {"!(1|2)", "3", true},
        {"!(1|2)", "2", false},
        {"!!2", "2", true},
        {"<1.10", "1.9", true},
        {"<1.10", "1.10", false},
        {"<=1.10", "1.10", true},
        {"<1.*", "1.5", false},
        {">1.*", "1.5", false},
        {"'beta 1'", "beta 1", true},
        {"beta 1", "beta 1", true},
        {"2", "0x2", true},
        {"16", "0x10", true},
        {"1", "01", true},
        {"1", "1.0", false},
        // A place without digits does not fit a number of the expression.
        {"<2", "beta", false},
        {"?", "", false},
        {"1 | 2 & 3", "1", true},
        {"1 & 2 | 1", "1", true},
        {">=1.2", "1.2", true},
        {">1.2", "1.2", false},
        {">1.2", "1.3", true},
        {"<1.2", "0.9", true},
        {"1.2", "1.20", false},
        {"1.2", "1.2.3", false},
        {"1.*", "1.", true},
        {"1.*", "1", false},
        {"01?23", "01ABC23", true},
        {"!1", "1", false},
        {"!1", "2", true},
        {"(1 | 2) 3", "3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionRangeExpr(c.expression).matches(c.version), c.matches)
            << c.expression << " against " << c.version;

    const VersionRangeExpr expression(">=2");
    EXPECT_TRUE(expression.matches("  \t2"));
    EXPECT_TRUE(expression.matches(std::string_view("3\0junk", 6)));
    EXPECT_FALSE(expression.matches(std::string_view("1\0" "9", 3)));
    // Copies share the parsed expression.
    const VersionRangeExpr copy = expression;
    EXPECT_EQ(copy.text(), ">=2");
    EXPECT_TRUE(copy.matches("2"));
}

// Numbers are read whole, in the expression and in the version text alike: leading zeros
// change nothing, and a version number beyond 64 bits is above every number of an expression.
TEST(VersionRange, NumbersOfAnyLengthCompareExactly)
{
    const std::string zeros(80, '0');
    struct Case
    {
        std::string expression;
        std::string version;
        bool matches;
    } cases[] = {
        {zeros + "1", "1", true},
        {zeros + "1", "2", false},
        {">=1", zeros + "2", true},
        {"<1", zeros + "2", false},
        {"2.3", zeros + "2." + zeros + "3", true},
        {"2.3", zeros + "2." + zeros + "4", false},
        {"16", "0x" + zeros + "10", true},
        {"18446744073709551615", "18446744073709551615", true},
        {"18446744073709551615", "18446744073709551616", false},
        {"<18446744073709551615", "1" + zeros, false},
        {">18446744073709551615", "1" + zeros, true},
        {">=1.*", "1" + zeros + ".2", true},
        {"<=1.2", "1" + zeros + ".2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionRangeExpr(c.expression).matches(c.version), c.matches)
            << c.expression << " against " << c.version;
}

// A number of an expression that no 64-bit value holds is a problem, not a value cut to fit.
TEST(VersionRange, ANumberBeyond64BitsIsAProblem)
{
    for (const std::string& number : {std::string("18446744073709551616"), "1" + std::string(80, '0')}) {
        const Token problem = problemOf(">= " + number);
        EXPECT_EQ(problem.code, 1000) << number;
        EXPECT_EQ(problem.message, "Integer beyond 64 bits: " + number);
        EXPECT_EQ(problem.location.column, 4) << number;
    }
    EXPECT_THROW(VersionRangeExpr("1 | " + std::string(30, '9')), SyntaxError);
}

TEST(VersionRange, AnEmptyExpressionMatchesNothing)
{
    for (const VersionRangeExpr& empty : {VersionRangeExpr(), VersionRangeExpr(""), VersionRangeExpr("  ")}) {
        EXPECT_TRUE(empty.isEmpty());
        EXPECT_FALSE(empty.matches(""));
        EXPECT_FALSE(empty.matches("1"));
        EXPECT_EQ(empty.text(), "");
    }
}

TEST(VersionRange, Problems)
{
    EXPECT_EQ(problemOf("(1"), (Token{1001, {}, "Expected RightParen"}));
    EXPECT_EQ(problemOf("1 &"), (Token{1001, {}, "Expected Expression"}));
    EXPECT_EQ(problemOf("("), (Token{1001, {}, "Expected Expression"}));
    EXPECT_EQ(problemOf(">="), (Token{1001, {}, "Expected VersionMatcher"}));
    EXPECT_EQ(problemOf(">= )"), (Token{1001, {"source0", 1, 4, 3, 1}, "Unexpected symbol: RightParen \")\". Expected VersionMatcher"}));
    EXPECT_EQ(problemOf("1)"), (Token{1001, {"source0", 1, 2, 1, 1}, "Unexpected symbol: RightParen \")\"."}));
    EXPECT_EQ(problemOf(std::string(101, '(') + "1").message, "Parentheses nested deeper than 100 levels");
    EXPECT_EQ(problemOf(std::string(100000, '(')).message, "Parentheses nested deeper than 100 levels");

    ListReporter reporter;
    const VersionRangeExpr failed("(1", &reporter);
    EXPECT_FALSE(failed.isEmpty());
    EXPECT_EQ(failed.text(), "(1");

    try {
        VersionRangeExpr thrown("(1");
        FAIL() << "nothing thrown";
    } catch (const ExpectedSymbolError<Symbol>& e) {
        EXPECT_EQ(e.token().code, 1001);
        EXPECT_EQ(e.expected(), RightParen);
        EXPECT_EQ(e.found(), Undefined);
    }
}

TEST(VersionRange, LongExpressionsDoNotRecurse)
{
    std::string chain = "9";
    std::string nots;
    for (int i = 0; i < 30000; ++i) {
        chain += " | 9";
        nots += '!';
    }
    EXPECT_FALSE(VersionRangeExpr(chain + " | 1.*").matches("2"));
    EXPECT_TRUE(VersionRangeExpr(chain + " | 2").matches("2"));
    EXPECT_TRUE(VersionRangeExpr(nots + "2").matches("2"));
    EXPECT_TRUE(VersionRangeExpr(std::string(100, '(') + "2" + std::string(100, ')')).matches("2"));
}
