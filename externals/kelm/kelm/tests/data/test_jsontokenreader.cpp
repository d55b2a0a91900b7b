/*
 * Feeds short JSON texts to a token reader and checks the kinds, texts, error state and positions
 * that come back. The reader starts before its first token, so next() is called first; accept and
 * expect then test the current token and move past it on a match, and skipValue does the same for
 * a whole value. Bad syntax shows as a scan result other than 0, while a token of the wrong kind
 * gives an error message and, unless switched off, an exception. The syntax is wider than strict
 * JSON: comments, unquoted keys and a trailing comma in objects pass.
 */
#include "data/kelm_jsontokenreader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using kelm::JsonParserException;
using kelm::JsonTokenReader;

TEST(JsonTokenReader, ExpectReadsAnArray)
{
    JsonTokenReader r("[1,2,3]");
    EXPECT_TRUE(r.next());
    // A match also advances, so the loop below starts on the scalar 1 without another next().
    EXPECT_TRUE(r.expect(JsonTokenReader::BeginArray));
    for (const char* want : {"1", "2", "3"}) {
        EXPECT_EQ(r.currentText(), want);
        // A number reports value kind 2; the strings in UnicodeEscapesBecomeUtf8 report 1.
        EXPECT_EQ(r.currentValueKind(), 2);
        EXPECT_TRUE(r.expect(JsonTokenReader::Scalar));
    }
    EXPECT_TRUE(r.expect(JsonTokenReader::EndArray));
    // The last expect returned true although no token follows it: reaching the end of the text is
    // no error, so the scan result stays 0.
    EXPECT_EQ(r.currentKind(), JsonTokenReader::NoToken);
    EXPECT_EQ(r.scanResult(), 0);
}

TEST(JsonTokenReader, SkipValueConsumesWholeValues)
{
    // The trailing space matters for the bare string, since a scalar that ends the text is not
    // delivered. The fourth text has an unquoted key and a comma before the closing brace, both
    // accepted in an object.
    const char* texts[] = {
        "[1,2,3] ",
        "[] ",
        R"([{"a": [1, 2, 3]}, [4, 5], 6] )",
        R"({"a": {"b": [true, null]}, c: "x",} )",
        "\"s\" ",
    };
    for (const char* t : texts) {
        JsonTokenReader r(t);
        EXPECT_TRUE(r.next()) << t;
        r.skipValue();
        EXPECT_EQ(r.currentKind(), JsonTokenReader::NoToken) << t;
        EXPECT_EQ(r.scanResult(), 0) << t;
        EXPECT_EQ(r.errorMessage(), "") << t;
    }
}

TEST(JsonTokenReader, SkipValueStopsAfterTheObject)
{
    JsonTokenReader r(R"([{"a": [1, 2, 3]}, 7])");
    r.next();
    EXPECT_TRUE(r.accept(JsonTokenReader::BeginArray));
    // accept has moved from the outer bracket to the inner object; skipValue passes the nested
    // array and the closing brace and lands on 7.
    r.skipValue();
    EXPECT_EQ(r.currentKind(), JsonTokenReader::Scalar);
    EXPECT_EQ(r.currentText(), "7");
    // Keys passed while skipping are still recorded, even though the caller never had this one as
    // its current token.
    EXPECT_EQ(r.lastKey(), "a");
}

TEST(JsonTokenReader, AcceptOfAnotherKindConsumesNothing)
{
    JsonTokenReader r(R"({"k": 1})");
    r.next();
    EXPECT_TRUE(r.accept(JsonTokenReader::BeginObject));
    // accept reports a mismatch through its return value alone and does not throw, although
    // exceptions are on here.
    EXPECT_FALSE(r.accept(JsonTokenReader::EndArray));
    EXPECT_EQ(r.currentKind(), JsonTokenReader::Key);
    EXPECT_EQ(r.currentText(), "k");
}

TEST(JsonTokenReader, ExpectFailureThrowsOrReports)
{
    JsonTokenReader throwing(R"({"k": 1})");
    throwing.next();
    try {
        throwing.expect(JsonTokenReader::BeginArray);
        FAIL() << "no exception";
    } catch (const JsonParserException& e) {
        EXPECT_STREQ(e.what(), "expect: unexpected symbol");
        // The text is valid JSON, so the scan result stays 0 and only the message tells of the
        // mismatch. Lines count from 0 and columns from 1.
        EXPECT_EQ(e.scanResult(), 0);
        EXPECT_EQ(e.line(), 0);
        EXPECT_EQ(e.column(), 1);
    }

    JsonTokenReader quiet(R"({"k": 1})");
    quiet.setThrowOnError(false);
    quiet.next();
    EXPECT_FALSE(quiet.expect(JsonTokenReader::BeginArray));
    EXPECT_EQ(quiet.errorMessage(), "expect: unexpected symbol");
    // The unexpected token stays current, so a caller can still try another kind.
    EXPECT_EQ(quiet.currentKind(), JsonTokenReader::BeginObject);
}

