/*
 * Checks how the text engine registers fonts, selects faces, measures strings and hands out glyph
 * outlines, using DejaVu files installed on the system. The fixture registers the sans face at
 * index 0 of a new engine. A typical test then selects a face, may set a transform, and measures
 * text, since before a successful selection widths are 0. Expected values come from the engine's
 * own earlier answers, a second engine, FreeType called directly, or figures fixed in the test.
 * The DejaVu bytes live in function-local statics, so pointers into them stay valid while the
 * tests run.
 */
#include "fonts/setup_freetypetextengine.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The metrics and kerning expected below belong to this particular font, so pointing the path at
// another one changes the numbers.
const std::string DejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The file is read on the first call and the same string is returned afterwards, so pointers taken
// from it stay valid from one test to the next.
const std::string& dejaVuSans()
{
    static const std::string bytes = testsupport::readFile(DejaVuSansPath);
    return bytes;
}

// The pointer borrows the string's storage and is valid only while that string lives unchanged, so
// pass a named or static string, not a temporary.
const std::uint8_t* dataOf(const std::string& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

// The face's own descender and line spacing, in font units, read without the engine.
struct FaceUnits
{
    // Negative when it lies below the baseline, as FreeType reports it.
    long descender;
    // Distance from one baseline to the next, not the size of the em square.
    long height;
};

// Opens the face with a FreeType library of its own, so the figures do not depend on the engine
// under test. FreeType reads the memory face in place, so the bytes must outlive it.
FaceUnits faceUnits(const std::string& bytes)
{
    FT_Library library = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Memory_Face(library, dataOf(bytes), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    // Copied out before the face is released, because the pointer is dead after FT_Done_Face.
    const FaceUnits units{face->descender, face->height};
    // The face goes before its library: FT_Done_FreeType also frees the faces still open, and
    // releasing this one afterwards would touch freed memory.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return units;
}

// Runs in a folder for a scope, so that a relative file name means a file there.
class ScopedWorkingFolder
{
public:
    // The initialiser records the current folder before the body changes it; the other way round
    // there would be nothing to go back to.
    explicit ScopedWorkingFolder(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(m_previous); }
    // A copy would switch the folder back a second time when it ended, so copying is ruled out.
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// GoogleTest builds a new fixture object for each test, so registry, selection, transform and
// caches never carry over from one test to another.
class FreeTypeTextEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a missing font shows up as its
        // path and not as a string of wrong widths.
        ASSERT_FALSE(dejaVuSans().empty()) << DejaVuSansPath;
        m_sans = m_engine.addFont("DejaVu Sans", dataOf(dejaVuSans()), static_cast<std::int32_t>(dejaVuSans().size()));
    }

    FreeTypeTextEngine m_engine;
    int m_sans = -1;
};

TEST_F(FreeTypeTextEngineTest, MeasuresWithKerningUpToTheEndOfTheText)
{
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    EXPECT_EQ(m_engine.textWidth(""), 0.0);
    const double a = m_engine.textWidth("A");
    const double v = m_engine.textWidth("V");
    EXPECT_GT(a, 0.0);
    EXPECT_LT(m_engine.textWidth("AV"), a + v) << "the pair A V is kerned";
    // Were the final V of the first call kept as the previous glyph, the A of the second call
    // could be kerned against it and the two widths could differ.
    EXPECT_EQ(m_engine.textWidth("AV"), m_engine.textWidth("AV")) << "each text starts without a previous glyph";

    const double ab = m_engine.textWidth("AB");
    struct Case
    {
        // A view with an explicit length carries the NUL and the C behind it; built from a plain C
        // string it would end at the NUL and the case would prove nothing.
        std::string_view text;
        const char* why;
    } cases[] = {
        {"AB\xFF" "C", "a byte that starts no sequence"},
        {std::string_view("AB\0C", 4), "a NUL"},
        {"AB\xE2\x82" "C", "a missing continuation byte"},
        {"AB\xC3", "a sequence cut short by the end"},
        {"AB\xC0\xAF" "C", "an overlong form"},
    };
    // Four of the five texts have a C after the break, whose advance would show if decoding
    // skipped the bad bytes and went on.
    for (const Case& c : cases)
        EXPECT_EQ(m_engine.textWidth(c.text), ab) << c.why << " ends the text";
    // The counterpart to the cases above: C3 A9 decodes to U+00E9, so a lead byte followed by its
    // continuation must add width.
    EXPECT_GT(m_engine.textWidth("AB\xC3\xA9"), ab) << "a valid two-byte sequence is measured";
}

TEST_F(FreeTypeTextEngineTest, CodePointsBeyondTheBasicPlaneKeepGlyphsApart)
{
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    const double a = m_engine.textWidth("A");
    const double missing = m_engine.textWidth("\xEE\x80\x80");   // U+E000: the default glyph
    // Precondition for the loop: if A were as wide as the default glyph, a mix-up between them
    // could not be seen in the widths.
    ASSERT_NE(a, missing);
    // U+10041 and U+20041 share their low 16 bits with A; DejaVu has neither.
    for (const char* wide : {"\xF0\x90\x81\x81", "\xF0\xA0\x81\x81"}) {
        EXPECT_EQ(m_engine.textWidth(wide), missing) << "not A's glyph";
        EXPECT_EQ(m_engine.textWidth("A"), a) << "A keeps its own glyph";
        // The exact sum also shows that no kerning is applied between A and the default glyph on
        // either side.
        EXPECT_EQ(m_engine.textWidth(std::string("A") + wide + "A"), 2 * a + missing);
    }
    const agg::glyph_cache* glyph = m_engine.glyph(0x10041);
    ASSERT_NE(glyph, nullptr);
    // The same address twice means the second request was answered with the glyph already cached
    // under the full code point.
    EXPECT_EQ(m_engine.glyph(0x10041), glyph) << "taken once";
    EXPECT_EQ(glyph->data_type, agg::glyph_data_outline);
}

TEST_F(FreeTypeTextEngineTest, IntegerWidthTruncates)
{
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    m_engine.setTransform(agg::trans_affine_scaling(1.3, 1.0));
    const double width = m_engine.textWidth("Wide text");
    // With a whole-number width, truncating and rounding would agree and the next check could not
    // tell them apart.
    EXPECT_NE(width, std::floor(width)) << "a scaled advance has a fraction to drop";
    EXPECT_EQ(m_engine.textWidthInt("Wide text"), static_cast<int>(width));
}

TEST_F(FreeTypeTextEngineTest, RegistryKeepsEveryRegistrationAndFindsTheFirst)
{
    // Sizes of 1 and 2 bytes cannot hold a font, yet they are registered: addFont does not judge
    // the image, which is left to selectFont.
    EXPECT_EQ(m_engine.addFont("Twice", dataOf(dejaVuSans()), 1), 1) << "the count before adding";
    EXPECT_EQ(m_engine.addFont("Twice", dataOf(dejaVuSans()), 2), 2);
    EXPECT_EQ(m_engine.fontCount(), 3);
    EXPECT_EQ(m_engine.findFont("Twice"), 1);
    EXPECT_EQ(m_engine.findFont("DejaVu Sans"), 0);
    EXPECT_EQ(m_engine.findFont("twice"), -1) << "names compare byte for byte";
    EXPECT_EQ(m_engine.findFont("Twic"), -1);
    EXPECT_EQ(m_engine.findFont(""), -1);
}

TEST_F(FreeTypeTextEngineTest, IndexOutOfRangeSelectsNothing)
{
    // Only the fixture's font is registered, so the count, 1, is the first index past the end.
    EXPECT_FALSE(m_engine.selectFont(m_engine.fontCount(), 18, 0));
    EXPECT_FALSE(m_engine.loaded());
    EXPECT_EQ(m_engine.heightPx(), 0.0);
    EXPECT_EQ(m_engine.textWidth("A"), 0.0) << "nothing selected measures 0";
    EXPECT_EQ(m_engine.descender(), 0.0);

    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    const double width = m_engine.textWidth("Gauge");
    // Covers both ends of the range. An index outside the registry leaves loaded true, whereas a
    // registered face that fails to open turns it false, as RefusedSelectionKeepsThePreviousFace
    // expects.
    for (const int index : {m_engine.fontCount(), -1}) {
        EXPECT_FALSE(m_engine.selectFont(index, 30, 0)) << index;
        EXPECT_TRUE(m_engine.loaded()) << "loaded stays as it was";
        EXPECT_EQ(m_engine.heightPx(), 18.0);
        EXPECT_EQ(m_engine.textWidth("Gauge"), width);
    }
}

TEST_F(FreeTypeTextEngineTest, HeightAndDescenderFollowTheFace)
{
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    EXPECT_EQ(m_engine.heightPx(), 18.0);
    const FaceUnits units = faceUnits(dejaVuSans());
    EXPECT_EQ(units.descender, -483);
    EXPECT_EQ(units.height, 2384);
    // The pixel height is spread over the line spacing, not the em: 18 * -483 / 2384 is about
    // -3.647. The line height below then becomes 18 + 3.647 = 21.647, cut to 21.
    EXPECT_DOUBLE_EQ(m_engine.descender(), 18.0 * static_cast<double>(units.descender) / static_cast<double>(units.height));
    // The vector line height of the font metrics: whole pixels of the height less the descender.
    EXPECT_EQ(static_cast<int>(std::trunc(std::trunc(m_engine.heightPx()) - m_engine.descender())), 21);

    // 18.7 * 64 = 1196.8, cut to 1196, and 1196 / 64 = 18.6875.
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18.7, 0));
    EXPECT_EQ(m_engine.heightPx(), 18.6875) << "kept in 1/64 pixel";
}

