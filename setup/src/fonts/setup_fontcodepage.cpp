#include "fonts/setup_fontcodepage.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"

#include "base/kelm_codepage.h"
#include "base/kelm_logging.h"
#include "xml/kelm_parserutf8.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint32_t StoredEntryCount = FontCodePageTable::EntryCount;

// The next code point of a UTF-8 text, 0 at its end, at a NUL and at the first malformed or
// truncated sequence, so the rest of a damaged text is not read.
char32_t nextCodePoint(kelm::parsers::ByteRange& range)
{
    char32_t codePoint = 0;
    kelm::parsers::decodeUtf8(codePoint, range, kelm::parsers::Utf8Malformed::EndText);
    return codePoint;
}

kelm::parsers::ByteRange rangeOf(std::string_view utf8)
{
    return {utf8.data(), utf8.data() + utf8.size()};
}

unsigned conversionCodePage(std::int32_t codePage)
{
    return static_cast<unsigned>(codePage == FontCodePageBuilder::NoCodePage ? FontCodePageBuilder::AnsiCodePage
                                                                             : codePage);
}

void putU32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8
           | static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

void warnGlyphsDoNotFit()
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Warning, "Can't fit all glyphs into custom font code page");
}

// Whether the stored bytes hold nothing above ASCII before their end or a NUL. Such a text
// reads back as itself and adds no code point, so it need not be decoded or copied.
bool storedAsAscii(const unsigned char* bytes, std::uint32_t size)
{
    // Mostly no byte anywhere is above ASCII: the bytes are or-ed a word at a time, the last
    // word overlapping the one before. Otherwise a NUL before the first such byte still ends
    // the text, which the byte loop decides.
    constexpr std::uint64_t Highs = 0x8080808080808080u;
    std::uint64_t any = 0;
    if (size >= 8) {
        std::uint64_t word = 0;
        for (std::uint32_t i = 0; i + 8 <= size; i += 8) {
            std::memcpy(&word, bytes + i, sizeof word);
            any |= word;
        }
        std::memcpy(&word, bytes + size - 8, sizeof word);
        any |= word;
    } else if (size >= 4) {
        // Short texts (most names) in two overlapping loads of a half or a quarter word.
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + size - 4, sizeof last);
        any = first | last;
    } else if (size >= 2) {
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + size - 2, sizeof last);
        any = static_cast<std::uint32_t>(first | last);
    } else if (size == 1) {
        any = bytes[0];
    }
    if ((any & Highs) == 0)
        return true;
    for (std::uint32_t i = 0; i < size && bytes[i] != 0; ++i)
        if (bytes[i] >= 0x80)
            return false;
    return true;
}

struct CodePageScan
{
    FontCodePageBuilder builder;
    std::string text;
};

void scanStoredText(void* context, OB5_Item item, std::uint16_t vid, const void* bytes, std::uint32_t size)
{
    // Data blocks and digests hold no text.
    if (vid == VID_DATA || vid == VID_RAW_MD5 || vid == VID_SHA_DIGEST)
        return;
    if (storedAsAscii(static_cast<const unsigned char*>(bytes), size))
        return;
    // The rare text above ASCII is read as the engine decodes it (UTF-8, else code page 1252).
    auto& scan = *static_cast<CodePageScan*>(context);
    if (Obsidia5::getUtf8(item, vid, scan.text))
        scan.builder.addText(scan.text);
}

} // namespace

void FontCodePageTable::buildByteMap()
{
    m_codePointOfByte.fill(0);
    for (std::size_t i = 0; i < EntryCount; ++i)
        if (bytes[i] >= FirstHighByte)
            m_codePointOfByte[bytes[i] - FirstHighByte] = codePoints[i];
}

char32_t FontCodePageTable::codePointOfByte(std::uint8_t byte) const
{
    if (byte < FirstHighByte)
        return byte;
    return m_codePointOfByte[byte - FirstHighByte];
}

std::uint8_t FontCodePageTable::byteOf(char32_t codePoint) const
{
    if (codePoint < FirstHighByte)
        return static_cast<std::uint8_t>(codePoint);
    const auto found = std::lower_bound(codePoints.begin(), codePoints.end(), codePoint);
    if (found == codePoints.end() || *found != codePoint)
        return Space;
    const std::uint8_t byte = bytes[static_cast<std::size_t>(found - codePoints.begin())];
    // A NUL or an ASCII byte would cut the text short or show another character.
    return byte >= FirstHighByte ? byte : Space;
}

std::vector<std::uint8_t> FontCodePageTable::serialize() const
{
    std::vector<std::uint8_t> out(DefinitionSize);
    putU32(out.data(), StoredEntryCount);
    putU32(out.data() + CodePageOffset, static_cast<std::uint32_t>(codePage));
    for (std::size_t i = 0; i < EntryCount; ++i)
        putU32(out.data() + CodePointsOffset + 4 * i, codePoints[i]);
    std::copy(bytes.begin(), bytes.end(), out.begin() + BytesOffset);
    return out;
}

FontCodePageTable FontCodePageTable::deserialize(std::span<const std::uint8_t> definition)
{
    if (definition.size() < CodePointsOffset)
        throw std::runtime_error("read error");
    if (getU32(definition.data()) != StoredEntryCount)
        throw std::runtime_error("Unsupported codepage table format");
    if (definition.size() < DefinitionSize)
        throw std::runtime_error("read error");
    FontCodePageTable table;
    table.codePage = static_cast<std::int32_t>(getU32(definition.data() + CodePageOffset));
    for (std::size_t i = 0; i < EntryCount; ++i)
        table.codePoints[i] = getU32(definition.data() + CodePointsOffset + 4 * i);
    std::copy_n(definition.begin() + BytesOffset, EntryCount, table.bytes.begin());
    table.buildByteMap();
    return table;
}

