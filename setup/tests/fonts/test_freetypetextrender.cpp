// The engine's drawing entry: a text drawn in a registered face into a lent 24-bit buffer,
// and the box its glyphs cover.
#include "fonts/setup_freetypetextengine.h"

#include "fonts/test_flatglyphfont.h"
#include "fonts/test_fontconfigscope.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <agg_rendering_buffer.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Draws texts through a FreeTypeTextEngine into small in-memory images and checks the returned
// boxes against the pixels that changed. A Target lends its bytes to the engine as a rendering
// buffer; the fixture's draw attaches it for one call and detaches it, after which the tests look
// at ink, guards or the whole buffer. Expected values come from the engine's own glyphs, advances,
// kerning and widths or from a second drawing, so there are no reference images. The last tests
// bring engines of their own and use drawWith and sameDrawing to compare a repeated drawing with
// an earlier one, down to the pixels.
const std::string DejaVuSansPath = DejaVuFolder + "/DejaVuSans.ttf";
// Ends up as 255 in the third byte of a pixel with 0 in the first two, since a pixel is stored
// blue, green, red; blendedPixels relies on that order.
constexpr std::uint32_t Red = 0xFF0000;

// A 24-bit buffer with guard bytes around its rows.
class Target
{
public:
    // Zero bytes in front of the first row and behind the last one. A stray write is noticed if it
    // lands within this distance and is not itself zero.
    static constexpr std::size_t Guard = 256;

    // Rows are padded to a multiple of four bytes: a width of 50 needs 150, and (150 + 3) / 4 * 4
    // gives 152.
    Target(unsigned width, unsigned height)
        : m_width(width), m_height(height), m_stride((width * 3 + 3) / 4 * 4),
          m_bytes(Guard * 2 + std::size_t{m_stride} * height, 0)
    {
        // The positive stride makes the first row in memory the top one, which is what at()
        // assumes. The buffer points into m_bytes and owns nothing.
        m_buffer.attach(m_bytes.data() + Guard, width, height, static_cast<int>(m_stride));
    }

    // The engine writes through this, so the Target has to live as long as it stays attached.
    agg::rendering_buffer& buffer() { return m_buffer; }
    // There is no range check. In a target 40 wide the stride is 120, so pixel (2, 1) starts at
    // byte 256 + 120 + 6 = 382.
    const std::uint8_t* at(unsigned x, unsigned y) const { return m_bytes.data() + Guard + std::size_t{y} * m_stride + x * 3; }

    bool guardsUntouched() const
    {
        // One loop walks both guards, the rear one from the last byte backwards. The padding at
        // the end of the rows is not looked at.
        for (std::size_t i = 0; i < Guard; ++i) {
            if (m_bytes[i] != 0 || m_bytes[m_bytes.size() - 1 - i] != 0)
                return false;
        }
        return true;
    }

    // The smallest box holding every pixel that is not black; empty when there is none.
    TextBox inkBox() const
    {
        // The limits start inverted so that the first inked pixel replaces all four. They do not
        // get out of here: for an all-black image the flag selects the default box.
        TextBox box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        bool any = false;
        for (unsigned y = 0; y < m_height; ++y) {
            for (unsigned x = 0; x < m_width; ++x) {
                const std::uint8_t* p = at(x, y);
                if ((p[0] | p[1] | p[2]) == 0)
                    continue;
                any = true;
                // Right and bottom are exclusive: a single inked pixel at (3, 4) gives left 3, top
                // 4, right 4, bottom 5.
                box = {std::min(box.left, int(x)), std::min(box.top, int(y)), std::max(box.right, int(x) + 1),
                       std::max(box.bottom, int(y) + 1)};
            }
        }
        return any ? box : TextBox{};
    }