TEST(JsonTokenReader, SyntaxErrorIsStickyAndEmptiesTheQueue)
{
    JsonTokenReader r("[1,]");
    EXPECT_TRUE(r.next());
    EXPECT_EQ(r.currentKind(), JsonTokenReader::BeginArray);
    // The 1 is complete once the comma after it is read, so it is delivered before the closing
    // bracket, byte 4, fails.
    EXPECT_TRUE(r.next());
    EXPECT_EQ(r.currentText(), "1");
    EXPECT_FALSE(r.next());
    EXPECT_NE(r.scanResult(), 0);
    EXPECT_EQ(r.column(), 4);
    EXPECT_EQ(r.currentKind(), JsonTokenReader::NoToken);
    // Calling next() again after the error neither resumes the scan nor brings back a token.
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.currentKind(), JsonTokenReader::NoToken);
}

TEST(JsonTokenReader, LinesAndColumns)
{
    JsonTokenReader r("[\n1\n]");
    while (r.next()) {
    }
    EXPECT_EQ(r.scanResult(), 0);
    EXPECT_EQ(r.line(), 2);
    EXPECT_EQ(r.column(), 1);

    // A carriage return with its line feed counts as one line break, which gives the same position
    // as the text above.
    JsonTokenReader crlf("[\r\n1\r\n]");
    while (crlf.next()) {
    }
    EXPECT_EQ(crlf.line(), 2);
    EXPECT_EQ(crlf.column(), 1);
}

TEST(JsonTokenReader, EmptyTextAndUndeliveredFinalScalar)
{
    JsonTokenReader empty("");
    EXPECT_FALSE(empty.next());
    EXPECT_EQ(empty.currentKind(), JsonTokenReader::NoToken);

    // No end-of-text byte is fed: a scalar that ends the text is never delivered.
    JsonTokenReader bare("42");
    EXPECT_FALSE(bare.next());
    EXPECT_EQ(bare.scanResult(), 0);
}

