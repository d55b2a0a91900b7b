#include "text/vzve9_textfont.h"

#include "text_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <utility>

using texttest::Bytes;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// A font of 16 x 16 cells (W = 256, H = 224, rows of 32 bytes) with a few glyphs inked.
Bytes sampleFont()
{
    Bytes font = texttest::bitmapFont(256, 224);
    // Cell 0, the space: blank, lead 1, width 3, trail 1.
    texttest::setGlyph(font, 0, 1, 3, 1);
    // Cell 17, '1': its first byte is 2696 + 1 x 2 + 16 x 1 x 32 = 3210. Pixels (0, 0),
    // (9, 0) in the cell's second byte, and (0, 1) a row of 32 bytes further on.
    texttest::setGlyph(font, 17, 2, 10, 3);
    font[3210] = 0x80;
    font[3211] = 0x40;
    font[3242] = 0x80;
    // Cell 164, byte 0xC4: column 4, row 10: 2696 + 4 x 2 + 16 x 10 x 32 = 7824.
    texttest::setGlyph(font, 164, 0, 2, 1);
    font[7824] = 0xC0;
    // Cell 33, 'A': column 1, row 2: 2696 + 2 + 16 x 2 x 32 = 3722; width 15 with lead and trail.
    texttest::setGlyph(font, 33, 1, 13, 1);
    font[3722] = 0x80;
    return font;
}

class BitmapTextTest : public TextTest
{
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        layer.emplace(0, 200, 60);
        vzve9::lcd_select_layer(0);
        place(FontOffset, texttest::bitmapImage(sampleFont()));
        font = fonts.bitmapFont(FontOffset);
        ASSERT_TRUE(font);
    }

    Pixels drawn(const char* text, std::uint8_t alignment, int x, int y)
    {
        layer->fill(0);
        vzve9::bitmapTextDraw(text, alignment, x, y, Colour, font);
        return layer->painted();
    }

    static constexpr std::uint32_t FontOffset = 0x40000;
    static constexpr std::uint32_t Colour = 0x10A0F0;
    std::optional<GuardedLayer> layer;
    vzve9::BitmapFontData font;
};

TEST_F(BitmapTextTest, CellsAreAddressedInTheSheetGrid)
{
    EXPECT_EQ(vzve9::bitmapFontLineHeight(font), 16);
    EXPECT_EQ(drawn("1", 0, 20, 10), (Pixels{{22, 10}, {31, 10}, {22, 11}}));
    EXPECT_EQ(layer->pixel(22, 10), Colour);
    // 0xC4 is cell 164, not the space: bytes are unsigned.
    EXPECT_EQ(drawn("\xC4", 0, 20, 10), (Pixels{{20, 10}, {21, 10}}));
    EXPECT_EQ(drawn("\xC4\xC4", 0, 20, 10), (Pixels{{20, 10}, {21, 10}, {23, 10}, {24, 10}}));
    // Each glyph advances by lead + width + trail.
    EXPECT_EQ(drawn("1\xC4", 0, 20, 10), (Pixels{{22, 10}, {31, 10}, {22, 11}, {35, 10}, {36, 10}}));
}