    // Pixels that are neither black nor the full red of the texts.
    int blendedPixels() const
    {
        int count = 0;
        for (unsigned y = 0; y < m_height; ++y) {
            for (unsigned x = 0; x < m_width; ++x) {
                const std::uint8_t* p = at(x, y);
                const bool black = (p[0] | p[1] | p[2]) == 0;
                const bool red = p[0] == 0 && p[1] == 0 && p[2] == 255;
                // An edge pixel such as 0, 0, 128 counts, being partly covered by the text colour.
                count += black || red ? 0 : 1;
            }
        }
        return count;
    }

    // Compares every byte, guards and padding included, but not the dimensions, so it is meant for
    // targets made with the same width and height.
    bool operator==(const Target& other) const { return m_bytes == other.m_bytes; }

private:
    unsigned m_width;
    unsigned m_height;
    unsigned m_stride;
    // Has to stay below m_stride: members are initialised in the order of their declaration, and
    // the size of this one is computed from the stride.
    std::vector<std::uint8_t> m_bytes;
    agg::rendering_buffer m_buffer;
};

// Registers one face for each test. The framework builds a new fixture per test, so a changed
// anti-alias switch or font selection does not reach the next one.
class FreeTypeTextRender : public ::testing::Test
{
protected:
    FreeTypeTextRender() : m_bytes(testsupport::readFile(DejaVuSansPath))
    {
        m_index = m_engine.addFont("DejaVu Sans", reinterpret_cast<const std::uint8_t*>(m_bytes.data()),
                                   static_cast<std::int32_t>(m_bytes.size()));
    }

    // The buffer is detached before returning, so that the engine is not left attached to a target
    // that goes out of scope in the calling test.
    TextBox draw(Target& target, std::string_view text, int x, int y, int height = 20)
    {
        m_engine.attachBuffer(target.buffer());
        const TextBox box = m_engine.drawText(m_index, text, height, x, y, Red, 0);
        m_engine.detachBuffer();
        return box;
    }

    // The engine is given a pointer to these bytes. Declared before it, they are destroyed after
    // it.
    std::string m_bytes;
    FreeTypeTextEngine m_engine;
    int m_index = -1;
};

TEST_F(FreeTypeTextRender, TheBoxHoldsTheInkBelowTheTopOfTheLine)
{
    Target target(120, 50);
    const TextBox box = draw(target, "Hello", 10, 20);
    const TextBox ink = target.inkBox();
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(box.left, ink.left);
    EXPECT_LE(box.top, ink.top);
    EXPECT_GE(box.right, ink.right);
    EXPECT_GE(box.bottom, ink.bottom);
    // A letter's first column need not sit exactly on the pen, hence the three pixels of play to
    // either side.
    EXPECT_NEAR(box.left, 10, 3);
    // The given y is the top of the line. Were it taken as the baseline, the letters would stand
    // above 20 and this would fail.
    EXPECT_GE(box.top, 20);
    // The baseline lies one pixel height below the top: nothing of "Hello" reaches below it.
    EXPECT_LE(box.bottom, 20 + 20 + 1);
    EXPECT_TRUE(target.guardsUntouched());
}

TEST_F(FreeTypeTextRender, NothingToDrawGivesTheEmptyBox)
{
    Target target(60, 30);
    EXPECT_EQ(draw(target, "", 5, 5), TextBox{});
    // Spaces advance the pen but cover no pixel, so they give no box either.
    EXPECT_EQ(draw(target, "   ", 5, 5), TextBox{});
    // The refused calls go straight to the engine because draw has no way to pass another font
    // index or another last argument.
    m_engine.attachBuffer(target.buffer());
    // The fixture registers a single font, so the next index is already past the end.
    EXPECT_EQ(m_engine.drawText(m_index + 1, "Hello", 20, 5, 5, Red, 0), TextBox{});
    EXPECT_EQ(m_engine.drawText(-1, "Hello", 20, 5, 5, Red, 0), TextBox{});
    EXPECT_EQ(m_engine.drawText(m_index, "Hello", 20, 5, 5, Red, 99), TextBox{});
    m_engine.detachBuffer();
    // All five calls went to the same target, so one look at the end covers them.
    EXPECT_EQ(target.inkBox(), TextBox{});
}

