/*
 * Tests the lexer base through a tiny language derived from it, whose scan step reads one token
 * ahead of the current one. Text comes from a SourceReader, which can also hold named texts to
 * include. A problem goes to the reporter if there is one and is thrown if there is none, so tests
 * pass either a ListReporter or a null pointer. After a problem, further calls to next() must keep
 * returning false.
 */
#include "xml/kelm_lexer.h"

#include "xml/kelm_parserchars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelm::parsers;

namespace {

// A small language over the lexer base: words, numbers, and "#name;" including a text.
enum WordSymbol : int
{
    // Stands for no token: it is the kind found in an empty or blank source. Ended, the next one,
    // is handed to the base as the marker for the end of an included text.
    Nothing,
    Ended,
    Word,
    Number,
    Statement,
};

// The list must keep the order of the enumerators, since the value is used as the index; at()
// throws for a value outside it. These names appear in the messages about expected symbols.
std::string_view symbolName(WordSymbol symbol)
{
    static const std::vector<std::string> names = splitCommaList("Nothing, Ended, Word, Number, Statement");
    return names.at(static_cast<std::size_t>(symbol));
}

class WordLexer : public Lexer<WordSymbol>
{
public:
    // The first next() fills the lookahead. It is called here because scan() is virtual and could
    // not be reached from the base constructor. A problem in the first token can therefore be
    // thrown while the lexer is being built.
    WordLexer(SourceReader& reader, Reporter* reporter) : Lexer(reader, reporter, Ended) { next(); }

    using Lexer::expected;
    using Lexer::next;
    using LexerCore::reportError;

    const Token& lookahead() const { return m_lookahead; }
    const Token& current() const { return m_current; }

private:
    // Leaves the token in m_lookahead and returns true, or returns false at the end of the text or
    // after a problem. On entry m_ch already holds the next unread character.
    bool scan() override
    {
        // Goes round again after an include, as the included text may itself begin with blanks or
        // another include.
        for (;;) {
            while (m_ch == ' ')
                if (!readChar())
                    return false;
            if (m_ch != '#')
                break;
            std::string name;
            while (readChar() && m_ch != ';')
                name += static_cast<char>(m_ch);
            requestInclude(name);
            m_ch = 0;
            if (!readChar())
                return false;
        }
        const char* start = m_charPosition;
        if (isAsciiLetter(m_ch)) {
            m_lookahead.kind = Word;
            // Running out of text ends the word just as another character does; the token already
            // begun still counts.
            while (readChar() && isAsciiLetter(m_ch)) {
            }
        } else if (isDigit(m_ch)) {
            m_lookahead.kind = Number;
            while (readChar() && isDigit(m_ch)) {
            }
        } else {
            syntaxError("bad character", location(m_charPosition));
            return false;
        }
        // For "a #inc; b" the first view is just "a", although the blank behind it has already
        // been read into m_ch.
        m_lookahead.view = SourceView(start, m_consumedEnd);
        return true;
    }
};

// Holds a copy of the token's text, so lists of tokens can be compared by value.
struct Lexed
{
    WordSymbol kind;
    std::string text;

    bool operator==(const Lexed&) const = default;
};

std::vector<Lexed> lexAll(WordLexer& lexer)
{
    std::vector<Lexed> tokens;
    while (lexer.next())
        tokens.push_back({lexer.current().kind, std::string(lexer.current().view.text())});
    // next() returns false once nothing can be scanned ahead, yet the last token has just become
    // the current one, so it is added here. With an empty source the kind is Nothing and the list
    // stays empty.
    if (lexer.current().kind != Nothing)
        tokens.push_back({lexer.current().kind, std::string(lexer.current().view.text())});
    return tokens;
}

} // namespace

TEST(Lexer, AnEmptySourceHasNoToken)
{
    SourceReader reader(SourceView(std::string_view("")));
    WordLexer lexer(reader, nullptr);
    EXPECT_EQ(lexer.lookahead().kind, Nothing);
    EXPECT_FALSE(lexer.next());
    // Reaching the end of the text is not a problem.
    EXPECT_TRUE(lexer.ok());
}

TEST(Lexer, IncludedTextsComeWithAnEndMarker)
{
    SourceReader reader(SourceView(std::string_view("a #inc; b")));
    const std::string included = "x";
    reader.files()->add({included.begin(), included.end()}, "inc");
    WordLexer lexer(reader, nullptr);
    // The marker has an empty text and comes between x, the last token of the included text, and
    // b, where the outer text goes on.
    EXPECT_EQ(lexAll(lexer), (std::vector<Lexed>{{Word, "a"}, {Word, "x"}, {Ended, ""}, {Word, "b"}}));
    EXPECT_TRUE(lexer.ok());
}