TEST_F(FreeTypeTextEngineTest, RefusedSelectionKeepsThePreviousFace)
{
    const std::string junk(4096, 'x');
    const int junkIndex = m_engine.addFont("junk", dataOf(junk), static_cast<std::int32_t>(junk.size()));
    const int nullIndex = m_engine.addFont("null", nullptr, 100);
    const int emptyIndex = m_engine.addFont("empty", dataOf(dejaVuSans()), 0);
    const int negativeIndex = m_engine.addFont("negative", dataOf(dejaVuSans()), -1);
    const int cutIndex = m_engine.addFont("cut", dataOf(dejaVuSans()), 200);

    // An image the engine is not given must not make it open a file of the face's name.
    testsupport::TempDir folder;
    // These files hold a valid font, so if the engine did fall back to opening one by name, the
    // selection would succeed and the checks below would fail.
    for (const int index : {nullIndex, emptyIndex, negativeIndex})
        testsupport::writeFile(folder / (std::to_string(index) + "-0"), dejaVuSans());
    // Declared after the temporary folder and therefore destroyed first, so the process has left
    // that folder by the time it goes away.
    const ScopedWorkingFolder inFolder(folder.path());

    // With no earlier face to return to, a refusal must leave the engine as empty as it was at the
    // start.
    for (const int index : {junkIndex, nullIndex, emptyIndex, negativeIndex}) {
        EXPECT_FALSE(m_engine.selectFont(index, 18, 0)) << "before any face, index " << index;
        EXPECT_FALSE(m_engine.loaded());
        EXPECT_EQ(m_engine.textWidth("AV"), 0.0) << "nothing to measure with";
        EXPECT_EQ(m_engine.descender(), 0.0);
    }

    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    const double width = m_engine.textWidth("AV");
    const double descender = m_engine.descender();
    struct Case
    {
        int index;
        double height;
        std::uint32_t face;
        const char* why;
    } cases[] = {
        {junkIndex, 18, 0, "bytes FreeType refuses"},
        {nullIndex, 18, 0, "no image"},
        {emptyIndex, 18, 0, "an empty image"},
        {negativeIndex, 18, 0, "a negative size"},
        {cutIndex, 18, 0, "a file cut after its table directory"},
        {m_sans, 18, 7, "a face index the file does not hold"},
        {m_sans, -1, 0, "a negative height"},
        {m_sans, std::nan(""), 0, "a height that is not a number"},
        {m_sans, 1e9, 0, "a height beyond 16 bits"},
    };
    // After a refusal loaded is false, but height, width and descender still answer for the face
    // selected before. The face is not selected again between cases, so this also has to hold
    // through a run of refusals.
    for (const Case& c : cases) {
        EXPECT_FALSE(m_engine.selectFont(c.index, c.height, c.face)) << c.why;
        EXPECT_FALSE(m_engine.loaded()) << c.why;
        EXPECT_EQ(m_engine.heightPx(), 18.0) << c.why;
        EXPECT_EQ(m_engine.textWidth("AV"), width) << c.why;
        EXPECT_EQ(m_engine.descender(), descender) << c.why;
    }
}

