// Code pages: bytes decoded in a code page the input chooses, and wide text encoded into it.
// Our UTF-8 decoder must agree with the toolkit's on valid UTF-8, text that decoded cleanly must
// encode back to the same bytes, and the counted, terminated and archive forms must agree
// with the building blocks.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "base/kelm_bytebuffer.h"
#include "base/kelm_codepage.h"
#include "base/kelm_string.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using fuzz::Bytes;

// A U+FFFD in decoded text is taken as a sign that something was lost. Bytes that really encode
// U+FFFD look the same, so they merely skip the round trip back to bytes.
constexpr wchar_t Replacement = L'\uFFFD';

// singleByte: one byte for each character both ways (glibc composes letters and marks in 1255
// and 1258).
struct Page
{
    // Handed to the conversion functions unchanged, so it may also be one of the Ansi or Oem
    // constants.
    unsigned number;
    // True turns on two strict checks: clean text must encode back to its bytes, and encoding must
    // write exactly one byte for each wide unit. A page such as 932, with two-byte characters,
    // would fail the second.
    bool singleByte;
};

// The pages the designer meets, a few more glibc knows, and one nobody knows.
constexpr std::array<Page, 28> Pages = {{
    {kelm::CodePage::Ansi, true},  {kelm::CodePage::Oem, true},   {437, true},   {850, true},   {866, true},
    {874, true},                   {1250, true},                  {1251, true},  {1252, true},  {1253, true},
    {1254, true},                  {1255, false},                 {1256, true},  {1257, true},  {1258, false},
    {20127, true},                 {28591, true},                 {28592, true}, {28605, true}, {65001, false},
    {1200, false},                 {1201, false},                 {932, false},  {936, false},  {949, false},
    {950, false},                  {12000, false},                {4711, false},
}};

// The pages whose text is also sent through EncodeString and DecodeString.
bool isArchivePage(unsigned page)
{
    return page == kelm::CodePage::Utf16LE || page == kelm::CodePage::Latin1 || page == kelm::CodePage::Utf8;
}

// Without a NUL, find gives npos and substr then returns the whole text.
std::wstring upToNul(const std::wstring& text)
{
    return text.substr(0, text.find(L'\0'));
}

// The result of codePageToWide is the yardstick here; the other decoding forms are compared with
// it, so each difference in their handling of NULs has to be modelled first.
void checkDecoding(const Page& page, const std::string& bytes)
{
    const std::wstring wide = kelm::codePageToWide(bytes.data(), bytes.size(), page.number);
    if (page.number == 4711)
        FUZZ_CHECK(wide.empty(), "an unknown code page decoded to something");
    // The extra one leaves room for a trailing odd byte: 3 bytes may give 3 / 2 + 1 = 2
    // characters.
    if (page.number == kelm::CodePage::Utf16LE || page.number == 1201 || page.number == 12000)
        FUZZ_CHECK(wide.size() <= bytes.size() / 2 + 1, "more characters than UTF-16 units");
    else
        FUZZ_CHECK(wide.size() <= bytes.size(), "more characters than bytes");

    std::wstring counted;
    kelm::NarrowToWideN(page.number, counted, bytes.data(), bytes.size());
    // Only one NUL at the very end is dropped, so "A\0\0" is expected as "A\0" and NULs inside the
    // text stay.
    std::wstring expected = wide;
    if (!expected.empty() && expected.back() == L'\0')
        expected.pop_back();
    FUZZ_CHECK(counted == expected, "NarrowToWideN differs from codePageToWide without its last NUL");

    kelm::String cut;
    kelm::BytesToWide(page.number, cut, bytes.data(), bytes.size());
    // This form ends at the first NUL instead: "A\0B" must arrive as "A".
    FUZZ_CHECK(cut.ToStdWstring() == upToNul(wide), "BytesToWide differs from codePageToWide cut at its NUL");

    if (page.number == kelm::CodePage::Utf8) {
        // An empty optional means the bytes are not valid UTF-8. Our decoder must then show at
        // least one replacement character, but how many and where is left open.
        const std::optional<std::wstring> reference = fuzz::strictUtf8(bytes);
        if (reference)
            FUZZ_CHECK(*reference == wide, "UTF-8 " + fuzz::hex(bytes) + "decodes to " + fuzz::hex(wide)
                                               + "but the reference gives " + fuzz::hex(*reference));
        else
            FUZZ_CHECK(wide.find(Replacement) != std::wstring::npos,
                       "invalid UTF-8 " + fuzz::hex(bytes) + "decoded without a replacement character");
    }

    // Text that decoded without replacements encodes back to the bytes it came from.
    const bool reversible = page.singleByte || page.number == kelm::CodePage::Utf8 || page.number == 1201
        || (page.number == kelm::CodePage::Utf16LE && bytes.size() % 2 == 0);
    // UTF-16LE with an odd byte count is exempt because half a unit is left over. Multi-byte pages
    // such as 932 are exempt too, as different bytes may stand for the same character there.
    if (reversible && wide.find(Replacement) == std::wstring::npos) {
        const std::string back = kelm::wideToCodePage(wide.data(), wide.size(), page.number);
        FUZZ_CHECK(back == bytes, "decoded text does not encode back to its bytes in code page "
                                      + std::to_string(page.number));
    }

    if (isArchivePage(page.number)) {
        const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // Arbitrary bytes may already change in this first decoding, so the round trip is measured
        // from the decoded text and not from the input bytes.
        kelm::String first;
        kelm::DecodeString(first, raw, bytes.size(), page.number);
        Bytes encoded;
        kelm::EncodeString(first, encoded, page.number);
        kelm::String second;
        kelm::DecodeString(second, encoded.data(), encoded.size(), page.number);
        // UTF-16 keeps the terminator it reads, so each trip adds one.
        kelm::String expectedSecond = first;
        // "A" must come back as "A\0", while an empty text must stay empty.
        if (page.number == kelm::CodePage::Utf16LE && !first.empty())
            expectedSecond += L'\0';
        FUZZ_CHECK(second == expectedSecond, "an archive text does not survive EncodeString and DecodeString");
    }
}