TEST_F(FreeTypeTextRender, LeadingSpacesMoveThePenButNotTheBox)
{
    Target plain(120, 40);
    Target spaced(120, 40);
    const TextBox a = draw(plain, "H", 10, 5);
    const TextBox b = draw(spaced, "  H", 10, 5);
    // Glyphs are taken from the current selection, so the height has to be the 20 that draw used,
    // or the advance would belong to another size.
    m_engine.selectFont(m_index, 20, 0);
    const int space = static_cast<int>(m_engine.glyph(U' ')->advance_x);
    // Each space shifts the letter by one advance. Were the spaces part of the box, its left edge
    // would stay at the start of the text instead of moving.
    EXPECT_EQ(b.left, a.left + 2 * space);
    EXPECT_EQ(b.right, a.right + 2 * space);
    EXPECT_EQ(b.top, a.top);
}

TEST_F(FreeTypeTextRender, TheTextEndsAtANulOrAMalformedSequence)
{
    Target whole(120, 40);
    const TextBox hi = draw(whole, "Hi", 10, 5);
    // 0xFF cannot occur in UTF-8, and E2 82 begins a three-byte sequence that lacks its last byte.
    // The text with the NUL needs its length of 8 spelled out, since a string_view made from the
    // bare literal would already stop at the NUL.
    for (const std::string_view text :
         {std::string_view("Hi\xFFThere"), std::string_view("Hi\0There", 8), std::string_view("Hi\xE2\x82")}) {
        Target cut(120, 40);
        EXPECT_EQ(draw(cut, text, 10, 5), hi);
        // Comparing whole buffers also rules out a substitute glyph drawn in place of the bad
        // bytes.
        EXPECT_TRUE(cut == whole);
    }
}

TEST_F(FreeTypeTextRender, AliasedTextHasOnlyTheFullColour)
{
    for (const bool antiAlias : {true, false}) {
        Target target(120, 40);
        m_engine.setAntiAlias(antiAlias);
        draw(target, "Sample", 4, 5);
        // A blank image has no blended pixels and would pass the aliased round without showing
        // anything.
        ASSERT_FALSE(target.inkBox().empty());
        // Works both ways: the smooth round must have blended pixels and the aliased round must
        // have none.
        EXPECT_EQ(target.blendedPixels() > 0, antiAlias);
    }
}

TEST_F(FreeTypeTextRender, TextBeyondTheEdgesIsClippedWhileItsBoxReachesOut)
{
    // The first two positions cross an edge of the 40 by 30 target and the third starts beyond it.
    // The rest sit at the ends of int, where adding the text's width to x or the height of 20 to y
    // no longer fits: INT_MAX + 20, for example.
    struct Case
    {
        int x;
        int y;
    } cases[] = {{30, 5}, {-15, -12}, {50, 30}, {INT_MAX - 10, 0}, {INT_MIN, INT_MIN}, {0, INT_MAX}};
    for (const Case& c : cases) {
        Target target(40, 30);
        const TextBox box = draw(target, "Wide text", c.x, c.y);
        EXPECT_TRUE(target.guardsUntouched()) << c.x << "," << c.y;
        // The box describes the text and not its visible part, so it is expected even where no
        // pixel falls inside the target.
        EXPECT_FALSE(box.empty()) << c.x << "," << c.y;
    }
    Target target(40, 30);
    // The last column that can be drawn is 39, so a right edge above 40 shows that the box was not
    // cut to the buffer.
    EXPECT_GT(draw(target, "Wide text", 30, 5).right, 40);

    // Without a buffer: boxed, not drawn.
    EXPECT_FALSE(m_engine.drawText(m_index, "Hello", 20, 0, 0, Red, 0).empty());
    // Huge heights are refused by the selection.
    EXPECT_EQ(m_engine.drawText(m_index, "Hello", 70000, 0, 0, Red, 0), TextBox{});
}

