/*
 * Feeds short texts to JsonParser and compares what comes out with expected events, messages and
 * positions. The parser is driven in two ways: as a plain event stream through next(), and as a
 * guided walk that begins with start() and goes on with the begin, key, try, expect and end
 * operations. Each way is run both with a ListReporter, which collects problems, and without one,
 * where the same problems are thrown. The helpers in the unnamed namespace cover the event stream;
 * the walking tests build their own reader and parser, because the order of calls is what they
 * check.
 */
#include "xml/kelm_jsonparser.h"

#include "xml/kelm_parserexception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kelm::parsers;
using namespace kelm::parsers::lang_jsonx;

namespace {

// One step of the event stream, held by value so that a whole run can be compared with a
// written-out list after its parser is gone.
struct Event
{
    Symbol kind;
    std::string text;

    // Compares kind and text; the vector comparisons in the tests rest on it.
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Event.
// Without it a failed comparison would print raw bytes instead of symbol names and quoted text.
void PrintTo(const Event& event, std::ostream* out)
{
    *out << symbolName(event.kind) << " " << testing::PrintToString(event.text);
}

// Brackets and braces give an empty text, so expected lists can write "" for them. Other kinds are
// copied into an owning string, since the events outlive the reader and the parser.
std::string textOf(Symbol kind, const JsonParser& parser)
{
    switch (kind) {
    case BeginObject:
    case EndObject:
    case BeginArray:
    case EndArray:
        return {};
    default:
        return std::string(parser.currentText());
    }
}

// Every event of the text, read with a reporter.
std::vector<Event> events(std::string_view text, ListReporter& reporter)
{
    // The reader is declared before the parser that works on it, so it is destroyed after it.
    SourceReader reader{SourceView(text)};
    JsonParser parser(reader, &reporter);
    std::vector<Event> seen;
    while (parser.next())
        seen.push_back({parser.current().kind, textOf(parser.current().kind, parser)});
    // next() answers false both at the end of the text and after a reported problem, and in both
    // cases the current symbol must be Undefined. Which of the two happened is visible only in the
    // reporter, which is why callers pass their own when it matters.
    EXPECT_EQ(parser.current().kind, Undefined);
    return seen;
}

// For texts that must read cleanly: a reported problem fails the calling test, with the text and
// the first message shown.
std::vector<Event> events(std::string_view text)
{
    ListReporter reporter;
    std::vector<Event> seen = events(text, reporter);
    EXPECT_TRUE(reporter.ok()) << text << ": " << (reporter.errors().empty() ? "" : reporter.errors()[0].message);
    return seen;
}

// The first problem reported for the text.
Token problemOf(std::string_view text)
{
    // Uses the overload with a reporter, since the other one would count the expected problem as a
    // failure. If nothing was reported, an empty Token comes back, so the caller's comparison with
    // a message fails instead of front() being called on an empty list.
    ListReporter reporter;
    events(text, reporter);
    return reporter.errors().empty() ? Token{} : reporter.errors().front();
}

// The message of the exception the text throws without a reporter.
std::string thrownBy(std::string_view text)
{
    // No reporter is given, so the first problem leaves next() as an ErrorException. An empty
    // result means that the text was read to its end without one.
    SourceReader reader{SourceView(text)};
    JsonParser parser(reader);
    try {
        while (parser.next()) {
        }
    } catch (const ErrorException& e) {
        return locatedMessage(e.token().location, e.token().message);
    }
    return {};
}

} // namespace

TEST(JsonParser, DeliversEveryEventOfTheRelaxedDialect)
{
    // Commas, colons and the comment produce no events. A bare name and a quoted string both
    // become Key when they stand before a colon, while the bare foo in the array stays an
    // Identifier. The comma after foo adds no element.
    EXPECT_EQ(events(R"({a: 'x', "b": [1, 2.5, true, null, foo,], /* c */ "c": 7})"),
              (std::vector<Event>{{BeginObject, ""},
                                  {Key, "a"},
                                  {StringLiteral, "x"},
                                  {Key, "b"},
                                  {BeginArray, ""},
                                  {IntegerLiteral, "1"},
                                  {DoubleLiteral, "2.5"},
                                  {True, "true"},
                                  {Null, "null"},
                                  {Identifier, "foo"},
                                  {EndArray, ""},
                                  {Key, "c"},
                                  {IntegerLiteral, "7"},
                                  {EndObject, ""}}));
    // Blanks alone are enough to separate elements; the comma is optional.
    EXPECT_EQ(events("[1 2]"), (std::vector<Event>{{BeginArray, ""}, {IntegerLiteral, "1"}, {IntegerLiteral, "2"},
                                                   {EndArray, ""}}));
    EXPECT_EQ(events("42"), (std::vector<Event>{{IntegerLiteral, "42"}}));
    // Covers the three comment forms: from # or // to the end of the line, and the block form,
    // which may span lines.
    EXPECT_EQ(events("# note\n[// one\n1 /* two\n*/]"),
              (std::vector<Event>{{BeginArray, ""}, {IntegerLiteral, "1"}, {EndArray, ""}}));
    // Several containers one after another.
    EXPECT_EQ(events("{}[]"), (std::vector<Event>{{BeginObject, ""}, {EndObject, ""}, {BeginArray, ""},
                                                  {EndArray, ""}}));
    EXPECT_EQ(events(""), std::vector<Event>{});
    // A character that starts no token ends the document quietly.
    EXPECT_EQ(events("7 @"), (std::vector<Event>{{IntegerLiteral, "7"}}));
}

TEST(JsonParser, NumbersAreClassifiedByTheirCharacters)
{
    // A point or an exponent makes a DoubleLiteral, so 1e5 is one without having a point. The
    // hexadecimal and binary forms and +inf have neither and are IntegerLiteral; the kind says
    // nothing about whether the value is a finite integer.
    struct Case
    {
        const char* text;
        Symbol kind;
    } cases[] = {
        {"0x1F", IntegerLiteral}, {"1e5", DoubleLiteral}, {"-7", IntegerLiteral}, {"+inf", IntegerLiteral},
        {"0b101", IntegerLiteral}, {"1.5e-3", DoubleLiteral}, {"-.5", DoubleLiteral}, {"1E+2", DoubleLiteral},
    };
    // The same c.text serves as input and as expected text: numbers are delivered as spelled, sign
    // and prefix included, and are not converted at this stage.
    for (const Case& c : cases)
        EXPECT_EQ(events(c.text), (std::vector<Event>{{c.kind, c.text}})) << c.text;
    // A word is read whole before it is classified, so trueish does not become True followed by a
    // rest. The characters $, . and - may be part of a word.
    EXPECT_EQ(events("[trueish, $a.b-c, _]"), (std::vector<Event>{{BeginArray, ""}, {Identifier, "trueish"},
                                                                  {Identifier, "$a.b-c"}, {Identifier, "_"},
                                                                  {EndArray, ""}}));
}

TEST(JsonParser, StringsAndTheirEscapes)
{
    // Pairs a string as written with its decoded UTF-8 bytes. The pair D83D DE00 joins to 0x10000
    // + (0x3D << 10) + 0x200 = U+1F600, which takes four bytes. A backtick string keeps its
    // newline but drops the carriage return, and a backslash before a line end removes the break,
    // be it \n or \r\n. In the last case C3 lacks its continuation byte, so it alone is replaced
    // and the parenthesis after it is kept.
    struct Case
    {
        const char* text;
        const char* value;
    } cases[] = {
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u00E9")", "\xC3\xA9"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {"\"\xF0\x9F\x98\x80\"", "\xF0\x9F\x98\x80"},
        {R"('a\"\/\\\`\b\f\n\r\t')", "a\"/\\`\b\f\n\r\t"},
        {"`two\nlines\r`", "two\nlines"},
        {"\"go\\\non\"", "goon"},
        {"\"go\\\r\non\"", "goon"},
        // The end of the input ends a string without a problem.
        {"\"open", "open"},
        // Malformed UTF-8 reads as U+FFFD.
        {"\"a\xC3(\"", "a\xEF\xBF\xBD("},
    };
    for (const Case& c : cases) {
        ListReporter reporter;
        const std::vector<Event> seen = events(c.text, reporter);
        // Fatal, because the next check reads seen[0].
        ASSERT_FALSE(seen.empty()) << c.text;
        EXPECT_EQ(seen[0], (Event{StringLiteral, c.value})) << c.text;
        EXPECT_TRUE(reporter.ok()) << c.text;
    }
}

TEST(JsonParser, LexicalProblems)
{
    struct Case
    {
        const char* text;
        const char* message;
        std::int32_t column;
    } cases[] = {
        {R"(["\'"])", "Unknown escape sequence \\'.", 4},
        {"[\"a\\\xC3\xA9\"]", "Unknown escape sequence \\\xFF.", 5},
        {R"(["\u12"])", "Escape sequence \\u expected 4 hexadecimal digits.", 7},
        {"[\"a\nb\"]", "Newline character encountered in non-backtick delimited string.", 4},
        {"['a\rb']", "Carriage return character encountered in non-backtick delimited string.", 4},
    };
    for (const Case& c : cases) {
        const Token problem = problemOf(c.text);
        EXPECT_EQ(problem.code, 1000) << c.text;
        EXPECT_EQ(problem.message, c.message) << c.text;
        EXPECT_EQ(problem.location.column, c.column) << c.text;
        // The same problem must come out of both modes with the same place and message; the thrown
        // form adds the source name, the position and the SyntaxError prefix.
        EXPECT_EQ(thrownBy(c.text), std::string("source0 (1,") + std::to_string(c.column) +
                                        "): SyntaxError: " + c.message);
    }
}

TEST(JsonParser, ALoneSurrogateEscapeHasNoUtf8Form)
{
    for (const char* text : {R"(["\uD83D"])", R"(["\uDE00"])", R"(["\uD83Dx"])", R"(["\uD83D\n"])",
                             R"(["\uD83D\u0041"])"}) {
        SourceReader reader{SourceView(std::string_view(text))};
        ListReporter reporter;
        JsonParser parser(reader, &reporter);
        // Raised whatever the reporting mode.
        try {
            while (parser.next()) {
            }
            // Reached only if the text was read to its end without an exception, which is a
            // failure here.
            ADD_FAILURE() << text;
        } catch (const EncodingException& e) {
            EXPECT_EQ(e.encodingMessage(), "Can't UTF8 encode a UTF16 surrogate character") << text;
        }
    }
}

TEST(JsonParser, StructuralProblems)
{
    // The message names the closing symbol of the innermost open container.
    EXPECT_EQ(problemOf("[1, 2").message, "Unexpected end of input, expected ]");
    EXPECT_EQ(problemOf("{\"a\": 1").message, "Unexpected end of input, expected }");
    // Reading stops at the @, so the bracket after it is not seen and the array counts as
    // unclosed.
    EXPECT_EQ(problemOf("[1, @]").message, "Unexpected end of input, expected ]");

    // The events before a problem are still delivered: the object and its key arrive, then the
    // missing value is reported.
    ListReporter reporter;
    EXPECT_EQ(events(R"({"a":})", reporter), (std::vector<Event>{{BeginObject, ""}, {Key, "a"}}));
    ASSERT_EQ(reporter.errors().size(), 1u);
    // The brace is the sixth character, hence column 6 and the zero-based 5 after it; the final 1
    // matches its length. The token "a" in WalkingProblems gives 2, 1 and 3 in the same places,
    // its quotes included.
    EXPECT_EQ(reporter.errors()[0], (Token{1001, {"source0", 1, 6, 5, 1}, "Unexpected symbol: EndObject \"}\"."}));
    // The comma after the colon is passed over, so it is the brace that gets reported.
    EXPECT_EQ(problemOf(R"({"a":,})").message, "Unexpected symbol: EndObject \"}\".");
    // A string in an object is a key only if a colon follows. Without one the string itself is
    // blamed, not the 1 after it.
    EXPECT_EQ(problemOf(R"({"a" 1})").message, "Unexpected symbol: StringLiteral \"a\".");
    // A scalar outside any container must be the whole document. The report names the first
    // number, although it is the second that makes the text wrong.
    EXPECT_EQ(problemOf("1 2").message, "Unexpected symbol: IntegerLiteral \"1\".");
    EXPECT_EQ(thrownBy("[1 }"), "source0 (1,4): SyntaxError: Unexpected symbol: EndObject \"}\".");

    // The exception also carries the offending symbol and its text as values, so a handler need
    // not take the message apart.
    try {
        SourceReader reader{SourceView(std::string_view("{]"))};
        JsonParser parser(reader);
        while (parser.next()) {
        }
        FAIL() << "nothing thrown";
    } catch (const UnexpectedSymbolError<Symbol>& e) {
        EXPECT_EQ(e.found(), EndArray);
        EXPECT_EQ(e.foundText(), "]");
    }
}

TEST(JsonParser, NestingIsBounded)
{
    // Exactly MaxDepth open arrays are accepted, so the only complaint is the missing end. One
    // more bracket is refused for its depth, and a far longer run gives the same message.
    const std::string deep(JsonParser::MaxDepth, '[');
    EXPECT_EQ(problemOf(deep).message, "Unexpected end of input, expected ]");
    EXPECT_EQ(problemOf(deep + "[").message, "Nesting deeper than 512 levels");
    EXPECT_EQ(problemOf(std::string(100000, '[')).message, "Nesting deeper than 512 levels");
}

TEST(JsonParser, WalkingOperations)
{
    SourceReader reader{SourceView(std::string_view(R"({"name": "x", "list": [1, 2.5], "skip": {"a": [{}]}, n: null})"))};
    ListReporter reporter;
    JsonParser parser(reader, &reporter);
    // Walking needs start() first. Leaving it out is an error of the caller and not of the text:
    // it throws even with a reporter, adds nothing to it, and start() can still be called
    // afterwards.
    EXPECT_THROW(parser.beginObject(), std::logic_error);
    parser.start();
    EXPECT_FALSE(parser.inObject());
    ASSERT_TRUE(parser.expectBeginObject());
    EXPECT_TRUE(parser.inObject());
    // A key that does not match is not consumed, so the next call can still match "name" at the
    // same place.
    EXPECT_FALSE(parser.key("other"));
    ASSERT_TRUE(parser.key("name"));
    EXPECT_EQ(parser.current().kind, Key);
    // A key cannot be read as a value.
    ASSERT_TRUE(parser.tryScalar(StringLiteral));
    EXPECT_EQ(parser.currentText(), "x");
    ASSERT_TRUE(parser.expectKey());
    ASSERT_TRUE(parser.expectBeginArray());
    EXPECT_TRUE(parser.inArray());
    // The array holds 1 and 2.5. The expect form takes the first and the try form the second; the
    // third attempt meets the bracket, answers false without a report and leaves it for
    // expectEndArray().
    EXPECT_TRUE(parser.expectNumber());
    EXPECT_TRUE(parser.tryNumber());
    EXPECT_EQ(parser.current().kind, DoubleLiteral);
    EXPECT_FALSE(parser.tryNumber());
    EXPECT_TRUE(parser.expectEndArray());
    ASSERT_TRUE(parser.key("skip"));
    // Passes over the whole nested value in one call, so the next key found is n.
    EXPECT_TRUE(parser.skipValue());
    ASSERT_TRUE(parser.tryKey());
    EXPECT_EQ(parser.currentText(), "n");
    EXPECT_EQ(parser.lineOf(parser.current()), 1);
    EXPECT_TRUE(parser.tryNull());
    EXPECT_TRUE(parser.expectEndObject());
    EXPECT_FALSE(parser.next());
    // The try and key calls that answered false above must have left no problem behind.
    EXPECT_TRUE(reporter.ok());
}

TEST(JsonParser, WalkingProblems)
{
    {
        SourceReader reader{SourceView(std::string_view(R"({"a": 1})"))};
        ListReporter reporter;
        JsonParser parser(reader, &reporter);
        parser.start();
        parser.beginObject();
        // The scope is an object, so closing an array is a misuse of the walk. With a reporter it
        // is recorded as a problem; unlike a missing start() it does not throw.
        EXPECT_FALSE(parser.endArray());
        EXPECT_EQ(reporter.errors().at(0).message, "endArray called when not within array scope");
        // After a problem every operation gives up; the closing ones answer true so loops end.
        EXPECT_FALSE(parser.tryKey());
        EXPECT_TRUE(parser.endObject());
        EXPECT_FALSE(parser.next());
        // The calls made after the first problem must not add further ones.
        EXPECT_EQ(reporter.errors().size(), 1u);
    }
    {
        SourceReader reader{SourceView(std::string_view(R"(["a"])"))};
        ListReporter reporter;
        JsonParser parser(reader, &reporter);
        parser.start();
        parser.beginArray();
        // An expect operation that meets another kind names both the symbol found and the one
        // wanted, where the try form would just answer false.
        EXPECT_FALSE(parser.expectNumber());
        EXPECT_EQ(reporter.errors().at(0),
                  (Token{1001, {"source0", 1, 2, 1, 3}, "Unexpected symbol: StringLiteral \"a\". Expected NumericLiteral"}));
    }
    {
        // The text ends right after the bracket, so nothing is found where a value is needed:
        // found() is Undefined, expected() is Value.
        SourceReader reader{SourceView(std::string_view("["))};
        JsonParser parser(reader);
        parser.start();
        parser.beginArray();
        try {
            parser.expectValue();
            FAIL() << "nothing thrown";
        } catch (const ExpectedSymbolError<Symbol>& e) {
            EXPECT_EQ(e.token().message, "SyntaxError: Expected Value");
            EXPECT_EQ(e.expected(), Value);
            EXPECT_EQ(e.found(), Undefined);
        }
    }
}

TEST(JsonParser, CommentsCanBeKept)
{
    SourceReader reader{SourceView(std::string_view("# one\n/* two */ 1"))};
    JsonParser parser(reader);
    // Set before start(), so that the comment opening the text is delivered as well.
    parser.setSkipComments(false);
    parser.start();
    EXPECT_TRUE(parser.accept(Comment));
    // The text of a comment keeps its markers but not the newline that ends a # comment.
    EXPECT_EQ(parser.currentText(), "# one");
    EXPECT_TRUE(parser.accept(Comment));
    EXPECT_EQ(parser.currentText(), "/* two */");
    EXPECT_TRUE(parser.tryNumber());
}

TEST(JsonParser, ProblemsOfTheStructure)
{
    // One comma may follow an element, so a second in a row or one before the first element is
    // refused. The unclosed block comment swallows the rest of its text, leaving array and object
    // open; the inner one, the array, is named. Unexpected symbols carry code 1001, a premature
    // end 1000.
    struct Case
    {
        const char* text;
        ErrorCode code;
        const char* message;
    } cases[] = {
        {"[1,,2]", 1001, "Unexpected symbol: Comma \",\"."},
        {"[,1]", 1001, "Unexpected symbol: Comma \",\"."},
        {"{a b}", 1001, "Unexpected symbol: Identifier \"a\"."},
        {"{\"a\":,}", 1001, "Unexpected symbol: EndObject \"}\"."},
        {"[1 @ 2]", 1000, "Unexpected end of input, expected ]"},
        {"{\"a\": [1 /* open", 1000, "Unexpected end of input, expected ]"},
        {"42 43", 1001, "Unexpected symbol: IntegerLiteral \"42\"."},
    };
    for (const Case& c : cases) {
        const Token problem = problemOf(c.text);
        EXPECT_EQ(problem.code, c.code) << c.text;
        EXPECT_NE(problem.message.find(c.message), std::string::npos) << c.text << ": " << problem.message;
    }
    // After a container the document may go on with another value.
    EXPECT_EQ(events("{} [1 2] 42"), (std::vector<Event>{{BeginObject, ""}, {EndObject, ""}, {BeginArray, ""},
                                                         {IntegerLiteral, "1"}, {IntegerLiteral, "2"},
                                                         {EndArray, ""}, {IntegerLiteral, "42"}}));
    // A character that starts no token ends a document quietly outside any container.
    EXPECT_TRUE(events("@").empty());
    // Unlike @, a single slash between elements does not end the reading: the 2 and the bracket
    // after it still arrive.
    EXPECT_EQ(events("[1 / 2]"), (std::vector<Event>{{BeginArray, ""}, {IntegerLiteral, "1"}, {IntegerLiteral, "2"},
                                                    {EndArray, ""}}));
}

// Escapes that name no character of their own: only a high surrogate directly followed by a
// low one is a character; anything else has no UTF-8 form, also with a reporter.
TEST(JsonParser, SurrogateEscapesPairOrFail)
{
    // D800 DC00 is the lowest pair and gives U+10000. In the expected literal the x directly after
    // \x80 is safe to write there, as it is no hexadecimal digit and so ends the escape.
    EXPECT_EQ(events(R"(["\ud83d\ude00", "\uD800\uDC00x"])"),
              (std::vector<Event>{{BeginArray, ""}, {StringLiteral, "\xF0\x9F\x98\x80"},
                                  {StringLiteral, "\xF0\x90\x80\x80x"}, {EndArray, ""}}));
    // Includes the halves in reverse order and two high halves in a row. In the fifth text the
    // input ends right after the high half: an open string is otherwise accepted quietly, but not
    // with half a character pending.
    for (const char* text : {R"("\uDE00\uD83D")", R"("\uD83D\u0041")", R"("\uD83D\uD83D")", R"("\uD83Dx")",
                             R"("\uD83D)", R"("\uD83D\n")"}) {
        ListReporter reporter;
        EXPECT_THROW(events(text, reporter), EncodingException) << text;
    }
}

// After a walk, the rest of the text must be blanks and comments; what else is there is
// reported at its place, or thrown without a reporter.
TEST(JsonParser, TheEndOfTheTextIsExpectedAfterAWalk)
{
    // The message is compared only for texts with something left over. A character that starts no
    // token is reported here, as in "[1] *", whereas next() would end quietly at it.
    struct Case
    {
        const char* text;
        bool atEnd;
        const char* message;
    } cases[] = {
        {"[1] // c\n/* d */ # e", true, ""},
        {"[1]", true, ""},
        {"[1] x", false, "Unexpected symbol: Identifier \"x\"."},
        {"[1] *", false, "Unexpected symbol: Undefined \"*\"."},
        {"[1] [2]", false, "Unexpected symbol: BeginArray \"[\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SourceReader reader{SourceView(std::string_view(c.text))};
        ListReporter reporter;
        JsonParser parser(reader, &reporter);
        parser.start();
        // Consumes the complete first value, so that only the remainder is left for
        // expectEndOfText().
        ASSERT_TRUE(parser.skipValue());
        EXPECT_EQ(parser.expectEndOfText(), c.atEnd);
        EXPECT_EQ(reporter.ok(), c.atEnd);
        if (!c.atEnd) {
            ASSERT_EQ(reporter.errors().size(), 1u);
            EXPECT_EQ(reporter.errors()[0].code, 1001);
            EXPECT_EQ(reporter.errors()[0].message, c.message);
            // In each failing text the leftover begins after "[1] ", which puts it at column 5.
            EXPECT_EQ(reporter.errors()[0].location.column, 5);
        }
    }

    SourceReader reader{SourceView(std::string_view("{} *"))};
    JsonParser parser(reader);
    parser.start();
    ASSERT_TRUE(parser.skipValue());
    try {
        parser.expectEndOfText();
        FAIL() << "nothing thrown";
    } catch (const UnexpectedSymbolError<Symbol>& e) {
        EXPECT_EQ(e.found(), Undefined);
        EXPECT_EQ(e.foundText(), "*");
    }
}

TEST(JsonParser, ABookmarkReturnsToTheSavedPlace)
{
    const std::string_view text = R"({"a": {"id": "x", "b": [1, 2]}, "c": 3})";
    SourceReader reader{SourceView(text)};
    ListReporter reporter;
    JsonParser parser(reader, &reporter);
    parser.start();
    ASSERT_TRUE(parser.expectBeginObject());
    ASSERT_TRUE(parser.key("a"));
    // Saved while the key "a" is current, so restoring leads back to just before its value.
    const JsonParser::Bookmark atValue = parser.saveBookmark();
    EXPECT_FALSE(atValue.empty());
    // Scan ahead inside the object, then come back and read it again from its start.
    ASSERT_TRUE(parser.beginObject());
    ASSERT_TRUE(parser.key("id"));
    ASSERT_TRUE(parser.tryScalar(StringLiteral));
    EXPECT_EQ(parser.currentText(), "x");
    // Restoring from inside the inner object must bring back the outer scope too. Only then does
    // skipValue() pass over the whole value of "a" and key("c") match next.
    parser.restoreBookmark(atValue);
    EXPECT_EQ(parser.current().kind, Key);
    EXPECT_EQ(parser.currentText(), "a");
    EXPECT_TRUE(parser.inObject());
    ASSERT_TRUE(parser.skipValue());
    ASSERT_TRUE(parser.key("c"));
    ASSERT_TRUE(parser.tryNumber());
    EXPECT_EQ(parser.tokenAsDouble(), 3.0);
    // A bookmark taken after the last token brings the end back.
    ASSERT_TRUE(parser.expectEndObject());
    const JsonParser::Bookmark atEnd = parser.saveBookmark();
    // A default-constructed bookmark stands for the place before the first token: no symbol is
    // current, and next() delivers the opening brace again.
    parser.restoreBookmark(JsonParser::Bookmark{});
    EXPECT_EQ(parser.current().kind, Undefined);
    ASSERT_TRUE(parser.next());
    EXPECT_EQ(parser.current().kind, BeginObject);
    parser.restoreBookmark(atEnd);
    EXPECT_FALSE(parser.next());
    EXPECT_TRUE(reporter.ok());
}

TEST(JsonParser, ReportErrorStopsAtTheCurrentToken)
{
    SourceReader reader{SourceView(std::string_view("{\n  \"a\": 1, \"b\": 2}"))};
    ListReporter reporter;
    JsonParser parser(reader, &reporter);
    parser.start();
    ASSERT_TRUE(parser.beginObject());
    ASSERT_TRUE(parser.key("a"));
    const JsonParser::Bookmark mark = parser.saveBookmark();
    parser.reportError("no id", 3005);
    ASSERT_EQ(reporter.errors().size(), 1U);
    EXPECT_EQ(reporter.errors()[0].code, 3005);
    EXPECT_EQ(reporter.errors()[0].message, "no id");
    EXPECT_EQ(reporter.errors()[0].location.line, 2);
    EXPECT_EQ(reporter.errors()[0].location.column, 3);
    // Nothing more is read, and a bookmark does not bring the parser back.
    parser.restoreBookmark(mark);
    EXPECT_FALSE(parser.tryKey());
    EXPECT_TRUE(parser.endObject());
    EXPECT_FALSE(parser.next());
}

TEST(JsonParser, TokensAsNumbersAndBools)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For each text the first token is read and converted both ways. A quoted string without a
    // number gives 0, but a bare word or an opening bracket gives NaN. Except for strings, a
    // number other than zero counts as true.
    struct Case
    {
        std::string_view text;
        double number;
        bool flag;
    };
    // Has 71 characters, of which 63 are used: a 1 and 62 zeros, hence the 1e62 below.
    const std::string longDigits = "1" + std::string(70, '0');
    const Case cases[] = {
        {"12", 12.0, true},
        {"-0.5e1", -5.0, true},
        {"0", 0.0, false},
        {"0x10", 16.0, true},
        {"'2.5'", 2.5, false},   // a string converts but is never true
        {"'abc'", 0.0, false},
        {"true", 1.0, true},
        {"false", 0.0, false},
        {"null", 0.0, false},
        {"word", nan, false},
        {"[1]", nan, false},
    };
    for (const Case& c : cases) {
        SourceReader reader{SourceView(c.text)};
        ListReporter reporter;
        JsonParser parser(reader, &reporter);
        ASSERT_TRUE(parser.next()) << c.text;
        // NaN compares unequal to itself, so it needs its own check.
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(parser.tokenAsDouble())) << c.text;
        else
            EXPECT_EQ(parser.tokenAsDouble(), c.number) << c.text;
        EXPECT_EQ(parser.tokenAsBool(), c.flag) << c.text;
    }
    // Only the first 63 characters are converted.
    SourceReader reader{SourceView(std::string_view(longDigits))};
    JsonParser parser(reader, nullptr);
    ASSERT_TRUE(parser.next());
    EXPECT_EQ(parser.tokenAsDouble(), 1e62);
}

TEST(JsonParser, ABookmarkInsideNestedScopesBringsThemBack)
{
    const std::string_view text = R"([{"a": [[1, 'two'], {"k": 3}]}, 4])";
    SourceReader reader{SourceView(text)};
    ListReporter reporter;
    JsonParser parser(reader, &reporter);
    parser.start();
    ASSERT_TRUE(parser.beginArray());
    ASSERT_TRUE(parser.beginObject());
    ASSERT_TRUE(parser.key("a"));
    ASSERT_TRUE(parser.beginArray());
    ASSERT_TRUE(parser.beginArray());
    ASSERT_TRUE(parser.tryNumber());
    // Four scopes are open here: array, object, array, array. The current token is the 1.
    const JsonParser::Bookmark deep = parser.saveBookmark();
    // Leave all four scopes and read to the end.
    const auto rest = [&] {
        // A failing ASSERT returns from the lambda only; the test body goes on after the call.
        ASSERT_TRUE(parser.tryScalar(StringLiteral));
        EXPECT_EQ(parser.currentText(), "two");
        EXPECT_TRUE(parser.endArray());
        ASSERT_TRUE(parser.beginObject());
        ASSERT_TRUE(parser.key("k"));
        ASSERT_TRUE(parser.tryNumber());
        EXPECT_EQ(parser.tokenAsDouble(), 3.0);
        EXPECT_TRUE(parser.endObject());
        EXPECT_TRUE(parser.endArray());
        EXPECT_TRUE(parser.endObject());
        ASSERT_TRUE(parser.tryNumber());
        EXPECT_EQ(parser.tokenAsDouble(), 4.0);
        EXPECT_TRUE(parser.endArray());
        EXPECT_FALSE(parser.next());
    };
    rest();
    parser.restoreBookmark(deep);
    // The current token is back along with the scopes, and the innermost of these is an array
    // again although all had been closed.
    EXPECT_EQ(parser.tokenAsDouble(), 1.0);
    EXPECT_FALSE(parser.inObject());
    // The second pass must find exactly the same tokens and scope ends as the first.
    rest();
    // The same again from a restart at the beginning.
    parser.restoreBookmark(JsonParser::Bookmark{});
    parser.start();
    ASSERT_TRUE(parser.beginArray());
    ASSERT_TRUE(parser.beginObject());
    EXPECT_TRUE(parser.inObject());
    ASSERT_TRUE(parser.key("a"));
    ASSERT_TRUE(parser.skipValue());
    EXPECT_TRUE(parser.endObject());
    EXPECT_TRUE(reporter.ok()) << (reporter.errors().empty() ? "" : reporter.errors()[0].message);
}

TEST(JsonParser, TokensConvertInTheCLocaleWhateverTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale() call may overwrite the string behind the returned
    // pointer.
    const std::string saved = previous != nullptr ? previous : "C";
    // A null result means the locale is not installed and nothing was changed, so skipping here
    // needs no restoring.
    if (std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma";
    // The locale belongs to the whole process and would affect later tests. The destructor puts it
    // back on every way out, including the early return of a failed ASSERT; it refers to saved,
    // which is declared earlier and so lives longer.
    struct Restore
    {
        const std::string& name;
        ~Restore() { std::setlocale(LC_NUMERIC, name.c_str()); }
    } restore{saved};
    // With a decimal comma in force, a plain strtod() would stop at the point and give 2. Both the
    // number and the string form must still give 2.5.
    for (const std::string_view text : {std::string_view("2.5"), std::string_view("'2.5'")}) {
        SourceReader reader{SourceView(text)};
        JsonParser parser(reader, nullptr);
        ASSERT_TRUE(parser.next());
        EXPECT_EQ(parser.tokenAsDouble(), 2.5) << text;
    }
    // A string of more than 63 characters converts its first 63 only.
    const std::string digits = "'" + std::string(63, '1') + "9'";
    SourceReader reader{SourceView(std::string_view(digits))};
    JsonParser parser(reader, nullptr);
    ASSERT_TRUE(parser.next());
    // The quotes do not count towards the 63 characters, so the 9 is the first one left out; with
    // it the value would be about ten times larger. The expected value has no decimal separator,
    // so strtod() gives it in either locale.
    EXPECT_EQ(parser.tokenAsDouble(), std::strtod(std::string(63, '1').c_str(), nullptr));
}
