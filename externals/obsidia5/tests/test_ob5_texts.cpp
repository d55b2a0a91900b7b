#include "test_ob5_fixture.h"

#include <gtest/gtest.h>

using namespace ob5test;

namespace {

std::vector<uint8_t> stored(const char* text, size_t size)
{
    return {reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + size};
}

std::wstring wide(OB5_Item item, uint16_t vid)
{
    std::wstring out(OB5_getUtf16(item, vid, nullptr, 0), L'\0');
    OB5_getUtf16(item, vid, out.data(), out.size());
    return out;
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

TEST(Ob5Texts, StoredBytesReadAsText)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {stored("\xB0" "C\0", 3), "\xC2\xB0" "C", L"°C"},
        {stored("ab\0cd", 5), "ab", L"ab"},
        {stored("\xE2\x82\xAC\0", 4), "\xE2\x82\xAC", L"€"},
        {stored("\x80", 1), "\xE2\x82\xAC", L"€"},
        {stored("plain", 5), "plain", L"plain"},
        {stored("\0", 1), "", L""},
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (const auto& c : cases) {
        ASSERT_EQ(OB5_setValue(item, kVidName, c.bytes.data(), c.bytes.size()), 0);
        EXPECT_EQ(utf8(item, kVidName), c.utf8);
        EXPECT_EQ(wide(item, kVidName), c.wide);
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

TEST(Ob5Texts, WritesRepairWhatIsNotText)
{
    struct Case
    {
        std::string utf8In;
        std::wstring wideIn;
        std::string want;
    } cases[] = {
        {"a\xFF" "b", L"", "a\xEF\xBF\xBD" "b"},
        {"abc\xE2\x82", L"", "abc\xEF\xBF\xBD"},
        {"", std::wstring{L'a', wchar_t(0xD800), L'b'}, "a\xEF\xBF\xBD" "b"},
        {"", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xF0\x9F\x98\x80"},
        {"", std::wstring{wchar_t(0x1F600)}, "\xF0\x9F\x98\x80"},
    };
    Store store;
    OB5_Item item = append(store.root(), kTidGauge);
    for (const auto& c : cases) {
        if (c.wideIn.empty())
            ASSERT_EQ(OB5_setUtf8(item, kVidName, c.utf8In.c_str()), 0);
        else
            ASSERT_EQ(OB5_setUtf16(item, kVidName, c.wideIn.c_str()), 0);
        std::vector<uint8_t> want(c.want.begin(), c.want.end());
        want.push_back(0);
        EXPECT_EQ(bytes(item, kVidName), want) << c.want;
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