TEST_F(FreeTypeTextRender, PlacesGlyphsAtWholePixelsSoAMovedTextMovesItsPixels)
{
    Target first(120, 40);
    Target second(120, 40);
    const TextBox a = draw(first, "Move", 10, 5);
    const TextBox b = draw(second, "Move", 13, 7);
    EXPECT_EQ(b.left, a.left + 3);
    EXPECT_EQ(b.top, a.top + 2);
    // The bounds keep the shifted pixel inside the second target: x stops at 116 and y at 37.
    // Comparing the third byte is enough, as the text colour has nothing in the other two.
    for (unsigned y = 0; y + 2 < 40; ++y) {
        for (unsigned x = 0; x + 3 < 120; ++x) {
            ASSERT_EQ(first.at(x, y)[2], second.at(x + 3, y + 2)[2]) << x << "," << y;
        }
    }
}

// The box from the glyphs' bounds: each glyph at the pen, which starts at y plus the pixel
// height and moves by each pair's kerning and each glyph's advance.
TEST_F(FreeTypeTextRender, TheBoxFollowsTheGlyphBoundsAtTheKernedPens)
{
    struct Case
    {
        std::u32string text;
        int x;
        int y;
    } cases[] = {{U"H", 10, 5}, {U"AV", 3, 4}, {U"AVA", 2, 0}, {U"To.", 7, -3}, {U"LT", -4, 2}};
    for (const Case& c : cases) {
        std::string utf8;
        ASSERT_TRUE(m_engine.selectFont(m_index, 20, 0));
        // Worked out from the engine's own glyphs, bounds, kerning and advances.
        TextBox expected;
        double penX = c.x;
        // The pen starts on the baseline: y 5 with a pixel height of 20 gives 25. The cast puts it
        // on a whole pixel.
        double penY = static_cast<int>(c.y + m_engine.heightPx());
        // Starts a new chain of pairs, so that the first letter is not kerned against one from the
        // case before.
        m_engine.resetKerning();
        for (const char32_t codePoint : c.text) {
            // Holds for ASCII only, where a code point is its own single UTF-8 byte. A case with
            // any other character would need real encoding here.
            utf8 += static_cast<char>(codePoint);
            const agg::glyph_cache* glyph = m_engine.glyph(codePoint);
            ASSERT_NE(glyph, nullptr);
            // Runs after the glyph lookup and before the position is taken, so that the kerning of
            // a pair shifts its second glyph too and not just the ones behind it.
            m_engine.addKerning(penX, penY);
            const double drawX = penX;
            const double drawY = penY;
            const agg::rect_i& b = glyph->bounds;
            // Rounds outwards, down for left and top and up for right and bottom: bounds 1 to 9
            // with the pen at 12.5 give 13 to 22.
            const TextBox glyphBox{b.x1 + static_cast<int>(std::floor(drawX)), b.y1 + static_cast<int>(std::floor(drawY)),
                                   b.x2 + static_cast<int>(std::ceil(drawX)), b.y2 + static_cast<int>(std::ceil(drawY))};
            // The first glyph replaces the default box. Merged with it, the edges of that box
            // would count as part of the text.
            expected = expected.empty() ? glyphBox
                                        : TextBox{std::min(expected.left, glyphBox.left), std::min(expected.top, glyphBox.top),
                                                  std::max(expected.right, glyphBox.right),
                                                  std::max(expected.bottom, glyphBox.bottom)};
            penX += glyph->advance_x;
            penY += glyph->advance_y;
        }
        Target target(80, 40);
        EXPECT_EQ(draw(target, utf8, c.x, c.y), expected) << utf8;
        const TextBox ink = target.inkBox();
        EXPECT_FALSE(ink.empty()) << utf8;
    }
}

