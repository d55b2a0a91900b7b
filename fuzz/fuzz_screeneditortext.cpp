// The texts the screen editor reads: a grid size typed into its box and the stored snap and
// zoom settings, which a hand-edited or broken settings file may hold as any text. A typed grid
// is always a usable size (1 … 2^31 − 1) and the one an independent reading of the digits gives;
// the grid's decimal text reads back as the same grid; a stored grid text reads as that grid or
// is ignored; a stored zoom text is a finite number or ignored, and the percentage written for
// it reads back as itself.
#include "fuzz_support.h"

#include "view/screens_editorrules.h"

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "gui/layout/kelm_gui_viewtransform.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// The grid the text stands for, worked out digit by digit.
std::uint32_t expectedGrid(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return 5;
    const std::size_t last = text.find_last_not_of(L" \t");
    const std::wstring digits = text.substr(first, last - first + 1);
    unsigned long long value = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            return 5;
        value = value * 10 + static_cast<unsigned>(c - L'0');
        if (value > 0x7FFFFFFFULL)
            return 5;
    }
    return value == 0 ? 5 : static_cast<std::uint32_t>(value);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("20"), bytesOf(" 007 "), bytesOf("0"), bytesOf("2147483648"), bytesOf("-5"), bytesOf("12px"),
            bytesOf("150"), bytesOf("1e9"), bytesOf("nan"), bytesOf("0x10"), bytesOf("")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kelm::String text = kelm::String::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const std::wstring wide = text.toStdWString();

    const std::uint32_t grid = snapSizeOfText(text);
    FUZZ_CHECK(grid >= 1 && grid <= 0x7FFFFFFFU, "a grid out of range for " + fuzz::hex(wide));
    FUZZ_CHECK(grid == expectedGrid(wide), "another grid than the digits give for " + fuzz::hex(wide));
    FUZZ_CHECK(snapSizeOfText(kelm::String(std::to_wstring(grid))) == grid, "the grid's text reads another grid");

    const std::optional<std::uint32_t> stored = storedSnapSize(kelm::Variant(text));
    if (stored)
        FUZZ_CHECK(*stored == grid, "a stored grid text reads otherwise than typed: " + fuzz::hex(wide));

    const std::optional<double> zoom = storedZoomPercent(kelm::Variant(text), false);
    FUZZ_CHECK(!storedZoomPercent(kelm::Variant(text), true), "fit mode applied a stored zoom");
    if (zoom) {
        FUZZ_CHECK(std::isfinite(*zoom), "a stored zoom that is no finite number: " + fuzz::hex(wide));
        const double limited = kelm::gui::wx::limitZoomPercent(*zoom);
        FUZZ_CHECK(limited >= 10.0 && limited <= 1600.0, "a zoom beyond its limits");
        const auto percent = static_cast<std::int32_t>(limited);
        const std::optional<double> back = storedZoomPercent(kelm::Variant(percent), false);
        FUZZ_CHECK(back && *back == percent, "the saved zoom reads back otherwise");
    }
    return 0;
}
