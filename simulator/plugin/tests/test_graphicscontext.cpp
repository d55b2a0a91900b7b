/*
 * Exercises UTF-8 decoding and the drawing, measuring and aligning of text by a graphics context.
 * The decoder tests walk tables of byte strings, while the drawing tests share a fixture that
 * gives the context a 400 by 120 layer as its target. A typical test selects a font, draws a text,
 * collects the coordinates of the painted pixels and compares that set with another drawing or
 * with a computed shift of it. The order matters: a layer is selected before the context attaches
 * to it, and a font is selected before anything is drawn or measured. Selected font and attached
 * target stay in the context from one call to the next, so several tests check that a failed call
 * leaves them usable.
 */
#include "text/vzve9_graphicscontext.h"

#include "text_fixture.h"

#include "vzve9_pngcrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Utf8CodePoints, FiveRulesAndTheCursorAfterThem)
{
    // Each row gives the decoded value and how far the cursor moved. The value 0 stands for both
    // malformed input and the end of the text, so only the advance tells these cases apart. For
    // example C3 A9 gives (3 << 6) | 0x29 = 0xE9 and moves by 2, while C3 28 gives 0 and moves by
    // 1, leaving the cursor on the byte that was no continuation.
    struct Case
    {
        const char* what;
        const char* bytes;
        std::uint32_t codePoint;
        // At the end of the text the advance is 1: the cursor steps over the terminating zero, so
        // a caller has to stop at the value 0 and not read on from the cursor.
        std::ptrdiff_t advance;
    } cases[] = {
        {"ASCII", "A", 0x41, 1},
        {"two bytes", "\xC3\xA9", 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"missing continuation", "\xC3\x28", 0, 1},
        {"stray continuation", "\x80\x41", 0, 1},
        {"lead of five", "\xF8\x88\x80\x80\x80", 0, 1},
        {"second continuation missing", "\xE2\x82\x28", 0, 2},
        {"cut at the end", "\xF0\x9F\x98", 0, 3},
        {"end of text", "", 0, 1},
    };
    for (const Case& c : cases) {
        const char* cursor = c.bytes;
        // The call moves the cursor through its reference, so the distance on the next line can
        // only be checked after it.
        EXPECT_EQ(vzve9::nextUtf8CodePoint(cursor), c.codePoint) << c.what;
        EXPECT_EQ(cursor - c.bytes, c.advance) << c.what;
    }
}

// Holds the layer that the context draws into. The layer sits in an optional because it has to be
// created during SetUp and because one test replaces it with layers of other widths.
class GraphicsContextTest : public TextTest
{
protected:
    static constexpr std::uint32_t White = 0xFFFFFF;

    void SetUp() override
    {
        TextTest::SetUp();
        registerDejaVu();
        layer.emplace(0, 400, 120);
        // attachToLayer takes no argument and uses the layer selected at that moment, so the
        // selection comes first.
        vzve9::lcd_select_layer(0);
        context.attachToLayer();
    }

    // Clears the layer, draws in white and returns the coordinates of the painted pixels. Equal
    // sets mean the same positions, not the same shades. Each call wipes what was drawn before,
    // but sets returned earlier are values of their own and remain valid.
    std::set<std::pair<int, int>> drawn(const char* text, std::uint8_t flags, double x, double y)
    {
        layer->fill(0);
        context.drawText(text, flags, x, y, White);
        return layer->painted();
    }

    static int leftmost(const std::set<std::pair<int, int>>& pixels)
    {
        int x = 1 << 30;
        for (const auto& p : pixels)
            x = std::min(x, p.first);
        return x;
    }
    static int topmost(const std::set<std::pair<int, int>>& pixels)
    {
        // Larger than any row, so the first pixel replaces it. An empty set returns it unchanged,
        // which makes a height computed from it meaningless.
        int y = 1 << 30;
        for (const auto& p : pixels)
            y = std::min(y, p.second);
        return y;
    }
    static int bottommost(const std::set<std::pair<int, int>>& pixels)
    {
        // Below every valid row: an empty set answers -1 and so cannot pass for text standing on
        // an expected line.
        int y = -1;
        for (const auto& p : pixels)
            y = std::max(y, p.second);
        return y;
    }