TEST_F(BitmapTextTest, WidthsSumTheGlyphsAndBytesBelow32UseTheSpace)
{
    struct Case
    {
        const char* text;
        int width;
    } cases[] = {
        {"", 0}, {" ", 5}, {"1", 15}, {"\xC4", 3}, {"1\xC4 1", 15 + 3 + 5 + 15}, {"\x01\x1F", 10}, {"A", 15},
        // Bytes without a glyph of their own have zero widths.
        {"\xFF", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vzve9::bitmapTextWidth(c.text, font), c.width) << c.text;
    // A space-cell byte draws nothing here (the space is blank) and moves like the space.
    EXPECT_EQ(drawn("\x07" "1", 0, 20, 10), drawn(" 1", 0, 20, 10));
}

TEST_F(BitmapTextTest, AlignmentCentresOrEndsOnX)
{
    // 'A' is 15 wide: centred it moves left by 7, ended at x by 15.
    struct Case
    {
        std::uint8_t alignment;
        int left;
    } cases[] = {{0, 101}, {1, 101 - 7}, {2, 101 - 15}, {3, 101}, {5, 101}};
    for (const Case& c : cases)
        EXPECT_EQ(drawn("A", c.alignment, 100, 20), (Pixels{{c.left, 20}})) << int(c.alignment);
}

TEST_F(BitmapTextTest, PixelsOutsideTheLayerAreDropped)
{
    const Pixels clipped = drawn("1", 0, -2, -1);
    EXPECT_EQ(clipped, (Pixels{{0, 0}}));
    drawn("1111111111111111", 0, 190, 55);
    EXPECT_TRUE(layer->guardsIntact());
}

TEST_F(BitmapTextTest, SheetsSmallerThanTheirGlyphsAreReadOnlyInsideTheFont)
{
    // The last cell's glyph is far wider than its cell and the sheet; every byte index past
    // the font is left alone (the sanitizer sees a read past the vector's end).
    Bytes tight = texttest::bitmapFont(256, 224);
    texttest::setGlyph(tight, 223, 0, 1 << 30, 0);
    texttest::setGlyph(tight, 222, -5, 100000, 7);
    std::fill(tight.begin() + 2696, tight.end(), 0xFF);
    const vzve9::BitmapFontData raw{tight.data(), static_cast<std::uint32_t>(tight.size())};
    layer->fill(0);
    vzve9::bitmapTextDraw("\xFF\xFE", 0, 0, 0, Colour, raw);
    EXPECT_TRUE(layer->guardsIntact());
    EXPECT_FALSE(layer->painted().empty());
    EXPECT_EQ(vzve9::bitmapTextWidth("\xFF\xFE", raw), (1 << 30) + 100002);
    // Widths that overflow an int saturate.
    texttest::setGlyph(tight, 221, 0x7FFFFFFF, 0x7FFFFFFF, 0);
    EXPECT_EQ(vzve9::bitmapTextWidth("\xFD\xFD", raw), 0x7FFFFFFF);

    // Fonts given by hand with negative or tiny sheets draw nothing and read nothing.
    for (auto [w, h] : {std::pair{-256, 224}, std::pair{256, -224}}) {
        Bytes odd = texttest::bitmapFont(w, h, 2696 + 64);
        texttest::setGlyph(odd, 17, 0, 40, 0);
        std::fill(odd.begin() + 2696, odd.end(), 0xFF);
        layer->fill(0);
        vzve9::bitmapTextDraw("1", 0, 10, 10, Colour, {odd.data(), static_cast<std::uint32_t>(odd.size())});
        EXPECT_TRUE(layer->painted().empty()) << w << " x " << h;
    }
    const Bytes records(100, 0);
    EXPECT_EQ(vzve9::bitmapTextWidth("1", {records.data(), 100}), 0);
}

class TextFontTest : public BitmapTextTest
{
protected:
    void SetUp() override
    {
        BitmapTextTest::SetUp();
        registerDejaVu();
    }

    static void feed(vzve9::TextFont& font, std::uint16_t id, std::uint64_t value)
    {
        std::uint8_t payload[8];
        for (int i = 0; i < 8; ++i)
            payload[i] = static_cast<std::uint8_t>(value >> (8 * i));
        EXPECT_TRUE(font.setRecord(id, payload)) << id;
    }

    vzve9::TextFont trueType(std::int16_t size, std::int16_t dx = 0, std::int16_t dy = 0)
    {
        vzve9::TextFont font;
        EXPECT_TRUE(font.setRecord(1037, "DejaVu Sans"));
        feed(font, 6098, 1);
        feed(font, 8001, static_cast<std::uint16_t>(size));
        feed(font, 8045, static_cast<std::uint16_t>(dx));
        feed(font, 8046, static_cast<std::uint16_t>(dy));
        return font;
    }

    vzve9::TextFont bitmap(std::int16_t dx, std::int16_t dy)
    {
        vzve9::TextFont font;
        feed(font, 6098, 0);
        feed(font, 10012, FontOffset);
        feed(font, 8045, static_cast<std::uint16_t>(dx));
        feed(font, 8046, static_cast<std::uint16_t>(dy));
        return font;
    }

    Pixels penDraws(const vzve9::TextFont& font, const char* text, std::uint8_t alignment, int x, int y)
    {
        layer->fill(0);
        vzve9::TextPen pen;
        pen.begin(font);
        pen.draw(text, alignment, x, y, Colour);
        return layer->painted();
    }

    static Pixels shifted(const Pixels& pixels, int dx, int dy)
    {
        Pixels out;
        for (const auto& p : pixels)
            out.insert({p.first + dx, p.second + dy});
        return out;
    }
};

TEST_F(TextFontTest, RecordsFillTheirFieldsAndOthersAreRefused)
{
    vzve9::TextFont font;
    EXPECT_TRUE(font.setRecord(1037, "DejaVu Sans Bold"));
    feed(font, 6098, 1);
    feed(font, 8001, 18);
    feed(font, 8045, 0xFFFD);
    feed(font, 8046, 7);
    feed(font, 10012, 0x123456);
    feed(font, 10061, 2);
    EXPECT_EQ(font.fontIndex, 1);
    EXPECT_TRUE(font.antiAliased);
    EXPECT_EQ(font.pointSize, 18);
    EXPECT_EQ(font.offsetX, -3);
    EXPECT_EQ(font.offsetY, 7);
    EXPECT_EQ(font.bitmapAddress, 0x123456);
    EXPECT_EQ(font.faceIndex, 2);
    const std::uint8_t payload[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    for (std::uint16_t id : {1034, 1036, 8044, 10011, 10062, 6097})
        EXPECT_FALSE(font.setRecord(id, payload)) << id;
    EXPECT_EQ(font.pointSize, 18);
    EXPECT_EQ(font.fontIndex, 1);
    EXPECT_TRUE(font.setRecord(1037, "Unknown Font"));
    EXPECT_EQ(font.fontIndex, -1);
}

TEST_F(TextFontTest, LineHeightsComeFromTheirKindOfFont)
{
    vzve9::TextFont tt = trueType(20);
    EXPECT_EQ(tt.lineHeight(), fonts.lineHeight(Sans, 20, 0));
    EXPECT_GT(tt.lineHeight(), 0);
    vzve9::TextFont bm = bitmap(0, 0);
    EXPECT_EQ(bm.lineHeight(), 16);
    // A bitmap font that is not there yet is asked for again.
    vzve9::TextFont later;
    feed(later, 10012, 0x700000);
    EXPECT_EQ(later.lineHeight(), 0);
    vzve9::FontManager other;
    vzve9::setFontManager(&other);
    place(0x700000, texttest::bitmapImage(sampleFont()));
    EXPECT_EQ(later.lineHeight(), 16);
}

TEST_F(TextFontTest, OffsetsMoveTrueTypeTextOnly)
{
    const Pixels plain = penDraws(bitmap(0, 0), "1A", 0, 30, 20);
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(penDraws(bitmap(8, -5), "1A", 0, 30, 20), plain);

    const Pixels tt = penDraws(trueType(20), "Hi", 0, 30, 10);
    ASSERT_FALSE(tt.empty());
    EXPECT_EQ(penDraws(trueType(20, 6, -4), "Hi", 0, 30, 10), shifted(tt, 6, -4));
}

TEST_F(TextFontTest, PensMeasureWithTheirKindOfFont)
{
    vzve9::TextPen pen;
    pen.begin(bitmap(0, 0));
    EXPECT_EQ(pen.width("1A"), 30);
    pen.begin(trueType(20));
    EXPECT_EQ(pen.width("Hello"), context.textWidthPixels("Hello"));
    EXPECT_GT(pen.width("Hello"), 0);
    // A bitmap font address without an image: nothing drawn, no width.
    vzve9::TextFont missing;
    feed(missing, 10012, 0x7FFFF0);
    EXPECT_TRUE(penDraws(missing, "1A", 0, 30, 20).empty());
    pen.begin(missing);
    EXPECT_EQ(pen.width("1A"), 0);
}

TEST_F(TextFontTest, EachPenDrawsInItsOwnFontAfterItsBegin)
{
    const vzve9::TextFont small = trueType(12), large = trueType(30);
    const Pixels smallAlone = penDraws(small, "Ag", 0, 10, 5);
    const Pixels largeAlone = penDraws(large, "Ag", 0, 10, 5);
    ASSERT_NE(smallAlone, largeAlone);
    vzve9::TextPen a, b;
    for (int round = 0; round < 2; ++round) {
        layer->fill(0);
        a.begin(small);
        a.drawLeft("Ag", 10, 5, Colour);
        EXPECT_EQ(layer->painted(), smallAlone);
        layer->fill(0);
        b.begin(large);
        b.drawLeft("Ag", 10, 5, Colour);
        EXPECT_EQ(layer->painted(), largeAlone);
    }
}

TEST_F(TextFontTest, AnUnknownTrueTypeFontDrawsWithTheFontLoadedBefore)
{
    vzve9::TextFont unknown = trueType(20);
    EXPECT_TRUE(unknown.setRecord(1037, "Nope"));
    // Nothing was ever loaded: nothing drawn.
    EXPECT_TRUE(penDraws(unknown, "Hi", 0, 30, 10).empty());
    const Pixels known = penDraws(trueType(20), "Hi", 0, 30, 10);
    EXPECT_EQ(penDraws(unknown, "Hi", 0, 30, 10), known);
}

}   // namespace

namespace {

// Every byte value lands in its cell: 32..255 in cells 0..223, the bytes below 32 in cell 0.
TEST_F(BitmapTextTest, EveryByteMeasuresWithItsOwnCell)
{
    Bytes numbered = texttest::bitmapFont(256, 224);
    for (int cell = 0; cell < 224; ++cell)
        texttest::setGlyph(numbered, cell, cell % 3, cell + 1, 1);
    const vzve9::BitmapFontData raw{numbered.data(), static_cast<std::uint32_t>(numbered.size())};
    for (int byte = 1; byte < 256; ++byte) {
        const int cell = byte < 32 ? 0 : byte - 32;
        const char text[2] = {static_cast<char>(byte), 0};
        EXPECT_EQ(vzve9::bitmapTextWidth(text, raw), cell % 3 + cell + 1 + 1) << byte;
    }
}

// The cell addressing with sheets whose width is no multiple of 128 and whose height is no
// multiple of 14: the first byte of cell i is 2696 + (i mod 16) (W / 128) + (H / 14)(i / 16)(W / 8).
TEST_F(BitmapTextTest, CellsOfOddSheetsStartWhereTheGridSays)
{
    struct Case
    {
        std::int32_t w, h;
        int cell;
        std::size_t first;
    } cases[] = {
        {256, 224, 17, 3210},
        {200, 30, 17, 2696 + 1 + 2 * 1 * 25},
        {200, 30, 223, 2696 + 15 + 2 * 13 * 25},
        {384, 42, 33, 2696 + 3 + 3 * 2 * 48},
        {136, 27, 100, 2696 + 4 + 1 * 6 * 17},
        {1024, 14 * 40, 255 - 32, 2696 + 15 * 8 + 40 * 13 * 128},
    };
    for (const Case& c : cases) {
        Bytes sheet = texttest::bitmapFont(c.w, c.h);
        texttest::setGlyph(sheet, c.cell, 0, 1, 0);
        sheet[c.first] = 0x80;
        const vzve9::BitmapFontData raw{sheet.data(), static_cast<std::uint32_t>(sheet.size())};
        const char text[2] = {static_cast<char>(c.cell + 32), 0};
        layer->fill(0);
        vzve9::bitmapTextDraw(text, 0, 50, 20, Colour, raw);
        EXPECT_EQ(layer->painted(), (Pixels{{50, 20}})) << c.w << " x " << c.h << " cell " << c.cell;
        // The byte's second row is one sheet row further on.
        sheet[c.first] = 0;
        if (c.h / 14 > 1) {
            sheet[c.first + std::size_t(c.w / 8)] = 0x01;
            texttest::setGlyph(sheet, c.cell, 0, 8, 0);
            layer->fill(0);
            vzve9::bitmapTextDraw(text, 0, 50, 20, Colour, raw);
            EXPECT_EQ(layer->painted(), (Pixels{{57, 21}})) << c.w << " x " << c.h << " cell " << c.cell;
        }
    }
}

// Glyph records of a hostile font: extreme leads, widths and trails, texts placed at the ends
// of the int range. Nothing outside the layer is written and no sum overflows.
TEST_F(BitmapTextTest, ExtremeGlyphRecordsAndPlacesDrawNothingOutside)
{
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    struct Glyph
    {
        std::int32_t lead, width, trail;
    } glyphs[] = {
        {Max, 3, 0}, {Min, 3, 0}, {0, 3, Max}, {0, 3, Min}, {Max, Max, Max}, {Min, Min, Min}, {-1, Max, 0},
        {Max - 2, 3, 0}, {0, -5, 0},
    };
    const std::pair<int, int> places[] = {{0, 0}, {100, 20}, {Max, 20}, {Min, 20}, {20, Max}, {20, Min},
                                          {Max - 1, Max - 1}, {-100, -10}};
    for (const Glyph& g : glyphs) {
        Bytes hostile = texttest::bitmapFont(256, 224);
        texttest::setGlyph(hostile, 33, g.lead, g.width, g.trail);
        texttest::setGlyph(hostile, 17, 1, 3, 1);
        std::fill(hostile.begin() + 2696, hostile.end(), 0xFF);
        const vzve9::BitmapFontData raw{hostile.data(), static_cast<std::uint32_t>(hostile.size())};
        for (auto [x, y] : places) {
            for (std::uint8_t alignment : {0, 1, 2}) {
                layer->fill(0);
                vzve9::bitmapTextDraw("A1A1", alignment, x, y, Colour, raw);
                EXPECT_TRUE(layer->guardsIntact()) << g.lead << "/" << g.width << "/" << g.trail;
            }
        }
    }
}

// Widths sum without wrapping: saturated at the ends of the int range in both directions.
TEST_F(BitmapTextTest, WidthsSaturateInBothDirections)
{
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    Bytes hostile = texttest::bitmapFont(256, 224);
    texttest::setGlyph(hostile, 33, Max, Max, Max);
    texttest::setGlyph(hostile, 34, Min, Min, Min);
    texttest::setGlyph(hostile, 35, Max, 1, Min);
    const vzve9::BitmapFontData raw{hostile.data(), static_cast<std::uint32_t>(hostile.size())};
    EXPECT_EQ(vzve9::bitmapTextWidth("A", raw), Max);
    EXPECT_EQ(vzve9::bitmapTextWidth("AAAA", raw), Max);
    EXPECT_EQ(vzve9::bitmapTextWidth("B", raw), Min);
    EXPECT_EQ(vzve9::bitmapTextWidth("BBBB", raw), Min);
    EXPECT_EQ(vzve9::bitmapTextWidth("C", raw), 0);
}

}   // namespace

namespace {

// Sizes whose lines are taller than 16 bits hold, and sizes read from a negative record,
// never give a negative line height.
TEST_F(TextFontTest, LineHeightsOfHugeOrNegativeSizesStayPositive)
{
    struct Case
    {
        std::uint16_t record;
        bool tall;   // taller than an i16 holds
    } cases[] = {{1, false},    {1024, false},  {27000, false}, {30000, true},
                 {32767, true}, {0xFFFF, true}, {0x8000, true}};
    for (const Case& c : cases) {
        vzve9::TextFont font = trueType(20);
        feed(font, 8001, c.record);
        const std::int32_t measured = fonts.lineHeight(Sans, c.record, 0);
        ASSERT_GT(measured, 0) << c.record;
        EXPECT_EQ(measured > 32767, c.tall) << c.record;
        EXPECT_EQ(font.lineHeight(), std::min<std::int32_t>(measured, 32767)) << c.record;
    }
    // Fonts the manager does not know measure 0.
    vzve9::TextFont unknown = trueType(20);
    EXPECT_TRUE(unknown.setRecord(1037, "Nope"));
    EXPECT_EQ(unknown.lineHeight(), 0);
}

// Pens and fonts used before the boot made the shared managers: nothing drawn, nothing measured.
TEST_F(TextFontTest, PensWithoutTheSharedManagersDrawNothing)
{
    const vzve9::TextFont tt = trueType(20), bm = bitmap(0, 0);
    vzve9::setGraphicsContext(nullptr);
    vzve9::setFontManager(nullptr);
    for (const vzve9::TextFont& font : {tt, bm}) {
        vzve9::TextFont copy = font;
        EXPECT_EQ(copy.lineHeight(), 0);
        EXPECT_TRUE(penDraws(font, "1A", 0, 30, 20).empty());
        vzve9::TextPen pen;
        pen.begin(font);
        EXPECT_EQ(pen.width("1A"), 0);
    }
    vzve9::TextFont named;
    EXPECT_TRUE(named.setRecord(1037, "DejaVu Sans"));
    EXPECT_EQ(named.fontIndex, -1);
}

}   // namespace

namespace {

// A sheet one byte wide may be taller than 14 x 32767 rows and still fit its 8 MiB: its
// line height saturates like a TrueType one.
TEST_F(TextFontTest, BitmapLineHeightsTallerThan16BitsSaturate)
{
    struct Case
    {
        std::int32_t height;
        std::int16_t line;
    } cases[] = {{14 * 32767, 32767}, {14 * 32768, 32767}, {14 * 40000 + 13, 32767}, {14 * 500, 500}};
    std::uint32_t offset = 0x800000;
    for (const Case& c : cases) {
        place(offset, texttest::bitmapImage(texttest::bitmapFont(8, c.height)));
        vzve9::TextFont font;
        feed(font, 6098, 0);
        feed(font, 10012, offset);
        EXPECT_EQ(vzve9::bitmapFontLineHeight(fonts.bitmapFont(static_cast<std::int32_t>(offset))), c.height / 14);
        EXPECT_EQ(font.lineHeight(), c.line) << c.height;
        offset += 0x100000;
    }
}

}   // namespace
