// Colour texts: a colour that was read writes back, in the hash and in the decimal form, as
// a text that reads as the same colour; the hash reader and the general reader agree.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "text/kelm_colourtext.h"

#include <array>
#include <cstdio>

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Alpha comes first in the hash form.
std::string hashText(const Rgba& c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", c[3], c[0], c[1], c[2]);
    return text;
}

std::string decimalText(const Rgba& c)
{
    return std::to_string(c[0]) + ", " + std::to_string(c[1]) + "," + std::to_string(c[2]) + " , "
        + std::to_string(c[3]);
}

void checkReadsAs(const std::string& text, const Rgba& want)
{
    Rgba got = {1, 2, 3, 4};
    FUZZ_CHECK(kelm::ParseColour(kelm::String::fromUtf8(text), got.data()) && got == want,
               "the colour written as " + text + " reads as another");
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("#FF8000"), bytesOf("#80FF8000"), bytesOf("#ff80"), bytesOf("#12345G"), bytesOf("255, 128, 0"),
            bytesOf("1,2,3,4,5"), bytesOf(" 0x10 , 2,,3"), bytesOf("-1, 256, 70000")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kelm::String text = kelm::String::fromUtf8(reinterpret_cast<const char*>(data), size);

    Rgba preset = {9, 9, 9, 9};
    Rgba colour = preset;
    const bool read = kelm::ParseColour(text, colour.data());
    if (text.StartsWith(L"#")) {
        Rgba hash = preset;
        const bool hashRead = kelm::ParseHashColour(text, hash.data());
        FUZZ_CHECK(hashRead == read && hash == colour, "the hash reader and the general reader disagree");
        if (!read)
            FUZZ_CHECK(colour == preset, "a refused hash text changed the colour");
    }
    if (!read)
        return 0;
    checkReadsAs(hashText(colour), colour);
    checkReadsAs(decimalText(colour), colour);
    return 0;
}
