/*
 * Checks text conversion between wide strings and code pages at three levels: EncodeString and
 * DecodeString, which throw for code pages they do not support; the free converters, which give
 * empty results for unknown ones; and WideToUtf8Buffer, which reuses a caller's buffer. Small
 * helpers wrap the calls so that most cases are tables of input, code page and expected result.
 * The levels differ in how they treat terminators, embedded NULs and empty input, and many
 * expectations exist to hold those differences apart. The last tests run the converters on several
 * threads and during thread exit.
 */
#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using kelm::String;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The bytes include the terminator EncodeString adds, which is why the expected values end in
// zeros.
Bytes encoded(const String& text, unsigned codePage)
{
    Bytes out;
    kelm::EncodeString(text, out, codePage);
    return out;
}

String decoded(const Bytes& bytes, unsigned codePage)
{
    // Starting from "stale" shows a DecodeString that appends, or that leaves its output alone
    // when there are no bytes.
    String out(L"stale");
    kelm::DecodeString(out, bytes.data(), bytes.size(), codePage);
    return out;
}

// The length is passed on, so zeros inside the text reach the converter instead of ending it.
std::string narrow(unsigned codePage, const std::wstring& text)
{
    return kelm::wideToCodePage(text.data(), text.size(), codePage);
}

std::wstring wide(unsigned codePage, const std::string& bytes)
{
    return kelm::codePageToWide(bytes.data(), bytes.size(), codePage);
}

// One wchar_t here, but two units (D83D DE00) in code page 1200 and four bytes in 65001.
const wchar_t* const Grinning = L"\U0001F600";

} // namespace

