// The JSON writer driven by the input: whatever keys, strings, integers and containers it is
// given, with any indent, bare keys or the relaxed dialect, its text reads back with the
// relaxed parser as the same events with the same texts and numbers.
#include "fuzz_support.h"

#include "xml/kelm_jsonparser.h"
#include "xml/kelm_jsonwriter.h"
#include "xml/kelm_parserexception.h"

#include <cmath>
#include <stdexcept>

namespace {

using namespace kelm::parsers;
using namespace kelm::parsers::lang_jsonx;

// One event the parser is expected to deliver. The text is filled in for keys, strings and
// integers only, and the kind Undefined stands for a number that is infinite or NaN.
struct Event
{
    Symbol kind;
    std::string text;
};

// The first byte carries the length mark and the top bits, each following byte six more bits. For
// 0xE9 the shift gives 3 and the mask 0x29, so the bytes are C3 A9. Surrogates and codes beyond
// 0x10FFFF are not checked for, so callers must not pass them.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Valid UTF-8 of any ASCII byte (controls, quotes and backslashes included) and of a few
// characters beyond it.
std::string textOf(fuzz::Input& input)
{
    std::string text;
    // Bytes from 0x80 to 0xFE are spread in steps of 200 from 0x80 to 0x62F0, which gives two-byte
    // and three-byte characters and stays below the surrogates at 0xD800. The byte 0xFF is the one
    // way to a four-byte character.
    for (const std::uint8_t b : input.take(input.below(13))) {
        if (b < 0x80)
            appendUtf8(text, b);
        else if (b == 0xFF)
            appendUtf8(text, 0x1F600);
        else
            appendUtf8(text, 0x80 + (b - 0x80) * 200u);
    }
    return text;
}

// Turns input into writer calls and records beside each call the event it must read back as. The
// two have to stay in step: a call without its event, or an event in another order, would make a
// correct writer fail. The input and the writer are held by reference and must outlive the driver.
class Driver
{
public:
    Driver(fuzz::Input& input, kelm::JsonWriterBase& writer) : m_input(input), m_writer(writer) {}

    void run()
    {
        // The root is a single container without a key. It keeps m_open filled until the matching
        // close ends the loop.
        open(m_input.flag(), nullptr);
        while (!m_open.empty()) {
            // Exhausted input closes one container per pass, so the loop ends and the text is
            // complete. The size test stops nesting at 41 containers.
            if (m_input.empty() || m_open.size() > 40 || m_input.below(5) == 0) {
                close();
                continue;
            }
            std::string key;
            if (m_open.back()) {
                key = textOf(m_input);
                // The key is recorded here, ahead of its value, though the writer gets it only in
                // the branch chosen below, through putKey or together with the container.
                m_expected.push_back({Key, key});
            }
            const bool keyed = m_open.back();
            switch (m_input.below(7)) {
            case 0:
            case 1:
                // A keyed container takes its key in the begin call itself, so this branch does
                // not call putKey.
                open(m_input.flag(), keyed ? &key : nullptr);
                break;
            case 2: {
                if (keyed)
                    m_writer.putKey(key);
                const std::string text = textOf(m_input);
                m_writer.putString(text);
                m_expected.push_back({StringLiteral, text});
                break;
            }
            case 3: {
                if (keyed)
                    m_writer.putKey(key);
                const auto value = m_input.value<std::int32_t>();
                m_writer.putInteger(value);
                m_expected.push_back({IntegerLiteral, std::to_string(value)});
                break;
            }
            case 4: {
                if (keyed)
                    m_writer.putKey(key);
                // Covers values beyond the signed range, such as 4294967295, which must keep all
                // their digits and gain no minus sign.
                const auto value = m_input.value<std::uint32_t>();
                m_writer.putInteger(value);
                m_expected.push_back({IntegerLiteral, std::to_string(value)});
                break;
            }
            case 5: {
                if (keyed)
                    m_writer.putKey(key);
                const bool value = m_input.flag();
                m_writer.putBool(value);
                // The kind already says which value it was, so no text is kept.
                m_expected.push_back({value ? True : False, {}});
                break;
            }
            default: {
                if (keyed)
                    m_writer.putKey(key);
                // Any bit pattern may arrive, infinities and NaN included. Those are still given
                // to the writer to exercise it, but the Undefined event keeps the text from being
                // read back.
                const auto value = m_input.value<double>();
                m_writer.putNumber(value);
                // Only finite numbers have a JSON text; their digits are the writer's own.
                m_expected.push_back({std::isfinite(value) ? DoubleLiteral : Undefined, {}});
                break;
            }
            }
        }
    }

