// ValueFormat: any format text and any typed value. Parsing the same text twice gives the same
// format, parse() agrees with the constructor, and every value formats to a text that starts
// with the radix prefix, a sign or a digit.
#include "fuzz_support.h"

#include "model/kelmcom_valueformat.h"

#include "data/kelm_numbervalue.h"

#include <string>
#include <vector>

using kelm::NumberValue;
using kelmcom::ValueFormat;

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::selectedSeed(0, std::string(9, '\0') + "#.##"),
        fuzz::selectedSeed(1, std::string(9, '\x10') + "-99.#5"),
        fuzz::selectedSeed(2, std::string(9, '\x7F') + "x"),
        fuzz::selectedSeed(3, std::string(9, '\xFF') + "0000000000"),
        fuzz::selectedSeed(4, std::string(9, '\x01') + "##5"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    static const int types[] = {
        NumberValue::UInt8,  NumberValue::UInt16, NumberValue::UInt24, NumberValue::UInt32,
        NumberValue::UInt64, NumberValue::Int8,   NumberValue::Int16,  NumberValue::Int24,
        NumberValue::Int32,  NumberValue::Int64,  NumberValue::Float,  NumberValue::Double,
        NumberValue::Bool,   NumberValue::Code16, NumberValue::None,
    };
    const int type = types[input.below(std::size(types))];
    const auto payload = input.value<std::uint64_t>();
    const std::string raw = fuzz::Input::asText(input.rest());
    const kelm::String text(std::wstring(raw.begin(), raw.end()));

    const ValueFormat once(text);
    ValueFormat twice;
    twice.parse(text);
    FUZZ_CHECK(once == twice, raw);
    FUZZ_CHECK(ValueFormat(text) == once, raw);

    const std::wstring shown = once.toText(NumberValue(payload, type)).toStdWString();
    FUZZ_CHECK(!shown.empty(), raw);
    const wchar_t first = shown[0];
    FUZZ_CHECK(first == L'-' || first == L'+' || (first >= L'0' && first <= L'9'), raw);
    return 0;
}