TEST_F(FreeTypeTextEngineTest, RefusedSelectionRestoresAFaceTheEngineDropped)
{
    // The font engine holds 32 faces and drops its oldest for a new one, even when that is
    // the face in force and the new one then fails to load.
    for (int i = 1; i < 32; ++i)
        m_engine.addFont("copy", dataOf(dejaVuSans()), static_cast<std::int32_t>(dejaVuSans().size()));
    // Index 0 from the fixture and the 31 copies make 32 faces, which fills the font engine
    // exactly.
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(m_engine.selectFont(i, 18, 0)) << i;
    // Puts index 0 in force while it is still the first one opened, so loading the junk face
    // pushes out the very face in use.
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0)) << "the oldest face, selected again";
    const double width = m_engine.textWidth("AV");

    const std::string junk(4096, 'x');
    const int junkIndex = m_engine.addFont("junk", dataOf(junk), static_cast<std::int32_t>(junk.size()));
    EXPECT_FALSE(m_engine.selectFont(junkIndex, 18, 0));
    EXPECT_EQ(m_engine.textWidth("AV"), width);
    EXPECT_GT(m_engine.textWidth("Gauge"), 0.0) << "glyphs not yet cached need the face itself";
    EXPECT_LT(m_engine.descender(), 0.0);
}

