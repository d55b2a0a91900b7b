// Typed numbers read from text: a value read writes back, as decimal, as hexadecimal bits and
// with its type prefix, to a text that reads as the same value of the same type. The values
// read then go through the arithmetic, where the sanitizers watch every step.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"

#include <array>
#include <cmath>

namespace {

using kelm::NumberValue;

constexpr std::array<int, 16> Types = {
    NumberValue::UInt8, NumberValue::UInt16, NumberValue::UInt24, NumberValue::UInt32, NumberValue::UInt64,
    NumberValue::Int8,  NumberValue::Int16,  NumberValue::Int24,  NumberValue::Int32,  NumberValue::Int64,
    NumberValue::Bool,  NumberValue::Float,  NumberValue::Double, NumberValue::Code16, NumberValue::Code24,
    NumberValue::Code32,
};

std::string describe(const NumberValue& v)
{
    return "type " + std::to_string(v.type()) + " payload " + std::to_string(v.payload());
}

bool same(const NumberValue& a, const NumberValue& b)
{
    if (a.type() != b.type())
        return false;
    if (NumberValue::isFloatingType(a.type()) && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a.payload() == b.payload();
}

void checkReadsBack(const NumberValue& value, const kelm::String& text, const char* form)
{
    bool ok = false;
    const NumberValue back = NumberValue::parseAs(text, value.type(), &ok);
    FUZZ_CHECK(ok && same(back, value), std::string(form) + " text " + text.toUtf8() + " of " + describe(value)
                                           + " reads back as " + describe(back));
}

// "@4u:", "@8i:", "@4f:" ...; bool and the code kinds have none.
std::wstring typePrefix(int type)
{
    if (type == NumberValue::Bool || NumberValue::isCodeType(type))
        return {};
    const wchar_t kind = NumberValue::isFloatingType(type) ? L'f' : NumberValue::isSignedType(type) ? L'i' : L'u';
    return std::wstring{L'@', static_cast<wchar_t>(L'0' + NumberValue::byteSize(type)), kind, L':'};
}

void checkTexts(const NumberValue& value)
{
    if (value.type() == NumberValue::None)
        return;
    kelm::String decimal;
    value.toText(decimal, 10);
    if (!NumberValue::isFloatingType(value.type())) {
        checkReadsBack(value, decimal, "decimal");
    } else {
        // Reals are written with ten digits: the text reads as a value of that same text.
        bool ok = false;
        const NumberValue rounded = NumberValue::parseAs(decimal, value.type(), &ok);
        kelm::String again;
        rounded.toText(again, 10);
        FUZZ_CHECK(ok && again == decimal, "decimal text " + decimal.toUtf8() + " of " + describe(value)
                                               + " reads as a value written " + again.toUtf8());
    }
    kelm::String hex;
    value.toText(hex, 16);
    checkReadsBack(value, hex, "hexadecimal");
    kelm::String binary;
    value.toText(binary, 2);
    checkReadsBack(value, binary, "binary");
    const std::wstring prefix = typePrefix(value.type());
    if (!prefix.empty()) {
        // Reals with their exact bits.
        const kelm::String& digits = NumberValue::isFloatingType(value.type()) ? hex : decimal;
        const kelm::String typed(prefix + digits.ToStdWstring());
        FUZZ_CHECK(same(NumberValue::parseTyped(typed), value), "typed text " + typed.toUtf8() + " of "
                                                                    + describe(value) + " reads as another value");
    }
}

// The operations a setup applies to numbers it read; only undefined behaviour can fail here.
void exercise(const NumberValue& a, const NumberValue& b, unsigned step)
{
    // -4 to 12: interpolation inside and outside the two values.
    const double x = step / 16.0 - 4.0;
    const bool less = a < b;
    FUZZ_CHECK(!(less && b < a), "two values order before each other");
    for (const auto& op : {+[](const NumberValue& p, const NumberValue& q) { return p + q; },
                           +[](const NumberValue& p, const NumberValue& q) { return p - q; },
                           +[](const NumberValue& p, const NumberValue& q) { return p * q; },
                           +[](const NumberValue& p, const NumberValue& q) { return p / q; }}) {
        // The result keeps the left type without narrowing its payload, so its text need
        // not read back: only undefined behaviour is looked for here.
        try {
            op(a, b);
        } catch (const kelm::InternalException&) {
            // integer division by zero
        }
    }
    (a << step % 70).abs();
    (a >> step % 70).abs();
    a.interpolate(b, x);
    NumberValue::fraction(a, a, b);
    NumberValue stepped = a;
    stepped.step(static_cast<int>(step) - 128);
    NumberValue shrunk = a;
    if (shrunk.shrink())
        FUZZ_CHECK(shrunk == a, "shrink changed the value");
    kelm::String display;
    a.toDisplayText(display, "fegx"[step % 4], static_cast<int>(step % 40) - 1);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The first byte chooses the type for parseAs, the second a step for the arithmetic.
    const auto seed = [](std::uint8_t type, std::string_view text) {
        Bytes out{type, 7};
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    return {seed(0, "200"),      seed(9, "-9223372036854775808"), seed(11, "3.5e38"), seed(12, "-0.0"),
            seed(4, "0x1F"),     seed(7, "@3i:-8388608"),         seed(12, "@8f:1e308"), seed(3, "0b101"),
            seed(11, "@4f:0x7FC00000"), seed(10, "18446744073709551615"), seed(13, "1e-320")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const int type = Types[input.below(Types.size())];
    const unsigned step = input.byte();
    const std::span<const std::uint8_t> rest = input.rest();
    const kelm::String text = kelm::String::fromUtf8(reinterpret_cast<const char*>(rest.data()), rest.size());

    const NumberValue typed = NumberValue::parseTyped(text);
    checkTexts(typed);

    bool ok = false;
    const NumberValue asType = NumberValue::parseAs(text, type, &ok);
    FUZZ_CHECK(asType.type() == type, "parseAs gave another type");
    if (ok)
        checkTexts(asType);
    else
        FUZZ_CHECK(asType.payload() == 0, "a refused text left a value");

    exercise(typed, asType, step);
    exercise(asType, typed, 255 - step);
    return 0;
}
