// Bitmap fonts as the designer builds and compresses them, read back by the display's font
// manager from region 1: the decoded bytes are the builder's uncompressed stream.
#include "fonts/setup_bitmapfontbuilder.h"

#include "data/kelm_gaugefont.h"
#include "fonts/test_fontconfigscope.h"

#include "vzve9_fakehost.h"

#include "host/vzve9_host.h"
#include "lcd/vzve9_lcdlayers.h"
#include "text/vzve9_fontmanager.h"
#include "text/vzve9_textfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends value low byte first, whatever the machine's own order: 320, which is 0x140, goes in as
// 40 01 00 00.
void putU32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The uncompressed stream the builder's fields stand for.
Bytes builderStream(const BitmapFontBuilder& builder)
{
    Bytes stream;
    // The stream opens with the size of the whole sheet, not of one cell. Its 16 by 14 cells make
    // 224, one for each byte value from 32 to 255.
    putU32(stream, static_cast<std::uint32_t>(16 * builder.cellWidth()));
    putU32(stream, static_cast<std::uint32_t>(14 * builder.cellHeight()));
    // Twelve bytes a glyph. The outer widths a and c can be negative and go in as two's
    // complement, so -1 becomes FF FF FF FF.
    for (const AbcWidths& widths : builder.glyphWidths()) {
        putU32(stream, static_cast<std::uint32_t>(widths.a));
        putU32(stream, widths.b);
        putU32(stream, static_cast<std::uint32_t>(widths.c));
    }
    stream.insert(stream.end(), builder.packedBits().begin(), builder.packedBits().end());
    return stream;
}

// The constructor's body runs once fake exists, and the destructor's body runs while it still
// does, so the registered host never outlives the object behind it.
class BitmapFontInterop : public testing::Test
{
protected:
    BitmapFontInterop() { vzve9::registerHost(fake.host()); }
    ~BitmapFontInterop() override { vzve9::registerHost(nullptr); }

    std::unique_ptr<BitmapFontBuilder> build(const kelm::GaugeFont& font, std::string_view sample = "A")
    {
        // Without antialiasing a pixel is either ink or background. The native font ends with this
        // call, while the tests go on using the builder's results.
        NativeFont native(m_resolver, makeLogFont(font.name, font.size, font.style, NONANTIALIASED_QUALITY));
        auto builder = std::make_unique<BitmapFontBuilder>();
        builder->build(font, buildTextCodePage(sample), native);
        return builder;
    }

    // The caller chooses an offset that leaves room in region 1 for all the bytes, and places them
    // before asking the font manager for that offset.
    void place(std::uint32_t offset, const Bytes& bytes)
    {
        std::memcpy(fake.region1() + offset, bytes.data(), bytes.size());
    }

    FakeRigHost fake;
    // Declared before the resolver, so the font configuration is in place when the resolver is
    // created and is still there when it is destroyed.
    FontConfigScope m_config{{DejaVuFolder}};
    NativeFontResolver m_resolver;
};

TEST_F(BitmapFontInterop, CompressedFontsDecodeToTheBuildersStream)
{
    struct Case
    {
        const char* what;
        kelm::GaugeFont font;
        std::uint32_t offset;
    };
    kelm::GaugeFont cropped(L"DejaVu Sans", 20);
    cropped.cropX = 16;
    cropped.cropY = 12;
    // One font manager serves all the cases and earlier fonts stay in region 1, so each has an
    // offset of its own, about 1 MiB from the next. 0x200003 is not a multiple of four, which
    // makes the display decode from an unaligned address.
    const Case cases[] = {
        {"small", kelm::GaugeFont(L"DejaVu Sans", 8), 0x100000},
        {"medium, odd offset", kelm::GaugeFont(L"DejaVu Sans", 14), 0x200003},
        {"large", kelm::GaugeFont(L"DejaVu Sans Mono", 36), 0x300000},
        {"cropped", cropped, 0x400000},
    };
    vzve9::FontManager fonts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto builder = build(c.font);
        const Bytes stream = builderStream(*builder);
        ASSERT_EQ(stream.size(), builder->streamSize());
        // Inked glyphs, so the sheet is more than one long run of zeros.
        ASSERT_TRUE(std::any_of(builder->packedBits().begin(), builder->packedBits().end(),
                                [](std::uint8_t b) { return b != 0; }));
        // Checked before the display is involved, so that a difference on the builder's side is
        // not mistaken for a decoding error.
        ASSERT_EQ(builder->compressed(), BitmapFontStream::compress(stream));
        place(c.offset, builder->compressed());
        const vzve9::BitmapFontData decoded = fonts.bitmapFont(static_cast<std::int32_t>(c.offset));
        ASSERT_TRUE(decoded);
        // This must stop the test on a mismatch: the comparison below runs to the end of stream
        // and would read past shorter decoded data.
        ASSERT_EQ(decoded.size, stream.size());
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), decoded.data));
        // The display's line height is the builder's cell height.
        EXPECT_EQ(vzve9::bitmapFontLineHeight(decoded), builder->cellHeight());
    }
}

