/*
 * Starts and shuts down FreeType, opens faces over font bytes held in memory, and turns name
 * records into text. A library object has to exist before a face can be opened and must outlive
 * it. Name decoding needs no library handle: the record's platform, and for some platforms its
 * encoding, picks one of two local decoders.
 */
#include "fonts/setup_freetype.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <limits>
#include <string>

namespace {

// Windows-platform encodings whose records are UTF-16BE.
constexpr FT_UShort WindowsSymbol = 0;
constexpr FT_UShort WindowsUnicodeBmp = 1;
constexpr FT_UShort WindowsUnicodeFull = 10;
constexpr FT_UShort MacRoman = 0;
constexpr unsigned Utf16BigEndian = 1201;

// An odd last byte is no unit; a lone surrogate, which the code-page module keeps as it is,
// becomes U+FFFD so that a face name always converts to UTF-8.
kelm::String fromUtf16BigEndian(const FT_Byte* bytes, FT_UInt length)
{
    // Rounds the length down to whole two-byte units: 5 bytes are converted as 4.
    std::wstring text = kelm::codePageToWide(reinterpret_cast<const char*>(bytes), length / 2 * 2, Utf16BigEndian);
    for (wchar_t& ch : text) {
        if (ch >= 0xD800 && ch < 0xE000)
            ch = L'\uFFFD';
    }
    return kelm::String(text);
}

kelm::String fromMacRomanAscii(const FT_Byte* bytes, FT_UInt length)
{
    std::wstring text;
    text.reserve(length);
    // One character comes out per byte, so 0x41 0x8A gives "A" followed by U+FFFD.
    for (FT_UInt at = 0; at < length; ++at)
        text.push_back(bytes[at] < 0x80 ? static_cast<wchar_t>(bytes[at]) : L'\uFFFD');
    return kelm::String(text);
}

} // namespace

FreeTypeLibrary::FreeTypeLibrary()
{
    if (FT_Init_FreeType(&m_library) != 0)
        throw kelm::Exception(kelm::translate(L"Could not initialise FreeType"));
}

// FreeType frees any face still open here, so a FreeTypeFacePtr released later would free it
// twice.
FreeTypeLibrary::~FreeTypeLibrary()
{
    FT_Done_FreeType(m_library);
}

FreeTypeFacePtr openFreeTypeFace(const FreeTypeLibrary& library, std::span<const std::uint8_t> file, FT_Long index)
{
    // FreeType takes the size as a signed FT_Long; a larger size would change value in the cast
    // below.
    if (file.empty() || file.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max()))
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library.handle(), file.data(), static_cast<FT_Long>(file.size()), index, &face) != 0)
        return nullptr;
    return FreeTypeFacePtr(face);
}

std::optional<kelm::String> sfntNameText(const FT_SfntName& record)
{
    // A null string of length 0 is let through to the platform choice.
    if (!record.string && record.string_len != 0)
        return std::nullopt;
    switch (record.platform_id) {
    // The encoding id is not checked on this platform, unlike the two below.
    case NamePlatformUnicode:
        return fromUtf16BigEndian(record.string, record.string_len);
    case NamePlatformWindows:
        if (record.encoding_id == WindowsSymbol || record.encoding_id == WindowsUnicodeBmp
            || record.encoding_id == WindowsUnicodeFull)
            return fromUtf16BigEndian(record.string, record.string_len);
        return std::nullopt;
    case NamePlatformMacintosh:
        if (record.encoding_id == MacRoman)
            return fromMacRomanAscii(record.string, record.string_len);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
