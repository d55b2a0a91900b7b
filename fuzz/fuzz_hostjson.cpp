// The host's JSON document read from any text, as the plug-in's start-up extras arrive: parse
// never throws, reports a position inside the text and leaves the target unchanged after a
// problem. A document it reads gives every value's text (numbers within their sized buffer),
// and its written text reads back as the same document, numbers as their texts give them and
// non-finite ones as null; that text then settles.
#include "fuzz_support.h"

#include "foundation/righost_json.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

using righost::json::JsonArray;
using righost::json::JsonMember;
using righost::json::JsonObject;
using righost::json::JsonValue;

// The longest "%f" text of a double: -DBL_MAX has 309 digits, a sign, a point and six decimals.
constexpr std::size_t LongestNumberText = 317;

// Declared ahead because normalizedObject and normalized call each other for nested values.
JsonValue normalized(const JsonValue& value);

JsonObject normalizedObject(const JsonObject& object)
{
    JsonObject out;
    for (const JsonMember& member : object)
        out.append(member.key, normalized(member.value));
    return out;
}

// The document as its written text reads back.
JsonValue normalized(const JsonValue& value)
{
    switch (value.kind()) {
    case JsonValue::Number: {
        const double number = value.asNumber();
        // JSON has no notation for infinity or NaN, so the expected document holds null in their
        // place.
        if (!std::isfinite(number))
            return JsonValue(JsonValue::Null);
        // The expected number takes the same way through text as the written one, so digits that
        // the text drops are dropped here too. With six decimals, 0.1234567 becomes 0.123457, and
        // comparing with the unrounded value would report a false difference.
        return JsonValue(std::strtod(righost::json::numberText(number).c_str(), nullptr));
    }
    case JsonValue::Array: {
        JsonArray elements;
        for (const JsonValue& element : value.asArray())
            elements.push_back(normalized(element));
        return JsonValue(std::move(elements));
    }
    case JsonValue::Object: return JsonValue(normalizedObject(value.asObject()));
    default: return value;
    }
}

// Walks the whole document depth first. An array or object gives just a fixed word as its text, so
// its contents need their own visits.
void checkTexts(const JsonValue& value)
{
    const std::string text = value.toText();
    switch (value.kind()) {
    case JsonValue::Number:
        FUZZ_CHECK(!text.empty() && text.size() <= LongestNumberText, "number text " + text);
        // The length limit holds for non-finite numbers as well, but their texts may contain
        // letters, so the character check leaves them out.
        if (std::isfinite(value.asNumber()))
            FUZZ_CHECK(text.find_first_not_of("-0123456789.") == std::string::npos, "number text " + text);
        return;
    case JsonValue::String: FUZZ_CHECK(text == value.asString(), "string text"); return;
    case JsonValue::Array:
        FUZZ_CHECK(text == "array", "array text");
        for (const JsonValue& element : value.asArray())
            checkTexts(element);
        return;
    case JsonValue::Object:
        FUZZ_CHECK(text == "object", "object text");
        for (const JsonMember& member : value.asObject())
            checkTexts(member.value);
        return;
    default: return;
    }
}

// Callers pass only text that toJsonText produced, so a refusal here is a finding and not an
// expected outcome.
JsonObject readBack(const std::string& text)
{
    JsonObject object;
    righost::json::ParseOutcome outcome;
    FUZZ_CHECK(object.parse(text, &outcome),
               "written JSON does not read back at " + std::to_string(outcome.line) + ":"
                   + std::to_string(outcome.column) + " in " + fuzz::hex(text));
    return object;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The seeds cover unquoted keys, an array at the top, empty text, two documents in a row,
    // hexadecimal and very large numbers, a repeated key, comments, a surrogate pair, trailing
    // commas, deep nesting and a bad value after a line break.
    return {
        bytesOf("{layout:{buttons:[],leds:[],panel_corner_size:0,panel_border:0,panel_rect:{x:0,y:0,w:800,h:480}}}"),
        bytesOf(R"({"layout": {"buttons": [{"x": 10, "y": 20, "w": 30, "h": 40}]}, "name": "VARKO ZVE9",)"
                R"( "version": "10x43", "logging_version": 3, "page_size": 2048, "ecc_size": 64})"),
        bytesOf("[1,2]"),
        bytesOf(""),
        bytesOf("{} {}"),
        bytesOf("{n: 0x1F, m: 1.5e2, z: -0, f: 0.5, g: 2.25, big: 1e300, over: 1.0e999}"),
        bytesOf(R"({"a": 1, "b": 2, "a": 3})"),
        bytesOf("/* c */ {s: \"x\\u0001\\t\\\"\\uD83D\\uDE00\", // d\n t: [true, false, null,],}"),
        bytesOf("{a:[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}"),
        bytesOf("{\r\n\"a\":x}"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    JsonObject object;
    // An empty target could not show that a refused text had cleared it, so it gets a member
    // first, and the copy to compare with is taken before parse runs.
    object["before"] = JsonValue(true);
    const JsonObject untouched = object;
    // The start values lie outside the ranges checked below, so a field that parse leaves unset
    // fails its check on success as well as on refusal.
    righost::json::ParseOutcome outcome{-1, -1, -1};
    bool parsed = false;
    try {
        parsed = object.parse(text, &outcome);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, std::string("parse threw ") + e.what());
    }
    FUZZ_CHECK(outcome.failed == 0 || outcome.failed == 1, "failed is a flag");
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    FUZZ_CHECK(outcome.line >= 0 && static_cast<std::size_t>(outcome.line) <= lines, "line outside the text");
    FUZZ_CHECK(outcome.column >= 0 && static_cast<std::size_t>(outcome.column) <= size, "column outside the text");
    if (!parsed) {
        FUZZ_CHECK(object == untouched, "a refused text changed the target");
        return 0;
    }
    FUZZ_CHECK(outcome.failed == 0, "a parsed text reports a failure");

    // Wrapping the object lets checkTexts start at the root, whose own text is then checked too.
    const JsonValue document(object);
    checkTexts(document);
    const std::string written = righost::json::toJsonText(object);
    const JsonObject again = readBack(written);
    // The comparison is with the normalized document because writing may round numbers and turns
    // non-finite ones into null.
    FUZZ_CHECK(again == normalizedObject(object), "written JSON reads back as another document: " + fuzz::hex(written));
    const std::string rewritten = righost::json::toJsonText(again);
    // By now the values have been through text once, so one more round of reading and writing has
    // to give the same bytes. The first written text is not part of this comparison.
    FUZZ_CHECK(righost::json::toJsonText(readBack(rewritten)) == rewritten, "the written text does not settle");
    return 0;
}