TEST_F(FreeTypeTextEngineTest, MoreSizesAndTransformsThanTheCacheHoldsMeasureAlike)
{
    // Every face, height and transform has a glyph cache of its own; there are more of them
    // here than the cache manager keeps.
    std::vector<double> widths;
    // Forty heights here and forty angles below give 79 different combinations, as angle 0 repeats
    // height 47 untransformed.
    for (int height = 8; height < 48; ++height) {
        ASSERT_TRUE(m_engine.selectFont(m_sans, height, 0));
        widths.push_back(m_engine.textWidth("Gauge 42"));
    }
    for (int angle = 0; angle < 40; ++angle) {
        m_engine.setTransform(agg::trans_affine_rotation(angle * 0.01));
        EXPECT_GT(m_engine.textWidth("Gauge 42"), 0.0) << angle;
    }
    // The widths were recorded without a transform, so the identity has to be back before they are
    // compared.
    m_engine.setTransform(agg::trans_affine());
    for (int height = 8; height < 48; ++height) {
        ASSERT_TRUE(m_engine.selectFont(m_sans, height, 0));
        // Widths were stored from height 8 upwards, so height 20 is found at position 12. Glyphs
        // rebuilt after their cache was dropped must give exactly the same sum.
        EXPECT_EQ(m_engine.textWidth("Gauge 42"), widths[static_cast<std::size_t>(height - 8)]) << height;
    }
}

TEST_F(FreeTypeTextEngineTest, TransformScalesAdvancesAndGoesBack)
{
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    const double plain = m_engine.textWidth("Scale");
    m_engine.setTransform(agg::trans_affine_scaling(2.0));
    EXPECT_NEAR(m_engine.textWidth("Scale"), 2.0 * plain, 1.0);
    m_engine.setTransform(agg::trans_affine());
    // Exact equality, unlike the scaled check above: going back to the identity must bring back
    // the unscaled advances, not scale the scaled ones down.
    EXPECT_EQ(m_engine.textWidth("Scale"), plain);
}