// Wide text as the encoders may meet it: any 32-bit units, surrogates and values past
// U+10FFFF included, which have no UTF form and become U+FFFD.
std::wstring expectedUtfText(const std::wstring& units, bool joinSurrogates)
{
    std::wstring out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Where wchar_t is signed, the cast turns a negative unit into a huge value, which the
        // range test below then catches.
        const auto code = static_cast<std::uint32_t>(units[i]);
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        // The bound comes before the look at the next unit; a high surrogate at the very end
        // counts as a lone one.
        if (joinSurrogates && high && i + 1 < units.size()) {
            const auto next = static_cast<std::uint32_t>(units[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                out += static_cast<wchar_t>(0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00));
                // Skips the low half, which would otherwise be handled again as a lone surrogate.
                ++i;
                continue;
            }
        }
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        // With joinSurrogates a lone surrogate passes through unchanged, as UTF-16 can carry it.
        // Without it each half is replaced separately, so a pair becomes two U+FFFD. Values past
        // U+10FFFF are replaced either way.
        if (code > 0x10FFFF || (surrogate && !joinSurrogates))
            out += Replacement;
        else
            out += units[i];
    }
    return out;
}

void checkEncoding(const Page& page, const std::wstring& units)
{
    const std::string bytes = kelm::wideToCodePage(units.data(), units.size(), page.number);
    if (page.number == kelm::CodePage::Utf8) {
        FUZZ_CHECK(bytes.empty() == units.empty(), "UTF-8 encoding lost the text");
        FUZZ_CHECK(fuzz::strictUtf8(bytes).has_value(), "our UTF-8 encoder wrote invalid UTF-8 " + fuzz::hex(bytes));
        FUZZ_CHECK(kelm::codePageToWide(bytes.data(), bytes.size(), page.number) == expectedUtfText(units, false),
                   "UTF-8 text does not decode back");
        kelm::ByteBuffer buffer;
        // The buffer form gets a bare pointer and sees nothing after the first NUL, so the text it
        // is compared with must be cut there too.
        const std::wstring terminated = upToNul(units);
        kelm::WideToUtf8Buffer(buffer, terminated.c_str());
        const std::string prefix = kelm::wideToCodePage(terminated.data(), terminated.size(), page.number);
        // The size includes the terminator: "AB" gives 3, with the NUL at index 2. Testing the
        // size first keeps the comparisons after it inside the buffer.
        FUZZ_CHECK(buffer.size == prefix.size() + 1 && std::memcmp(buffer.data.get(), prefix.data(), prefix.size()) == 0
                       && buffer.data[prefix.size()] == '\0',
                   "WideToUtf8Buffer differs from the UTF-8 encoder");
    } else if (page.number == kelm::CodePage::Utf16LE) {
        FUZZ_CHECK(kelm::codePageToWide(bytes.data(), bytes.size(), page.number) == expectedUtfText(units, true),
                   "UTF-16 text does not decode back");
    } else if (page.singleByte) {
        // This holds even for units the page has no character for: something must be written in
        // their place, one byte each.
        FUZZ_CHECK(bytes.size() == units.size(), "code page " + std::to_string(page.number) + " wrote "
                                                     + fuzz::hex(bytes) + "for " + fuzz::hex(units));
    }
    std::vector<std::uint8_t> withNul;
    kelm::WideToBytes(page.number, withNul, units.data(), units.size());
    // The NUL is required on every page, the unknown one included, and for empty text as well.
    FUZZ_CHECK(!withNul.empty() && withNul.back() == 0, "WideToBytes left out the NUL");
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The first byte chooses the code page (its index), the rest is the text.
    const auto seed = [](std::size_t page, std::string_view text) {
        // The index is a position in Pages, so adding or moving a page there changes what the
        // seeds below exercise.
        Bytes out{static_cast<std::uint8_t>(page)};
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    // The pages are 1252, UTF-8, 1200, 932, 437 and 1257. The literal is split before the "e"
    // because the hex escape would swallow it, and the UTF-16 text needs its explicit length as it
    // holds NULs. That text is "A", a surrogate pair and a lone high surrogate.
    return {seed(8, "Gr\xfc\xdf" "e \x80\x81"), seed(19, "\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80 \xed\xa0\x80\xc0\xaf"),
            seed(20, std::string_view("A\0\0\xd8\x00\xdc\x00\xd8", 8)), seed(22, "\x82\xa0\x82\xa2 abc"),
            seed(2, "\xb0\xb1\xdb abc"), seed(13, "\xe0\xf9\xfb\xff")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const Page& page = Pages[input.below(Pages.size())];
    const std::span<const std::uint8_t> rest = input.rest();
    const std::string bytes = fuzz::Input::asText(rest);
    checkDecoding(page, bytes);

    // The division drops tail bytes that do not fill a whole unit: with four-byte wchar_t, 10
    // bytes give 2 units.
    std::wstring units(rest.size() / sizeof(wchar_t), L'\0');
    // The same bytes that were decoded above now serve as raw wide units; copying them avoids
    // reading through a misaligned pointer.
    std::memcpy(units.data(), rest.data(), units.size() * sizeof(wchar_t));
    checkEncoding(page, units);
    return 0;
}