    // Made after the fixture reset the layers.
    std::optional<GuardedLayer> layer;
};

TEST_F(GraphicsContextTest, SelectingTheSameFontAgainNeedsNoFace)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    EXPECT_STREQ(context.faceName(), "2-0");
    // Without the region the face memory is gone: only the unchanged selection still answers.
    vzve9::registerHost(nullptr);
    EXPECT_TRUE(context.selectFont(Sans, 20, 0));
    // A different size needs the face memory, so it fails here. The two checks after it show that
    // the failure neither unloads the font nor changes its size.
    EXPECT_FALSE(context.selectFont(Sans, 24, 0));
    EXPECT_TRUE(context.loaded());
    EXPECT_EQ(context.pixelSize(), 20);
    // The host has to be back before the next selection, which changes the size.
    vzve9::registerHost(fake.host());
    // Another size reuses the open face and only sets the height.
    ASSERT_TRUE(context.selectFont(Sans, 24, 0));
    // The name is the same at 24 pixels as at 20: it does not depend on the size.
    EXPECT_STREQ(context.faceName(), "2-0");
    EXPECT_EQ(context.pixelSize(), 24);
    const auto at24 = drawn("X", 0, 10, 10);
    // The baseline is at 10 + 24 = 34 and the last row above it is 33. Had the height stayed at
    // 20, the row would be 29.
    EXPECT_EQ(bottommost(at24), 10 + 24 - 1);
}

TEST_F(GraphicsContextTest, FontsWithoutFacesKeepTheFontSelectedBefore)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const auto before = drawn("Ag", 0, 10, 10);
    for (int index : {-1, 3, 0x8000})
        EXPECT_FALSE(context.selectFont(index, 20, 0)) << index;
    // Sizes no screen shows, and faces the file does not have, are refused the same way.
    for (int size : {0, -20, vzve9::GraphicsContext::MaxPixelSize + 1, 65535})
        EXPECT_FALSE(context.selectFont(Sans, size, 0)) << size;
    EXPECT_FALSE(context.selectFont(Sans, 20, -1));
    EXPECT_TRUE(context.loaded());
    EXPECT_EQ(context.pixelSize(), 20);
    // Drawing again proves more than the size check above: the refused selections left the glyphs
    // themselves usable.
    EXPECT_EQ(drawn("Ag", 0, 10, 10), before);
    // The limit is inclusive: MaxPixelSize loads, one more was refused above.
    EXPECT_TRUE(context.selectFont(Sans, vzve9::GraphicsContext::MaxPixelSize, 0));
}

TEST_F(GraphicsContextTest, FacesFreeTypeRefusesDrawAndMeasureNothing)
{
    const texttest::Bytes junk(2048, 0x33);
    // The junk gets a proper font entry and memory, so the refusal comes from opening the face and
    // not from looking up the index.
    fonts.addFont("junk", place(0x900000, junk), static_cast<std::uint32_t>(junk.size()));
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    EXPECT_FALSE(context.selectFont(fonts.fontIndex("junk"), 20, 0));
    // Unlike an invalid index or size, a face that cannot be opened unloads the font selected
    // before.
    EXPECT_FALSE(context.loaded());
    EXPECT_TRUE(drawn("Ag", 0, 10, 10).empty());
    EXPECT_EQ(context.textWidth("Ag"), 0.0);
    // A good font loads again.
    EXPECT_TRUE(context.selectFont(Sans, 20, 0));
    EXPECT_FALSE(drawn("Ag", 0, 10, 10).empty());
}

TEST_F(GraphicsContextTest, TextsStandOnTheLineBelowTheirY)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    // The baseline is y plus the pixel size; 'X' stands on it.
    for (double y : {0.0, 13.0, 40.4, 40.5}) {
        const auto pixels = drawn("X", 0, 10, y);
        // The position is rounded before the size is added: 40.4 gives 40 and a bottom row of 59,
        // 40.5 gives 41 and a bottom row of 60.
        EXPECT_EQ(bottommost(pixels), static_cast<int>(std::round(y)) + 20 - 1) << y;
    }
}

