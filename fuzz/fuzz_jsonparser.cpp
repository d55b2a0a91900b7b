// The relaxed JSON parser pulled event by event and value by value. Only an encoding problem
// may escape while a reporter is attached; without one only the parser framework's
// exceptions; events nest properly, and a text read without a problem closes every container
// it opened.
#include "fuzz_support.h"

#include "xml/kelm_jsonparser.h"
#include "xml/kelm_parserexception.h"

#include <vector>

namespace {

using namespace kelm::parsers;
using namespace kelm::parsers::lang_jsonx;

// Mirrors the parser's open containers on a stack whose top says what may come next. For {"a":[1]}
// BeginObject pushes ObjectKey, the key turns it into ObjectValue, BeginArray turns it back into
// ObjectKey and pushes Array, the 1 changes nothing, EndArray pops the array, and EndObject finds
// ObjectKey and pops the last entry.
void readEvents(const std::string& text)
{
    SourceReader reader{SourceView(text)};
    ListReporter reporter;
    JsonParser parser(reader, &reporter);
    enum class Open { Array, ObjectKey, ObjectValue };
    std::vector<Open> stack;
    // Runs before a new container is pushed, because it settles the state of the enclosing one. An
    // array, or the top level with its empty stack, takes a value without any change.
    const auto valueArrives = [&] {
        if (!stack.empty()) {
            FUZZ_CHECK(stack.back() != Open::ObjectKey, "a value inside an object without its key");
            if (stack.back() == Open::ObjectValue)
                stack.back() = Open::ObjectKey;
        }
    };
    std::size_t events = 0;
    try {
        while (parser.next()) {
            // The counter turns a parser that never ends into a failure instead of a hang; the
            // extra one lets even an empty text deliver an event.
            FUZZ_CHECK(++events <= text.size() + 1, "more events than bytes");
            switch (parser.current().kind) {
            case BeginObject:
            case BeginArray:
                valueArrives();
                stack.push_back(parser.current().kind == BeginArray ? Open::Array : Open::ObjectKey);
                FUZZ_CHECK(stack.size() <= JsonParser::MaxDepth, "nesting beyond the parser's bound");
                break;
            case EndObject:
                // A key still waiting for its value leaves ObjectValue on top, so a close right
                // after it fails here.
                FUZZ_CHECK(!stack.empty() && stack.back() == Open::ObjectKey, "an object closed where it cannot be");
                stack.pop_back();
                break;
            case EndArray:
                FUZZ_CHECK(!stack.empty() && stack.back() == Open::Array, "an array closed where it cannot be");
                stack.pop_back();
                break;
            case Key:
                FUZZ_CHECK(!stack.empty() && stack.back() == Open::ObjectKey, "a key outside an object");
                stack.back() = Open::ObjectValue;
                break;
            default:
                FUZZ_CHECK(JsonParser::isScalarSymbol(parser.current().kind),
                           "an event of kind " + std::to_string(parser.current().kind));
                valueArrives();
            }
        }
    } catch (const EncodingException&) {
        // Reading stopped midway, so containers may still be open and the closing checks below do
        // not apply.
        return;
    }
    FUZZ_CHECK(parser.current().kind == Undefined, "an event is left after the end");
    // After a reported problem the stack may hold anything, so only the code of the first error is
    // looked at.
    if (reporter.ok())
        FUZZ_CHECK(stack.empty(), "a text without a problem leaves a container open");
    else
        FUZZ_CHECK(reporter.errors().front().code == 1000 || reporter.errors().front().code == 1001,
                   "a problem of code " + std::to_string(reporter.errors().front().code));
}

// Runs the same text through skipValue, which has to end whether problems go to a reporter or are
// thrown.
void skipValues(const std::string& text, bool withReporter)
{
    SourceReader reader{SourceView(text)};
    ListReporter reporter;
    JsonParser parser(reader, withReporter ? &reporter : nullptr);
    try {
        parser.start();
        for (std::size_t values = 0; parser.skipValue(); ++values)
            FUZZ_CHECK(values <= text.size(), "more values than bytes");
    } catch (const EncodingException&) {
    } catch (const ErrorException&) {
        // Encoding exceptions were already accepted above in both modes; any other ErrorException
        // is allowed only when no reporter could take the problem.
        FUZZ_CHECK(!withReporter, "a parser with a reporter threw");
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf(R"({a: 'x', "b": [1, 2.5, true, null, foo,], /* c */ "c": 7})"), bytesOf("[1, 2"),
            bytesOf("{\"a\":}"), bytesOf("\"\\u00e9\\'\""), bytesOf("[\"\\uD83D\\uDE00\", `a\nb`, 'c\\\r\nd']"),
            bytesOf("# x\n{} // y\n[1 2] 42"), bytesOf("{\"a\":,}"), bytesOf("[\xc2\xa0 1 \xef\xbb\xbf]"),
            bytesOf("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[{a:{b:[]}}]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Each pass builds its own reader and parser, so all three start at the first byte.
    readEvents(text);
    skipValues(text, true);
    skipValues(text, false);
    return 0;
}