TEST(JsonTokenReader, UnicodeEscapesBecomeUtf8)
{
    JsonTokenReader r(R"(["\u00E9", "\uD83D\uDE00", "\uDC00"])");
    r.next();
    r.expect(JsonTokenReader::BeginArray);
    // The pair D83D DE00 joins to U+1F600 and becomes four bytes. DC00 alone is half a pair, so
    // U+FFFD, the replacement character, takes its place.
    for (const std::string want : {"\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}) {
        EXPECT_EQ(r.currentText(), want);
        EXPECT_EQ(r.currentValueKind(), 1);
        r.expect(JsonTokenReader::Scalar);
    }
    EXPECT_TRUE(r.expect(JsonTokenReader::EndArray));
}

// Long texts are never cut: the reader uses the growing buffer.
TEST(JsonTokenReader, LongStringKeptWhole)
{
    const std::string text = "[\"" + std::string(500, 'q') + "\"]";
    JsonTokenReader r(text);
    r.next();
    r.expect(JsonTokenReader::BeginArray);
    EXPECT_EQ(r.currentText().size(), 500u);
}

TEST(JsonTokenReader, MalformedTextsNeverCrash)
{
    const char* texts[] = {
        "[", "]", "{", "}", "[1,]", "{\"a\"", "{\"a\":", "[[[[]", "\"\\uD800", "/*", "{a:b}", "[1 2]",
        "\xFF\xFF", "[0x, 1]", "[1e5]", "{,}",
    };
    const std::string deep(100, '[');
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.push_back(deep + std::string(100, ']'));
    for (const std::string& t : all) {
        JsonTokenReader r(t);
        // Without exceptions a failed skipValue returns, and the loop below can go on to drain the
        // reader.
        r.setThrowOnError(false);
        if (r.next())
            r.skipValue();
        while (r.next()) {
        }
        EXPECT_EQ(r.currentKind(), JsonTokenReader::NoToken) << t;
    }
}

namespace {

// Drains the reader into "kind:text" entries, for example "5:7" for the scalar 7. The loop ends
// alike at the end of the text and at a syntax error, so callers check scanResult() to tell them
// apart.
std::vector<std::string> readAll(JsonTokenReader& reader)
{
    std::vector<std::string> tokens;
    while (reader.next())
        tokens.push_back(std::to_string(reader.currentKind()) + ":" + reader.currentText());
    return tokens;
}

} // namespace

// Reused token nodes carry no text over from their earlier use.
TEST(JsonTokenReader, ReusedTokensHoldOnlyTheirOwnText)
{
    const std::string longText(300, 'L');
    // Long and short texts alternate, so leftovers in a reused node would show as a tail of L
    // after s, 7 or an empty string.
    const std::string text = "[\"" + longText + "\", \"s\", {\"" + longText + "\": \"\"}, 7, [\"\"]] ";
    JsonTokenReader reader(text);
    // Scalars and keys carry their text; containers carry whatever the scanner held last.
    const std::vector<std::string> got = readAll(reader);
    const std::vector<std::pair<int, std::string>> want = {
        {2, ""}, {5, longText}, {5, "s"}, {0, ""}, {4, longText}, {5, ""}, {1, ""}, {5, "7"}, {2, ""}, {5, ""}, {3, ""}, {3, ""},
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Kinds are one digit, so for containers the first two characters, kind and colon, are
        // compared alone.
        const int kind = want[i].first;
        if (kind == JsonTokenReader::Scalar || kind == JsonTokenReader::Key)
            EXPECT_EQ(got[i], std::to_string(kind) + ":" + want[i].second) << i;
        else
            EXPECT_EQ(got[i].substr(0, 2), std::to_string(kind) + ":") << i;
    }
    EXPECT_EQ(reader.scanResult(), 0);
}

// Where a syntax error is reported: the line and column of the byte that failed.
TEST(JsonTokenReader, SyntaxErrorIsReportedAtTheLineAndColumnOfTheFailingByte)
{
    // In the second case x is byte 8 of its line: two spaces, the quoted a, a colon and a space
    // stand before it. The fourth shows that line feeds inside a comment count too.
    const struct Case { const char* text; int line; int column; } cases[] = {
        {"[1,\n 2,\n]", 2, 1},
        {"{\n  \"a\": x}", 1, 8},
        {"[\r\n\r\n  tru3]", 2, 6},
        {"/* one\ntwo */ [1 2]", 1, 11},
        {"[\"multi\nline\", }", 1, 8},   // a line feed inside a string still counts
    };
    for (const auto& c : cases) {
        JsonTokenReader reader(c.text);
        reader.setThrowOnError(false);
        readAll(reader);
        EXPECT_NE(reader.scanResult(), 0) << c.text;
        EXPECT_EQ(reader.line(), c.line) << c.text;
        EXPECT_EQ(reader.column(), c.column) << c.text;
        EXPECT_EQ(reader.currentKind(), JsonTokenReader::NoToken) << c.text;
    }
}

// A failed expect after a syntax error throws with the scan result and the position.
TEST(JsonTokenReader, ExpectAfterSyntaxErrorCarriesTheScanResult)
{
    JsonTokenReader reader("{\"a\": [1,\n2,]}");
    ASSERT_TRUE(reader.next());
    try {
        reader.skipValue();
        FAIL() << "no exception";
    } catch (const kelm::JsonParserException& e) {
        // The message is that of a plain mismatch; the scan result is what marks the syntax error.
        // The position is the bracket after the trailing comma, third byte of the second line.
        EXPECT_STREQ(e.what(), "expect: unexpected symbol");
        EXPECT_NE(e.scanResult(), 0);
        EXPECT_EQ(e.line(), 1);
        EXPECT_EQ(e.column(), 3);
    }
    EXPECT_EQ(reader.errorMessage(), "expect: unexpected symbol");
}

// skipValue on something that is no value start fails and consumes nothing.
TEST(JsonTokenReader, SkipValueOnANonValueTokenFailsAndConsumesNothing)
{
    // The field before counts the next() calls that lead to the token under test: two for the
    // first text, the brace and then the key.
    const struct Case { const char* text; int before; int current; } cases[] = {
        {"{\"k\": 1} ", 2, JsonTokenReader::Key},
        {"[1] ", 3, JsonTokenReader::EndArray},
        {"{} ", 2, JsonTokenReader::EndObject},
    };
    for (const auto& c : cases) {
        JsonTokenReader reader(c.text);
        reader.setThrowOnError(false);
        for (int i = 0; i < c.before; ++i)
            ASSERT_TRUE(reader.next()) << c.text;
        ASSERT_EQ(reader.currentKind(), c.current) << c.text;
        reader.skipValue();
        EXPECT_EQ(reader.currentKind(), c.current) << c.text;
        EXPECT_EQ(reader.errorMessage(), "expect: unexpected symbol") << c.text;
    }
}
