// The formula lexer: how texts split into tokens, the literal and identifier rules, comments,
// and the problems it reports.
#include "formula/kelm_formulaa2llexer.h"

#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_parserexception.h"
#include "xml/kelm_parsersource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lang = kelm::parsers::lang_formula_a2l;

namespace {

// The kinds and texts run in parallel, one entry per token, and the end of the text has no entry.
struct Lexed
{
    std::vector<lang::Symbol> kinds;
    std::vector<std::string> texts;
    kelm::parsers::ListReporter problems;
};

// Every token up to the end, or up to the first Undefined token (which the lexer repeats).
Lexed lex(const std::string& text)
{
    Lexed out;
    kelm::parsers::SourceReader reader;
    reader.pushText(std::vector<char>(text.begin(), text.end()), "formula");
    // The constructor already reads the first token, so the loop looks at token() before it calls
    // nextToken.
    lang::Lexer lexer(reader, &out.problems);
    // Bounds the loop should the end not be reached; the longest case has 17 tokens.
    for (int guard = 0; guard < 64; ++guard) {
        const lang::Lexer::Token& token = lexer.token();
        // Undefined has two meanings: with an empty view it is the end, with characters in it it
        // is text that can't be a token. The latter is recorded below before the loop stops.
        if (token.kind == lang::Undefined && token.view.empty())
            break;
        out.kinds.push_back(token.kind);
        // This is the decoded text, with quotes and escapes resolved, copied into a string so that
        // it outlives the lexer and the reader.
        out.texts.emplace_back(lang::Lexer::text(token));
        if (token.kind == lang::Undefined)
            break;
        lexer.nextToken();
    }
    return out;
}

struct TokenCase
{
    const char* text;
    std::vector<lang::Symbol> kinds;
    std::vector<std::string> texts;
};

class FormulaLexerTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(FormulaLexerTokens, SplitsAsTheRulesSay)
{
    const TokenCase& c = GetParam();
    const Lexed out = lex(c.text);
    // A character that starts no token isn't a lexer problem; it comes out as Undefined and is
    // left to the parser to reject or ignore.
    EXPECT_TRUE(out.problems.ok()) << c.text;
    EXPECT_EQ(out.kinds, c.kinds) << c.text;
    EXPECT_EQ(out.texts, c.texts) << c.text;
}

using namespace lang;

// The longest operator wins, so ">>=" gives ">>" and a stray "=". An input variable is a capital X
// with nothing but digits after it, and keywords are case-sensitive. In strings an unknown escape
// vanishes whole: a\qb becomes ab. Strings and block comments left open run to the end of the text
// without a problem.
INSTANTIATE_TEST_SUITE_P(
    Texts, FormulaLexerTokens,
    ::testing::Values(
        TokenCase{"0x1F", {IntLiteral}, {"0x1F"}}, TokenCase{"1e-3", {DoubleLiteral}, {"1e-3"}},
        TokenCase{"42", {IntLiteral}, {"42"}},
        // The number ends before the second point, which no operator starts.
        TokenCase{"1.2.3", {DoubleLiteral, Undefined}, {"1.2", "."}},
        TokenCase{"a = b", {Identifier, Undefined}, {"a", "="}},
        TokenCase{">>=", {ShiftRight, Undefined}, {">>", "="}}, TokenCase{"~", {Undefined}, {"~"}},
        TokenCase{"X X12 x1 X1a", {InputVariable, InputVariable, Identifier, Identifier}, {"X", "X12", "x1", "X1a"}},
        TokenCase{"Option option sysc table map channel exists",
                  {Identifier, OptionReference, Sysc, TableReference, MapReference, ChannelReference, Exists},
                  {"Option", "option", "sysc", "table", "map", "channel", "exists"}},
        TokenCase{"'it\\'s'", {StringLiteral}, {"it's"}},
        TokenCase{"\"a\\qb\\n\\\\\"", {StringLiteral}, {"ab\n\\"}},
        TokenCase{"'open", {StringLiteral}, {"open"}},
        TokenCase{"1 /* open", {IntLiteral, Comment}, {"1", "/* open"}},
        TokenCase{"/* a */ 2 // rest\n3", {Comment, IntLiteral, Comment, IntLiteral}, {"/* a */", "2", "// rest", "3"}},
        TokenCase{"6/2", {IntLiteral, Slash, IntLiteral}, {"6", "/", "2"}},
        TokenCase{"a<=b||!c&&d!=e", {Identifier, LeOp, Identifier, LogicalOr, Bang, Identifier, LogicalAnd, Identifier, NeOp, Identifier},
                  {"a", "<=", "b", "||", "!", "c", "&&", "d", "!=", "e"}},
        TokenCase{"(1?2:3)%4^5|6&7<<8", {LeftParen, IntLiteral, Question, IntLiteral, Colon, IntLiteral, RightParen, Percent,
                                          IntLiteral, Xor, IntLiteral, BitOr, IntLiteral, And, IntLiteral, ShiftLeft, IntLiteral},
                  {"(", "1", "?", "2", ":", "3", ")", "%", "4", "^", "5", "|", "6", "&", "7", "<<", "8"}},
        TokenCase{"", {}, {}}, TokenCase{" \t\r\n\v\f", {}, {}}));

struct NumberError
{
    const char* text;
    // Counted from 1, and it points at the offending letter rather than at the start of the
    // number.
    std::int64_t column;
};

class FormulaLexerNumberErrors : public ::testing::TestWithParam<NumberError>
{
};

TEST_P(FormulaLexerNumberErrors, ReportsTheLetterAfterTheNumber)
{
    const NumberError& c = GetParam();
    const Lexed out = lex(c.text);
    ASSERT_EQ(out.problems.errors().size(), 1u) << c.text;
    const kelm::parsers::Token& problem = out.problems.errors().front();
    EXPECT_EQ(problem.code, kelm::parsers::errors::Syntax);
    EXPECT_EQ(problem.message, "Invalid character in numeric literal");
    EXPECT_EQ(problem.location.column, c.column) << c.text;
    // Guards the call to back(), which is undefined on an empty vector.
    ASSERT_FALSE(out.kinds.empty());
    // The failed number is kept as a non-empty Undefined token, so lex() records it and stops
    // there.
    EXPECT_EQ(out.kinds.back(), Undefined);
}

// In "0xfg" the f is still a hex digit, so the problem is the g in column 4. In "2 + 7z" the
// spaces count too, which puts the z in column 6.
INSTANTIATE_TEST_SUITE_P(Texts, FormulaLexerNumberErrors,
                         ::testing::Values(NumberError{"1.5f", 4}, NumberError{"12ab", 3}, NumberError{"0xfg", 4},
                                           NumberError{"2 + 7z", 6}));

TEST(FormulaLexer, StopsAfterTheFirstProblem)
{
    kelm::parsers::ListReporter problems;
    kelm::parsers::SourceReader reader;
    const std::string text = "1q + 2";
    reader.pushText(std::vector<char>(text.begin(), text.end()), "formula");
    lang::Lexer lexer(reader, &problems);
    // The problem is found while the constructor reads the first token. After that nextToken
    // refuses to move, so the rest of the text adds no second problem.
    EXPECT_FALSE(lexer.ok());
    EXPECT_FALSE(lexer.nextToken());
    EXPECT_EQ(lexer.token().kind, Undefined);
    EXPECT_EQ(problems.errors().size(), 1u);
}

TEST(FormulaLexer, ThrowsWithoutAReporter)
{
    kelm::parsers::SourceReader reader;
    const std::string text = "3x";
    reader.pushText(std::vector<char>(text.begin(), text.end()), "formula");
    // No nextToken is needed for the throw, since construction alone reads "3x".
    EXPECT_THROW(lang::Lexer(reader, nullptr), kelm::parsers::SyntaxError);
}

TEST(FormulaLexer, CommentKindFollowsTheLastComment)
{
    kelm::parsers::SourceReader reader;
    const std::string text = "// line\n/* block */";
    reader.pushText(std::vector<char>(text.begin(), text.end()), "formula");
    // A null reporter is fine as long as the text has no problem to report.
    lang::Lexer lexer(reader, nullptr);
    // Both sorts of comment share the symbol Comment; commentKind is what tells them apart, and it
    // changes with the token.
    EXPECT_EQ(lexer.commentKind(), lang::Lexer::CommentKind::Line);
    lexer.nextToken();
    EXPECT_EQ(lexer.token().kind, Comment);
    EXPECT_EQ(lexer.commentKind(), lang::Lexer::CommentKind::Block);
}

TEST(FormulaLexer, SymbolNamesFollowTheEnumeration)
{
    // Samples from different places in the enumeration, so that a name missing from the list would
    // shift at least the later ones. LAST has a name itself; the value after it gives an empty
    // string instead of reading past the list.
    EXPECT_EQ(symbolName(Undefined), "Undefined");
    EXPECT_EQ(symbolName(OptionReference), "OptionReference");
    EXPECT_EQ(symbolName(Expression), "Expression");
    EXPECT_EQ(symbolName(Jump), "Jump");
    EXPECT_EQ(symbolName(LAST), "LAST");
    EXPECT_EQ(symbolName(static_cast<Symbol>(LAST + 1)), "");
}

} // namespace
