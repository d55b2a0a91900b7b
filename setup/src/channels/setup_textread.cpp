/*
 * Reads a text into a stack buffer first, and falls back to getString only when the reported
 * length exceeds that buffer.
 */
#include "channels/setup_textread.h"

#include <string_view>

std::optional<std::wstring_view> readShortText(ValueInterface& values, std::uint16_t vid, ShortTextBuffer& buffer)
{
    const std::uint32_t length = values.getUtf16Buffer(vid, buffer.data(), buffer.size());
    // A length of exactly 128 still fits, as the view needs no terminator; 129 gives nullopt.
    if (length > buffer.size())
        return std::nullopt;
    const std::wstring_view text(buffer.data(), length);
    return text.substr(0, text.find(L'\0'));
}

kelm::String readText(ValueInterface& values, std::uint16_t vid)
{
    ShortTextBuffer local;
    if (const std::optional<std::wstring_view> text = readShortText(values, vid, local))
        return text->empty() ? kelm::String() : kelm::String(text->data(), text->size());
    return values.getString(vid);
}