// A kerned text is drawn where it is measured: its ink ends within the width textWidth gives,
// and it is the same pixels as its first glyph and the rest drawn apart, the rest at the pen
// the measured widths put it (each kerning moves the pen for every glyph after it).
TEST_F(FreeTypeTextRender, KernedTextCoversTheWidthItMeasures)
{
    constexpr int Height = 24;
    constexpr int X = 10;
    for (const std::string text : {"Te", "AV", "To", "Text", "AVAVA"}) {
        SCOPED_TRACE(text);
        // textWidth takes no font or height and measures with the current selection.
        ASSERT_TRUE(m_engine.selectFont(m_index, Height, 0));
        const std::string first = text.substr(0, 1);
        const std::string rest = text.substr(1);
        const double width = m_engine.textWidth(text);
        // What remains is the first letter's advance plus the kerning of the first pair. With
        // advances of 15 and 15 and a kerning of -2, the width is 28 and the rest starts at 28 -
        // 15 = 13, not at 15.
        const double restAt = width - m_engine.textWidth(rest);
        ASSERT_NE(restAt, m_engine.textWidth(first)) << "the pair is kerned";
        // drawText takes whole pixel positions, so a fractional start could not be reproduced by
        // the separate drawing below.
        ASSERT_EQ(restAt, std::round(restAt)) << "hinted advances and kerning are whole pixels";

        Target whole(160, 40);
        const TextBox box = draw(whole, text, X, 4, Height);
        const TextBox ink = whole.inkBox();
        ASSERT_FALSE(ink.empty());
        EXPECT_LE(ink.right, X + static_cast<int>(std::ceil(width)) + 1) << "ink " << ink.left << ".." << ink.right;
        EXPECT_LE(box.right, X + static_cast<int>(std::ceil(width)) + 1);

        Target apart(160, 40);
        draw(apart, first, X, 4, Height);
        // Goes into the same target without clearing it, so the two parts add up to one picture.
        draw(apart, rest, X + static_cast<int>(restAt), 4, Height);
        EXPECT_TRUE(whole == apart) << "the glyphs after the first kerned pair lie where the measure puts them";
    }
}

// Found by fuzzing: a glyph whose outline covers no pixel kept the empty bounds of its coverage,
// which overflowed when the glyph was moved to its pen.
TEST(FreeTypeTextRenderHostile, AnOutlineCoveringNoPixelDrawsNothingAndTheTextGoesOn)
{
    // Kept in a local declared before the engine, which gets a pointer to its bytes.
    const std::string font = fonttest::flatGlyphFont();
    FreeTypeTextEngine engine;
    const int index = engine.addFont("flat", reinterpret_cast<const std::uint8_t*>(font.data()),
                                     static_cast<std::int32_t>(font.size()));
    ASSERT_TRUE(engine.selectFont(index, 20, 0));
    const agg::glyph_cache* flat = engine.glyph('A');
    ASSERT_NE(flat, nullptr);
    // Makes sure that the glyph is the intended case: an outline that has data, not a glyph
    // without any.
    ASSERT_EQ(flat->data_type, agg::glyph_data_outline);
    ASSERT_GT(flat->data_size, 0u);
    const int advance = static_cast<int>(flat->advance_x);

    for (const bool antiAlias : {true, false}) {
        engine.setAntiAlias(antiAlias);
        // Twice: drawn from the outline's new coverage, then from the kept one.
        for (int pass = 0; pass < 2; ++pass) {
            Target alone(60, 40);
            engine.attachBuffer(alone.buffer());
            const TextBox none = engine.drawText(index, "A", 20, 5, 5, Red, 0);
            engine.detachBuffer();
            EXPECT_EQ(alone.inkBox(), TextBox{});
            EXPECT_TRUE(none.empty());

            Target after(60, 40);
            Target square(60, 40);
            engine.attachBuffer(after.buffer());
            // The flat glyph still moves the pen, so B has to land exactly where the drawing of B
            // alone puts it, at 5 + advance.
            const TextBox both = engine.drawText(index, "AB", 20, 5, 5, Red, 0);
            engine.attachBuffer(square.buffer());
            const TextBox moved = engine.drawText(index, "B", 20, 5 + advance, 5, Red, 0);
            engine.detachBuffer();
            EXPECT_FALSE(square.inkBox().empty());
            EXPECT_TRUE(after == square) << "aa " << antiAlias << ", pass " << pass;
            EXPECT_EQ(after.inkBox(), square.inkBox());
            // The flat glyph must not stretch the box of the text, so both boxes end with B.
            EXPECT_EQ(both.right, moved.right);
            EXPECT_TRUE(after.guardsUntouched());
        }
    }
}