TEST_F(BitmapFontInterop, TextWidthsAreTheBuildersGlyphWidths)
{
    const auto builder = build(kelm::GaugeFont(L"DejaVu Sans", 16));
    place(0x100000, builder->compressed());
    vzve9::FontManager fonts;
    const vzve9::BitmapFontData decoded = fonts.bitmapFont(0x100000);
    ASSERT_TRUE(decoded);
    // Plain ASCII, so each character is its own code page byte. The space has no ink but must
    // still advance.
    for (const char* text : {"A", "Hello", "0123456789", " "}) {
        int expected = 0;
        for (const char* p = text; *p; ++p) {
            // The table starts at the space: 'A' is 65 and finds entry 33. The cast keeps a byte
            // of 128 or more from turning into a negative index.
            const AbcWidths& widths = builder->glyphWidths()[static_cast<unsigned char>(*p) - 32];
            // b is unsigned. Without the cast a negative a would be converted to a huge unsigned
            // number in the sum.
            expected += widths.a + static_cast<int>(widths.b) + widths.c;
        }
        EXPECT_EQ(vzve9::bitmapTextWidth(text, decoded), expected) << text;
    }
}

// The display draws the designer's texts, non-ASCII characters of the setup's code page
// included, with the ink the builder's mask sheet shows in each glyph's cell, spaced by the
// builder's widths.
TEST_F(BitmapFontInterop, EncodedTextsDrawTheBuildersInk)
{
    // UTF-8 with characters of one, two and three bytes. A hex escape runs on through every hex
    // digit, so the character after each one here must not be a digit or a letter from a to f.
    const std::string sample = "\xC3\x84rger \xE2\x82\xAC 5\xC2\xB0 \xC3\xBF~";
    const auto builder = build(kelm::GaugeFont(L"DejaVu Sans", 14), sample);
    // Built from the same sample that build() uses, so the encoded bytes select the glyphs the
    // builder put into the sheet.
    const FontCodePageTable table = buildTextCodePage(sample);
    const std::string bytes = encodeToCodePage(table, sample);
    ASSERT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 128; }));
    place(0x100000, builder->compressed());
    vzve9::FontManager fonts;
    const vzve9::BitmapFontData decoded = fonts.bitmapFont(0x100000);
    ASSERT_TRUE(decoded);

    // Rows of three bytes a pixel, rounded up to a multiple of four; 320 pixels give 960, which
    // already is one.
    constexpr int Width = 320, Height = 40, Stride = (Width * 3 + 3) & ~3;
    std::vector<std::uint8_t> pixels(std::size_t(Stride) * Height, 0);
    vzve9::lcd_reset_state();
    ASSERT_TRUE(vzve9::lcd_layer_setup(0, pixels.data(), 24, 0, 0, Width, Height));
    vzve9::lcd_select_layer(0);
    // An origin away from zero leaves room for ink left of the pen and shows up a drawing that
    // ignores x or y.
    constexpr int X = 7, Y = 5;
    vzve9::bitmapTextDraw(bytes.c_str(), 0, X, Y, 0xFFFFFF, decoded);
    // The text is white on a zeroed buffer, so testing one of a pixel's three bytes is enough.
    std::set<std::pair<int, int>> painted;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (pixels[std::size_t(y) * Stride + std::size_t(x) * 3] != 0)
                painted.insert({x, y});
    vzve9::lcd_reset_state();

    // The same text laid out from the builder's own sheet.
    std::set<std::pair<int, int>> inked;
    const wxImage& mask = builder->maskSheet();
    int x = X;
    for (const char* cursor = sample.c_str(); *cursor;) {
        const unsigned char lead = static_cast<unsigned char>(*cursor);
        // The lead byte gives the length, and the mask below keeps its payload bits. For E2 82 AC
        // the length is 3 and the mask 0x0F, so the value goes 2, then 2 * 64 + 2 = 130, then 130
        // * 64 + 44 = 8364, the euro sign.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t character = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int i = 1; i < length; ++i)
            character = character * 64 + (static_cast<unsigned char>(cursor[i]) & 0x3F);
        cursor += length;
        // Looked up by the Unicode character, not the encoded byte, so a wrong code page mapping
        // shows as different ink.
        const GlyphRect glyph = builder->glyphRect(character);
        // Column 0 of the cell lies a pixels from the pen, and only the b columns that hold the
        // glyph's ink are scanned.
        for (int r = 0; r < glyph.cell.height; ++r)
            for (int c = 0; c < static_cast<int>(glyph.widths.b); ++c)
                if (mask.GetRed(glyph.cell.x + c, glyph.cell.y + r) != 0)
                    inked.insert({x + glyph.widths.a + c, Y + r});
        x += glyph.widths.a + static_cast<int>(glyph.widths.b) + glyph.widths.c;
    }
    // Two empty sets would compare equal, so a blank sheet has to fail here.
    ASSERT_FALSE(inked.empty());
    EXPECT_EQ(painted, inked);
    EXPECT_EQ(vzve9::bitmapTextWidth(bytes.c_str(), decoded), x - X);
}

}   // namespace
