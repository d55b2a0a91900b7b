// Number format texts of any bytes, led by a prefix that steers them into each output kind
// (decimal, hexadecimal, binary, time, device information), formatting any double: parsing
// never throws, an error text names a column inside the text, outputs stay within the size
// the text allows, and a format text refuses exactly the texts that do not parse, keeping
// the text it had.
#include "fuzz_support.h"

#include "gauges/setup_formattext.h"
#include "gauges/setup_numberformat.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* Prefixes[] = {"", "x", "b", "H", "v"};

void checkErrorColumn(const NumberFormat& format, const std::string& text)
{
    const std::string error = format.errorText().toUtf8();
    if (error.empty())
        return;
    const std::string prefix = "Error at column ";
    FUZZ_CHECK(error.compare(0, prefix.size(), prefix) == 0, "an error text without its column: " + error);
    const unsigned long column = std::strtoul(error.c_str() + prefix.size(), nullptr, 10);
    FUZZ_CHECK(column >= 1 && column <= text.size(), "column " + std::to_string(column) + " outside " + fuzz::hex(text));
    FUZZ_CHECK(!format.isValid(), "a valid format with an error text: " + fuzz::hex(text));
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto withValue = [](std::uint8_t prefix, double value, std::string_view text) {
        fuzz::Bytes out{prefix};
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
        out.insert(out.end(), raw, raw + sizeof value);
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    return {
        withValue(0, 3.14159, "#.##"), withValue(0, 247.0, "##0"), withValue(0, -0.01, "-#.#"),
        withValue(0, 1e12, "#5#"),     withValue(1, 255.0, "#"),   withValue(2, 1.0, ""),
        withValue(3, 3725.0, "ms"),    withValue(0, 12.34, "sff"), withValue(4, 0.0, "s"),
        withValue(0, 1.0, " vnc "),    withValue(0, 1.0, "0.0"),   withValue(0, 1.0, "#.5#"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const char* prefix = Prefixes[in.below(std::size(Prefixes))];
    const double value = in.value<double>();
    const std::string text = prefix + fuzz::Input::asText(in.rest());
    // NumberFormat reads up to the first NUL, as the text of a C string.
    const std::string parsedText(text.c_str());

    try {
        const NumberFormat format(text.c_str(), nullptr);
        checkErrorColumn(format, parsedText);
        const std::string once = format.format(value).toUtf8();
        std::string again;
        format.formatTo(again, value);
        FUZZ_CHECK(once == again, "two outputs of one value differ for " + fuzz::hex(text));
        // Each output field comes from at most one character of the text, plus the digits of
        // a 64-bit number and a sign.
        FUZZ_CHECK(once.size() <= 2 * parsedText.size() + 64, "an output longer than its text allows: " + fuzz::hex(text));
        const std::string sample = format.sampleText();
        FUZZ_CHECK(!sample.empty(), "an empty sample for " + fuzz::hex(text));

        FormatText setting(nullptr);
        setting.setText(kelm::String(L"#"));
        const kelm::String wanted = kelm::String::fromUtf8(parsedText);
        bool accepted = true;
        try {
            setting.setText(wanted);
        } catch (const kelm::PropertyError&) {
            accepted = false;
        }
        const bool placeholder = wanted.startsWith(kelm::String(L"@"));
        const NumberFormat reparsed(wanted.toUtf8().c_str(), nullptr);
        FUZZ_CHECK(accepted == (placeholder || reparsed.isValid()), "setText disagrees with the parse of " + fuzz::hex(text));
        FUZZ_CHECK(accepted || setting.text() == kelm::String(L"#"), "a refused text changed the setting");
        (void)setting.format(value);
        (void)setting.sampleText();
        (void)setting.formatTime(static_cast<std::uint64_t>(value == value ? 0 : 1));
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(false, "a number format threw: " + error.message().toUtf8());
    }
    return 0;
}