TEST(EncodeString, TableOfCodePages)
{
    // Code page 1200 is little-endian with a two-byte terminator. A trailing NUL in the text
    // replaces the terminator in 65001 but not in 1200: "a" plus NUL gives two bytes in the first
    // and six in the second.
    struct Case { String text; unsigned codePage; Bytes want; } cases[] = {
        {L"ab", 1200, {0x61, 0x00, 0x62, 0x00, 0x00, 0x00}},
        {L"ab", 65001, {0x61, 0x62, 0x00}},
        {L"ab", 28591, {0x61, 0x62, 0x00}},
        {L"\u00E9", 28591, {0xE9, 0x00}},
        {L"\u00E9", 65001, {0xC3, 0xA9, 0x00}},
        {L"\u20AC", 28591, {'?', 0x00}},                    // no euro sign in ISO-8859-1
        {L"\u20AC", 1200, {0xAC, 0x20, 0x00, 0x00}},
        {Grinning, 1200, {0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00}},
        {Grinning, 65001, {0xF0, 0x9F, 0x98, 0x80, 0x00}},
        {String(L"a\0", 2), 65001, {0x61, 0x00}},            // a NUL already there is the terminator
        {String(L"a\0", 2), 1200, {0x61, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encoded(c.text, c.codePage), c.want) << c.text.toUtf8() << " in " << c.codePage;
}

TEST(EncodeString, EmptyTextGivesNoBytesInAnyCodePage)
{
    // Several of these code pages are refused for "a" in the next test, so empty text has to be
    // handled before the code page is looked at. Not even a terminator is written.
    for (const unsigned codePage : {1200u, 28591u, 65001u, 1252u, 437u, 12345u}) {
        Bytes out = {1, 2, 3};
        EXPECT_NO_THROW(kelm::EncodeString(String(), out, codePage)) << codePage;
        EXPECT_TRUE(out.empty()) << codePage;
    }
}

TEST(EncodeString, UnsupportedCodePageThrowsAndKeepsTheOutput)
{
    for (const unsigned codePage : {1252u, 437u, 0u, 12345u}) {
        Bytes out = {7};
        try {
            kelm::EncodeString(String(L"a"), out, codePage);
            ADD_FAILURE() << "no exception for " << codePage;
        } catch (const kelm::Exception& e) {
            EXPECT_STREQ(e.what(), "Unsupported character encoding in 'EncodeString' function");
        }
        EXPECT_EQ(out, Bytes{7});
    }
}

TEST(DecodeString, UnsupportedCodePageThrowsAndKeepsTheOutput)
{
    const Bytes bytes = {0x61, 0x00};
    for (const unsigned codePage : {1252u, 437u, 12345u}) {
        String out(L"kept");
        try {
            kelm::DecodeString(out, bytes.data(), bytes.size(), codePage);
            ADD_FAILURE() << "no exception for " << codePage;
        } catch (const kelm::Exception& e) {
            EXPECT_STREQ(e.what(), "Unsupported character encoding in 'DecodeString' function");
        }
        EXPECT_EQ(out, L"kept");
    }
}

TEST(DecodeString, TableOfCodePages)
{
    // In 1200 a zero unit is ordinary content, while 65001 ends at the first zero byte. A
    // surrogate pair joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; surrogates in any other
    // arrangement stay single characters.
    struct Case { Bytes bytes; unsigned codePage; String want; } cases[] = {
        {{0x61, 0x00, 0x62, 0x00, 0x00, 0x00}, 1200, String(L"ab\0", 3)},   // terminator kept
        {{0x61, 0x62, 0x00, 0x63}, 65001, L"ab"},                            // stops at the NUL
        {{0x61, 0x00, 0x62, 0x00, 0x63}, 1200, L"ab"},                       // odd byte ignored
        {{0x61, 0xE9, 0x00}, 28591, L"a\u00E9"},
        {{0x3D, 0xD8, 0x00, 0xDE}, 1200, Grinning},                          // pair joined
        {{0x3D, 0xD8, 0x61, 0x00}, 1200, String(L"\xD83D" L"a")},            // lone high kept
        {{0x00, 0xDE, 0x3D, 0xD8}, 1200, String(L"\xDE00\xD83D")},           // reversed pair
        {{0x61, 0xFF, 0x62}, 65001, L"a\uFFFDb"},
        {{}, 1200, L""},
        {{}, 65001, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.bytes, c.codePage), c.want) << c.want.toUtf8() << " from " << c.codePage;
}

TEST(DecodeString, RoundTripsEveryArchiveCodePage)
{
    // The surrogate is followed by "!", so nothing can pair with it. Decoding 1200 hands back the
    // terminator that encoding added, hence the extra NUL in the expectation; the other two code
    // pages stop at it.
    const String text = String(L"Gr\u00FC\u00DFe ") + Grinning + L" \u4E2D\xD800!";
    EXPECT_EQ(decoded(encoded(text, 1200), 1200), text + String(L"\0", 1));
    // A lone surrogate has no UTF-8 form: it comes back as U+FFFD.
    EXPECT_EQ(decoded(encoded(text, 65001), 65001),
              String(L"Gr\u00FC\u00DFe ") + Grinning + L" \u4E2D\uFFFD!");
    EXPECT_EQ(decoded(encoded(L"caf\u00E9", 28591), 28591), L"caf\u00E9");
}

TEST(CodePages, SingleByteCharacters)
{
    // Each row runs in both directions, so it may hold only characters that map back to the same
    // byte. The bytes 1252 leaves undefined become the control characters of equal value, which
    // keeps them reversible.
    struct Case { unsigned codePage; std::string bytes; std::wstring text; } cases[] = {
        {1252, "\x80", L"\u20AC"},
        {kelm::CodePage::Ansi, "\x80\x9F\xE9", L"\u20AC\u0178\u00E9"},
        {1252, "\x81\x8D\x8F\x90\x9D", L"\u0081\u008D\u008F\u0090\u009D"},   // undefined in 1252
        {437, "\xB0\xDB\x82", L"\u2591\u2588\u00E9"},
        {kelm::CodePage::Oem, "\xE1", L"\u00DF"},
        {28591, "\x80\xFF", L"\u0080\u00FF"},
        {65001, "\xE2\x82\xAC", L"\u20AC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wide(c.codePage, c.bytes), c.text) << c.codePage;
        EXPECT_EQ(narrow(c.codePage, c.text), c.bytes) << c.codePage;
    }
}

TEST(CodePages, UnencodableCharactersBecomeTheDefaultCharacter)
{
    // The emoji is a single wchar_t and must give one "?", not one for each UTF-16 unit.
    for (const unsigned codePage : {1252u, 437u, 28591u})
        EXPECT_EQ(narrow(codePage, L"a\u4E2Db\U0001F600c"), "a?b?c") << codePage;
    // The C library drops the Unicode tag characters without an error.
    for (const unsigned codePage : {1252u, 437u, 28591u, 932u})
        EXPECT_EQ(narrow(codePage, L"a\U000E0041b\U000E007F"), "a?b?") << codePage;
    EXPECT_EQ(narrow(65001, std::wstring(L"a\xDC00z")), "a\xEF\xBF\xBDz");
}

TEST(CodePages, InvalidUtf8DecodesToReplacementCharacters)
{
    // A sequence that is merely cut short gives one U+FFFD, but a byte that cannot continue its
    // sequence is judged afresh. A0 may not follow ED, so ED, A0 and 80 each give their own: three
    // in all.
    struct Case { std::string bytes; std::wstring text; } cases[] = {
        {"a\xFF" "b", L"a\uFFFDb"},
        {"\xE2\x82", L"\uFFFD"},                  // truncated at the end: one replacement
        {"\xE2\x82" "A", L"\uFFFDA"},             // truncated in the middle
        {"\xC0\xAF", L"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},   // beyond U+10FFFF
        {"\x80", L"\uFFFD"},
        {"ok\xF0\x9F\x98\x80", L"ok\U0001F600"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wide(65001, c.bytes), c.text);
}

TEST(CodePages, UnknownCodePageGivesEmptyResults)
{
    // No exception here, unlike EncodeString and DecodeString, so callers cannot tell an unknown
    // code page from empty text by the result.
    EXPECT_EQ(narrow(12345, L"abc"), "");
    EXPECT_EQ(wide(12345, "abc"), L"");
}

// Big-endian UTF-16 keeps its two-byte units whatever they hold, as little-endian UTF-16 does:
// a lone surrogate stays the unit it is, and the units after it stay in step.
TEST(CodePages, Utf16BigEndianKeepsItsUnits)
{
    // The length 8 is needed because the second byte is already zero. The units are D800, 0041,
    // D83D and DE00; only the last two form a pair.
    const std::string bytes("\xD8\x00\x00\x41\xD8\x3D\xDE\x00", 8);
    const std::wstring text = std::wstring(L"\xD800") + L"A" + Grinning;
    EXPECT_EQ(wide(1201, bytes), text);
    EXPECT_EQ(narrow(1201, text), bytes);
    EXPECT_EQ(wide(1201, bytes + "\x42"), text + L"\uFFFD");   // an odd last byte
    // A zero unit is a character like any other; readers of font name records cut there.
    EXPECT_EQ(wide(1201, std::string("\x00\x41\x00\x00\x00\xA9", 6)), std::wstring(L"A\0\u00A9", 3));
}

TEST(CodePages, NullAndEmptyInputs)
{
    // A null text counts as empty whatever length comes with it. WideToBytes still writes one NUL,
    // where EncodeString gives no bytes for empty text.
    Bytes bytes = {1, 2};
    kelm::WideToBytes(65001, bytes, nullptr, 3);
    EXPECT_EQ(bytes, Bytes{0});
    kelm::WideToBytes(1252, bytes, L"", 0);
    EXPECT_EQ(bytes, Bytes{0});

    String text(L"stale");
    kelm::BytesToWide(65001, text, static_cast<const std::uint8_t*>(nullptr), 4);
    EXPECT_TRUE(text.isEmpty());

    std::string out = "stale";
    std::wstring wout = L"stale";
    kelm::WideToNarrow(1252, out, nullptr);
    kelm::NarrowToWide(1252, wout, nullptr);
    EXPECT_EQ(out, "");
    EXPECT_EQ(wout, L"");
    // Filled again because the calls above emptied both, and converters that did nothing would
    // otherwise pass.
    out = "stale";
    wout = L"stale";
    kelm::WideToNarrowN(1252, out, nullptr, 2);
    kelm::NarrowToWideN(1252, wout, nullptr, 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(wout, L"");
    EXPECT_EQ(kelm::AnsiToWide(nullptr), L"");
    EXPECT_EQ(kelm::ToAnsi(nullptr, 5), "");
}

TEST(CodePages, TerminatorHandlingOfTheFreeConverters)
{
    Bytes bytes;
    kelm::WideToBytes(1252, bytes, L"a\u20AC", 2);
    EXPECT_EQ(bytes, (Bytes{0x61, 0x80, 0x00}));
    // The text already ends in a NUL, so no second one is added: two characters, two bytes.
    kelm::WideToBytes(1252, bytes, L"a\0", 2);
    EXPECT_EQ(bytes, (Bytes{0x61, 0x00}));

    String text;
    // BytesToWide cuts at the first NUL although three bytes are given; the counted converters
    // below keep inner NULs.
    const std::uint8_t withNul[] = {0x61, 0x00, 0x62};
    kelm::BytesToWide(1252, text, withNul, sizeof withNul);
    EXPECT_EQ(text, L"a");

    std::string out;
    kelm::WideToNarrowN(65001, out, L"ab\0\0", 4);
    EXPECT_EQ(out, std::string("ab\0", 3));   // only one trailing NUL goes
    std::wstring wout;
    kelm::NarrowToWideN(65001, wout, "ab\0\0", 4);
    EXPECT_EQ(wout, std::wstring(L"ab\0", 3));

    kelm::WideToNarrow(65001, out, L"\u00E9t\u00E9");
    EXPECT_EQ(out, "\xC3\xA9t\xC3\xA9");
    // The literal is split because "5" is a hexadecimal digit and would otherwise become part of
    // the escape.
    kelm::NarrowToWide(1252, wout, "\x80" "5");
    EXPECT_EQ(wout, L"\u20AC" L"5");

    EXPECT_EQ(kelm::AnsiToWide("\xE9t\xE9"), L"\u00E9t\u00E9");
    EXPECT_EQ(kelm::AnsiToWide("ab\0", 3), L"ab");
    // The count is in characters of the source: two of the four are converted.
    EXPECT_EQ(kelm::ToAnsi(L"\u20ACxyz", 2), "\x80x");
}

TEST(CodePages, OemTextStopsAtTheFirstNul)
{
    // Both directions get the full length of 4 and still drop the NUL and the "b" behind it.
    EXPECT_EQ(kelm::ToOem(String(L"\u2591a\0b", 4)), "\xB0" "a");
    EXPECT_EQ(String::fromOem(std::string("\xB0" "a\0b", 4)), L"\u2591a");
    EXPECT_EQ(String::fromOem("\xE1"), L"\u00DF");
    EXPECT_EQ(String::fromOem(static_cast<const char*>(nullptr)), L"");
}

TEST(WideToUtf8Buffer, GrowsToTheLargerOfNeededAndTwiceTheCapacity)
{
    kelm::ByteBuffer buffer;
    kelm::WideToUtf8Buffer(buffer, L"abc");
    // Twice an empty capacity is 0, so the need decides: three bytes and the NUL. The size
    // includes that NUL.
    EXPECT_EQ(buffer.capacity, 4u);
    EXPECT_EQ(buffer.size, 4u);
    EXPECT_STREQ(buffer.data.get(), "abc");

    kelm::WideToUtf8Buffer(buffer, L"abcdef");   // needs 7, twice the capacity is 8
    EXPECT_EQ(buffer.capacity, 8u);
    EXPECT_EQ(buffer.size, 7u);
    EXPECT_STREQ(buffer.data.get(), "abcdef");

    // Text that fits must reuse the block, so earlier results read through the same pointer are
    // overwritten.
    const char* const kept = buffer.data.get();
    kelm::WideToUtf8Buffer(buffer, L"\u00E9\u20AC");   // 5 bytes plus the NUL fit
    EXPECT_EQ(buffer.data.get(), kept);
    EXPECT_EQ(buffer.capacity, 8u);
    EXPECT_EQ(buffer.size, 6u);
    EXPECT_STREQ(buffer.data.get(), "\xC3\xA9\xE2\x82\xAC");

    kelm::WideToUtf8Buffer(buffer, L"0123456789abcdefghij");   // needs 21 > 16
    EXPECT_EQ(buffer.capacity, 21u);
    EXPECT_STREQ(buffer.data.get(), "0123456789abcdefghij");

    // Null must replace the previous text with an empty string, not leave it standing.
    kelm::WideToUtf8Buffer(buffer, nullptr);
    EXPECT_EQ(buffer.size, 1u);
    EXPECT_EQ(buffer.data[0], '\0');
}

TEST(WideToUtf8Buffer, NullTextIntoAnEmptyBufferLeavesOneNul)
{
    kelm::ByteBuffer buffer;
    // There is no block yet, and even empty text needs one byte for its NUL.
    kelm::WideToUtf8Buffer(buffer, L"");
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 1u);
    EXPECT_EQ(buffer.data[0], '\0');
}

TEST(CodePages, ConvertersAreSafeOnManyThreads)
{
    // Each thread mixes code pages, so a shared or wrongly reset descriptor shows as a
    // wrong result (or as a sanitizer report).
    const std::wstring text = L"Stra\u00DFe \u20AC \u2591 caf\u00E9 \u4E2D";
    // The expected results are computed on one thread beforehand. Characters 1252 or 437 lacks
    // become "?" each time, so comparing whole strings still works; UTF-8 loses nothing and is
    // also compared with the text itself.
    const std::string want1252 = narrow(1252, text);
    const std::string want437 = narrow(437, text);
    const std::string wantUtf8 = narrow(65001, text);
    std::vector<std::thread> threads;
    // Each thread adds only to its own element and the vector is never resized, so the counters
    // need no lock; they are read after the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                failures[t] += narrow(1252, text) != want1252;
                failures[t] += narrow(437, text) != want437;
                failures[t] += narrow(65001, text) != wantUtf8;
                failures[t] += wide(65001, wantUtf8) != text;
                failures[t] += wide(1252, "\x80\xFF\x81") != L"\u20AC\u00FF\u0081";
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

namespace {

// Converts in its destructor, which runs at thread exit after the thread's converter cache
// (created later) has been destroyed.
struct LateConversion
{
    // The string must outlive the thread, as the destructor writes through this pointer at thread
    // exit. While it is null, the destructor converts nothing.
    std::string* result = nullptr;
    ~LateConversion()
    {
        if (result != nullptr)
            *result = narrow(1252, L"\u20AC late") + narrow(437, L"\u2591");
    }
};

} // namespace

TEST(CodePages, ConvertWhileThreadLocalsAreDestroyed)
{
    std::string result;
    std::thread([&result] {
        // Thread-local objects are destroyed in reverse order of construction, so this one has to
        // be constructed before the first conversion on the thread. With the order swapped, the
        // cache would still be alive in the destructor and the test would prove nothing.
        thread_local LateConversion late;
        late.result = &result;
        EXPECT_EQ(narrow(1252, L"\u20AC"), "\x80");   // creates the cache after the probe
    }).join();
    // join() returns only after the thread's locals are destroyed, so the result is complete here.
    EXPECT_EQ(result, "\x80 late\xB0");
}
