/*
 * Checks that a bitmap font builder turns a gauge font and a code page into a 16 by 14 sheet of
 * glyph cells, packs that sheet to one bit per pixel and compresses it into the image a display
 * reads. The fixture renders with a native font and hands back the finished builder, whose sheets,
 * widths and bytes are then compared with each other. The stream is laid out a second time from
 * the builder's fields and compared with what the display's decoder restores from the compressed
 * image. Further cases cover refused sizes, fonts without ink and drawing text from the finished
 * sheet.
 */
#include "fonts/setup_bitmapfontbuilder.h"

#include "data/kelm_gaugefont.h"
#include "fonts/test_bitmapfontdecoder.h"
#include "fonts/test_fontconfigscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace {

using bitmapfonttest::Bytes;
using bitmapfonttest::displayDecode;
using bitmapfonttest::putU32At;
using bitmapfonttest::u32At;

kelm::GaugeFont dejaVu(std::uint16_t size)
{
    return kelm::GaugeFont(L"DejaVu Sans", size);
}

// Takes the font by value, so a shared font can be cropped per case without changing the caller's
// copy. A crop of 0 leaves that direction uncropped.
kelm::GaugeFont cropped(kelm::GaugeFont font, std::int16_t cropX, std::int16_t cropY)
{
    font.cropX = cropX;
    font.cropY = cropY;
    return font;
}

// The stream the builder's fields stand for, laid out by hand.
Bytes expectedStream(const BitmapFontBuilder& builder)
{
    // Sixteen columns by fourteen rows make 224 cells, one for each byte from 32 to 255. Both
    // sheet sizes are in pixels and open the stream as little-endian 32-bit numbers.
    const std::size_t width = 16 * static_cast<std::size_t>(builder.cellWidth());
    const std::size_t height = 14 * static_cast<std::size_t>(builder.cellHeight());
    Bytes stream(8);
    putU32At(stream, 0, static_cast<std::uint32_t>(width));
    putU32At(stream, 4, static_cast<std::uint32_t>(height));
    for (const AbcWidths& widths : builder.glyphWidths()) {
        const std::size_t at = stream.size();
        // putU32At writes in place and does not grow the vector, so the 12 bytes of a width record
        // must exist before its three numbers are stored.
        stream.resize(at + 12);
        // A negative overhang is stored as its two's complement bits: -2 becomes FE FF FF FF in
        // the stream.
        putU32At(stream, at, static_cast<std::uint32_t>(widths.a));
        putU32At(stream, at + 4, widths.b);
        putU32At(stream, at + 8, static_cast<std::uint32_t>(widths.c));
    }
    stream.insert(stream.end(), builder.packedBits().begin(), builder.packedBits().end());
    return stream;
}

bool isInk(const wxImage& mask, int x, int y)
{
    // One channel is enough because the mask sheet holds ink as white on black.
    return mask.GetRed(x, y) != 0;
}

std::size_t pixelsOfColour(const wxImage& image, const wxColour& colour)
{
    // Counts exact colour matches; alpha is not looked at, so a transparent pixel counts by its
    // colour as well.
    std::size_t count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x)
            count += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green()
                     && image.GetBlue(x, y) == colour.Blue();
    }
    return count;
}

wxImage blackImage(int width, int height)
{
    // The third argument clears the pixel data to zero, which is black. Without it the starting
    // pixels would be undefined and pixel counts would mean nothing.
    return wxImage(width, height, true);
}

bool samePixels(const wxImage& a, const wxImage& b)
{
    // The sizes are compared first because std::equal reads as many bytes from b as a has. Three
    // bytes per pixel are compared, so a difference in alpha goes unnoticed.
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight()
           && std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

class BitmapFontBuilderTest : public ::testing::Test
{
protected:
    // A display font: monochrome unless the quality says otherwise.
    std::unique_ptr<BitmapFontBuilder> build(const kelm::GaugeFont& font, const FontCodePageTable& table = ascii(),
                                             std::uint8_t quality = NONANTIALIASED_QUALITY)
    {
        // The native font lives only until this method returns, while the builder is read long
        // afterwards. Everything the tests look at must therefore be held by the builder once
        // build() is done.
        NativeFont native(m_resolver, makeLogFont(font.name, font.size, font.style, quality));
        auto builder = std::make_unique<BitmapFontBuilder>();
        builder->build(font, table, native);
        return builder;
    }

    static FontCodePageTable ascii() { return buildTextCodePage("A"); }

    // Members are constructed in this order and destroyed in reverse, so the font configuration is
    // in place before the resolver exists and outlasts it. Swapping the two would create the
    // resolver outside the scope.
    FontConfigScope m_config{{DejaVuFolder}};
    NativeFontResolver m_resolver;
};

} // namespace