TEST_F(GraphicsContextTest, AlignmentMovesByTheTruncatedWidthAndHalfTheCapitalHeight)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const char* text = "Hello, Wy";
    const int width = context.textWidthPixels(text);
    ASSERT_EQ(width, static_cast<int>(context.textWidth(text)));
    const auto capital = drawn("X", 0, 100, 40);
    // The capital height is counted in painted rows of an 'X', both ends included, hence the + 1.
    const int capitalHeight = bottommost(capital) - topmost(capital) + 1;
    // Starting at x = 200 leaves room on the left for the shift by the full width. Pixels cut off
    // at the layer's edge would make the sets differ.
    const auto left = drawn(text, 0x00, 200, 40);
    struct Case
    {
        std::uint8_t flags;
        // Both halves are integer divisions, so a width of 91 would move the text by 45. The value
        // 3 in the low two bits moves nothing, like 0.
        int dx, dy;
    } cases[] = {
        {0x00, 0, 0}, {0x03, 0, 0}, {0x01, -(width / 2), 0}, {0x02, -width, 0},
        {0x04, 0, -(capitalHeight / 2)}, {0x05, -(width / 2), -(capitalHeight / 2)},
        {0x06, -width, -(capitalHeight / 2)},
        // Only 4 in bits 2 and 3 centres vertically.
        {0x08, 0, 0}, {0x0C, 0, 0}, {0x09, -(width / 2), 0},
    };
    for (const Case& c : cases) {
        const auto moved = drawn(text, c.flags, 200, 40);
        std::set<std::pair<int, int>> expected;
        for (const auto& p : left)
            expected.insert({p.first + c.dx, p.second + c.dy});
        // The cast makes the flags print as a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(moved, expected) << int(c.flags);
    }
}

TEST_F(GraphicsContextTest, MalformedAndMissingCharactersEndOrSkip)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const auto a = drawn("A", 0, 10, 10);
    // With an empty reference the comparisons below would hold even if nothing were drawn at all.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(drawn("A\xC3", 0, 10, 10), a);
    // The literal is split because a hex escape takes every hex digit that follows, and B is one.
    // The lead byte C3 without a continuation decodes to 0, which ends the text, so the B is not
    // drawn.
    EXPECT_EQ(drawn("A\xC3" "B", 0, 10, 10), a);
    EXPECT_EQ(drawn("A\x80" "B", 0, 10, 10), a);
    EXPECT_EQ(context.textWidth("A\xC3" "B"), context.textWidth("A"));
    // A character the face has no glyph for takes no room.
    EXPECT_EQ(context.textWidth("A\xE3\x81\x82" "B"), context.textWidth("AB"));
    EXPECT_EQ(drawn("A\xE3\x81\x82" "B", 0, 10, 10), drawn("AB", 0, 10, 10));
}

TEST_F(GraphicsContextTest, KerningPairsAreCloserThanTheirAdvances)
{
    ASSERT_TRUE(context.selectFont(Sans, 40, 0));
    EXPECT_LT(context.textWidth("AV"), context.textWidth("A") + context.textWidth("V"));
    // The pair HH has no kerning, so its width is the plain sum. This shows that the narrower AV
    // comes from the pair and not from a general loss of width.
    EXPECT_DOUBLE_EQ(context.textWidth("HH"), 2 * context.textWidth("H"));
}

TEST_F(GraphicsContextTest, DrawingStaysInsideItsBuffer)
{
    ASSERT_TRUE(context.selectFont(Sans, 48, 0));
    for (auto [x, y] : {std::pair{-30.0, -30.0}, std::pair{380.0, 100.0}, std::pair{-1000.0, 50.0},
                        std::pair{150.0, 110.0}, std::pair{1e9, 1e9}}) {
        // At (-30, -30) the baseline is at -30 + 48 = 18, so the letters are cut at the top and
        // left. The other positions cross the right or bottom edge or lie far outside. Parts
        // inside the layer may be painted, so only the guards are checked.
        context.drawText("Wide WWW text", 0, x, y, White);
        EXPECT_TRUE(layer->guardsIntact()) << x << "," << y;
    }
    // A layer that was never configured gives nothing to draw into.
    vzve9::lcd_select_layer(1);
    // Attaching replaces the former target even when the selected layer offers none. Layer 0,
    // which is the one cleared and inspected below, must therefore stay black.
    context.attachToLayer();
    layer->fill(0);
    context.drawText("Hello", 0, 10, 10, White);
    EXPECT_TRUE(layer->painted().empty());
}

