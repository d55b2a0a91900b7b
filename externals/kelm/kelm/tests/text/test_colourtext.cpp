#include "text/kelm_colourtext.h"
#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using kelm::String;

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Distinct from every result below, so a byte written where none should be shows.
constexpr Rgba Preset = {11, 22, 33, 44};

struct Case
{
    const wchar_t* text;
    bool ok;
    Rgba want;   // preset bytes mean "left alone"
};

} // namespace

TEST(ColourText, HashForms)
{
    const Case cases[] = {
        {L"#FF8000", true, {255, 128, 0, 255}},
        {L"#ff8000", true, {255, 128, 0, 255}},
        {L"#80FF8000", true, {255, 128, 0, 128}},
        {L"#FF8000F", true, {255, 128, 0, 255}},      // a lone digit after three pairs is ignored
        {L"#FF8000 junk", true, {255, 128, 0, 255}},
        {L"#FF8000FF00", true, {128, 0, 255, 255}},   // at most four pairs: AA=FF RR=80 GG=00 BB=FF
        {L"#FF80", false, Preset},
        {L"#GG0000", false, Preset},
        {L"#FF80G0", false, Preset},                  // reading stops before the bad pair
        {L"#FF 8000", false, Preset},
        {L"#", false, Preset},
        {L"", false, Preset},
        {L"FF8000", false, Preset},
        {L" #FF8000", false, Preset},
        {L"#FF8000\u20AC", true, {255, 128, 0, 255}},
        {L"#FF80\u20AC0", false, Preset},
    };
    for (const Case& c : cases) {
        Rgba hash = Preset;
        EXPECT_EQ(kelm::ParseHashColour(c.text, hash.data()), c.ok) << c.text;
        EXPECT_EQ(hash, c.want) << c.text;
        if (String(c.text).startsWith(L"#")) {
            Rgba any = Preset;
            EXPECT_EQ(kelm::ParseColour(c.text, any.data()), c.ok) << c.text;
            EXPECT_EQ(any, c.want) << c.text;
        }
    }
}

TEST(ColourText, DecimalForms)
{
    const Case cases[] = {
        {L"255, 128, 0", true, {255, 128, 0, 44}},     // three parts keep the preset alpha
        {L"255,128,0,64", true, {255, 128, 0, 64}},
        {L" 255 ,\t128 , 0 ", true, {255, 128, 0, 44}},
        {L"255,,128,0", true, {255, 128, 0, 44}},     // empty parts are dropped
        {L",255,128,0,", true, {255, 128, 0, 44}},
        {L"1,2,3,4,5", true, {1, 2, 3, 4}},           // parts after the fourth are ignored
        {L"256,0,0", true, {0, 0, 0, 44}},            // only the low byte is stored
        {L"-1,513,0", true, {255, 1, 0, 44}},
        {L"255,128", false, Preset},
        {L"255,,128", false, Preset},
        {L"", false, Preset},
        {L"10,x,20", false, {10, 22, 33, 44}},        // bytes before the bad part stay written
        {L"10,20,30,x", false, {10, 20, 30, 44}},
        {L"10, ,20", false, {10, 22, 33, 44}},        // a blank part is no number
        {L"0x10,0,0", true, {0, 0, 0, 44}},           // decimal only: the reading stops at the x
        {L"4294967296,0,0", false, Preset},
    };
    for (const Case& c : cases) {
        Rgba out = Preset;
        EXPECT_EQ(kelm::ParseColour(c.text, out.data()), c.ok) << c.text;
        EXPECT_EQ(out, c.want) << c.text;
        Rgba hash = Preset;
        EXPECT_FALSE(kelm::ParseHashColour(c.text, hash.data())) << c.text;
        EXPECT_EQ(hash, Preset) << c.text;
    }
}

TEST(ColourText, FormatHashRoundTrips)
{
    struct FormatCase
    {
        Rgba colour;
        const wchar_t* text;
    };
    const FormatCase cases[] = {
        {{255, 127, 0, 255}, L"#FF7F00"},       // opaque: no alpha pair
        {{0, 0, 0, 255}, L"#000000"},
        {{0x12, 0xAB, 0xCD, 0x80}, L"#8012ABCD"},
        {{1, 2, 3, 0}, L"#00010203"},           // transparent keeps its alpha pair
        {{0xFE, 0xFE, 0xFE, 0xFE}, L"#FEFEFEFE"},
    };
    for (const FormatCase& c : cases) {
        const kelm::String text = kelm::FormatHashColour(c.colour.data());
        EXPECT_EQ(text, kelm::String(c.text));
        Rgba back = Preset;
        ASSERT_TRUE(kelm::ParseHashColour(text, back.data())) << c.text;
        EXPECT_EQ(back, c.colour) << c.text;
    }
}

namespace {

// The hash reading as it once went, over the text's bytes in the program's narrow code page:
// reading the wide units directly must accept, refuse and fill exactly as that did.
bool bytesHashColour(const String& text, std::uint8_t out[4])
{
    if (text.empty() || text[0] != L'#')
        return false;
    const std::string bytes = text.toAnsi();
    const auto digit = [](char ch) {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        return -1;
    };
    std::uint8_t pairs[4] = {};
    std::size_t count = 0;
    for (std::size_t pos = 1; count < 4 && pos + 1 < bytes.size(); pos += 2) {
        const int high = digit(bytes[pos]);
        const int low = digit(bytes[pos + 1]);
        if (high < 0 || low < 0)
            break;
        pairs[count++] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (count == 3) {
        out[0] = pairs[0];
        out[1] = pairs[1];
        out[2] = pairs[2];
        out[3] = 255;
        return true;
    }
    if (count == 4) {
        out[0] = pairs[1];
        out[1] = pairs[2];
        out[2] = pairs[3];
        out[3] = pairs[0];
        return true;
    }
    return false;
}

} // namespace

TEST(ColourText, HashReadingSameAsOverNarrowBytes)
{
    // Units outside ASCII of every kind the narrow conversion treats apart: held by the code
    // page, replaced, a tag character, one of its undefined bytes, a lone surrogate, a NUL.
    const String odd[] = {L"\u00E9", L"\u20AC", L"\u4E2D", L"\U000E0041", String(1, wchar_t(0x81)),
                          String(1, wchar_t(0xD800)), String(1, L'\0'), L"\uFF11", L"\u0661", L" ", L"g"};
    std::vector<String> texts = {L"", L"#", L"#1", L"#12", L"#1234", L"#12345", L"#123456", L"#1234567",
                                 L"#12345678", L"#123456789", L"#123456789A", L"#aBcDeF", L"#AbCdEf01",
                                 L"#FFFFFF", L"#00000000", L"##123456", L"123456", L"#12 3456", L"#0x1234",
                                 L"#12345G", L"#G2345678", L"#-12345", L"#+123456"};
    // Each odd unit at every place of a hash text of four pairs.
    const String base = L"#80FF8000";
    for (const String& unit : odd)
        for (std::size_t at = 0; at <= base.length(); ++at)
            texts.push_back(base.mid(0, at) + unit + base.mid(at));
    for (const String& text : texts) {
        Rgba want = Preset;
        const bool wantOk = bytesHashColour(text, want.data());
        Rgba got = Preset;
        EXPECT_EQ(kelm::ParseHashColour(text, got.data()), wantOk) << text.toUtf8();
        EXPECT_EQ(got, want) << text.toUtf8();
    }
}