// The widths are kept when the sizes of a, b and c, signs dropped, add up to at least the advance.
// For {-2, 8, 0} that is 2 + 8 + 0 = 10 against an advance of 10, so they stay, though the signed
// sum is 6. {-1, 8, 0} reaches 9 and is replaced by {0, 10, 0}, which puts the whole advance into
// b.
TEST(BitmapFontBuilderWidths, ABCWidthsThatDoNotCoverTheAdvanceFallBackToIt)
{
    struct Case
    {
        const char* what;
        int advance;
        std::optional<AbcWidths> abc;
        AbcWidths want;
    } cases[] = {
        {"covering", 10, AbcWidths{1, 8, 1}, {1, 8, 1}},
        {"overhangs count by size", 10, AbcWidths{-2, 8, 0}, {-2, 8, 0}},
        {"wider than the advance", 10, AbcWidths{1, 12, -3}, {1, 12, -3}},
        {"narrower", 10, AbcWidths{1, 5, 1}, {0, 10, 0}},
        {"one short", 10, AbcWidths{-1, 8, 0}, {0, 10, 0}},
        {"failed call", 7, std::nullopt, {0, 7, 0}},
        {"no glyph", 0, std::nullopt, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storedGlyphWidths(c.advance, c.abc), c.want) << c.what;
}

TEST_F(BitmapFontBuilderTest, SheetIsSixteenCellsByFourteenOfSixteenPixelMultiples)
{
    struct Case
    {
        kelm::GaugeFont font;
        // A crop width is rounded up to a multiple of 16: 9 gives 16, 17 gives 32 and 48 stays.
        // With one bit per pixel each row of a cell then fills whole bytes, so a cell starts on a
        // byte boundary.
        int cellWidth;    // 0: from the widest glyph
        // The height is not rounded: it is the crop when that is above 0 and the font size
        // otherwise.
        int cellHeight;
    } cases[] = {
        {dejaVu(12), 0, 12},
        {dejaVu(24), 0, 24},
        {cropped(dejaVu(24), 9, 20), 16, 20},
        {cropped(dejaVu(24), 16, 0), 16, 24},
        {cropped(dejaVu(24), 17, 0), 32, 24},
        {cropped(dejaVu(24), 48, 30), 48, 30},
        // A crop below 0 is no crop.
        {cropped(dejaVu(24), -16, -20), 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.displayText().toUtf8() + " crop " + std::to_string(c.font.cropX) + ","
                     + std::to_string(c.font.cropY));
        const auto builder = build(c.font);
        const int width = builder->cellWidth();
        const int height = builder->cellHeight();
        EXPECT_EQ(width % 16, 0);
        EXPECT_GT(width, 0);
        if (c.cellWidth != 0) {
            EXPECT_EQ(width, c.cellWidth);
        }
        EXPECT_EQ(height, c.cellHeight);
        // The three sheets must agree in size because the same x and y address the same pixel in
        // each of them.
        for (const wxImage* sheet : {&builder->sheet(), &builder->graySheet(), &builder->maskSheet()}) {
            EXPECT_EQ(sheet->GetWidth(), 16 * width);
            EXPECT_EQ(sheet->GetHeight(), 14 * height);
        }
        // 2696 is the 8-byte header plus 224 width records of 12 bytes. A cell of 32 by 24 adds 64
        // bytes for each of 336 rows, 21504 in all, for a stream of 24200 bytes.
        EXPECT_EQ(builder->streamSize(), 2696U + static_cast<std::size_t>(16 * width / 8) * (14 * height));
        EXPECT_EQ(builder->glyphWidths().size(), 224U);
    }
    // The widest glyph sets the uncropped cell: no glyph's advance is wider, and rounding added
    // less than 16.
    const auto builder = build(dejaVu(24));
    // The sum is taken in 64 bits so that a negative a or c stays negative when added to b.
    std::int64_t widest = 0;
    for (const AbcWidths& widths : builder->glyphWidths())
        widest = std::max<std::int64_t>(widest, std::int64_t{widths.a} + widths.b + widths.c);
    EXPECT_LE(widest, builder->cellWidth());
    // Being less than 16 above the widest glyph makes the cell the smallest multiple of 16 that
    // holds it.
    EXPECT_GT(widest, builder->cellWidth() - 16);
}

TEST_F(BitmapFontBuilderTest, NegativeCropsBuildAsNoCrop)
{
    const auto plain = build(dejaVu(18));
    // -32768 is the lowest value of the crop's type, and its negation does not fit that type, so
    // it is the edge case for any sign handling.
    for (const auto& [cropX, cropY] : {std::pair<std::int16_t, std::int16_t>{-1, -1}, {-32768, 0}, {0, -32768}}) {
        const auto negative = build(cropped(dejaVu(18), cropX, cropY));
        EXPECT_EQ(negative->compressed(), plain->compressed()) << cropX << "," << cropY;
    }
}

TEST_F(BitmapFontBuilderTest, PackedRowsAreWhatTheDisplayReadsAsCells)
{
    // The display steps through rows of W / 8 bytes and finds cell i at 2696 + (i mod 16) x
    // (W / 128) + (H / 14) x (i div 16) x (W / 8); every bit it reads there must be the ink of
    // the mask sheet.
    struct Case
    {
        kelm::GaugeFont font;
        // The stride is the bytes in one sheet row, 16 cells times the cell width divided by 8: 32
        // for cells 16 wide and 96 for cells 48 wide.
        std::size_t stride;
    } cases[] = {
        {cropped(dejaVu(14), 16, 0), 32},
        {cropped(dejaVu(30), 48, 0), 96},
    };
    for (const Case& c : cases) {
        const auto builder = build(c.font);
        const wxImage& mask = builder->maskSheet();
        const auto width = static_cast<std::size_t>(mask.GetWidth());
        const auto height = static_cast<std::size_t>(mask.GetHeight());
        // The index arithmetic below relies on these sizes, so a mismatch must stop the test here
        // and not read beyond the stream.
        ASSERT_EQ(width / 8, c.stride);
        ASSERT_EQ(builder->packedBits().size(), c.stride * height);

        const Bytes stream = displayDecode(builder->compressed());
        ASSERT_EQ(stream.size(), builder->streamSize());
        ASSERT_EQ(u32At(stream, 0), width);
        ASSERT_EQ(u32At(stream, 4), height);
        std::size_t inked = 0;
        for (std::size_t cell = 0; cell < 224; ++cell) {
            // Cell 33, the letter A, lies in column 1 of row 2. With cells of 16 by 14 pixels its
            // first byte is at 2696 + 1 x 2 + 14 x 2 x 32 = 3594.
            const std::size_t start = 2696 + (cell % 16) * (width / 128) + (height / 14) * (cell / 16) * (width / 8);
            for (std::size_t row = 0; row < height / 14; ++row) {
                for (std::size_t column = 0; column < width / 16; ++column) {
                    // The leftmost pixel is the highest bit of its byte: column 9 is found in the
                    // second byte under 0x40.
                    const bool bit = (stream[start + row * (width / 8) + column / 8] & (0x80 >> (column % 8))) != 0;
                    const int x = static_cast<int>((cell % 16) * (width / 16) + column);
                    const int y = static_cast<int>((cell / 16) * (height / 14) + row);
                    ASSERT_EQ(bit, isInk(mask, x, y)) << "cell " << cell << " at " << column << "," << row;
                    inked += bit;
                }
            }
        }
        // A blank sheet would agree with blank bits everywhere, so some ink must have been
        // compared.
        EXPECT_GT(inked, 0U);
    }
}

TEST_F(BitmapFontBuilderTest, TheDisplaysReaderRestoresTheBuiltStream)
{
    for (const kelm::GaugeFont& font : {dejaVu(24), cropped(dejaVu(11), 0, 9)}) {
        // The code page text is UTF-8 for the euro sign, a space and an accented e, so bytes above
        // 127 take part in the round trip.
        const auto builder = build(font, buildTextCodePage("\xE2\x82\xAC \xC3\xA9"));
        const Bytes& compressed = builder->compressed();
        ASSERT_GE(compressed.size(), 8U);
        // The header gives the decoded size first and then the length of the whole compressed
        // image, its own 8 bytes included.
        EXPECT_EQ(u32At(compressed, 0), builder->streamSize());
        EXPECT_EQ(u32At(compressed, 4), compressed.size());
        // Two equal bytes are followed by a count of further copies: 00 00 07 stands for eight
        // zeros. A run of up to 256 bytes takes three, while a lone pair grows from two to three,
        // so shrinking depends on long runs such as blank sheet areas.
        EXPECT_LT(compressed.size(), builder->streamSize());
        const Bytes stream = expectedStream(*builder);
        EXPECT_EQ(stream.size(), builder->streamSize());
        EXPECT_EQ(displayDecode(compressed), stream) << font.displayText().toUtf8();
    }
}

TEST_F(BitmapFontBuilderTest, GlyphsAreRenderedFromTheCodePagesCharacters)
{
    // With the euro sign in use the base is 1252: byte 0x80 shows the euro, 0xE9 stays é.
    const FontCodePageTable table = buildTextCodePage("\xE2\x82\xAC");
    const auto builder = build(dejaVu(20), table);
    // A second native font with the same name, size and quality supplies the reference widths; a
    // different quality could measure differently.
    NativeFont native(m_resolver, makeLogFont(L"DejaVu Sans", 20, 0, NONANTIALIASED_QUALITY));
    // Widths are indexed by byte minus 32, as bytes below 32 have no entry. abcWidths gives an
    // optional, and an empty one is unequal to any widths, so a failed measurement fails the
    // comparison.
    EXPECT_EQ(builder->glyphWidths()[0x80 - 32], native.abcWidths(L'\u20AC'));
    EXPECT_EQ(builder->glyphWidths()[0xE9 - 32], native.abcWidths(L'\u00E9'));
    EXPECT_EQ(builder->glyphWidths()['A' - 32], native.abcWidths(L'A'));

    const int cw = builder->cellWidth();
    const int ch = builder->cellHeight();
    struct Case
    {
        char32_t character;
        // The cell follows from the byte: 0xE9 is 233, less 32 is 201, which is 12 x 16 + 9 and so
        // row 12, column 9.
        wxRect cell;
        std::optional<wchar_t> shownAs;
    } cases[] = {
        {U'A', wxRect(1 * cw, 2 * ch, cw, ch), L'A'},
        {U'\u20AC', wxRect(0, 6 * ch, cw, ch), L'\u20AC'},
        {U'\u00E9', wxRect(9 * cw, 12 * ch, cw, ch), L'\u00E9'},
        // Without a byte of its own a character shows as the space.
        {U'\u0416', wxRect(0, 0, cw, ch), L' '},
        // Bytes below 32 have no glyph.
        {U'\t', wxRect(), std::nullopt},
    };
    for (const Case& c : cases) {
        const GlyphRect glyph = builder->glyphRect(c.character);
        EXPECT_EQ(glyph.cell, c.cell) << static_cast<std::uint32_t>(c.character);
        EXPECT_EQ(glyph.widths, c.shownAs ? native.abcWidths(*c.shownAs).value() : AbcWidths{})
            << static_cast<std::uint32_t>(c.character);
    }
}

TEST_F(BitmapFontBuilderTest, InkIsGrayAboveTheThreshold)
{
    struct Case
    {
        std::uint8_t grayThreshold;
        // A threshold of 0 in the font selects 170; other values are used as given.
        unsigned effective;
    } cases[] = {{0, 170}, {60, 60}, {200, 200}};
    // Zero marks the first case, which has no earlier ink count to differ from.
    std::size_t previousInk = 0;
    for (const Case& c : cases) {
        kelm::GaugeFont font = dejaVu(20);
        font.grayThreshold = c.grayThreshold;
        // The other tests render without antialiasing; this quality is needed to get values
        // between black and white.
        const auto builder = build(font, ascii(), CLEARTYPE_NATURAL_QUALITY);
        const wxImage& sheet = builder->sheet();
        const wxImage& gray = builder->graySheet();
        const wxImage& mask = builder->maskSheet();
        // Black is the sheet's transparent colour, so pixels without ink are left out when the
        // sheet is drawn with its mask.
        ASSERT_TRUE(mask.HasMask());
        EXPECT_EQ(mask.GetMaskRed(), 0);
        std::size_t ink = 0;
        bool sawBetween = false;
        for (int y = 0; y < sheet.GetHeight(); ++y) {
            for (int x = 0; x < sheet.GetWidth(); ++x) {
                const unsigned value = gray.GetRed(x, y);
                // The weights add up to 257, so white gives 257 x 255 >> 8 = 255 and keeps the
                // full range. Pure green gives 184 x 255 >> 8 = 183, which is ink above 170 but
                // not above 200.
                ASSERT_EQ(value, (18U * sheet.GetBlue(x, y) + 184U * sheet.GetGreen(x, y) + 55U * sheet.GetRed(x, y)) >> 8);
                // The comparison is strict: a gray equal to the threshold is not ink.
                ASSERT_EQ(isInk(mask, x, y), value > c.effective) << x << "," << y;
                sawBetween |= value > 0 && value < 255;
                ink += isInk(mask, x, y);
            }
        }
        EXPECT_TRUE(sawBetween);   // grey edges, so the threshold decides something
        if (previousInk != 0) {
            EXPECT_NE(ink, previousInk) << static_cast<int>(c.grayThreshold);
        }
        previousInk = ink;
    }
}

TEST_F(BitmapFontBuilderTest, GlyphsAreClippedToTheirCells)
{
    // A glyph pushed to its cell's right edge must not ink the next cell's left columns.
    kelm::GaugeFont font = cropped(dejaVu(20), 48, 30);
    const wxRect plain = build(font)->inkBounds();
    ASSERT_FALSE(plain.IsEmpty());

    // The crop of 48 by 30 leaves room around glyphs of size 20, so a small offset moves the ink
    // bounds without cutting them.
    font.offsetX = 3;
    font.offsetY = 2;
    EXPECT_EQ(build(font)->inkBounds(), wxRect(plain.x + 3, plain.y + 2, plain.width, plain.height));

    font.offsetX = 40;
    font.offsetY = 0;
    const wxRect pushed = build(font)->inkBounds();
    // Ink bounds are relative to the cell, whose last column is 47. Ink spilling into a neighbour
    // would show up at that cell's low columns and pull x below 40.
    EXPECT_GE(pushed.x, 40);
    EXPECT_EQ(pushed.GetRight(), 47);
}

TEST_F(BitmapFontBuilderTest, FontsWithoutInkHaveNoInkBounds)
{
    // Every gray is at most 255, so nothing is above a threshold of 255.
    kelm::GaugeFont font = dejaVu(20);
    font.grayThreshold = 255;
    const auto noInk = build(font);
    EXPECT_TRUE(noInk->inkBounds().IsEmpty());
    EXPECT_TRUE(std::all_of(noInk->packedBits().begin(), noInk->packedBits().end(), [](std::uint8_t b) { return b == 0; }));

    // A native font without a face draws and measures nothing: zero widths, and with no crop
    // an empty sheet that still makes a stream.
    const kelm::GaugeFont noFace = dejaVu(20);
    for (const kelm::GaugeFont& font : {noFace, cropped(noFace, 16, 10)}) {
        // The height of 0 is what leaves this native font without a face; the gauge font passed to
        // build() still says 20.
        NativeFont native(m_resolver, makeLogFont(L"DejaVu Sans", 0, 0, NONANTIALIASED_QUALITY));
        ASSERT_FALSE(native.isOk());
        BitmapFontBuilder builder;
        builder.build(font, ascii(), native);
        EXPECT_TRUE(builder.inkBounds().IsEmpty());
        EXPECT_TRUE(std::all_of(builder.glyphWidths().begin(), builder.glyphWidths().end(),
                                [](const AbcWidths& widths) { return widths == AbcWidths{}; }));
        // With the crop of 16 by 10 this is 2696 + 32 x 140 = 7176. Without a crop the sheet adds
        // nothing and the header and width records remain.
        EXPECT_EQ(builder.streamSize(), 2696U + (16 * builder.cellWidth() / 8) * (14 * builder.cellHeight()));
        EXPECT_EQ(displayDecode(builder.compressed()), expectedStream(builder));
        wxImage target = blackImage(40, 40);
        builder.drawText(target, 0, 0, L"AB", *wxWHITE);
        EXPECT_EQ(pixelsOfColour(target, *wxWHITE), 0U);
    }
}

TEST_F(BitmapFontBuilderTest, SheetsOverTheLimitAreRefused)
{
    struct Case
    {
        kelm::GaugeFont font;
        // Neither side of the sheet may exceed 8192 pixels. A width of 513 is rounded to 528
        // before the check and gives 8448; a height of 586 gives 14 x 586 = 8204, while 585 gives
        // 8190 and passes.
        bool refused;
    } cases[] = {
        {cropped(dejaVu(10), 512, 1), false},    // 8192 wide
        {cropped(dejaVu(10), 513, 1), true},
        {cropped(dejaVu(10), 32767, 1), true},
        {cropped(dejaVu(10), 16, 585), false},   // 8190 high
        {cropped(dejaVu(10), 16, 586), true},
        {cropped(dejaVu(10), 16, 32767), true},
        {dejaVu(600), true},
        // A crop cuts what is drawn, not what is rendered: the whole glyphs must fit as well.
        {cropped(dejaVu(585), 16, 16), false},
        {cropped(dejaVu(586), 16, 16), true},
        {cropped(dejaVu(12288), 16, 16), true},
        {cropped(dejaVu(65535), 512, 585), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.font.size) + " crop " + std::to_string(c.font.cropX) + ","
                     + std::to_string(c.font.cropY));
        NativeFont native(m_resolver, makeLogFont(c.font.name, c.font.size, 0, NONANTIALIASED_QUALITY));
        BitmapFontBuilder builder;
        if (!c.refused) {
            builder.build(c.font, ascii(), native);
            EXPECT_LE(16 * builder.cellWidth(), 8192);
            EXPECT_LE(14 * builder.cellHeight(), 8192);
            continue;
        }
        // The exception is caught by hand, not with a throw macro, because its message must name
        // the font.
        try {
            builder.build(c.font, ascii(), native);
            ADD_FAILURE() << "built";
        } catch (const BitmapFontTooLargeException& e) {
            EXPECT_EQ(e.message(), L"Font too large for a bitmap font table: " + c.font.displayText());
        }
        // A refused build leaves no partial result behind: no cell size, no compressed bytes and
        // no sheet.
        EXPECT_EQ(builder.cellWidth(), 0);
        EXPECT_TRUE(builder.compressed().empty());
        EXPECT_FALSE(builder.sheet().IsOk());
    }
}