TEST_F(GraphicsContextTest, OwnBuffersDrawLikeTheLayer)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const auto onLayer = drawn("Own 42", 0, 5, 5);
    // A row holds 300 bytes of pixels and 8 of padding, so a drawing that took the width for the
    // stride would slant and run into the padding.
    constexpr int Width = 100, Height = 40, Stride = Width * 3 + 8;
    std::vector<std::uint8_t> own(Stride * Height, 0);
    // The first pointer is the start of the memory, the second the start of row zero. They
    // coincide when the rows run downwards from the start.
    context.attachToBuffer(own.data(), own.data(), Width, Height, Stride);
    context.drawText("Own 42", 0, 5, 5, White);
    std::set<std::pair<int, int>> painted;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const std::uint8_t* p = own.data() + y * Stride + x * 3;
            if (p[0] || p[1] || p[2])
                painted.insert({x, y});
        }
        // The padding at the end of each row stays untouched.
        for (int pad = Width * 3; pad < Stride; ++pad)
            EXPECT_EQ(own[y * Stride + pad], 0);
    }
    // The sets can only be equal because the text fits into 100 by 40 pixels; a longer one would
    // be cut here but not on the wider layer.
    EXPECT_EQ(painted, onLayer);
    context.attachToBuffer(nullptr, nullptr, Width, Height, Stride);
    // There is no result to compare: the call just has to return without touching the null buffer.
    context.drawText("Own 42", 0, 5, 5, White);
}

TEST_F(GraphicsContextTest, ColoursAreWrittenBlueFirst)
{
    ASSERT_TRUE(context.selectFont(Sans, 40, 0));
    layer->fill(0);
    // The three channels differ, so a swapped order would read back as another value, such as
    // 0x563412, and match nothing.
    context.drawText("I", 0, 10, 10, 0x123456);
    // The stem of the I is fully covered somewhere.
    bool solid = false;
    // Pixels on the glyph's edge are blended with the background, so a single exact match is
    // enough.
    for (const auto& p : layer->painted())
        solid = solid || layer->pixel(p.first, p.second) == 0x123456;
    EXPECT_TRUE(solid);
}

// DejaVu Sans at 20 pixels drawn into layer 0, against a crop kept beside the tests.
TEST_F(GraphicsContextTest, DejaVuSansAt20PixelsMatchesItsGoldenCrop)
{
    const std::string golden = std::string(VZVE9_TEST_DATA) + "/dejavusans20.png";
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    layer->fill(0x000000);
    context.drawText("Hello, ZVE9 0123 AVg", 0, 4, 4, White);
    // The bytes spell the umlauts Ä, Ö and Ü and the euro sign, which brings two- and three-byte
    // sequences into the picture. With baselines at 4 + 20 = 24 and 30 + 20 = 50, both lines stand
    // inside the 56 rows of the crop.
    context.drawText("\xC3\x84\xC3\x96\xC3\x9C \xE2\x82\xAC 42.5%", 0, 4, 30, 0xFFC020);
    pngcrop::Crop crop;
    crop.width = 240;
    crop.height = 56;
    for (int y = 0; y < crop.height; ++y) {
        for (int x = 0; x < crop.width; ++x)
            crop.pixels.push_back(layer->pixel(x, y));
    }
    // With this variable set, the crop just drawn replaces the golden file and is then read back,
    // so such a run compares the drawing with itself.
    if (std::getenv("VZVE9_WRITE_GOLDEN")) {
        ASSERT_TRUE(pngcrop::write(golden, crop));
    }
    const auto expected = pngcrop::read(golden);
    ASSERT_TRUE(expected) << golden;
    const pngcrop::Match match = pngcrop::compare(*expected, crop, 24);
    EXPECT_EQ(match.pixels, crop.pixels.size());
    // Of the 240 * 56 = 13440 pixels, 67 may differ, which leaves room for small differences in
    // rasterising.
    EXPECT_GE(match.fraction(), 0.995) << "worst channel difference " << match.worst;
}

}   // namespace

