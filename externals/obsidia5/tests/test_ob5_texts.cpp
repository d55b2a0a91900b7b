#include "test_ob5_fixture.h"
#include "test_ob5_persist.h"

#include "ob5_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ob5test;

namespace {

std::vector<uint8_t> stored(const char* text, size_t size)
{
    return {reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + size};
}

}

TEST(Ob5Texts, Utf16IsStoredAsUtf8WithOneNul)
{
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    ASSERT_EQ(OB5_setUtf16(item, kVidName, L"Grüße"), 0);
    EXPECT_EQ(bytes(item, kVidName), stored("Gr\xC3\xBC\xC3\x9F" "e", 8));
    EXPECT_EQ(OB5_getUtf8(item, kVidName, nullptr, 0), 7u);

    wchar_t three[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(OB5_getUtf16(item, kVidName, three, 3), 5u);
    EXPECT_EQ(std::wstring(three, 4), L"Grü#") << "three units, no room for the NUL";
    wchar_t six[6] = {};
    std::fill(std::begin(six), std::end(six), L'#');
    EXPECT_EQ(OB5_getUtf16(item, kVidName, six, 6), 5u);
    EXPECT_EQ(std::wstring(six, 6), std::wstring(L"Grüße\0", 6));

    char seven[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(OB5_getUtf8(item, kVidName, seven, 7), 7u);
    EXPECT_EQ(seven[7], '#') << "no NUL when the buffer is just full";
}

// Whatever way a text takes in, short or long, ASCII or not, what is stored is its UTF-8 form
// with one NUL.
TEST(Ob5Texts, Utf16TextsOfEveryLengthAndKindAreStoredAsTheirUtf8)
{
    const std::wstring a62(62, L'a');
    const std::wstring cases[] = {
        L"",
        L"a",
        a62,
        a62 + L"b",
        a62 + L"bc",
        std::wstring(200, L'x'),
        a62 + L"\u00FC",
        a62 + L"b\u00FC",
        L"\u00FC" + a62,
        std::wstring(1, wchar_t{0x7F}),
        std::wstring(1, wchar_t{0x80}),
        L"ab" + std::wstring(1, static_cast<wchar_t>(-1)) + L"cd",
        L"x\xD800y",
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (const std::wstring& text : cases) {
        SCOPED_TRACE(testing::PrintToString(ob5::text::utf8FromWide(text)));
        ASSERT_EQ(OB5_setUtf16(item, kVidName, text.c_str()), 0);
        std::string expected = ob5::text::utf8FromWide(text);
        expected.push_back('\0');
        EXPECT_EQ(bytes(item, kVidName), stored(expected.data(), expected.size()));
    }
}

TEST(Ob5Texts, CapacityDecidesWhatIsCopiedAndWhetherANulFollows)
{
    struct Case
    {
        const char* what;
        std::wstring text;
        size_t capacity;
        uint32_t wideLength;
        size_t wideCopied;
    } cases[] = {
        {"capacity 0 writes nothing", L"Grüße", 0, 5, 0},
        {"one unit", L"Grüße", 1, 5, 1},
        {"exactly the length: no NUL", L"Grüße", 5, 5, 5},
        {"room for the NUL", L"Grüße", 6, 5, 5},
        {"more room than needed", L"Grüße", 9, 5, 5},
        {"an empty text, no room", L"", 0, 0, 0},
        {"an empty text gets its NUL", L"", 1, 0, 0},
        {"a character beyond 16 bits is one unit", std::wstring{L'a', wchar_t(0x1F600), L'b'}, 2, 3, 2},
        {"ASCII, one unit", L"Oil 12", 1, 6, 1},
        {"ASCII, exactly the length: no NUL", L"Oil 12", 6, 6, 6},
        {"ASCII, room for the NUL", L"Oil 12", 7, 6, 6},
        {"ASCII, capacity 0 writes nothing", L"Oil 12", 0, 6, 0},
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (const auto& c : cases) {
        ASSERT_EQ(OB5_setUtf16(item, kVidName, c.text.c_str()), 0) << c.what;
        std::vector<wchar_t> buffer(12, L'#');
        EXPECT_EQ(OB5_getUtf16(item, kVidName, buffer.data(), c.capacity), c.wideLength) << c.what;
        std::wstring want = c.text.substr(0, c.wideCopied);
        if (c.wideCopied < c.capacity)
            want.push_back(L'\0');
        want.resize(buffer.size(), L'#');
        EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), want) << c.what;

        // The same rules in bytes for the UTF-8 reader.
        const std::vector<uint8_t> stored = bytes(item, kVidName);
        const std::string text(stored.begin(), stored.end() - 1);
        const size_t capacity = std::min(c.capacity, text.size() + 3);
        std::string narrow(16, '#');
        EXPECT_EQ(OB5_getUtf8(item, kVidName, narrow.data(), capacity), text.size()) << c.what;
        std::string wantNarrow = text.substr(0, std::min(capacity, text.size()));
        if (wantNarrow.size() < capacity)
            wantNarrow.push_back('\0');
        wantNarrow.resize(narrow.size(), '#');
        EXPECT_EQ(narrow, wantNarrow) << c.what;
    }
}

// A stored text that is valid UTF-8 reads as such; anything else reads as code page 1252,
// whose five undefined bytes keep their value. Either way the reading is the text that
// searches and comparisons see.
TEST(Ob5Texts, StoredBytesReadAsUtf8OrElseCodePage1252)
{
    const char32_t upper[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char text[3] = {'x', static_cast<char>(b), '\0'};
        ASSERT_EQ(OB5_setValue(item, kVidName, text, 0), 0);
        const char32_t want = b < 0xA0 ? upper[b - 0x80] : static_cast<char32_t>(b);
        EXPECT_EQ(wide(item, kVidName), (std::wstring{L'x', static_cast<wchar_t>(want)})) << std::hex << b;
        EXPECT_EQ(OB5_getUtf8(item, kVidName, nullptr, 0), want < 0x800 ? 3u : 4u) << std::hex << b;
    }

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"a 1252 degree sign", stored("\xB0" "C\0", 3), "\xC2\xB0" "C", L"°C"},
        {"UTF-8 with its NUL", stored("\xE2\x82\xAC\0", 4), "\xE2\x82\xAC", L"€"},
        {"the 1252 euro sign without a NUL", stored("\x80", 1), "\xE2\x82\xAC", L"€"},
        {"ASCII without a NUL", stored("plain", 5), "plain", L"plain"},
        {"an empty text", stored("\0", 1), "", L""},
        {"Latin-1 letters", stored("\xE9t\xE9", 3), "\xC3\xA9t\xC3\xA9", L"\x00E9t\x00E9"},
        {"valid UTF-8 spoilt by one byte reads wholly as 1252", stored("\xC3\xA9\xFF", 3), "\xC3\x83\xC2\xA9\xC3\xBF",
         L"\x00C3\x00A9\x00FF"},
        {"a truncated sequence", stored("ab\xE2\x82", 4), "ab\xC3\xA2\xE2\x80\x9A", L"ab\x00E2\x201A"},
        {"an encoded surrogate", stored("\xED\xA0\x80", 3), "\xC3\xAD\xC2\xA0\xE2\x82\xAC", L"\x00ED\x00A0\x20AC"},
        {"ASCII bytes after the NUL do not count", stored("ab\0cd", 5), "ab", L"ab"},
        {"invalid bytes after the NUL do not count", stored("\xC3\xA9\0\xFF", 4), "\xC3\xA9", L"é"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OB5_setValue(item, kVidName, c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(utf8(item, kVidName), c.utf8);
        EXPECT_EQ(wide(item, kVidName), c.wide);
        OB5_Item twin = append(store.root(), kTidGauge);
        ASSERT_EQ(OB5_setUtf16(twin, kVidName, c.wide.c_str()), 0);
        EXPECT_EQ(utf8(twin, kVidName), c.utf8);
        EXPECT_EQ(OB5_isValueEquivalent(kVidName, item, twin), 1);
        EXPECT_EQ(OB5_findShallowUtf16(store.root(), kTidGauge, kVidName, c.wide.c_str()), item);
    }
}

TEST(Ob5Texts, NarrowTextWrittenWithSizeZeroReadsAsCodePage1252)
{
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    ASSERT_EQ(OB5_setValue(item, kVidName, "\xB0" "C", 0), 0);
    EXPECT_EQ(bytes(item, kVidName), stored("\xB0" "C\0", 3));
    EXPECT_EQ(utf8(item, kVidName), "\xC2\xB0" "C");
}

// Writes store valid UTF-8 only: every unit of wide text that is no character, and every
// byte of narrow text that is no UTF-8, becomes U+FFFD; pairs are joined.
TEST(Ob5Texts, WritesRepairWhatIsNotText)
{
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case
    {
        const char* what;
        const char* utf8In; // null: the wide text is written
        std::wstring wideIn;
        std::string stored;
        std::wstring read;
    } cases[] = {
        {"a byte that is no UTF-8", "a\xFF" "b", L"", "a" + fffd + "b", L"a\xFFFD" L"b"},
        {"a sequence cut short at the end", "abc\xE2\x82", L"", "abc" + fffd, L"abc\xFFFD"},
        {"a lone high surrogate inside", nullptr, std::wstring{L'a', wchar_t(0xD800), L'b'}, "a" + fffd + "b",
         L"a\xFFFD" L"b"},
        {"a high surrogate at the end", nullptr, std::wstring{L'a', wchar_t(0xD800)}, "a" + fffd, L"a\xFFFD"},
        {"a lone low surrogate", nullptr, std::wstring{wchar_t(0xDC00)}, fffd, L"\xFFFD"},
        {"low before high", nullptr, std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, fffd + fffd, L"\xFFFD\xFFFD"},
        {"two highs and a low", nullptr, std::wstring{wchar_t(0xD800), wchar_t(0xD800), wchar_t(0xDC00)},
         fffd + "\xF0\x90\x80\x80", std::wstring{wchar_t(0xFFFD), wchar_t(0x10000)}},
        {"a surrogate pair", nullptr, std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80",
         std::wstring{wchar_t(0x1F600)}},
        {"a character beyond 16 bits", nullptr, std::wstring{wchar_t(0x1F600)}, "\xF0\x9F\x98\x80",
         std::wstring{wchar_t(0x1F600)}},
        {"above U+10FFFF", nullptr, std::wstring{wchar_t(0x110000), L'z'}, fffd + "z", L"\xFFFDz"},
        {"a negative unit", nullptr, std::wstring{wchar_t(-1)}, fffd, L"\xFFFD"},
        {"the last code point", nullptr, std::wstring{wchar_t(0x10FFFF)}, "\xF4\x8F\xBF\xBF",
         std::wstring{wchar_t(0x10FFFF)}},
        {"a noncharacter is kept", nullptr, std::wstring{wchar_t(0xFFFF)}, "\xEF\xBF\xBF", std::wstring{wchar_t(0xFFFF)}},
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.utf8In)
            ASSERT_EQ(OB5_setUtf8(item, kVidName, c.utf8In), 0);
        else
            ASSERT_EQ(OB5_setUtf16(item, kVidName, c.wideIn.c_str()), 0);
        Bytes want = bytesOf(c.stored);
        want.push_back(0);
        EXPECT_EQ(bytes(item, kVidName), want);
        EXPECT_EQ(wide(item, kVidName), c.read);
    }
}

TEST(Ob5Texts, EmptyAndAbsentTextsDiffer)
{
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    EXPECT_EQ(OB5_getUtf8(item, kVidName, nullptr, 0), 0u);
    EXPECT_EQ(OB5_valueHandle(item, kVidName), nullptr);
    ASSERT_EQ(OB5_setUtf8(item, kVidName, ""), 0);
    EXPECT_EQ(OB5_getUtf8(item, kVidName, nullptr, 0), 0u);
    EXPECT_NE(OB5_valueHandle(item, kVidName), nullptr);
    EXPECT_EQ(OB5_getValueSize(item, kVidName), 1u);
}

TEST(Ob5Texts, SearchesAndEquivalenceCompareDecodedText)
{
    Store store;
    OB5_Item root = store.root();
    OB5_Item other = appendNamed(root, kTidGauge, "other");
    OB5_Item wideNamed = append(root, kTidGauge);
    OB5_setUtf16(wideNamed, kVidName, L"Grüße");
    OB5_Item narrow = append(root, kTidGauge);
    OB5_setValue(narrow, kVidName, "\xB0" "C", 0);
    OB5_Item utf8Named = appendNamed(root, kTidGauge, "\xC2\xB0" "C");

    EXPECT_EQ(OB5_findShallowUtf8(root, kTidGauge, kVidName, "Gr\xC3\xBC\xC3\x9F" "e"), wideNamed);
    EXPECT_EQ(OB5_findShallowUtf16(root, kTidGauge, kVidName, L"other"), other);
    EXPECT_EQ(OB5_findShallowUtf16(root, kTidGauge, kVidName, L"°C"), narrow) << "the narrow one comes first";
    EXPECT_EQ(OB5_findShallowUtf8(root, kTidGauge, kVidName, "Gr"), nullptr) << "whole texts only";
    EXPECT_EQ(OB5_findShallowUtf8(root, kTidScalar, kVidName, "other"), nullptr);

    EXPECT_EQ(OB5_isValueEquivalent(kVidName, narrow, utf8Named), 1);
    EXPECT_EQ(OB5_isValueEqual(kVidName, narrow, utf8Named), 0);
    EXPECT_EQ(OB5_isValueEquivalent(kVidName, narrow, other), 0);
    EXPECT_EQ(OB5_isValueEquivalent(kVidName, narrow, append(root, kTidGauge)), 0);
}

// A search by text finds an item exactly when its stored name reads as that text: ASCII texts
// compare with the stored bytes up to their first NUL, others with the decoded reading, which
// may be longer or shorter than the stored bytes. Each case holds one stored name and one
// search, on its own and below an item, in a tree as made and as opened again.
TEST(Ob5Texts, SearchesByTextFindWhatTheStoredBytesReadAs)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string text;
        bool found;
    } cases[] = {
        {"the same ASCII", stored("Oil", 3), "Oil", true},
        {"ASCII with its NUL", stored("Oil\0", 4), "Oil", true},
        {"ASCII with bytes past the NUL", stored("Oil\0Temp", 8), "Oil", true},
        {"a longer name", stored("Oil ", 4), "Oil", false},
        {"a shorter name", stored("Oi", 2), "Oil", false},
        {"a NUL inside the text", stored("Oi\0l", 4), "Oil", false},
        {"a NUL first", stored("\0Oil", 4), "Oil", false},
        {"another case", stored("oil", 3), "Oil", false},
        {"a 1252 byte after the text", stored("Oil\xFF", 4), "Oil", false},
        {"an empty name, by the empty text", stored("\0tail", 5), "", true},
        {"a name, by the empty text", stored("x", 1), "", false},
        {"a 1252 letter, by its UTF-8", stored("\xE9", 1), "\xC3\xA9", true},
        {"a 1252 letter with NULs as long as its UTF-8", stored("\xE9\0\0", 3), "\xC3\xA9", true},
        {"UTF-8, by itself", stored("\xC3\xA9\0", 3), "\xC3\xA9", true},
        {"UTF-8, by what its bytes would read as in 1252", stored("\xC3\xA9", 2), "\xC3\x83\xC2\xA9", false},
        {"a 1252 sign, by its longer UTF-8", stored("\x80", 1), "\xE2\x82\xAC", true},
    };
    for (const bool opened : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (opened ? ", opened" : ", made"));
            Store made;
            OB5_Item group = appendNamed(made.root(), kTidGroup, "group");
            appendNamed(group, kTidGauge, "other");
            OB5_Item named = append(group, kTidGauge);
            ASSERT_EQ(OB5_setValue(named, kVidName, c.bytes.data(), c.bytes.size()), 0);
            Store reopened;
            if (opened) {
                ASSERT_EQ(openImage(reopened.session(), savedImage(made.session())), 0) << reopened.error();
                group = OB5_getItem(reopened.root(), kTidGroup, 0);
                named = OB5_getItem(group, kTidGauge, 1);
            }
            const OB5_Item want = c.found ? named : nullptr;
            EXPECT_EQ(OB5_findShallowUtf8(group, kTidGauge, kVidName, c.text.c_str()), want);
            EXPECT_EQ(OB5_findUtf8(opened ? reopened.root() : made.root(), kTidGauge, kVidName, c.text.c_str()), want);
            EXPECT_EQ(OB5_findUtf8(group, kTidGauge, kVidName, c.text.c_str()), want);
        }
    }
}
