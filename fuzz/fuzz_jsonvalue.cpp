// The JSON document read from any text: reading never throws and leaves the target unchanged
// after a problem; a document read without a problem (and holding no infinity or NaN) is
// written as compact JSON that reads back as the same values, and that text is stable: read
// and written again it comes out the same.
#include "fuzz_support.h"

#include "xml/kelm_jsonvalue.h"

#include <cmath>
#include <limits>

namespace {

using kelm::JsonNumber;
using kelm::JsonObject;
using kelm::JsonValue;
using Kind = JsonValue::Kind;

// Walks the whole document, since one infinity or NaN at any depth rules out the round trip. Only
// numbers of kind Double need the test; integers are finite by nature.
bool finiteNumbers(const JsonValue& value)
{
    switch (value.kind()) {
    case Kind::Number:
        return value.asNumber().kind() != JsonNumber::Double || std::isfinite(value.asNumber().asDouble());
    case Kind::Array:
        for (const JsonValue& element : value.asArray())
            if (!finiteNumbers(element))
                return false;
        return true;
    case Kind::Object:
        for (const auto& [key, member] : value.asObject().members())
            if (!finiteNumbers(member))
                return false;
        return true;
    default:
        return true;
    }
}

// A number written as an integer text reads back as an integer, a whole double as "3" too:
// numbers count as the same when their values are.
bool sameNumber(const JsonNumber& a, const JsonNumber& b)
{
    // Brings a number into an integer type wide enough for the signed and the unsigned 64-bit
    // range at once, so -1 and 18446744073709551615 stay different, as they would not after a cast
    // to either 64-bit type.
    const auto exact = [](const JsonNumber& n, __int128& out) {
        switch (n.kind()) {
        case JsonNumber::Signed:
            out = n.asSigned();
            return true;
        case JsonNumber::Unsigned:
            out = n.asUnsigned();
            return true;
        default: {
            const double d = n.asDouble();
            // NaN differs from its own floor and fails the first test. Infinity equals its floor
            // and is stopped by the second, which also keeps the cast below within the range of
            // __int128, where an overflow would be undefined.
            if (d != std::floor(d) || std::fabs(d) >= 0x1p100)
                return false;
            out = static_cast<__int128>(d);
            return true;
        }
        }
    };
    // Two doubles are compared directly, because fractions and values from 2^100 up have no exact
    // form here. By this rule -0.0 equals 0.0.
    if (a.kind() == JsonNumber::Double && b.kind() == JsonNumber::Double)
        return a.asDouble() == b.asDouble();
    __int128 x = 0;
    __int128 y = 0;
    // At least one side is an integer by now. A double 3.0 matches the integer 3, while 2.5
    // against 2 fails because exact refuses the fraction.
    return exact(a, x) && exact(b, y) && x == y;
}

// Differs from operator== in treating numbers by value at every depth. Elements and members are
// compared position by position, so a changed member order counts as a difference.
bool sameValues(const JsonValue& a, const JsonValue& b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Kind::Number:
        return sameNumber(a.asNumber(), b.asNumber());
    case Kind::Array: {
        const JsonValue::Array& x = a.asArray();
        const JsonValue::Array& y = b.asArray();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sameValues(x[i], y[i]))
                return false;
        return true;
    }
    case Kind::Object: {
        const JsonObject::Members& x = a.asObject().members();
        const JsonObject::Members& y = b.asObject().members();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].first != y[i].first || !sameValues(x[i].second, y[i].second))
                return false;
        return true;
    }
    default:
        // The remaining kinds hold no nested numbers, so plain equality is enough.
        return a == b;
    }
}

// Parses text the writer produced, where any problem at all is a failure; the text is shown in hex
// so that control bytes stay visible.
JsonValue readBack(const std::string& text)
{
    JsonValue value;
    const kelm::parsers::Token problem = value.parse(text);
    FUZZ_CHECK(problem.code == 0, "written JSON does not read back: " + problem.message + " in " + fuzz::hex(text));
    return value;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf(R"({a: 'x', "b": [1, 2.5, true, null, foo,], /* c */ "c": 7})"),
            bytesOf(R"({"a": 1, "b": -2, "c": 2.5, "d": "x\u0001\t\"", "e": [true, null], "f": {}})"),
            bytesOf("[0.1, 1e300, -0.0, 3e0, 18446744073709551615, -9223372036854775808, 1.8446744073709552e19]"),
            bytesOf("{\"k\": \"\\uD83D\\uDE00 \\u00e9 `x`\", k: 'a\\\nb', `m`: `l\r\nn`}"),
            bytesOf("[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"), bytesOf("{} [] 42"),
            bytesOf("# c\n[0x1F, 0b101, +inf, 1e]"), bytesOf("[\"\\uD800\"]"),
            bytesOf("[" + std::string(70, '0') + "42, 0." + std::string(79, '0') + "1, 1" + std::string(300, '0')
                    + ".0]"),
            bytesOf("{\"a\": 1} // c\n*"), bytesOf(std::string("[1]\0", 4))};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // A known value in the target makes any change by a failed parse visible.
    JsonValue value(std::string("before"));
    const kelm::parsers::Token problem = value.parse(text);
    if (problem.code != 0)
        FUZZ_CHECK(value == JsonValue(std::string("before")), "a problem changed the target");

    JsonObject object;
    object.member("before") = JsonValue(true);
    const JsonObject untouched = object;
    const kelm::parsers::Token objectProblem = object.parse(text);
    // The object must refuse what the value refuses and also any text whose root is something
    // else: [1] gives the value no problem but an Array, so the object has to report one.
    FUZZ_CHECK((objectProblem.code != 0) == (problem.code != 0 || value.kind() != Kind::Object),
               "the object and the value disagree on the text");
    if (objectProblem.code != 0)
        FUZZ_CHECK(object == untouched, "a problem changed the target object");

    // Nothing was read after a problem, and a non-finite number is outside the round trip's
    // promise.
    if (problem.code != 0 || !finiteNumbers(value))
        return 0;
    const std::string written = kelm::jsonText(value);
    FUZZ_CHECK(kelm::jsonText(value) == written, "writing twice gives another text");
    if (value.kind() == Kind::Object)
        FUZZ_CHECK(value.asObject().toJsonText() == written, "the object writes another text than its value");
    const JsonValue again = readBack(written);
    // Compares values and not texts or number kinds, since a whole double may come back as an
    // integer.
    FUZZ_CHECK(sameValues(value, again), "written JSON reads back as other values: " + fuzz::hex(written));
    const std::string rewritten = kelm::jsonText(again);
    // Stability is asked of the second text: written is read and rewritten once, and from then on
    // reading and writing must change nothing. The first text is not compared with the second.
    FUZZ_CHECK(kelm::jsonText(readBack(rewritten)) == rewritten, "the written text does not settle");
    return 0;
}
