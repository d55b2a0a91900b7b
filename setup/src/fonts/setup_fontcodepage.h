// The custom font code page of a setup: which character each of the 128 high bytes (0x80 to
// 0xFF) stands for in the texts that bitmap fonts show. Bytes below 0x80 are always ASCII. The
// non-ASCII characters a setup uses get a byte each, on top of the first Windows code page
// that holds all of them; the same table converts the texts to bytes and picks the character
// each glyph of a bitmap font is rendered from, so texts and fonts of one export agree.
//
// Code page definition (the stored form; 648 bytes, little-endian, no padding):
//   offset   0  u32  entry count, always 128
//   offset   4  i32  codePage
//   offset   8  128 x u32  codePoints, sorted ascending (0 for a byte without a character)
//   offset 520  128 x u8   bytes: entry i is the byte (0x80 to 0xFF) of codePoints[i], 0 where none
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Obsidia5 {
class Session;
}

class FontCodePageTable
{
public:
    static constexpr std::size_t EntryCount = 128;
    static constexpr std::size_t CodePageOffset = 4;
    static constexpr std::size_t CodePointsOffset = 8;
    static constexpr std::size_t BytesOffset = CodePointsOffset + EntryCount * 4;   // 520
    static constexpr std::size_t DefinitionSize = BytesOffset + EntryCount;         // 648
    static constexpr std::uint8_t FirstHighByte = 0x80;
    // What a character without a byte becomes.
    static constexpr std::uint8_t Space = 0x20;

    // The code page the table is based on: 28591, the system ANSI code page, 1252, 1250, 1251,
    // or 0 when none of them holds every character (conversions with 0 use the ANSI page).
    std::int32_t codePage = 0;
    std::array<std::uint32_t, EntryCount> codePoints{};
    std::array<std::uint8_t, EntryCount> bytes{};

    // Derives the byte map from codePoints and bytes; bytes below 0x80 are no entry.
    void buildByteMap();

    // The character a byte shows: the byte itself below 0x80, else the mapped code point
    // (0 for none).
    char32_t codePointOfByte(std::uint8_t byte) const;

    // The byte of a character: the code point itself below 128; else the byte recorded for it
    // (binary search in codePoints), and a space when the table holds none.
    std::uint8_t byteOf(char32_t codePoint) const;

    // The 648-byte code page definition.
    std::vector<std::uint8_t> serialize() const;

    // A table read from a definition, with its byte map derived. std::runtime_error "read
    // error" when fewer than 8 bytes are given or the arrays are cut short, "Unsupported
    // codepage table format" when the entry count is not 128 (checked first). Bytes after the
    // definition are ignored.
    static FontCodePageTable deserialize(std::span<const std::uint8_t> definition);

    bool operator==(const FontCodePageTable&) const = default;

private:
    std::array<std::uint32_t, EntryCount> m_codePointOfByte{};
};

// Collects the non-ASCII characters of texts and builds a complete table for them.
class FontCodePageBuilder
{
public:
    // 28591 (ISO 8859-1), the ANSI code page and the others tried as bases.
    static constexpr std::int32_t Latin1CodePage = 28591;
    static constexpr std::int32_t WesternCodePage = 1252;
    // The system ANSI code page, fixed on this platform.
    static constexpr std::int32_t AnsiCodePage = WesternCodePage;
    static constexpr std::int32_t CentralEuropeanCodePage = 1250;
    static constexpr std::int32_t CyrillicCodePage = 1251;
    static constexpr std::int32_t NoCodePage = 0;

    // Adds every code point above 127 of a UTF-8 text, up to its first NUL; the rest of a
    // text after a malformed sequence is ignored.
    void addText(std::string_view utf8);

    // The table for the collected characters, byte map included. Logs the warning "Can't fit
    // all glyphs into custom font code page" once when some character gets no byte (it then
    // converts to a space). std::logic_error "code table builder internal error" only when
    // the builder contradicts itself.
    FontCodePageTable build() const;

    // The byte of a code point in a code page when it survives the round trip to the page's
    // bytes and back unchanged; else 0. Code page 0 converts as the ANSI page.
    static std::uint8_t encodeCodePoint(std::int32_t codePage, char32_t codePoint);
    static bool canEncode(std::int32_t codePage, char32_t codePoint) { return encodeCodePoint(codePage, codePoint) != 0; }
    // The code page's own character for a byte; of an undefined byte, its C1 control in 1252
    // (as on Windows), U+FFFD in 1250 and 1251.
    static char32_t decodeByte(std::int32_t codePage, std::uint8_t byte);

private:
    // The collected code points in a fixed order (ascending), so equal sets build equal tables.
    std::vector<char32_t> sortedCodePoints() const;
    static bool encodesAll(std::int32_t codePage, const std::vector<char32_t>& codePoints);
    // The first base that encodes every code point: 28591, the ANSI page, then 1252, 1250 and
    // 1251 (the one equal to the ANSI page skipped); NoCodePage when none does.
    static std::int32_t chooseBaseCodePage(const std::vector<char32_t>& codePoints);

    std::unordered_set<char32_t> m_codePoints;
};

// The table of every text stored in a setup: each variable-size or long variable-size value
// of every item below the storage root (the root included), read as UTF-8, except the data
// blocks VID_DATA, VID_RAW_MD5 and VID_SHA_DIGEST. The tree is walked without recursion.
FontCodePageTable buildSetupCodePage(const Obsidia5::Session& session);

// The table of one UTF-8 text (a preview's sample).
FontCodePageTable buildTextCodePage(std::string_view utf8);

// A UTF-8 text as bytes of the table, up to its first NUL or malformed sequence: ASCII as
// itself, every other character as its byte, a space when it has none.
std::string encodeToCodePage(const FontCodePageTable& table, std::string_view utf8);