TEST_F(FreeTypeTextEngineTest, OutlinesComeOutInScreenCoordinates)
{
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    const agg::glyph_cache* glyph = m_engine.glyph('A');
    ASSERT_NE(glyph, nullptr);
    ASSERT_EQ(glyph->data_type, agg::glyph_data_outline);

    const double baseX = 10;
    const double baseY = 40;
    FreeTypeTextEngine::OutlineCurves& curves = m_engine.outline(*glyph, baseX, baseY);
    // An AGG vertex source has to be rewound before its vertices are read.
    curves.rewind(0);
    double x = 0;
    double y = 0;
    // Starting at the baseline, minY moves only for vertices above it, since y grows downwards;
    // maxY starts so low that the first vertex replaces it.
    double minY = baseY;
    double maxY = -1e9;
    int vertices = 0;
    for (unsigned cmd = curves.vertex(&x, &y); !agg::is_stop(cmd); cmd = curves.vertex(&x, &y)) {
        // Commands that close a polygon carry no point, so their coordinates must stay out of the
        // bounds.
        if (!agg::is_vertex(cmd))
            continue;
        ++vertices;
        // The glyph's bounds are relative to the pen, hence the added baseX; one pixel of slack is
        // allowed on either side.
        EXPECT_GE(x, baseX + glyph->bounds.x1 - 1);
        EXPECT_LE(x, baseX + glyph->bounds.x2 + 1);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    EXPECT_GT(vertices, 3);
    // With the baseline at 40, some vertex must lie above y = 30. An outline left with y pointing
    // up would run below the baseline instead.
    EXPECT_LT(minY, baseY - 10) << "the letter rises above the baseline, upwards on screen";
    EXPECT_NEAR(maxY, baseY, 0.5) << "and stands on it";
}

} // namespace

namespace {

// Reopening the unnamed namespace continues the same one within this source, so the fixture and
// dataOf remain visible to the tests below.
const std::string& dejaVuSansMono()
{
    static const std::string bytes = testsupport::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    return bytes;
}

} // namespace

// Names are bytes: a NUL inside one is part of it, and a UTF-8 prefix is another name.
TEST_F(FreeTypeTextEngineTest, NamesCompareAsWholeByteStrings)
{
    const std::uint8_t* data = dataOf(dejaVuSans());
    const auto size = static_cast<std::int32_t>(dejaVuSans().size());
    EXPECT_EQ(m_engine.addFont("Caf\xC3\xA9", data, size), 1);
    // The length 7 counts C, a, f, the two bytes of the accented letter, the NUL and the x;
    // without it the name would end at the NUL and equal the one before.
    EXPECT_EQ(m_engine.addFont(std::string("Caf\xC3\xA9\0x", 7), data, size), 2);
    EXPECT_EQ(m_engine.findFont(std::string_view("Caf\xC3\xA9\0x", 7)), 2);
    EXPECT_EQ(m_engine.findFont("Caf\xC3\xA9"), 1);
    // A name cut inside its last character, one with only the NUL added, and one with a plain e:
    // none may match by prefix or by likeness.
    for (const std::string_view other : {std::string_view("Caf\xC3"), std::string_view("Caf\xC3\xA9\0", 6), std::string_view("Cafe")})
        EXPECT_EQ(m_engine.findFont(other), -1);
}

// Faces are named by registry index, not by the registered name: two files under one name
// are two faces.
TEST_F(FreeTypeTextEngineTest, FacesAreKeptApartByIndex)
{
    // Takes the name the fixture already used, so only the index tells the two faces apart. Were
    // glyphs cached by name, the second face would measure with the first one's widths.
    const int mono = m_engine.addFont("DejaVu Sans", dataOf(dejaVuSansMono()),
                                      static_cast<std::int32_t>(dejaVuSansMono().size()));
    ASSERT_TRUE(m_engine.selectFont(m_sans, 20, 0));
    const double sans = m_engine.textWidth("iiii");
    ASSERT_TRUE(m_engine.selectFont(mono, 20, 0));
    EXPECT_GT(m_engine.textWidth("iiii"), sans);
    ASSERT_TRUE(m_engine.selectFont(m_sans, 20, 0));
    EXPECT_EQ(m_engine.textWidth("iiii"), sans);
}