namespace {

TEST(Utf8CodePoints, OverLongFormsTruncatedSequencesAndBadLeads)
{
    // Over-long forms are decoded by their bits alone: C1 81 gives (1 << 6) | 1 = 0x41. For a
    // broken sequence the advance counts the bytes accepted before the break. In E2 E2 82 AC that
    // is 1, so the cursor rests on the second lead, where a complete character begins.
    struct Case
    {
        const char* what;
        const char* bytes;
        std::uint32_t codePoint;
        std::ptrdiff_t advance;
    } cases[] = {
        // The rules take over-long forms at their value.
        {"over-long two bytes", "\xC1\x81", 0x41, 2},
        {"over-long three bytes", "\xE0\x81\x81", 0x41, 3},
        {"over-long four bytes", "\xF0\x80\x81\x81", 0x41, 4},
        {"over-long zero ends the text", "\xC0\x80" "A", 0, 2},
        {"a surrogate", "\xED\xA0\x80", 0xD800, 3},
        {"past the last plane", "\xF4\x90\x80\x80", 0x110000, 4},
        {"the largest four-byte form", "\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
        // Cut by the end of the text: the cursor stops at the terminating zero.
        {"two-byte lead at the end", "\xC3", 0, 1},
        {"three-byte lead at the end", "\xE2", 0, 1},
        {"three bytes cut after one", "\xE2\x82", 0, 2},
        {"four-byte lead at the end", "\xF0", 0, 1},
        {"four bytes cut after two", "\xF0\x9F", 0, 2},
        {"a lead where a continuation is due", "\xE2\xE2\x82\xAC", 0, 1},
        {"ASCII where a continuation is due", "\xF0\x9F" "A", 0, 2},
        {"lead of six", "\xFC\x80\x80\x80\x80\x80", 0, 1},
        {"0xFE", "\xFE", 0, 1},
        {"0xFF", "\xFF", 0, 1},
        {"last ASCII", "\x7F", 0x7F, 1},
        {"last continuation value", "\xDF\xBF", 0x7FF, 2},
    };
    for (const Case& c : cases) {
        const char* cursor = c.bytes;
        EXPECT_EQ(vzve9::nextUtf8CodePoint(cursor), c.codePoint) << c.what;
        EXPECT_EQ(cursor - c.bytes, c.advance) << c.what;
    }
}

// Code points beyond the first plane share no cache slot with the first plane's glyphs:
// a character the face lacks neither borrows a glyph nor hides one.
TEST_F(GraphicsContextTest, CharactersBeyondTheFirstPlaneKeepTheirOwnGlyphs)
{
    // U+10041 and U+10058 are not in DejaVu Sans; U+1F600 is.
    const char* const absentA = "\xF0\x90\x81\x81";
    // U+10058 has the low 16 bits 0x0058, those of 'X', just as U+10041 shares 0x0041 with 'A'. A
    // cache keyed by 16 bits would confuse each pair.
    const char* const absentX = "\xF0\x90\x81\x98";
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const double a = context.textWidth("A");
    ASSERT_GT(a, 0);
    // The A was measured just before, so its glyph is already cached when the absent character is
    // looked up.
    EXPECT_EQ(context.textWidth(absentA), 0.0);
    EXPECT_TRUE(drawn(absentA, 0, 10, 10).empty());
    // Asked first, in a font whose cache is still empty.
    ASSERT_TRUE(context.selectFont(Sans, 21, 0));
    EXPECT_EQ(context.textWidth(absentA), 0.0);
    EXPECT_GT(context.textWidth("A"), 0);
    EXPECT_FALSE(drawn("A", 0, 10, 10).empty());
    // The capital height that centres vertically is the X's own.
    ASSERT_TRUE(context.selectFont(Sans, 22, 0));
    const double a22 = context.textWidth("A");
    // Drawn before any X at this size: if its missing glyph were stored in the X's place, the
    // capital height used below would be wrong.
    EXPECT_TRUE(drawn(absentX, 0, 10, 10).empty());
    const auto capital = drawn("X", 0, 10, 40);
    ASSERT_FALSE(capital.empty());
    const int half = (bottommost(capital) - topmost(capital) + 1) / 2;
    const auto top = drawn("H", 0, 10, 40);
    std::set<std::pair<int, int>> raised;
    for (const auto& p : top)
        raised.insert({p.first, p.second - half});
    // The capital height of the X is used for centring whatever the text is, so the H has to rise
    // by half the X's height.
    EXPECT_EQ(drawn("H", vzve9::AlignMiddle, 10, 40), raised);

    // A glyph of the plane draws, and measures the same every time, without touching A.
    const char* const smile = "\xF0\x9F\x98\x80";
    const double width = context.textWidth(smile);
    EXPECT_GT(width, 0);
    const auto once = drawn(smile, 0, 10, 10);
    EXPECT_FALSE(once.empty());
    EXPECT_EQ(drawn(smile, 0, 10, 10), once);
    EXPECT_DOUBLE_EQ(context.textWidth("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"), 2 * width);
    EXPECT_DOUBLE_EQ(context.textWidth("A"), a22);
    // The width taken before the smile was ever used still holds, and a character of the higher
    // plane between two letters adds exactly its own advance.
    EXPECT_DOUBLE_EQ(context.textWidth("A\xF0\x9F\x98\x80" "A"), 2 * a22 + width);
    // The last code point, and those past the last plane, have no glyph: skipped without advance.
    for (const char* beyond : {"A\xF4\x90\x80\x80" "B", "A\xF7\xBF\xBF\xBF" "B", "A\xF4\x8F\xBF\xBF" "B"})
        EXPECT_EQ(drawn(beyond, 0, 10, 10), drawn("AB", 0, 10, 10)) << beyond;
}

// More faces than the engine keeps open and more sizes than it keeps caches for: faces closed
// on the way are opened again, glyphs of dropped caches rendered again, each font drawing as
// it did the first time.
TEST_F(GraphicsContextTest, FortyFacesAndFortySizesDrawAsTheyDidFirst)
{
    const auto sans = fonts.faceMemory(Sans);
    ASSERT_TRUE(sans);
    std::vector<int> indices;
    for (int i = 0; i < 40; ++i) {
        // All 40 entries point at the same bytes but have their own index. They count as separate
        // fonts and yet must draw alike, so one reference serves for all.
        fonts.addFont("Sans copy " + std::to_string(i), sans->start, sans->length);
        indices.push_back(fonts.fontIndex("Sans copy " + std::to_string(i)));
        ASSERT_GE(indices.back(), 0);
    }
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const auto reference = drawn("Ag", 0, 10, 10);
    ASSERT_FALSE(reference.empty());
    // The first round opens more faces than are kept; the second returns to the early ones after
    // they have been closed.
    for (int round = 0; round < 2; ++round) {
        for (int index : indices) {
            ASSERT_TRUE(context.selectFont(index, 20, 0)) << index;
            EXPECT_EQ(drawn("Ag", 0, 10, 10), reference) << index;
        }
    }
    // A face FreeType refuses while the engine is full unloads; the fonts before it open again.
    const texttest::Bytes junk(2048, 0x33);
    fonts.addFont("junk", place(0x900000, junk), static_cast<std::uint32_t>(junk.size()));
    EXPECT_FALSE(context.selectFont(fonts.fontIndex("junk"), 20, 0));
    EXPECT_TRUE(drawn("Ag", 0, 10, 10).empty());
    ASSERT_TRUE(context.selectFont(indices.front(), 20, 0));
    EXPECT_EQ(drawn("Ag", 0, 10, 10), reference);
    std::vector<std::set<std::pair<int, int>>> bySize;
    for (int size = 8; size < 48; ++size) {
        ASSERT_TRUE(context.selectFont(Sans, size, 0));
        bySize.push_back(drawn("Ag", 0, 10, 10));
    }
    // The same order again, so each size comes back after 39 others. The sizes 8 to 47 map to the
    // entries 0 to 39.
    for (int size = 8; size < 48; ++size) {
        ASSERT_TRUE(context.selectFont(Sans, size, 0));
        EXPECT_EQ(drawn("Ag", 0, 10, 10), bySize[std::size_t(size - 8)]) << size;
    }
}

TEST_F(GraphicsContextTest, PositionsNoBufferHoldsDrawNothing)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const auto before = drawn("Ag", 0, 10, 10);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In C++, converting a double that is NaN or out of range to int is undefined, so these must
    // be turned away before the conversion. -2147483600 does fit, but lies only 48 above the
    // smallest 32-bit value, which leaves little room for subtracting an alignment shift.
    for (auto [x, y] : {std::pair{nan, 10.0}, std::pair{10.0, nan}, std::pair{inf, 10.0}, std::pair{-inf, 10.0},
                        std::pair{10.0, -inf}, std::pair{1e300, 1e300}, std::pair{-1e300, 10.0},
                        std::pair{2.2e9, 10.0}, std::pair{10.0, -2.2e9}, std::pair{-2147483600.0, -2147483600.0}}) {
        for (std::uint8_t flags : {0x00, 0x05, 0x02}) {
            EXPECT_TRUE(drawn("Ag", flags, x, y).empty()) << x << "," << y << " flags " << int(flags);
            EXPECT_TRUE(layer->guardsIntact());
        }
    }
    // The refused positions must not disturb the font or its cached glyphs.
    EXPECT_EQ(drawn("Ag", 0, 10, 10), before);
}

TEST_F(GraphicsContextTest, BitsAboveTheAlignmentAreIgnored)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    // Only the low four bits count, read as two pairs. 0xFE has 2 in the lower pair, which aligns
    // right, and 0xC in the upper one, which is not 4 and so centres nothing: it equals 0x02. 0x07
    // has 3 below, which acts as 0, and 4 above: it equals 0x04.
    for (auto [flags, plain] : {std::pair<std::uint8_t, std::uint8_t>{0xF0, 0x00}, {0xF5, 0x05}, {0x13, 0x00},
                                {0x07, 0x04}, {0xFE, 0x02}, {0x8C, 0x00}})
        EXPECT_EQ(drawn("Hello", flags, 200, 40), drawn("Hello", plain, 200, 40)) << int(flags);
}