TEST_F(BitmapFontBuilderTest, UncroppedGlyphsWiderThanASixteenthOfTheSheetAreRefusedUnderACrop)
{
    // Cells 500 pixels high fit fourteen to the sheet, but the per mille sign of the code page
    // is wider than 512 pixels at that size: its glyph would be rendered whole however small
    // the crop.
    const FontCodePageTable perMille = buildTextCodePage("\xE2\x80\xB0");
    const kelm::GaugeFont font = cropped(dejaVu(500), 16, 16);
    NativeFont native(m_resolver, makeLogFont(font.name, font.size, 0, NONANTIALIASED_QUALITY));
    // 512 is 8192 / 16, the widest cell the sheet can hold. The test depends on the glyph really
    // being wider in the font in use, so this is checked before the refusal is.
    ASSERT_GT(native.textExtent(L"\u2030")->width, 512);
    BitmapFontBuilder builder;
    EXPECT_THROW(builder.build(font, perMille, native), BitmapFontTooLargeException);
    EXPECT_TRUE(builder.compressed().empty());
    // Without that glyph the same font builds.
    EXPECT_NO_THROW(builder.build(font, ascii(), native));
    EXPECT_EQ(builder.cellWidth(), 16);
}

TEST_F(BitmapFontBuilderTest, DrawTextPutsLinesOneCellBelowAtTheStartingX)
{
    const auto builder = build(dejaVu(20));
    const int ch = builder->cellHeight();
    const wxColour red(255, 0, 0);
    // Each call draws on a fresh black image, so two results differ only by what their own text
    // painted.
    auto drawn = [&](int x, int y, const wchar_t* text) {
        wxImage target = blackImage(120, 100);
        builder->drawText(target, x, y, text, red);
        return target;
    };

    wxImage apart = drawn(10, 5, L"A");
    // A line break must return to the starting x and go down by one cell height, which is the same
    // as drawing the second line separately at 5 + ch.
    builder->drawText(apart, 10, 5 + ch, L"B", red);
    const wxImage together = drawn(10, 5, L"A\nB");
    EXPECT_GT(pixelsOfColour(together, red), 0U);
    // Every pixel is either full red or untouched black, so ink is painted without blending at its
    // edges.
    EXPECT_EQ(pixelsOfColour(together, red) + pixelsOfColour(together, *wxBLACK), 120U * 100U);
    EXPECT_TRUE(samePixels(together, apart));

    // Texts that must draw the same pixels.
    struct Case
    {
        const wchar_t* text;
        const wchar_t* same;
    } cases[] = {
        {L"A\r\nB", L"A\nB"},
        {L"A\tB", L"AB"},                        // below 32: nothing drawn, no advance
        {L"A\u0416B", L"A B"},                   // no byte: the space
        {L"\u00E9", L"\u00E9"},
    };
    for (const Case& c : cases) {
        const std::string text = kelm::String(c.text).toUtf8();
        EXPECT_TRUE(samePixels(drawn(10, 5, c.text), drawn(10, 5, c.same))) << text;
    }
    // A space advances by its widths and draws nothing.
    const GlyphRect space = builder->glyphRect(U' ');
    // The pen moves by a + b + c, signs included, so a negative overhang shortens the step.
    const int spaceAdvance = space.widths.a + static_cast<int>(space.widths.b) + space.widths.c;
    EXPECT_GT(spaceAdvance, 0);
    EXPECT_EQ(pixelsOfColour(drawn(10, 5, L" "), red), 0U);
    EXPECT_TRUE(samePixels(drawn(10, 5, L" A"), drawn(10 + spaceAdvance, 5, L"A")));

    // Not even when its cell has ink, as an underlined font's space has.
    kelm::GaugeFont underlined = dejaVu(20);
    underlined.style = kelm::GaugeFont::Underline;
    const auto withUnderline = build(underlined);
    const GlyphRect underlinedSpace = withUnderline->glyphRect(U' ');
    // The space's cell must really hold an underline, or finding no red pixels below would prove
    // nothing.
    ASSERT_GT(pixelsOfColour(withUnderline->maskSheet().GetSubImage(underlinedSpace.cell), *wxWHITE), 0U);
    wxImage target = blackImage(60, 40);
    withUnderline->drawText(target, 5, 5, L" ", red);
    EXPECT_EQ(pixelsOfColour(target, red), 0U);
}

