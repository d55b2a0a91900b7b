#include "text/kelm_colourtext.h"
#include "base/kelm_string.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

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
