#include "channels/setup_textread.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// Longer texts take the ordinary read.
constexpr std::size_t ShortText = 128;

} // namespace

kelm::String readText(ValueInterface& values, std::uint16_t vid)
{
    std::array<wchar_t, ShortText> local;
    const std::uint32_t length = values.getUtf16Buffer(vid, local.data(), local.size());
    if (length == 0)
        return {};
    if (length > local.size())
        return values.getString(vid);
    std::wstring_view text(local.data(), length);
    text = text.substr(0, text.find(L'\0'));
    return kelm::String(text.data(), text.size());
}
