// The channel-name list's custom-format bytes against hand-made layouts, hostile bytes that
// must be refused without touching the list, and the text form's join and split.
#include "dalink_namelistformat.h"

#include "data/kelm_archiveexception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using kelm::String;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<String>;

// Hand-made custom-format bytes, little-endian as the format is.
class ByteBuilder
{
public:
    ByteBuilder& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    ByteBuilder& u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    ByteBuilder& u8(std::uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    ByteBuilder& raw(std::string_view bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ByteBuilder& units(std::u16string_view text)
    {
        for (const char16_t unit : text)
            u8(static_cast<std::uint8_t>(unit & 0xFF)).u8(static_cast<std::uint8_t>(unit >> 8));
        return *this;
    }
    // A wide record: L, flag 1, the UTF-16 units.
    ByteBuilder& wide(std::u16string_view text) { return u32(static_cast<std::uint32_t>(text.size())).u8(1).units(text); }
    // A narrow record: L, flag 0, the code-page bytes.
    ByteBuilder& narrow(std::string_view bytes) { return u32(static_cast<std::uint32_t>(bytes.size())).u8(0).raw(bytes); }

    Bytes bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
};

Names names(std::initializer_list<const wchar_t*> texts)
{
    Names out;
    for (const wchar_t* text : texts)
        out.emplace_back(text);
    return out;
}

TEST(NameListBytes, WrittenLayout)
{
    struct Case
    {
        const char* what;
        Names list;
        Bytes want;
    } cases[] = {
        {"empty list", {}, Bytes(8, 0)},
        {"RPM and Öl, both wide", names({L"RPM", L"\u00D6l"}),
         ByteBuilder().i32(0).u32(2).wide(u"RPM").wide(u"\u00D6l").bytes()},
        {"an empty name", names({L""}), ByteBuilder().i32(0).u32(1).wide(u"").bytes()},
        // Characters outside the Basic Multilingual Plane count two UTF-16 units.
        {"a surrogate pair", names({L"\U0001F600"}), ByteBuilder().i32(0).u32(1).wide(u"\U0001F600").bytes()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dalink::nameListBytes(c.list), c.want) << c.what;
        Names back = names({L"before"});
        EXPECT_TRUE(dalink::readNameList(c.want, back)) << c.what;
        EXPECT_EQ(back, c.list) << c.what;
    }
}

TEST(NameListBytes, ReadsHandMadeRecords)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        Names want;
    } cases[] = {
        // 0xD6 is Ö and 0x80 the euro sign in code page 1252, not a C1 control.
        {"a narrow record", ByteBuilder().i32(0).u32(1).narrow("\xD6l\x80").bytes(), names({L"\u00D6l\u20AC"})},
        {"narrow and wide mixed", ByteBuilder().i32(0).u32(3).narrow("Gear").wide(u"\u00D6l").narrow("").bytes(),
         names({L"Gear", L"\u00D6l", L""})},
        {"a negative version reads as 0", ByteBuilder().i32(-1).u32(1).wide(u"RPM").bytes(), names({L"RPM"})},
        {"a length that just fits", ByteBuilder().i32(0).u32(1).wide(u"ab").bytes(), names({L"ab"})},
        {"no names", ByteBuilder().i32(0).u32(0).bytes(), {}},
    };
    for (const Case& c : cases) {
        Names list = names({L"before"});
        EXPECT_TRUE(dalink::readNameList(c.bytes, list)) << c.what;
        EXPECT_EQ(list, c.want) << c.what;
    }
}

TEST(NameListBytes, PositiveVersionLeavesTheList)
{
    for (const Bytes& bytes : {ByteBuilder().i32(1).u32(1).wide(u"New").bytes(),
                               ByteBuilder().i32(0x7FFFFFFF).raw("anything").bytes(), ByteBuilder().i32(2).bytes()}) {
        Names list = names({L"RPM", L"Speed"});
        EXPECT_FALSE(dalink::readNameList(bytes, list));
        EXPECT_EQ(list, names({L"RPM", L"Speed"}));
    }
}

