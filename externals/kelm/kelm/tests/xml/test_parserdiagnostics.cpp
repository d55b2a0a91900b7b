/*
 * Checks the texts, codes and symbols that parser diagnostics carry from the point of report to
 * the catch site. A code is turned into its text, a location into a prefix, and both end up in the
 * messages of the reporters and exception types. The tests compare the narrow token, which holds
 * the bare message, apart from the wide message(), which adds the location. Many expected strings
 * start with "m.edx (7,3): " because they share one location constant.
 */
#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_parserexception.h"

#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelm::parsers;

namespace {

enum class Fruit
{
    Apple,
    Pear,
};

// The symbol error templates find this by argument-dependent lookup on Fruit, so it must stay in
// the same namespace as the enum.
std::string_view symbolName(Fruit fruit)
{
    return fruit == Fruit::Apple ? "Apple" : "Pear";
}

// The values are file name, line, column, offset and length; the last two never show in a message
// text.
const Location At{"m.edx", 7, 3, 40, 0};

} // namespace

TEST(ParserDiagnostics, CodeTextsAsStored)
{
    struct Case
    {
        ErrorCode code;
        const char* text;
    } cases[] = {
        {0, "None"},       {1000, "SyntaxError"}, {1002, "Unicode Encoding"},
        {2007, "Invalid string length"},          {3003, "Attemped to access null Ptr field"},
        {3013, "Execution error"},                {4007, "Invalid format string"},
        {42, "Error"},     {-1, "Error"},         {5000, "Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorCodeText(c.code), c.text) << c.code;
}

TEST(ParserDiagnostics, LocatedMessagesNeedLineAndColumn)
{
    EXPECT_EQ(locatedMessage({"a.inc", 3, 14, 0, 0}, "msg"), "a.inc (3,14): msg");
    // A zero line or column drops the whole prefix, file name included, not just the missing
    // number.
    EXPECT_EQ(locatedMessage({"a.inc", 0, 5, 0, 0}, "msg"), "msg");
    EXPECT_EQ(locatedMessage({"a.inc", 5, 0, 0, 0}, "msg"), "msg");
    EXPECT_EQ(locatedMessage(Location{}, "msg"), "msg");
}

TEST(ParserDiagnostics, Reporters)
{
    ListReporter list;
    list.report(Token{0, At, "fine"});
    // Code 0 is stored in the list like the others but leaves ok() true, which is why "warned"
    // sits at index 1 below.
    EXPECT_TRUE(list.ok());
    list.report(Token{4001, At, "warned"});
    EXPECT_FALSE(list.ok());
    ASSERT_EQ(list.errors().size(), 2u);
    EXPECT_EQ(list.errors()[1].message, "warned");
    list.clear();
    EXPECT_TRUE(list.ok());
    EXPECT_TRUE(list.errors().empty());
    list.report(Token{1001, At, "again"});
    EXPECT_FALSE(list.ok());
    ASSERT_EQ(list.errors().size(), 1u);
    EXPECT_EQ(list.errors()[0].message, "again");

    ThrowingReporter throwing;
    EXPECT_NO_THROW(throwing.report(Token{0, At, "x"}));
    // Code 4001 made the list reporter not ok, yet here it passes without a throw; 2005 and 3013
    // do throw.
    EXPECT_NO_THROW(throwing.report(Token{4001, At, "x"}));
    try {
        throwing.report(Token{2005, At, "x"});
        FAIL() << "no ReporterError";
    } catch (const ReporterError& e) {
        // The wide message is location, then the text of code 2005, then the token's own "x";
        // reported() still returns the token with "x" alone.
        EXPECT_EQ(e.message(), L"m.edx (7,3): Undeclared identifier: x");
        EXPECT_EQ(e.reported(), (Token{2005, At, "x"}));
        EXPECT_EQ(e.token().code, 2005);
    }
    EXPECT_THROW(throwing.report(Token{3013, At, "x"}), ReporterError);
}

TEST(ParserDiagnostics, ExceptionTexts)
{
    EXPECT_EQ(ErrorException({"f", 0, 5, 0, 0}, "bare", 1).message(), L"bare");
    const ErrorException located(At, "caf\xC3\xA9", 3013);
    // The two UTF-8 bytes C3 A9 become the one character U+00E9 in the wide message, while the
    // token keeps the bytes.
    EXPECT_EQ(located.message(), L"m.edx (7,3): caf\u00E9");
    EXPECT_EQ(located.token(), (Token{3013, At, "caf\xC3\xA9"}));

    const SyntaxError syntax(At, "bad");
    EXPECT_EQ(syntax.token(), (Token{1000, At, "SyntaxError: bad"}));
    const IllegalIdentifierError illegal(At, "3x");
    EXPECT_EQ(illegal.token(), (Token{3011, At, "SyntaxError: Illegal Identifier: \"3x\""}));
    const IncludeError include(At, 3001, "a.inc");
    EXPECT_EQ(include.token(), (Token{3001, At, "including file: \"a.inc\""}));
    EXPECT_EQ(include.fileName(), "a.inc");

    EXPECT_EQ(EncodingException("Can't UTF8 encode codepoints larger than 0x10FFFF").message(),
              L"EncodingError: Can't UTF8 encode codepoints larger than 0x10FFFF");
}

TEST(ParserDiagnostics, SymbolErrorsKeepTheirSymbols)
{
    const ExpectedSymbolError<Fruit> expected(At, Fruit::Pear, Fruit::Apple, "a");
    EXPECT_EQ(expected.token().message, "SyntaxError: Unexpected symbol: Apple \"a\". Expected Pear");
    EXPECT_EQ(expected.token().code, 1001);
    EXPECT_EQ(expected.expected(), Fruit::Pear);
    EXPECT_EQ(expected.found(), Fruit::Apple);
    EXPECT_EQ(expected.foundText(), "a");
    // With an empty found text the "Unexpected symbol" half is left out, even though Apple is
    // passed as the found symbol.
    EXPECT_EQ(expectedSymbolMessage(Fruit::Pear, Fruit::Apple, ""), "Expected Pear");

    const UnexpectedSymbolError<Fruit> unexpected(At, Fruit::Apple, "}");
    EXPECT_EQ(unexpected.token().message, "SyntaxError: Unexpected symbol: Apple \"}\".");
    EXPECT_EQ(unexpected.found(), Fruit::Apple);
    // Copies keep all of it.
    const UnexpectedSymbolError<Fruit> copy = unexpected;
    EXPECT_EQ(copy.foundText(), "}");
}
