// Custom font code pages. The first byte chooses:
// - even: the rest is a stored code page definition. Reading it either fails with one of the
//   two format errors or gives a table that writes back to the same 648 bytes, whose byte map
//   agrees with its arrays, and whose byte of any listed character is a high byte or a space.
// - odd: the rest is a text. The table built for it lists its characters in order and reads
//   back equal from its definition; the text converts to no more bytes than it has, none of
//   them NUL, and every high byte of the result stands for a character that converts back to it.
#include "fuzz_support.h"

#include "fonts/setup_fontcodepage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using fuzz::Bytes;

void checkDefinition(std::span<const std::uint8_t> bytes)
{
    FontCodePageTable table;
    try {
        table = FontCodePageTable::deserialize(bytes);
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        FUZZ_CHECK(what == "read error" || what == "Unsupported codepage table format", "unexpected error " + what);
        return;
    }
    FUZZ_CHECK(bytes.size() >= FontCodePageTable::DefinitionSize, "a short definition read: " + fuzz::hex(bytes));
    const Bytes written = table.serialize();
    FUZZ_CHECK(std::equal(written.begin(), written.end(), bytes.begin()), "the definition did not write back");
    for (std::size_t i = 0; i < FontCodePageTable::EntryCount; ++i) {
        const std::uint8_t byte = table.bytes[i];
        // The byte map keeps the last entry of each high byte.
        const bool lastOfItsByte = std::find(table.bytes.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                             table.bytes.end(), byte) == table.bytes.end();
        if (byte >= FontCodePageTable::FirstHighByte && lastOfItsByte)
            FUZZ_CHECK(table.codePointOfByte(byte) == table.codePoints[i], "the byte map disagrees with the arrays");
        const char32_t codePoint = table.codePoints[i];
        if (codePoint >= FontCodePageTable::FirstHighByte) {
            const std::uint8_t found = table.byteOf(codePoint);
            FUZZ_CHECK(found >= FontCodePageTable::FirstHighByte || found == FontCodePageTable::Space,
                       "a listed character converts to a low byte");
        }
    }
}

void checkText(const std::string& text)
{
    const FontCodePageTable table = buildTextCodePage(text);
    FUZZ_CHECK(std::is_sorted(table.codePoints.begin(), table.codePoints.end()), "unsorted code points");
    FUZZ_CHECK(FontCodePageTable::deserialize(table.serialize()) == table, "the table did not read back");

    const std::string bytes = encodeToCodePage(table, text);
    FUZZ_CHECK(bytes.size() <= text.size(), "more bytes than the text: " + fuzz::hex(text));
    FUZZ_CHECK(bytes.find('\0') == std::string::npos, "a NUL in the converted text: " + fuzz::hex(text));
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < FontCodePageTable::FirstHighByte)
            continue;
        const char32_t codePoint = table.codePointOfByte(byte);
        FUZZ_CHECK(codePoint != 0 && table.byteOf(codePoint) == byte,
                   "a converted byte stands for no character that converts back: " + fuzz::hex(text));
    }
}

} // namespace

std::vector<Bytes> fuzz::seeds()
{
    auto definitionSeed = [](const FontCodePageTable& table) {
        Bytes out{0};
        const Bytes definition = table.serialize();
        out.insert(out.end(), definition.begin(), definition.end());
        return out;
    };
    std::string ideographs;
    for (char32_t c = 0x4E00; c <= 0x4E80; ++c)
        ideographs += std::string{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                                  static_cast<char>(0x80 | (c & 0x3F))};
    return {
        definitionSeed(buildTextCodePage("\xD0\x96\xE2\x82\xAC")),
        definitionSeed(FontCodePageTable()),
        fuzz::selectedSeed(0, std::string_view("\x80\0\0\0\xE4\x04\0", 7)),
        fuzz::selectedSeed(0, std::string_view("\x7F\0\0\0\0\0\0\0", 8)),
        fuzz::selectedSeed(1, "caf\xC3\xA9 \xC3\xBC"),
        fuzz::selectedSeed(1, "\xE2\x82\xAC 5"),
        fuzz::selectedSeed(1, "\xD0\x96\xCE\xA9 \xC4\x8C"),
        fuzz::selectedSeed(1, ideographs),
        fuzz::selectedSeed(1, "a\xC3(\xD0\x96"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool text = input.flag();
    const std::span<const std::uint8_t> rest = input.rest();
    if (text)
        checkText(fuzz::Input::asText(rest));
    else
        checkDefinition(rest);
    return 0;
}
