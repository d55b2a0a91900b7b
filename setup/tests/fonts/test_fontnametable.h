// Small font files made in memory for the name table reader's tests and its fuzz harness: an
// offset table, a first table record that is not the name table, and a name table whose
// records hold the given strings one after the other in its string storage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fonttest {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t Unicode = 0;
constexpr std::uint16_t Macintosh = 1;
constexpr std::uint16_t Windows = 3;

struct NameRecord
{
    std::uint16_t platform;
    std::uint16_t nameId;
    std::string bytes;
};

// The text's units as big-endian UTF-16, as Unicode and Windows records hold them.
inline std::string utf16be(std::u16string_view text)
{
    std::string out;
    for (const char16_t unit : text) {
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

inline void putBe16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

inline void putBe32(Bytes& out, std::uint32_t value)
{
    putBe16(out, value >> 16);
    putBe16(out, value & 0xFFFF);
}

inline Bytes fontFile(const std::vector<NameRecord>& records, std::string_view nameTag = "name")
{
    constexpr std::uint32_t TableCount = 2;
    constexpr std::uint32_t NameTableOffset = 12 + 16 * TableCount;
    Bytes out;
    putBe32(out, 0x00010000);
    putBe16(out, TableCount);
    putBe16(out, 32);   // search range, entry selector, range shift: not read
    putBe16(out, 1);
    putBe16(out, 0);
    // A table before the name table: its tag starts like "name" but is another.
    out.insert(out.end(), {'n', 'a', 'm', 'x'});
    putBe32(out, 0);
    putBe32(out, 0);
    putBe32(out, 0);
    out.insert(out.end(), nameTag.begin(), nameTag.end());
    putBe32(out, 0);
    putBe32(out, NameTableOffset);
    putBe32(out, 0);   // the length: not read

    const auto count = static_cast<std::uint32_t>(records.size());
    putBe16(out, 0);
    putBe16(out, count);
    putBe16(out, 6 + 12 * count);
    std::uint32_t stringOffset = 0;
    for (const NameRecord& record : records) {
        putBe16(out, record.platform);
        putBe16(out, record.platform == Windows ? 1 : 0);
        putBe16(out, record.platform == Windows ? 0x409 : 0);
        putBe16(out, record.nameId);
        putBe16(out, static_cast<std::uint32_t>(record.bytes.size()));
        putBe16(out, stringOffset);
        stringOffset += static_cast<std::uint32_t>(record.bytes.size());
    }
    for (const NameRecord& record : records)
        out.insert(out.end(), record.bytes.begin(), record.bytes.end());
    return out;
}

// A full set of Windows names for a bold italic face.
inline std::vector<NameRecord> boldItalicNames()
{
    return {
        {Windows, 0, utf16be(u"(c) Test Foundry")},
        {Windows, 1, utf16be(u"Test Sans")},
        {Windows, 2, utf16be(u"Bold Italic")},
        {Windows, 3, utf16be(u"TestSans-BoldItalic 1.0")},
        {Windows, 4, utf16be(u"Test Sans Bold Italic")},
        {Windows, 5, utf16be(u"Version 1.0")},
        {Windows, 6, utf16be(u"TestSans-BoldItalic")},
        {Windows, 7, utf16be(u"Test is a trademark")},
    };
}

} // namespace fonttest