    const std::vector<Event>& expected() const { return m_expected; }

private:
    void open(bool object, const std::string* key)
    {
        // A null key means the container is the root or an array element; inside an object the key
        // is given.
        if (key == nullptr)
            object ? m_writer.beginObject() : m_writer.beginArray();
        else
            object ? m_writer.beginObject(*key) : m_writer.beginArray(*key);
        m_expected.push_back({object ? BeginObject : BeginArray, {}});
        m_open.push_back(object);
    }

    void close()
    {
        // The top entry picks both the call and the expected event, so it is popped last.
        m_open.back() ? m_writer.endObject() : m_writer.endArray();
        m_expected.push_back({m_open.back() ? EndObject : EndArray, {}});
        m_open.pop_back();
    }

    fuzz::Input& m_input;
    kelm::JsonWriterBase& m_writer;
    std::vector<bool> m_open;   // true for an object
    std::vector<Event> m_expected;
};

// Undefined is recorded for non-finite numbers alone, so finding it means the text cannot be
// compared.
bool holdsNonFinite(const std::vector<Event>& events)
{
    for (const Event& e : events)
        if (e.kind == Undefined)
            return true;
    return false;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The literal is split before the letter a, because a hex escape takes in every hex digit that
    // follows it.
    return {bytesOf("\x04\x00\x00\x01" "a\x02\x03x\"y\x03\x02\x05\x00\x00\x00\x02\x00"),
            Bytes{0x00, 0x01, 0x00, 0x00, 0x01, 0x03, 0x01, 0x00, 0x02, 0x01, 0x09, 0x02, 0x04, 0x74, 0x72, 0x75, 0x65},
            Bytes{0x08, 0x03, 0x01, 0x02, 0x01, 0x31, 0x03, 0x02, 0x01, 0x80, 0xFF, 0x04, 0x07, 0x01, 0x01, 0x01}};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    std::string out;
    // The indent is drawn first, then the options byte, and the rest drives the calls. Another
    // order would give existing inputs another meaning.
    kelm::JsonWriter<std::string> writer(out, static_cast<std::int32_t>(input.below(9)));
    const std::uint8_t options = input.byte();
    // Bits 0 and 1 are independent, so bare keys and the relaxed dialect are tried alone, together
    // and not at all; the other bits are ignored. Both are set before the first write.
    writer.setBareKeys((options & 1) != 0);
    writer.setRelaxed((options & 2) != 0);
    Driver driver(input, writer);
    driver.run();
    // Stands before the early return so that it also covers runs with non-finite numbers.
    FUZZ_CHECK(writer.depth() == 0, "the writer is left open");
    if (holdsNonFinite(driver.expected()))
        return 0;

    SourceReader reader{SourceView(out)};
    ListReporter reporter;
    JsonParser parser(reader, &reporter);
    std::size_t index = 0;
    while (parser.next()) {
        // Has to come before the lookup, since an extra event would index past the end of the
        // list.
        FUZZ_CHECK(index < driver.expected().size(), "more events than written in " + fuzz::hex(out));
        const Event& want = driver.expected()[index++];
        const Symbol kind = parser.current().kind;
        const std::string text(parser.currentText());
        switch (want.kind) {
        // A string with the text true must not be written bare: it would come back as True, which
        // is neither of the two kinds accepted here.
        case StringLiteral:
            // The relaxed dialect writes identifiers bare.
            FUZZ_CHECK((kind == StringLiteral || kind == Identifier) && text == want.text,
                       "a string reads back as " + std::string(symbolName(kind)) + " " + fuzz::hex(text)
                           + ", written " + fuzz::hex(want.text) + " in " + fuzz::hex(out));
            break;
        case Key:
        case IntegerLiteral:
            // Integers are compared as decimal text, so a lost sign, a leading zero or a rounded
            // digit shows up.
            FUZZ_CHECK(kind == want.kind && text == want.text,
                       std::string(symbolName(want.kind)) + " " + fuzz::hex(want.text) + " reads back as "
                           + std::string(symbolName(kind)) + " " + fuzz::hex(text) + " in " + fuzz::hex(out));
            break;
        default:
            // Containers, booleans and doubles are compared by kind alone. A whole double such as
            // 3.0 must therefore be written so that it still reads as a DoubleLiteral and not as
            // an integer.
            FUZZ_CHECK(kind == want.kind, std::string(symbolName(want.kind)) + " reads back as "
                                              + std::string(symbolName(kind)) + " in " + fuzz::hex(out));
        }
    }
    // A problem can end the loop early, so it is reported ahead of the count, with its message.
    FUZZ_CHECK(reporter.ok(), "the written text does not read: " + (reporter.errors().empty() ? std::string() : reporter.errors().front().message) + " in " + fuzz::hex(out));
    // The loop catches only surplus events; this catches a text that ends too soon.
    FUZZ_CHECK(index == driver.expected().size(), "fewer events than written in " + fuzz::hex(out));
    return 0;
}