TEST_F(BitmapFontBuilderTest, DrawTextPaintsOnlyInkInAnyColourInsideTheTarget)
{
    const auto builder = build(dejaVu(20));
    // Black ink on white: the colour the mask sheet uses for "no ink" still draws.
    wxImage white(60, 40);
    white.SetRGB(wxRect(0, 0, 60, 40), 255, 255, 255);
    builder->drawText(white, 2, 2, L"W", *wxBLACK);
    EXPECT_GT(pixelsOfColour(white, *wxBLACK), 0U);

    // Ink crossing the target's edges is cut there (ASan watches the writes); a target with
    // alpha gets opaque ink.
    wxImage small = blackImage(12, 12);
    small.InitAlpha();
    // InitAlpha starts out opaque. Clearing the alpha to 0 makes an opaque pixel proof that ink
    // was painted there.
    std::fill_n(small.GetAlpha(), 12 * 12, 0);
    // The first two positions cut glyphs at the top left and the bottom right; the last starts
    // below the 12-row target, so nothing of it may be written.
    for (const auto& [x, y] : {std::pair{-8, -8}, {6, 6}, {-100, 0}, {0, 100}})
        builder->drawText(small, x, y, L"WM\nMW", *wxGREEN);
    EXPECT_GT(pixelsOfColour(small, *wxGREEN), 0U);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The target started black, so full green marks exactly the painted pixels; the others
            // must keep their alpha of 0.
            const bool green = small.GetGreen(x, y) == 255;
            EXPECT_EQ(small.GetAlpha(x, y), green ? 255 : 0) << x << "," << y;
        }
    }
}