// Rows of an odd-width 24-bit layer are padded to whole words: text lands on the same pixels
// as on a layer without padding.
TEST_F(GraphicsContextTest, PaddedLayerRowsDrawLikeUnpaddedOnes)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const auto unpadded = drawn("Padded rows", 0, 5, 5);
    // With three bytes per pixel the rows take 1203, 1206 and 1209 bytes and are padded to 1204,
    // 1208 and 1212, so the padding is one, two and three bytes.
    for (std::uint16_t width : {401, 402, 403}) {
        layer.reset();
        layer.emplace(0, width, 120);
        vzve9::lcd_select_layer(0);
        // The context was attached to the layer destroyed above, so it has to be attached anew
        // before drawing.
        context.attachToLayer();
        EXPECT_EQ(drawn("Padded rows", 0, 5, 5), unpadded) << width;
        EXPECT_TRUE(layer->guardsIntact()) << width;
    }
}

TEST_F(GraphicsContextTest, BuffersWithRowZeroAtTheEnd)
{
    ASSERT_TRUE(context.selectFont(Sans, 20, 0));
    const auto onLayer = drawn("Up 42", 0, 5, 5);
    constexpr int Width = 100, Height = 40, Stride = Width * 3;
    std::vector<std::uint8_t> own(Stride * Height, 0);
    // Row zero starts at byte 39 * 300 = 11700, and the negative stride leads from there back to
    // row 39 at the start of the memory.
    std::uint8_t* rowZero = own.data() + (Height - 1) * Stride;
    context.attachToBuffer(own.data(), rowZero, Width, Height, -Stride);
    context.drawText("Up 42", 0, 5, 5, White);
    std::set<std::pair<int, int>> painted;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const std::uint8_t* p = rowZero - y * Stride + x * 3;
            if (p[0] || p[1] || p[2])
                painted.insert({x, y});
        }
    }
    EXPECT_EQ(painted, onLayer);
    // Empty buffers draw nothing.
    for (auto [w, h] : {std::pair{0, 40}, std::pair{100, 0}}) {
        // Cleared in each pass because the drawing before the loop left its pixels here, and the
        // check looks for any byte that is not zero.
        std::fill(own.begin(), own.end(), 0);
        context.attachToBuffer(own.data(), own.data(), std::uint16_t(w), std::uint16_t(h), Stride);
        context.drawText("Up 42", 0, 5, 5, White);
        EXPECT_TRUE(std::all_of(own.begin(), own.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

}   // namespace
