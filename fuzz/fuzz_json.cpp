// The JSON scanner and the token reader over it. The events must nest properly (keys only
// inside objects, each followed by one value, every close matching its open); the fixed text
// buffer must give the same events as the growing one with each text a prefix of the full
// one; the token reader must deliver the scanner's events in order; and the recursive-descent
// helpers must end on any text.
#include "fuzz_support.h"

#include "data/kelm_jsonscanner.h"
#include "data/kelm_jsontokenreader.h"

#include <vector>

namespace {

using kelm::JsonScanEvent;
using kelm::JsonScanner;
using kelm::JsonTokenReader;

struct Event
{
    int kind;
    int valueKind;
    std::string text;
};

struct Scan
{
    std::vector<Event> events;
    std::vector<int> results; // one per byte fed, the closing NUL included
};

Scan scan(const std::string& text, kelm::JsonTextBuffer buffer)
{
    Scan result;
    JsonScanner* self = nullptr;
    JsonScanner scanner(
        [&](JsonScanEvent event) {
            result.events.push_back({static_cast<int>(event), static_cast<int>(self->valueKind()), std::string(self->text())});
        },
        buffer);
    self = &scanner;
    for (const char c : text) {
        result.results.push_back(scanner.step(static_cast<unsigned char>(c)));
        FUZZ_CHECK(scanner.depth() <= JsonScanner::MaxDepth, "the scanner nests deeper than it allows");
        if (result.results.back() != JsonScanner::StepOk)
            return result;
    }
    // The end of the text ends a pending number or word.
    result.results.push_back(scanner.step(0));
    return result;
}

// What the events must look like whatever the text was.
void checkNesting(const std::vector<Event>& events)
{
    enum class Open { Array, ObjectKey, ObjectValue };
    std::vector<Open> stack;
    const auto valueArrives = [&] {
        if (!stack.empty()) {
            FUZZ_CHECK(stack.back() != Open::ObjectKey, "a value inside an object without its key");
            if (stack.back() == Open::ObjectValue)
                stack.back() = Open::ObjectKey;
        }
    };
    for (const Event& e : events) {
        switch (static_cast<JsonScanEvent>(e.kind)) {
        case JsonScanEvent::ObjectBegin:
        case JsonScanEvent::ArrayBegin:
            valueArrives();
            stack.push_back(e.kind == static_cast<int>(JsonScanEvent::ArrayBegin) ? Open::Array : Open::ObjectKey);
            break;
        case JsonScanEvent::ObjectEnd:
            FUZZ_CHECK(!stack.empty() && stack.back() == Open::ObjectKey, "an object closed where it cannot be");
            stack.pop_back();
            break;
        case JsonScanEvent::ArrayEnd:
            FUZZ_CHECK(!stack.empty() && stack.back() == Open::Array, "an array closed where it cannot be");
            stack.pop_back();
            break;
        case JsonScanEvent::Key:
            FUZZ_CHECK(!stack.empty() && stack.back() == Open::ObjectKey, "a key outside an object");
            stack.back() = Open::ObjectValue;
            break;
        case JsonScanEvent::Scalar:
            FUZZ_CHECK(e.valueKind >= 1 && e.valueKind <= 5, "a scalar without a kind");
            valueArrives();
            break;
        default:
            FUZZ_CHECK(false, "an unknown event " + std::to_string(e.kind));
        }
    }
}

void checkFixedBuffer(const Scan& growing, const Scan& fixed)
{
    FUZZ_CHECK(growing.results == fixed.results, "the fixed buffer changes what the scanner accepts");
    FUZZ_CHECK(growing.events.size() == fixed.events.size(), "the fixed buffer changes the events");
    for (std::size_t i = 0; i < growing.events.size(); ++i) {
        const Event& g = growing.events[i];
        const Event& f = fixed.events[i];
        FUZZ_CHECK(g.kind == f.kind && g.valueKind == f.valueKind, "the fixed buffer changes an event");
        FUZZ_CHECK(f.text.size() <= JsonScanner::FixedTextCapacity && g.text.compare(0, f.text.size(), f.text) == 0,
                   "the fixed buffer's text is no prefix of the whole text");
        if (g.text.size() <= JsonScanner::FixedTextCapacity)
            FUZZ_CHECK(f.text == g.text, "the fixed buffer cut a text that fits");
    }
}

// The reader feeds no closing NUL, so it may miss a number still pending at the very end.
void checkTokenReader(const std::string& text, const Scan& scanned)
{
    JsonTokenReader reader(text);
    reader.setThrowOnError(false);
    std::size_t index = 0;
    while (reader.next()) {
        FUZZ_CHECK(index < scanned.events.size(), "the token reader delivers more than the scanner reported");
        const Event& e = scanned.events[index++];
        FUZZ_CHECK(reader.currentKind() == e.kind && reader.currentValueKind() == e.valueKind
                       && reader.currentText() == e.text,
                   "the token reader delivers another token than the scanner reported");
    }
    FUZZ_CHECK(reader.currentKind() == JsonTokenReader::NoToken, "a token is left after the end");
    const bool scannerFailed = scanned.results.back() != JsonScanner::StepOk && scanned.results.size() <= text.size();
    FUZZ_CHECK(scannerFailed == (reader.scanResult() != 0), "the token reader and the scanner disagree on the text");
}

void skipAll(const std::string& text, bool throwing)
{
    JsonTokenReader reader(text);
    reader.setThrowOnError(throwing);
    try {
        reader.next();
        for (int values = 0; values < 4 && reader.currentKind() != JsonTokenReader::NoToken; ++values)
            reader.skipValue();
    } catch (const kelm::JsonParserException&) {
        FUZZ_CHECK(throwing, "a reader told not to throw threw");
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf(R"({"a": [1, -2.5e+3, 0x1F, true, false, null], b_c: "x\u00e9\ud83d\ude00\n"})"),
            bytesOf("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"),
            bytesOf("// line\n{/* block */ \"k\" : 0,}"), bytesOf("-0.5e-2"), bytesOf("\"" + std::string(200, 'x') + "\""),
            bytesOf("{\"\xc3\xa4\": \"\\udc00\\ud800x\"}"), bytesOf("[1,]"), bytesOf("{a:1 b:2}"), bytesOf("tru")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Scan growing = scan(text, kelm::JsonTextBuffer::Growing);
    checkNesting(growing.events);
    checkFixedBuffer(growing, scan(text, kelm::JsonTextBuffer::Fixed));
    checkTokenReader(text, growing);
    skipAll(text, true);
    skipAll(text, false);
    return 0;
}