void FontCodePageBuilder::addText(std::string_view utf8)
{
    // Most stored texts are plain ASCII, which adds nothing: decoding starts at the first
    // byte above it, unless a NUL ends the text before.
    const auto start = std::find_if(utf8.begin(), utf8.end(), [](char c) {
        return c == '\0' || static_cast<unsigned char>(c) >= 0x80;
    });
    if (start == utf8.end() || *start == '\0')
        return;
    kelm::parsers::ByteRange range = rangeOf(utf8.substr(static_cast<std::size_t>(start - utf8.begin())));
    for (char32_t codePoint = nextCodePoint(range); codePoint != 0; codePoint = nextCodePoint(range))
        if (codePoint >= FontCodePageTable::FirstHighByte)
            m_codePoints.insert(codePoint);
}

std::uint8_t FontCodePageBuilder::encodeCodePoint(std::int32_t codePage, char32_t codePoint)
{
    const unsigned page = conversionCodePage(codePage);
    const wchar_t wide = static_cast<wchar_t>(codePoint);
    const std::string encoded = kelm::wideToCodePage(&wide, 1, page);
    const std::wstring decoded = kelm::codePageToWide(encoded.data(), encoded.size(), page);
    if (encoded.empty() || decoded.size() != 1 || decoded.front() != wide)
        return 0;
    return static_cast<std::uint8_t>(encoded.front());
}

char32_t FontCodePageBuilder::decodeByte(std::int32_t codePage, std::uint8_t byte)
{
    const char narrow = static_cast<char>(byte);
    const std::wstring decoded = kelm::codePageToWide(&narrow, 1, conversionCodePage(codePage));
    return decoded.empty() ? 0 : static_cast<char32_t>(decoded.front());
}

bool FontCodePageBuilder::encodesAll(std::int32_t codePage, const std::vector<char32_t>& codePoints)
{
    return std::all_of(codePoints.begin(), codePoints.end(),
                       [codePage](char32_t codePoint) { return canEncode(codePage, codePoint); });
}

std::vector<char32_t> FontCodePageBuilder::sortedCodePoints() const
{
    std::vector<char32_t> sorted(m_codePoints.begin(), m_codePoints.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

std::int32_t FontCodePageBuilder::chooseBaseCodePage(const std::vector<char32_t>& codePoints)
{
    if (encodesAll(Latin1CodePage, codePoints))
        return Latin1CodePage;
    if (encodesAll(AnsiCodePage, codePoints))
        return AnsiCodePage;
    for (const std::int32_t codePage : {WesternCodePage, CentralEuropeanCodePage, CyrillicCodePage})
        if (codePage != AnsiCodePage && encodesAll(codePage, codePoints))
            return codePage;
    return NoCodePage;
}

FontCodePageTable FontCodePageBuilder::build() const
{
    constexpr std::size_t Count = FontCodePageTable::EntryCount;
    constexpr std::uint8_t High = FontCodePageTable::FirstHighByte;

    const std::vector<char32_t> collected = sortedCodePoints();
    FontCodePageTable table;
    table.codePage = chooseBaseCodePage(collected);

    // Slot i holds the code point of byte 0x80 + i (0: free); extras are the characters the
    // base page gives no high byte.
    std::array<char32_t, Count> slots{};
    std::vector<char32_t> extras;
    extras.reserve(Count);
    bool dropped = false;
    for (const char32_t codePoint : collected) {
        const std::uint8_t byte = encodeCodePoint(table.codePage, codePoint);
        if (byte >= High)
            slots[byte - High] = codePoint;
        else if (extras.size() < Count)
            extras.push_back(codePoint);
        else
            dropped = true;
    }

    std::size_t nextExtra = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        if (slots[i] != 0)
            continue;
        if (nextExtra < extras.size())
            slots[i] = extras[nextExtra++];
        else
            slots[i] = decodeByte(table.codePage, static_cast<std::uint8_t>(High + i));
    }
    if (dropped || nextExtra < extras.size())
        warnGlyphsDoNotFit();

    std::array<char32_t, Count> sorted = slots;
    std::sort(sorted.begin(), sorted.end());
    std::copy(sorted.begin(), sorted.end(), table.codePoints.begin());
    // A code point in several slots keeps the byte of the last of them.
    for (std::size_t i = 0; i < Count; ++i) {
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), slots[i]);
        if (found == sorted.end() || *found != slots[i])
            throw std::logic_error("code table builder internal error");
        table.bytes[static_cast<std::size_t>(found - sorted.begin())] = static_cast<std::uint8_t>(High + i);
    }
    table.buildByteMap();
    return table;
}

FontCodePageTable buildSetupCodePage(const Obsidia5::Session& session)
{
    // One engine walk over the stored texts instead of a call per item, child and value.
    CodePageScan scan;
    OB5_visitVariableValues(OB5_getRoot(session.handle()), scanStoredText, &scan);
    return scan.builder.build();
}

FontCodePageTable buildTextCodePage(std::string_view utf8)
{
    FontCodePageBuilder builder;
    builder.addText(utf8);
    return builder.build();
}

std::string encodeToCodePage(const FontCodePageTable& table, std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    kelm::parsers::ByteRange range = rangeOf(utf8);
    for (char32_t codePoint = nextCodePoint(range); codePoint != 0; codePoint = nextCodePoint(range))
        out.push_back(static_cast<char>(table.byteOf(codePoint)));
    return out;
}