// What one text drawn by an engine gave: its pixels, its box and its measured width.
struct Drawn
{
    Target target;
    TextBox box;
    double width;
};

// Measures after drawing on purpose: textWidth works with the font and height that drawText has
// just selected. Position and target size are fixed, so that any two results can be compared.
Drawn drawWith(FreeTypeTextEngine& engine, int index, std::string_view text, int height)
{
    Drawn drawn{Target(160, 70), {}, 0.0};
    engine.attachBuffer(drawn.target.buffer());
    drawn.box = engine.drawText(index, text, height, 6, 4, Red, 0);
    engine.detachBuffer();
    drawn.width = engine.textWidth(text);
    return drawn;
}

// The widths are compared exactly, without a tolerance: the same glyph values added in the same
// order give the same double.
bool sameDrawing(const Drawn& a, const Drawn& b)
{
    return a.target == b.target && a.box == b.box && a.width == b.width;
}

// A character past U+FFFF and the first-plane one with the same low 16 bits draw and measure
// as each does in an engine of its own, whichever of the two comes first.
TEST_F(FreeTypeTextRender, CharactersBeyondTheFirstPlaneKeepTheirOwnGlyphs)
{
    // The first row decodes to U+10041, and 0x10041 & 0xFFFF is 0x41, the letter A. Glyphs kept
    // under 16 bits of the code point would be handed out for the wrong character.
    struct Case
    {
        std::string_view wide;
        std::string_view twin;
        const char* why;
    } cases[] = {
        {"\xF0\x90\x81\x81", "A", "U+10041, which the face lacks, and A"},
        {"\xF0\xA0\x81\x81", "A", "U+20041, which the face lacks, and A"},
        {"\xF0\x90\x8C\x80", "\xCC\x80", "U+10300 and U+0300, both in the face"},
        {"\xF0\x9D\x96\xA0", "\xED\x96\xA0", "U+1D5A0, in the face, and U+D5A0, not in it"},
    };
    for (const Case& c : cases) {
        // The x behind the character gives away a wrong advance even where the glyph itself shows
        // little.
        const std::string wideText = std::string("x") + std::string(c.wide) + "x";
        const std::string twinText = std::string("x") + std::string(c.twin) + "x";
        // These engines see just one text of the pair, so nothing kept for the other can affect
        // the reference drawings.
        FreeTypeTextEngine wideAlone;
        FreeTypeTextEngine twinAlone;
        ASSERT_EQ(wideAlone.addFont("DejaVu Sans", reinterpret_cast<const std::uint8_t*>(m_bytes.data()),
                                    static_cast<std::int32_t>(m_bytes.size())),
                  0);
        ASSERT_EQ(twinAlone.addFont("DejaVu Sans", reinterpret_cast<const std::uint8_t*>(m_bytes.data()),
                                    static_cast<std::int32_t>(m_bytes.size())),
                  0);
        const Drawn wide = drawWith(wideAlone, 0, wideText, 24);
        const Drawn twin = drawWith(twinAlone, 0, twinText, 24);
        ASSERT_FALSE(wide.target == twin.target) << c.why << ": the two look alike, the case shows nothing";

        for (const bool wideFirst : {false, true}) {
            FreeTypeTextEngine engine;
            engine.addFont("DejaVu Sans", reinterpret_cast<const std::uint8_t*>(m_bytes.data()),
                           static_cast<std::int32_t>(m_bytes.size()));
            // Twice each: drawn from glyphs taken anew, then from those kept.
            for (int pass = 0; pass < 2; ++pass) {
                const Drawn first = drawWith(engine, 0, wideFirst ? wideText : twinText, 24);
                const Drawn second = drawWith(engine, 0, wideFirst ? twinText : wideText, 24);
                EXPECT_TRUE(sameDrawing(first, wideFirst ? wide : twin))
                    << c.why << (wideFirst ? ", the wide one first" : ", the twin first") << ", pass " << pass;
                EXPECT_TRUE(sameDrawing(second, wideFirst ? twin : wide))
                    << c.why << (wideFirst ? ", the wide one first" : ", the twin first") << ", pass " << pass;
            }
        }
    }
}