TEST_F(FreeTypeTextEngineTest, HeightIsRoundedDownToSixtyFourthsOfAPixel)
{
    // 18.01 * 64 = 1152.64 is kept as 1152, and 7.999 * 64 = 511.936 as 511. Rounding to the
    // nearest would give 1153 and 512, so these two cases show that the fraction is dropped.
    for (auto [asked, kept] : {std::pair{18.01, 18.0}, {12.3, 787.0 / 64}, {7.999, 511.0 / 64}}) {
        ASSERT_TRUE(m_engine.selectFont(m_sans, asked, 0)) << asked;
        EXPECT_EQ(m_engine.heightPx(), kept) << asked;
    }
}

// The first glyph of a text is never kerned against the last glyph of the text before, and
// a text that starts malformed measures nothing.
TEST_F(FreeTypeTextEngineTest, KerningPairsStayInsideOneText)
{
    // A second engine measures V before any other text, giving a width that no earlier glyph can
    // have influenced.
    FreeTypeTextEngine fresh;
    const int index = fresh.addFont("s", dataOf(dejaVuSans()), static_cast<std::int32_t>(dejaVuSans().size()));
    ASSERT_TRUE(fresh.selectFont(index, 18, 0));
    const double v = fresh.textWidth("V");
    ASSERT_TRUE(m_engine.selectFont(m_sans, 18, 0));
    const double av = m_engine.textWidth("AV");
    EXPECT_EQ(m_engine.textWidth("V"), v);
    EXPECT_EQ(m_engine.textWidth("A"), fresh.textWidth("A"));
    EXPECT_EQ(m_engine.textWidth("AV\xE2\x82"), av);
    // 0x80 is a continuation byte and cannot start a sequence, so the text ends before the A is
    // reached.
    EXPECT_EQ(m_engine.textWidth("\x80" "AV"), 0.0);
}

// A width beyond the int range saturates instead of wrapping.
TEST_F(FreeTypeTextEngineTest, IntegerWidthSaturates)
{
    ASSERT_TRUE(m_engine.selectFont(m_sans, FreeTypeTextEngine::MaxHeightPx, 0));
    const std::string text(40000, 'W');
    // Makes sure the limit is really passed: 40000 glyphs need an average advance above about
    // 53687 pixels to exceed the int range.
    ASSERT_GT(m_engine.textWidth(text), 2147483647.0);
    EXPECT_EQ(m_engine.textWidthInt(text), std::numeric_limits<int>::max());
    // Mirroring x turns the advances negative, which takes the same text past the lower limit.
    m_engine.setTransform(agg::trans_affine_scaling(-1.0, 1.0));
    ASSERT_LT(m_engine.textWidth(text), -2147483648.0);
    EXPECT_EQ(m_engine.textWidthInt(text), std::numeric_limits<int>::min());
}
// FreeType reads a face index through a signed int: with the top bit set it would become a
// negative index, which only checks the file's format. Such an index selects nothing.
TEST_F(FreeTypeTextEngineTest, FaceIndexesFreeTypeWouldReadAsNegativeSelectNothing)
{
    ASSERT_TRUE(m_engine.selectFont(m_sans, 12, 0));
    const double width = m_engine.textWidth("Gauge");
    // The last two values stay positive as a signed int: 0x10000 has 0 in its low 16 bits and
    // 0xFFFF is far beyond the single face in the file. Both must be refused as well.
    for (const std::uint32_t face : {0x80000000u, 0x80010000u, 0xFFFFFFFFu, 0x10000u, 0xFFFFu}) {
        EXPECT_FALSE(m_engine.selectFont(m_sans, 18, face)) << face;
        EXPECT_FALSE(m_engine.loaded()) << face;
        // The refused call asked for 18, so a height of 12 shows that the earlier selection is
        // still in force.
        EXPECT_EQ(m_engine.heightPx(), 12.0) << face;
        EXPECT_EQ(m_engine.textWidth("Gauge"), width) << face;
    }
}