TEST(Lexer, AMissingIncludeIsReportedOrThrown)
{
    SourceReader reader(SourceView(std::string_view("a #nope; b")));
    ListReporter reporter;
    WordLexer lexer(reader, &reporter);
    // Makes "a" the current token and, scanning ahead, runs into the missing include.
    lexer.next();
    EXPECT_FALSE(lexer.next());
    EXPECT_FALSE(lexer.ok());
    ASSERT_EQ(reporter.errors().size(), 1u);
    // The place is that of the ';' which completes the request: column 8 counted from 1, offset 7
    // counted from 0.
    EXPECT_EQ(reporter.errors()[0], (Token{3000, {"source0", 1, 8, 7, 0}, "including file: \"nope\""}));
    EXPECT_EQ(lexer.lastProblem(), reporter.errors()[0]);
    EXPECT_FALSE(lexer.next());

    SourceReader again(SourceView(std::string_view("#nope;")));
    try {
        // The include is the first thing in the text, so the constructor itself throws and has to
        // stand inside the try block.
        WordLexer throwing(again, nullptr);
        FAIL() << "no IncludeError";
    } catch (const IncludeError& e) {
        EXPECT_EQ(e.fileName(), "nope");
        EXPECT_EQ(e.token().code, 3000);
    }
}

TEST(Lexer, ExpectedSymbolMessages)
{
    SourceReader reader(SourceView(std::string_view("12")));
    ListReporter reporter;
    WordLexer lexer(reader, &reporter);
    // The check is made against the lookahead, the number 12. With a reporter it records the
    // mismatch and returns.
    lexer.expected(Word);
    // A parser unwinding after the first problem may add more; the first is the one shown.
    lexer.expected(Statement);
    ASSERT_EQ(reporter.errors().size(), 2u);
    EXPECT_EQ(reporter.errors()[0].code, 1001);
    EXPECT_EQ(reporter.errors()[0].message, "Unexpected symbol: Number \"12\". Expected Word");
    EXPECT_EQ(reporter.errors()[1].message, "Unexpected symbol: Number \"12\". Expected Statement");
    EXPECT_FALSE(lexer.next());

    // Blanks alone give no token, so the message names just the expected symbol and has no part
    // about an unexpected one.
    SourceReader empty(SourceView(std::string_view(" ")));
    WordLexer throwing(empty, nullptr);
    try {
        throwing.expected(Word);
        FAIL() << "no ExpectedSymbolError";
    } catch (const ExpectedSymbolError<WordSymbol>& e) {
        EXPECT_EQ(e.token().message, "SyntaxError: Expected Word");
        EXPECT_EQ(e.expected(), Word);
        EXPECT_EQ(e.found(), Nothing);
    }
}

TEST(Lexer, ProblemsStopReadingAndThrowByCode)
{
    SourceReader reader(SourceView(std::string_view("ab ? cd")));
    ListReporter reporter;
    WordLexer lexer(reader, &reporter);
    EXPECT_FALSE(lexer.next());
    // The reported message is bare; the "SyntaxError: " in front appears in the thrown form
    // further down.
    EXPECT_EQ(reporter.errors().at(0), (Token{1000, {"source0", 1, 4, 3, 0}, "bad character"}));
    EXPECT_FALSE(lexer.next());

    // Returns the name of the handler that caught the exception and its message. The first handler
    // that fits wins, so the special types must stand before the general one.
    const auto thrownBy = [](ErrorCode code) {
        SourceReader text(SourceView(std::string_view("a")));
        WordLexer throwing(text, nullptr);
        try {
            throwing.reportError(Token{code, {}, "x1"});
        } catch (const IllegalIdentifierError& e) {
            return "IllegalIdentifierError " + e.token().message;
        } catch (const SyntaxError& e) {
            return "SyntaxError " + e.token().message;
        } catch (const ErrorException& e) {
            return "ErrorException " + e.token().message;
        }
        // Written as a std::string because the return type is deduced and must match the other
        // returns.
        return std::string("nothing");
    };
    EXPECT_EQ(thrownBy(1000), "SyntaxError SyntaxError: x1");
    EXPECT_EQ(thrownBy(3011), "IllegalIdentifierError SyntaxError: Illegal Identifier: \"x1\"");
    EXPECT_EQ(thrownBy(2005), "ErrorException x1");

    SourceReader quiet(SourceView(std::string_view("a")));
    WordLexer recordOnly(quiet, nullptr);
    // Without a reporter and without throwing, lastProblem() is where the problem can still be
    // found.
    recordOnly.setThrowOnError(false);
    EXPECT_NO_THROW(recordOnly.reportError(Token{2005, {}, "x"}));
    EXPECT_EQ(recordOnly.lastProblem().code, 2005);
}