// More faces than the font engine holds open and more sizes than the cache manager keeps glyph
// caches for: each text draws later as it did first, however many came in between.
TEST(FreeTypeTextRenderMany, FortyFacesAndFortySizesDrawAsTheyDidFirst)
{
    // Also serves as the number of sizes and of angles further down.
    constexpr int Faces = 40;
    const char* const files[] = {"DejaVuSans.ttf",       "DejaVuSerif.ttf",          "DejaVuSansMono.ttf",
                                 "DejaVuSans-Bold.ttf",  "DejaVuSerif-Italic.ttf",   "DejaVuSansCondensed.ttf",
                                 "DejaVuSans-Oblique.ttf", "DejaVuSerifCondensed.ttf"};
    // Filled completely before the first addFont, as a growing vector may move its strings while
    // the engine holds pointers to their data. Declared before the engine, so it also outlives it.
    std::vector<std::string> images;
    for (const char* file : files)
        images.push_back(testsupport::readFile(DejaVuFolder + "/" + file));
    FreeTypeTextEngine engine;
    for (int i = 0; i < Faces; ++i) {
        // Eight files serve forty registrations: face 8 is the first file again, under a name of
        // its own.
        const std::string& image = images[static_cast<std::size_t>(i) % images.size()];
        engine.addFont("face " + std::to_string(i), reinterpret_cast<const std::uint8_t*>(image.data()),
                       static_cast<std::int32_t>(image.size()));
    }
    const std::string text = "Gauge 42 \xF0\x9D\x96\xA0";

    const Drawn first = drawWith(engine, 0, text, 20);
    ASSERT_FALSE(first.target.inkBox().empty());
    std::vector<Drawn> faces;
    for (int i = 0; i < Faces; ++i)
        faces.push_back(drawWith(engine, i, text, 20 + i % 3));
    std::vector<Drawn> sizes;
    // Runs through the heights 8 to 47, stored at index height - 8.
    for (int height = 8; height < 8 + Faces; ++height)
        sizes.push_back(drawWith(engine, 0, text, height));
    // Rotated: a signature of its own for every angle.
    for (int angle = 1; angle <= Faces; ++angle) {
        engine.setTransform(agg::trans_affine_rotation(angle * 0.01));
        EXPECT_GT(engine.textWidth(text), 0.0) << angle;
    }
    // Back to the identity, as the drawings compared below were made without rotation.
    engine.setTransform(agg::trans_affine());

    EXPECT_TRUE(sameDrawing(drawWith(engine, 0, text, 20), first));
    // Goes backwards, so each face returns after a different sequence of faces than in the first
    // round.
    for (int i = Faces - 1; i >= 0; --i)
        EXPECT_TRUE(sameDrawing(drawWith(engine, i, text, 20 + i % 3), faces[static_cast<std::size_t>(i)]))
            << "face " << i;
    for (int height = 8; height < 8 + Faces; ++height)
        EXPECT_TRUE(sameDrawing(drawWith(engine, 0, text, height), sizes[static_cast<std::size_t>(height - 8)]))
            << "height " << height;
    EXPECT_TRUE(sameDrawing(drawWith(engine, 0, text, 20), first));
}

} // namespace