TEST(NameListBytes, HostileBytesRaiseTheReadErrorAndLeaveTheList)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no bytes", {}},
        {"a short version", Bytes{0, 0, 0}},
        {"no count", ByteBuilder().i32(0).bytes()},
        {"n = 0xFFFFFFFF with 8 bytes in all", ByteBuilder().i32(0).u32(0xFFFFFFFF).bytes()},
        {"n larger than the records", ByteBuilder().i32(0).u32(2).wide(u"RPM").bytes()},
        {"n one more than 5-byte records fit", ByteBuilder().i32(0).u32(3).narrow("").narrow("").bytes()},
        {"a record cut in its length", ByteBuilder().i32(0).u32(1).u8(3).u8(0).bytes()},
        {"a record without its flag", ByteBuilder().i32(0).u32(1).u32(0).bytes()},
        {"L = 0xFFFFFFFF, wide", ByteBuilder().i32(0).u32(1).u32(0xFFFFFFFF).u8(1).units(u"RPM").bytes()},
        {"L larger than the rest, narrow", ByteBuilder().i32(0).u32(1).u32(4).u8(0).raw("RPM").bytes()},
        // Six bytes are left: enough for L narrow characters, not for L UTF-16 units.
        {"L counts units, not bytes", ByteBuilder().i32(0).u32(1).u32(6).u8(1).units(u"RPM").bytes()},
        {"a good record, then a cut header", ByteBuilder().i32(0).u32(2).wide(u"RPM").u8(5).u8(0).u8(0).bytes()},
        {"a good record, then a cut one", ByteBuilder().i32(0).u32(2).wide(u"RPM").u32(5).u8(0).raw("Sp").bytes()},
    };
    for (const Case& c : cases) {
        Names list = names({L"RPM", L"Speed"});
        EXPECT_THROW(dalink::readNameList(c.bytes, list), kelm::ArchiveReadFailException) << c.what;
        EXPECT_EQ(list, names({L"RPM", L"Speed"})) << c.what;
    }
}

TEST(NameListBytes, AnyCharactersSurvive)
{
    Names list;
    list.emplace_back(L"tab\tcomma,line\r\nbreak");
    list.emplace_back(std::wstring(L"nul\0inside", 10));
    list.emplace_back(L"\u03A9 not in 1252, \u0081 a C1 control, \uFFFD");
    list.emplace_back(L"\U0010FFFF\U0001F600");
    list.emplace_back(std::wstring(1, static_cast<wchar_t>(0xDC00)) + L"lone low surrogate");
    list.emplace_back(L"  blanks kept  ");
    list.emplace_back(std::wstring(70000, L'x'));
    Names back;
    ASSERT_TRUE(dalink::readNameList(dalink::nameListBytes(list), back));
    EXPECT_EQ(back, list);
}

// Whatever the bytes left, a count or a length they cannot hold is refused with the read
// error; a count that they just hold is read.
TEST(NameListBytes, CountsAreBoundedByTheBytesLeft)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"n = 0xFFFFFFFF followed by many bytes",
         ByteBuilder().i32(0).u32(0xFFFFFFFF).raw(std::string(4000, '\0')).bytes()},
        {"n = 0xFFFFFFFF under a negative version", ByteBuilder().i32(-5).u32(0xFFFFFFFF).bytes()},
        {"n a million with a hundred bytes", ByteBuilder().i32(0).u32(1000000).raw(std::string(100, '\0')).bytes()},
        {"L just above the string cap, narrow", ByteBuilder().i32(0).u32(1).u32(0x08000001).u8(0).raw("RPM").bytes()},
        {"L = 0x80000000, wide", ByteBuilder().i32(0).u32(1).u32(0x80000000).u8(1).units(u"RPM").bytes()},
        {"L one more than the rest, wide", ByteBuilder().i32(0).u32(1).u32(4).u8(1).units(u"RPM").bytes()},
        {"L one more than the rest, narrow", ByteBuilder().i32(0).u32(1).u32(4).u8(0).raw("RPM").bytes()},
        {"a huge second L", ByteBuilder().i32(0).u32(2).narrow("RPM").u32(0xFFFFFFF0).u8(0).raw("Speed").bytes()},
    };
    for (const Case& c : cases) {
        Names list = names({L"RPM", L"Speed"});
        EXPECT_THROW(dalink::readNameList(c.bytes, list), kelm::ArchiveReadFailException) << c.what;
        EXPECT_EQ(list, names({L"RPM", L"Speed"})) << c.what;
    }

    // Three empty records take exactly the fifteen bytes after the count.
    Names list = names({L"before"});
    EXPECT_TRUE(dalink::readNameList(ByteBuilder().i32(0).u32(3).narrow("").wide(u"").narrow("").bytes(), list));
    EXPECT_EQ(list, names({L"", L"", L""}));
}

