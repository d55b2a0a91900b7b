// Typed CAN FD data bit rates: any text reads without a crash or undefined conversion, a text
// that is a plain whole number of bit/s reads as that number, and every rate the selector
// offers reads back from its own text.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "ports/can_portpanelrules.h"

#include "base/kelm_string.h"

#include <string>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("2 Mbit/s"), bytesOf(" 2 mbit/s "), bytesOf("2000 kBit/s"), bytesOf("2000000"),
            bytesOf("1.5 Mbit/s"), bytesOf("1e400 Mbit/s"), bytesOf("-5 kbit/s"), bytesOf("nan"),
            bytesOf("inf bit/s"), bytesOf("Mbit/s"), bytesOf("\xe2\x80\x83" "5\xe2\x80\x83")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::wstring> wide = fuzz::strictUtf8(text);
    if (!wide)
        return 0;
    const std::uint32_t value = parseDataBitRateText(kelm::String(*wide));

    // Up to nine decimal digits and nothing else: the rate is the number itself.
    if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos)
        FUZZ_CHECK(value == std::stoul(text), "a plain number read as another: " + text);

    for (const CanRateChoice& choice : canDataBitRateChoices())
        FUZZ_CHECK(parseDataBitRateText(kelm::String(choice.text)) == choice.value,
                   "an offered rate does not read back from its own text");
    return 0;
}