// Any flag but 0 announces UTF-16 units; 0 announces one code-page-1252 byte per character.
TEST(NameListBytes, WideFlagAndCodePage)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::wstring want;
    } cases[] = {
        {"flag 2", ByteBuilder().i32(0).u32(1).u32(2).u8(2).units(u"\u00D6l").bytes(), L"\u00D6l"},
        {"flag 0x80", ByteBuilder().i32(0).u32(1).u32(2).u8(0x80).units(u"\u20ACx").bytes(), L"\u20ACx"},
        {"flag 0xFF", ByteBuilder().i32(0).u32(1).u32(3).u8(0xFF).units(u"RPM").bytes(), L"RPM"},
        {"a surrogate pair counts two units", ByteBuilder().i32(0).u32(1).u32(2).u8(1).units(u"\U0001F600").bytes(),
         L"\U0001F600"},
        // 1252's own letters in 0x80-0x9F, the five bytes it leaves undefined as the C1 controls
        // Windows maps them to, and Latin-1 above.
        {"1252 in 0x80-0x9F", ByteBuilder().i32(0).u32(1).narrow("\x80\x8A\x8C\x9F\x99\x85").bytes(),
         L"\u20AC\u0160\u0152\u0178\u2122\u2026"},
        {"1252's undefined bytes", ByteBuilder().i32(0).u32(1).narrow("\x81\x8D\x8F\x90\x9D").bytes(),
         L"\u0081\u008D\u008F\u0090\u009D"},
        {"1252 above 0x9F", ByteBuilder().i32(0).u32(1).narrow("\xA0\xC4\xDF\xFF").bytes(),
         L"\u00A0\u00C4\u00DF\u00FF"},
        {"a NUL byte stays a character", ByteBuilder().i32(0).u32(1).narrow(std::string_view("a\0b", 3)).bytes(),
         std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        Names list;
        ASSERT_TRUE(dalink::readNameList(c.bytes, list)) << c.what;
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(list[0].ToStdWstring(), c.want) << c.what;
        // Written again (wide), it reads back the same.
        Names back;
        ASSERT_TRUE(dalink::readNameList(dalink::nameListBytes(list), back)) << c.what;
        EXPECT_EQ(back, list) << c.what;
    }
}

TEST(NameListText, JoinedByLineBreaks)
{
    EXPECT_EQ(dalink::nameListText({}), L"");
    EXPECT_EQ(dalink::nameListText(names({L"RPM"})), L"RPM");
    EXPECT_EQ(dalink::nameListText(names({L"RPM", L"", L"Gear"})), L"RPM\r\n\r\nGear");
}

TEST(NameListText, SplitAtTabsLineBreaksAndCommas)
{
    struct Case
    {
        const wchar_t* text;
        Names want;
    } cases[] = {
        {L"RPM, Speed\n\nGear\t", names({L"RPM", L"Speed", L"Gear"})},
        {L"", {}},
        {L",\t\r\n,,", {}},
        {L"RPM\r\nSpeed", names({L"RPM", L"Speed"})},
        // A piece of blanks is not empty: it gives an empty name.
        {L"  ,RPM", names({L"", L"RPM"})},
        {L" Oil temp \t Oil pressure ", names({L"Oil temp", L"Oil pressure"})},
        {L"\v\fRPM \f", names({L"RPM"})},
        {L"a;b|c", names({L"a;b|c"})},
        {L"\u00D6l,\U0001F600", names({L"\u00D6l", L"\U0001F600"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dalink::splitNameListText(c.text), c.want) << String(c.text).toUtf8();
}

TEST(NameListText, SplitEdgeCases)
{
    struct Case
    {
        const wchar_t* text;
        Names want;
    } cases[] = {
        {L"RPM,,Speed", names({L"RPM", L"Speed"})},
        {L",,\tRPM", names({L"RPM"})},
        {L"RPM\r", names({L"RPM"})},
        {L"a\tb\rc\nd,e", names({L"a", L"b", L"c", L"d", L"e"})},
        // Blanks inside a name stay; a piece of blanks between separators is an empty name.
        {L"Oil  temp", names({L"Oil  temp"})},
        {L" , ", names({L"", L""})},
        {L"RPM\r\n \r\nGear", names({L"RPM", L"", L"Gear"})},
        {L" ", names({L""})},
        {L"\r\n\r\n", {}},
        // Semicolons and other punctuation are not separators.
        {L"Oil;Water", names({L"Oil;Water"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dalink::splitNameListText(c.text), c.want) << String(c.text).toUtf8();

    // The text form of names without separators or outer blanks splits back into them.
    const Names list = names({L"RPM", L"Oil temp", L"\u00D6l", L"Speed"});
    EXPECT_EQ(dalink::splitNameListText(dalink::nameListText(list)), list);
}

} // namespace
