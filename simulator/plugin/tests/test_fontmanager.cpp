/*
 * Checks a run-length decoder, a font manager and the boot step that fills the manager from a
 * setup image. The manager is driven in two ways: the TextTest cases call addFont on a fixture's
 * manager and write image bytes into a simulated flash region, while the FontPageTest cases build
 * a setup image, start the firmware and then read the shared manager. Names resolve to indices,
 * and indices lead to face memory and line heights, so registration has to come first. Line
 * heights and decoded bitmap fonts are kept once obtained, which is why several tests overwrite
 * the region between two identical calls or build a fresh manager for each case.
 */
#include "text/vzve9_fontmanager.h"

#include "firmware_fixture.h"
#include "text_fixture.h"

#include "vzve9_setupimage.h"

#include "system/vzve9_firmware.h"
#include "text/vzve9_graphicscontext.h"
#include "text/vzve9_textfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using texttest::Bytes;

namespace {

// Two equal bytes in a row form a pair, and the byte after them counts the further copies beyond
// the first. So 41 41 02 42 gives three 41s and one 42, and the longest run is 255 + 1 = 256
// bytes. A pair at the very end of the stream counts as one copy.
TEST(RunLengthDecode, PairsAreRunsAndTheOutputIsCutAtItsSize)
{
    struct Case
    {
        const char* what;
        Bytes stream;
        std::size_t n;
        Bytes want;   // all n bytes; those not produced stay 0
        std::size_t produced;
    } cases[] = {
        {"a pair and its count", {0x41, 0x41, 0x02, 0x42}, 4, {0x41, 0x41, 0x41, 0x42}, 4},
        {"count 0 is one copy", {0x41, 0x41, 0x00}, 3, {0x41, 0, 0}, 1},
        {"a run cut at n", {0x41, 0x41, 0x05}, 2, {0x41, 0x41}, 2},
        {"a short stream", {0x01, 0x02}, 5, {0x01, 0x02, 0, 0, 0}, 2},
        {"the longest run", {0x07, 0x07, 0xFF}, 256, Bytes(256, 0x07), 256},
        {"a count is never compared", {0x41, 0x41, 0x41, 0x41}, 70, [] {
             // The pair takes the third 0x41 as its count: 65 + 1 = 66 copies. The fourth byte is
             // then a single, which makes 67.
             Bytes b(67, 0x41);
             b.resize(70, 0);
             return b;
         }(), 67},
        {"a pair without its count", {0x09, 0x09}, 3, {0x09, 0, 0}, 1},
        {"an empty stream", {}, 2, {0, 0}, 0},
        {"singles", {0x01, 0x02, 0x01}, 3, {0x01, 0x02, 0x01}, 3},
    };
    for (const Case& c : cases) {
        // Filled with zeros beforehand, so that bytes the decoder does not produce compare equal
        // to the zeros in want.
        Bytes out(c.n, 0);
        EXPECT_EQ(vzve9::runLengthDecode(c.stream.data(), c.stream.size(), out.data(), c.n), c.produced) << c.what;
        EXPECT_EQ(out, c.want) << c.what;
    }
}

using FontManagerTest = TextTest;

// An index is the position at which a name was first registered, whatever order the manager uses
// for searching. Names are case sensitive, and the empty name is a name like the others.
TEST_F(FontManagerTest, NamesFindTheirFacesInRegistrationOrder)
{
    const std::uint8_t* region = fake.region1();
    const std::vector<std::string> names = {"Beta", "Alpha", "Alphabet", "alpha", "\xC4rger", "Zeta", "B", ""};
    // Each face starts at its own address, so the start checked below also shows whether the
    // second "Alpha" replaced the first.
    for (std::size_t i = 0; i < names.size(); ++i)
        fonts.addFont(names[i], region + 100 * i, 10);
    // Registered again: the first registration stays.
    fonts.addFont("Alpha", region + 5000, 10);
    // Eight names although addFont ran nine times: the repeated name adds no face.
    EXPECT_EQ(fonts.faceCount(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(fonts.fontIndex(names[i]), static_cast<std::int16_t>(i)) << names[i];
        const auto face = fonts.faceMemory(static_cast<int>(i));
        ASSERT_TRUE(face) << names[i];
        EXPECT_EQ(face->start, region + 100 * i);
        EXPECT_EQ(face->length, 10U);
    }
    // Prefixes, an extension and another letter case of registered names: only an exact match
    // counts.
    for (const char* unknown : {"Alp", "Alphabe", "Alphabets", "ALPHA", "Gamma", "\xC4"})
        EXPECT_EQ(fonts.fontIndex(unknown), -1) << unknown;
}

// A face is handed out only if it has data, has a length above 0 and lies wholly in the region.
// The check happens on the request, not at registration, so refused faces still take an index.
TEST_F(FontManagerTest, FaceMemoryIsHandedOutOnlyForFacesInsideTheRegion)
{
    const std::uint8_t* region = fake.region1();
    std::uint8_t outside[16] = {};
    fonts.addFont("inside", region + 64, 1000);
    fonts.addFont("no data", nullptr, 1);
    fonts.addFont("elsewhere", outside, sizeof outside);
    // Starts 10 bytes before the end and claims 11, one too many. The next face claims exactly 10
    // and is accepted.
    fonts.addFont("past the end", region + vzve9::FontManager::RegionBytes - 10, 11);
    fonts.addFont("at the end", region + vzve9::FontManager::RegionBytes - 10, 10);
    fonts.addFont("empty", region, 0);
    struct Case
    {
        // Wider than 16 bits on purpose: 0x10000 is cut to 0 and finds the first face, 0x10004 is
        // cut to 4, and 0x8000 becomes -32768 and finds nothing.
        int index;
        bool present;
    } cases[] = {
        {0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {5, false}, {6, false}, {-1, false},
        // The index is taken as a signed 16-bit number.
        {0x10000, true}, {0x8000, false}, {0x10004, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fonts.faceMemory(c.index).has_value(), c.present) << c.index;
    // Every name still counts: indices follow the sub-sections, not the good faces.
    EXPECT_EQ(fonts.fontIndex("at the end"), 4);
    // Without a host there is no region to check against, so even the good face 0 is refused. This
    // stays last because the lookups above need the host.
    vzve9::registerHost(nullptr);
    EXPECT_FALSE(fonts.faceMemory(0));
}

TEST_F(FontManagerTest, LineHeightsComeFromFreeTypeAndAreCached)
{
    registerDejaVu();
    const std::int32_t h20 = fonts.lineHeight(Sans, 20, 0);
    const std::int32_t h40 = fonts.lineHeight(Sans, 40, 0);
    // DejaVu Sans: ascender + descender = 2384 of 2048 units per em, rounded by the hinting.
    EXPECT_GE(h20, 23);
    // 20 * 2384 / 2048 is about 23.3, and the same sum for size 40 gives about 46.6. The bounds
    // leave room for rounding.
    EXPECT_LE(h20, 24);
    EXPECT_GE(h40, 46);
    EXPECT_LE(h40, 48);
    // A face index the file does not have measures nothing.
    EXPECT_EQ(fonts.lineHeight(Sans, 20, 3), 0);
    // 0x8000 turns negative as a signed 16-bit number, and 7 lies beyond the registered faces.
    for (int index : {-1, 0x8000, 7})
        EXPECT_EQ(fonts.lineHeight(index, 20, 0), 0) << index;

    // Bytes FreeType refuses measure 0, and that 0 is kept: the face is not opened again
    // once it has become a good one.
    const Bytes junk(4096, 0x5A);
    fonts.addFont("junk", place(0x800000, junk), static_cast<std::uint32_t>(junk.size()));
    const int junkIndex = fonts.fontIndex("junk");
    EXPECT_EQ(fonts.lineHeight(junkIndex, 20, 0), 0);
    const Bytes sans = texttest::readFile(fontPath("DejaVuSans.ttf"));
    // Only the bytes in the region change. The manager still holds the same start and the same
    // length of 4096.
    place(0x800000, Bytes(sans.begin(), sans.begin() + 4096));
    EXPECT_EQ(fonts.lineHeight(junkIndex, 20, 0), 0);

    // Once measured, a height no longer needs the face.
    std::memset(fake.region1() + SansOffset, 0, 4096);
    // The start of the font file is now zero, so this value can only come from the kept
    // measurement.
    EXPECT_EQ(fonts.lineHeight(Sans, 20, 0), h20);
}

TEST_F(FontManagerTest, BitmapFontsAreDecodedOnceAndKept)
{
    Bytes decoded = texttest::bitmapFont(256, 224);
    texttest::setGlyph(decoded, 17, 1, 14, 1);
    // The sheet starts at byte 2696, so this sets byte 514 of the sheet and gives the comparison
    // something other than zeros there.
    decoded[3210] = 0xC0;
    const Bytes image = texttest::bitmapImage(decoded);
    place(0x200000, image);
    const vzve9::BitmapFontData first = fonts.bitmapFont(0x200000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.size, decoded.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), first.data));

    // Asked again after the image changed: the font decoded the first time.
    std::memset(fake.region1() + 0x200000, 0, image.size());
    // The image is gone from the region, so a second decoding could not give these bytes. The
    // equal pointer shows that the storage is the same too, and a caller's earlier pointer still
    // reads the right font.
    const vzve9::BitmapFontData second = fonts.bitmapFont(0x200000);
    EXPECT_EQ(second.data, first.data);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), second.data));

    // A short stream leaves the rest of the font zero.
    Bytes shortImage = texttest::bitmapImage(decoded);
    // Keeps the 8 header bytes and 10 bytes of stream. The length field at offset 4 counts the
    // header too, hence 18.
    shortImage.resize(8 + 10);
    texttest::putU32(shortImage, 4, 18);
    place(0x300000, shortImage);
    const vzve9::BitmapFontData cut = fonts.bitmapFont(0x300000);
    ASSERT_TRUE(cut);
    // Ten stream bytes hold at most three full runs and a single, 3 * 256 + 1 = 769 bytes, so
    // decoding cannot reach the sheet at 2696.
    EXPECT_TRUE(std::all_of(cut.data + 2696, cut.data + cut.size, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(FontManagerTest, BitmapFontImagesThatDoNotFitAreNoFonts)
{
    const Bytes good = texttest::bitmapImage(texttest::bitmapFont(256, 224));
    // Replaces the two 32-bit fields of the header in a copy of a good image: the decoded size at
    // offset 0 and the image length, header included, at offset 4. The stream stays as it was, so
    // a refusal comes from the header alone.
    auto withHeader = [&](std::uint32_t n, std::uint32_t length) {
        Bytes image = good;
        texttest::putU32(image, 0, n);
        texttest::putU32(image, 4, length);
        return image;
    };
    const auto goodLength = static_cast<std::uint32_t>(good.size());
    const std::uint32_t end = vzve9::FontManager::RegionBytes;
    struct Case
    {
        const char* what;
        // 64 bits hold both the unsigned sums such as end - 4 and the negative offsets in one
        // column. The value is narrowed to 32 bits only for the call.
        std::int64_t offset;
        Bytes image;
    } cases[] = {
        {"unwritten flash", 0x100000, {}},
        {"length below the header", 0x100000, withHeader(2696 + 7168, 7)},
        {"decoded size below the glyph records", 0x100000, withHeader(2695, goodLength)},
        {"decoded size over 8 MiB", 0x100000, withHeader((8u << 20) + 1, goodLength)},
        {"code past the region", end - goodLength, withHeader(2696 + 7168, goodLength + 1)},
        {"header past the region", end - 4, {}},
        {"offset past the region", end, {}},
        {"negative offset", -8, {}},
        {"sheet larger than the font", 0x100000, texttest::bitmapImage(texttest::bitmapFont(256, 224, 2696 + 7167))},
        {"zero width", 0x100000, texttest::bitmapImage(texttest::bitmapFont(0, 224, 3000))},
        {"negative height", 0x100000, texttest::bitmapImage(texttest::bitmapFont(256, -14, 3000))},
    };
    for (const Case& c : cases) {
        // Decoded fonts are kept by offset and many cases share 0x100000, so one manager for all
        // of them could answer from an earlier case.
        vzve9::FontManager fresh;
        // Removes the image of the previous case. The 0xFF bytes are also the input of the cases
        // that bring no image of their own.
        std::memset(fake.region1() + 0x100000, 0xFF, 0x10000);
        std::memset(fake.region1() + end - 0x10000, 0xFF, 0x10000);
        // Cases whose offset lies outside the region have an empty image, so nothing is copied to
        // an address beyond it.
        if (!c.image.empty()) {
            // Cuts the copy at the end of the region, whatever length the header claims.
            const std::size_t room = std::min<std::size_t>(c.image.size(), end - static_cast<std::uint32_t>(c.offset));
            std::memcpy(fake.region1() + c.offset, c.image.data(), room);
        }
        const vzve9::BitmapFontData font = fresh.bitmapFont(static_cast<std::int32_t>(c.offset));
        EXPECT_FALSE(font) << c.what;
        // The refused font is passed on as it is: the text functions have to accept it and measure
        // 0.
        EXPECT_EQ(vzve9::bitmapTextWidth("AB", font), 0) << c.what;
        EXPECT_EQ(vzve9::bitmapFontLineHeight(font), 0) << c.what;
    }
    // The same bytes with a fitting sheet are a font.
    place(0x100000, good);
    EXPECT_TRUE(fonts.bitmapFont(0x100000));
}

// Fonts registered by the boot from the font page of the setup in region 1.
class FontPageTest : public FirmwareTest
{
protected:
    // The value 10 in record 1020 makes a sub-section a font. The tests below give another value
    // to show that such a sub-section is passed over.
    static setupimage::Section fontSection(const char* name, const Bytes& data)
    {
        setupimage::Section font;
        font.value(1020, 10).text(1037, name).data(data);
        return font;
    }

    // Builds a setup with a single section, the font page, and boots from it. Returns void because
    // the ASSERT macros need that.
    void bootWith(const std::vector<setupimage::Section>& subs)
    {
        setupimage::Section page;
        // The value 32767 in record 1029 marks the font page; a section with 0 there is an
        // ordinary screen. Record 109 announces how many sub-sections follow.
        page.value(1029, 32767).type(109, static_cast<std::uint16_t>(subs.size()));
        for (const setupimage::Section& sub : subs)
            page.sub(sub);
        setupimage::Image image;
        image.count(105, 1).section(page);
        // The image has to be in the region before start(), because the boot reads the fonts from
        // there.
        image.place(fake);
        ASSERT_TRUE(start());
        ASSERT_NE(vzve9::fontManager(), nullptr);
    }
};

TEST_F(FontPageTest, FontSubSectionsRegisterOneFaceForEachName)
{
    const Bytes sans = texttest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const Bytes mono = texttest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    setupimage::Section gauge, nameOnly;
    // Has a name and data like a font, but its kind is 6, so it must neither be registered nor use
    // up an index.
    gauge.value(1020, 6).text(1037, "Not a font").data(mono);
    nameOnly.value(1020, 10).text(1037, "Nameless data");
    bootWith({fontSection("DejaVu Sans", sans), gauge, fontSection("DejaVu Sans", mono),
              fontSection("DejaVu Sans Mono", mono), nameOnly});
    vzve9::FontManager& fonts = *vzve9::fontManager();
    // Five sub-sections give three faces: the gauge is no font, and the second "DejaVu Sans"
    // repeats a name. "DejaVu Sans Mono" therefore gets index 1 although it comes fourth.
    EXPECT_EQ(fonts.faceCount(), 3U);
    EXPECT_EQ(fonts.fontIndex("DejaVu Sans"), 0);
    EXPECT_EQ(fonts.fontIndex("DejaVu Sans Mono"), 1);
    EXPECT_EQ(fonts.fontIndex("Not a font"), -1);
    EXPECT_EQ(fonts.fontIndex("DejaVu"), -1);
    const auto face = fonts.faceMemory(0);
    ASSERT_TRUE(face);
    // The repeated name carried the Mono file, so length and bytes show that the first
    // registration was kept.
    EXPECT_EQ(face->length, sans.size());
    EXPECT_TRUE(std::equal(sans.begin(), sans.end(), face->start));
    // A font without data has no face memory, but its index counts.
    EXPECT_EQ(fonts.fontIndex("Nameless data"), 2);
    EXPECT_FALSE(fonts.faceMemory(2));
    EXPECT_GT(fonts.lineHeight(1, 20, 0), 0);
}

// The page announces three sub-sections, but the empty one in the middle stops the walk, and the
// good font after it is not seen. A sub-section that has records but bad contents does not stop
// it, as the tests further down show.
TEST_F(FontPageTest, ASubSectionWithoutRecordsEndsTheWalk)
{
    const Bytes sans = texttest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    bootWith({fontSection("First", sans), setupimage::Section(), fontSection("After the end", sans)});
    EXPECT_EQ(vzve9::fontManager()->faceCount(), 1U);
    EXPECT_EQ(vzve9::fontManager()->fontIndex("After the end"), -1);
}

TEST_F(FontPageTest, TheBootSharesItsTextManagersUntilTheShutdown)
{
    // A font page without sub-sections still gives both managers, just with no faces.
    bootWith({});
    EXPECT_NE(vzve9::graphicsContext(), nullptr);
    EXPECT_EQ(vzve9::fontManager()->faceCount(), 0U);
    vzve9::FirmwareShutdown();
    // Both accessors return null after the shutdown, so code that runs later has to test the
    // pointer before using it.
    EXPECT_EQ(vzve9::fontManager(), nullptr);
    EXPECT_EQ(vzve9::graphicsContext(), nullptr);
}

// The same kind of sub-section that registers a face on the font page is ignored on a screen. The
// manager exists all the same and is empty.
TEST_F(FontPageTest, ASetupWithoutAFontPageRegistersNothing)
{
    setupimage::Section screen;
    screen.value(1029, 0).type(109, 1);
    screen.sub(fontSection("On screen 0", Bytes(100, 1)));
    setupimage::Image image;
    image.count(105, 1).section(screen);
    image.place(fake);
    ASSERT_TRUE(start());
    EXPECT_EQ(vzve9::fontManager()->faceCount(), 0U);
}

}   // namespace

namespace {

// After a run the comparison starts afresh: in 41 41 01 41 the run gives two bytes and the last 41
// is a single, three in all. The count is taken as a number even if it equals the value, so 02 02
// 02 02 gives 3 + 1 = 4.
TEST(RunLengthDecode, EdgesOfTheStreamAndOfTheOutput)
{
    struct Case
    {
        const char* what;
        Bytes stream;
        std::size_t n;
        Bytes want;   // n bytes, then the sentinel that must survive
        std::size_t produced;
    } cases[] = {
        {"nothing wanted", {0x41, 0x41, 0x05}, 0, {}, 0},
        {"a run ending exactly at n", {0x41, 0x41, 0x02, 0x42}, 3, {0x41, 0x41, 0x41}, 3},
        {"singles past n are not read", {0x01, 0x02, 0x03, 0x04}, 2, {0x01, 0x02}, 2},
        {"a run's value after the run starts anew", {0x41, 0x41, 0x01, 0x41}, 4, {0x41, 0x41, 0x41, 0}, 3},
        {"two runs of one value", {0x41, 0x41, 0x01, 0x41, 0x41, 0x00}, 4, {0x41, 0x41, 0x41, 0}, 3},
        {"the count alone at the end", {0x05, 0x05, 0x03}, 6, {0x05, 0x05, 0x05, 0x05, 0, 0}, 4},
        {"a zero run", {0x00, 0x00, 0x03, 0x07}, 5, {0, 0, 0, 0, 0x07}, 5},
        {"a count equal to the value", {0x02, 0x02, 0x02, 0x02}, 5, {0x02, 0x02, 0x02, 0x02, 0}, 4},
        {"longest runs back to back", {0xAA, 0xAA, 0xFF, 0xAA, 0xAA, 0xFF}, 600, [] {
             // Two runs of 256 bytes each, then zeros up to 600.
             Bytes b(512, 0xAA);
             b.resize(600, 0);
             return b;
         }(), 512},
    };
    for (const Case& c : cases) {
        // One byte more than the decoder is told about. It holds the sentinel, and it keeps the
        // buffer from being empty when n is 0.
        Bytes out(c.n + 1, 0);
        out[c.n] = 0xEE;
        EXPECT_EQ(vzve9::runLengthDecode(c.stream.data(), c.stream.size(), out.data(), c.n), c.produced) << c.what;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + std::ptrdiff_t(c.n)), c.want) << c.what;
        EXPECT_EQ(out[c.n], 0xEE) << c.what;
    }
    // With both sizes 0 the decoder must return before it touches either pointer.
    EXPECT_EQ(vzve9::runLengthDecode(nullptr, 0, nullptr, 0), 0U);
}

using FontManagerHostileTest = TextTest;

// Headers whose sums wrap in 32 bits, sheets at and around their limits, images that end
// exactly at the region's end.
TEST_F(FontManagerHostileTest, BitmapImageLimitsAreTakenWithoutWrapping)
{
    // Examples of the sums: 0x100000 + 0xFFFFFFF8 wraps to 0xFFFF8 in 32 bits, which would look
    // like a place inside the region. A sheet 1 << 19 wide has 65536 bytes per row, and times
    // 65536 rows that is 4 GiB, which wraps to 0. A width of 8 and a height of 1 need one byte, so
    // 2697 bytes are enough and 2696 are not.
    const std::uint32_t end = vzve9::FontManager::RegionBytes;
    auto image = [](std::int32_t w, std::int32_t h, std::size_t n) {
        return texttest::bitmapImage(texttest::bitmapFont(w, h, n));
    };
    auto withLength = [](Bytes bytes, std::uint32_t length) {
        texttest::putU32(bytes, 4, length);
        return bytes;
    };
    const Bytes good = image(256, 224, 0);
    const auto goodLength = static_cast<std::uint32_t>(good.size());
    struct Case
    {
        const char* what;
        std::int64_t offset;
        Bytes image;
        bool present;
    } cases[] = {
        {"ends at the region's end", end - goodLength, good, true},
        {"length wraps past 4 GiB", 0x100000, withLength(good, 0xFFFFFFF8), false},
        {"length of all ones", 0x100000, withLength(good, 0xFFFFFFFF), false},
        {"offset and length wrap", end - 16, withLength(good, 0xFFFFFFF0 + 24), false},
        {"sheet of exactly 4 GiB", 0x100000, image(1 << 19, 1 << 16, 2696 + 64), false},
        {"sheet wrapping to one byte", 0x100000, image((1 << 19) + 8, 1 << 16, 2696 + 64), false},
        {"largest width and height", 0x100000, image(0x7FFFFFF8, 0x7FFFFFFF, 2696 + 64), false},
        {"sheet of one byte that fits", 0x100000, image(8, 1, 2697), true},
        {"sheet of one byte, one short", 0x100000, image(8, 1, 2696), false},
        {"narrower than a byte: an empty sheet", 0x100000, image(7, 14, 2696), true},
        {"8 MiB exactly", 0x100000, image(256, 224, std::size_t{8} << 20), true},
        {"lowest offset", std::numeric_limits<std::int32_t>::min(), {}, false},
        {"header one byte past the end", end - 7, {}, false},
    };
    for (const Case& c : cases) {
        // A new manager for each case, since the offset 0x100000 is used again and again.
        vzve9::FontManager fresh;
        std::memset(fake.region1() + 0x100000, 0, 0x200000);
        std::memset(fake.region1() + end - 0x10000, 0xFF, 0x10000);
        if (!c.image.empty())
            std::memcpy(fake.region1() + c.offset, c.image.data(),
                        std::min<std::size_t>(c.image.size(), end - static_cast<std::uint64_t>(c.offset)));
        const vzve9::BitmapFontData font = fresh.bitmapFont(static_cast<std::int32_t>(c.offset));
        EXPECT_EQ(bool(font), c.present) << c.what;
        // Asked again: the same answer, decoded once.
        EXPECT_EQ(fresh.bitmapFont(static_cast<std::int32_t>(c.offset)).data, font.data) << c.what;
    }
}

// A sheet narrower than one byte per row has no pixels: glyphs as wide as they like read
// nothing past the decoded bytes and draw nothing.
TEST_F(FontManagerHostileTest, EmptySheetsDrawNothing)
{
    GuardedLayer layer(0, 64, 32);
    // Selects the guarded layer, so that anything drawn below shows up in it.
    vzve9::lcd_select_layer(0);
    // 7 pixels make 7 / 8 = 0 whole bytes per row, so the font ends after its first 2696 bytes.
    Bytes decoded = texttest::bitmapFont(7, 28, 2696);
    for (int cell = 0; cell < 224; ++cell)
        texttest::setGlyph(decoded, cell, 0, 40, 0);
    place(0x100000, texttest::bitmapImage(decoded));
    const vzve9::BitmapFontData font = fonts.bitmapFont(0x100000);
    ASSERT_TRUE(font);
    EXPECT_EQ(font.size, 2696U);
    // The sheet is 28 pixels high, and the line height still follows from that although the width
    // leaves no pixels.
    EXPECT_EQ(vzve9::bitmapFontLineHeight(font), 2);
    // The text includes 0xFF, which is negative where char is signed and must not lead to a cell
    // before the first.
    vzve9::bitmapTextDraw("A\xFF~", 0, 0, 0, 0xFFFFFF, font);
    EXPECT_TRUE(layer.painted().empty());
    EXPECT_TRUE(layer.guardsIntact());
}

// All fonts are decoded before the first one is asked for again. This shows that adding fonts
// neither moves nor overwrites the bytes of earlier ones, even when the offsets come unsorted.
TEST_F(FontManagerHostileTest, BitmapFontsAskedInAnyOrderKeepTheirOwnBytes)
{
    // Each image's sheet width tells the fonts apart.
    const std::int32_t offsets[] = {0x500000, 0x100000, 0x900000, 0x300000, 0x700000, 0x200000,
                                    0x800000, 0x400000, 0x600000, 0xA00000, 0x050000};
    std::vector<const std::uint8_t*> first;
    for (std::size_t i = 0; i < std::size(offsets); ++i) {
        place(static_cast<std::uint32_t>(offsets[i]),
              texttest::bitmapImage(texttest::bitmapFont(8 * std::int32_t(i + 1), 14)));
        const vzve9::BitmapFontData font = fonts.bitmapFont(offsets[i]);
        ASSERT_TRUE(font) << i;
        first.push_back(font.data);
    }
    // Goes backwards, so the second round does not repeat the order of the first.
    for (std::size_t i = std::size(offsets); i-- > 0;) {
        const vzve9::BitmapFontData font = fonts.bitmapFont(offsets[i]);
        ASSERT_TRUE(font) << i;
        EXPECT_EQ(font.data, first[i]) << i;
        // The first byte of a font is the low byte of its sheet width: 8 for the first and 88 for
        // the eleventh. The widths must stay below 256 for this check, so the list can grow to 31
        // offsets.
        EXPECT_EQ(font.data[0], 8 * (i + 1)) << i;
    }
}

TEST_F(FontManagerHostileTest, ManyNamesSortAsUnsignedBytesWithTheShorterFirst)
{
    // Names that differ only in bytes above 127, in their length, or after a zero byte.
    std::vector<std::string> names;
    for (const char* stem : {"", "a", "\x7F", "\x80", "\xFF", "a\x80", "a\x7F", "ab"}) {
        for (const std::string& tail : {std::string(), std::string("\x01"), std::string("\xFE"), std::string(1, '\0')})
            names.push_back(stem + tail);
    }
    // The length is given because a plain literal would end at the zero byte.
    names.push_back(std::string("x\0y", 3));
    names.push_back(std::string("x\0", 2));
    names.push_back("x");
    // unique removes only neighbours, so the sort has to come first. A repeated name would keep
    // its first index and break the rule below that name i has index i.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Registered in an order far from sorted.
    std::vector<std::string> order = names;
    // Swapping only reorders, so each name stays in the list exactly once.
    for (std::size_t i = 0; i < order.size(); ++i)
        std::swap(order[i], order[(i * 7 + 3) % order.size()]);
    for (std::size_t i = 0; i < order.size(); ++i)
        fonts.addFont(order[i], fake.region1() + i, 1);
    ASSERT_EQ(fonts.faceCount(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(fonts.fontIndex(order[i]), static_cast<std::int16_t>(i)) << testing::PrintToString(order[i]);
        // Registering again changes nothing.
        fonts.addFont(order[i], nullptr, 0);
    }
    EXPECT_EQ(fonts.faceCount(), order.size());
    // Each is close to a registered name: "x\0z" differs from "x\0y" only after the zero byte, so
    // a comparison that stops there would find it by mistake, and "abc" only extends "ab".
    for (const std::string& unknown : {std::string("a\x80\x01\x01"), std::string("\x80\x80"), std::string("y"),
                                       std::string("x\0z", 3), std::string("abc")})
        EXPECT_EQ(fonts.fontIndex(unknown), -1) << testing::PrintToString(unknown);
}

// Guards the cache key: a height must depend on index, size and face together, and not on what was
// measured before.
TEST_F(FontManagerHostileTest, LineHeightsOfEveryTripleAreTheirOwn)
{
    registerDejaVu();
    struct Triple
    {
        int index;
        std::uint16_t size;
        std::int32_t face;
    };
    std::vector<Triple> triples;
    // Neither the indices nor the sizes are in ascending order, so kept entries have to be found
    // whatever the order of arrival.
    for (int index : {2, 0, 1})
        for (std::uint16_t size : {40, 8, 300, 20, 9, 1})
            triples.push_back({index, size, 0});
    // Each measured alone by a fresh manager.
    std::vector<std::int32_t> alone;
    for (const Triple& t : triples) {
        // An empty cache for each triple, so its height cannot come from another one.
        vzve9::FontManager fresh;
        for (int i = 0; i < 3; ++i) {
            const auto face = fonts.faceMemory(i);
            ASSERT_TRUE(face);
            // Uses the same bytes in the region under the names "0" to "2", so index i means the
            // same face in both managers.
            fresh.addFont(std::to_string(i), face->start, face->length);
        }
        alone.push_back(fresh.lineHeight(t.index, t.size, t.face));
    }
    for (std::size_t i = 0; i < triples.size(); ++i)
        EXPECT_EQ(fonts.lineHeight(triples[i].index, triples[i].size, triples[i].face), alone[i]) << i;
    // The first round filled the cache, and this one reads it in reverse.
    for (std::size_t i = triples.size(); i-- > 0;)
        EXPECT_EQ(fonts.lineHeight(triples[i].index, triples[i].size, triples[i].face), alone[i]) << i;
    // Bigger sizes stand on taller lines; the three faces differ somewhere.
    EXPECT_LT(alone[1], alone[3]);
    // The first six entries belong to index 2 with sizes 40, 8, 300, 20, 9 and 1, so the three
    // comparisons say 8 < 20 < 40 < 300.
    EXPECT_LT(alone[3], alone[0]);
    EXPECT_LT(alone[0], alone[2]);

    // Faces the file does not have, and sizes at the ends of the range, measure without harm.
    for (std::int32_t face : {-1, 1, 0x10000, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(fonts.lineHeight(Sans, 20, face), 0) << face;
    EXPECT_GE(fonts.lineHeight(Sans, 0, 0), 0);
    // At the largest size the height is about 65535 * 2384 / 2048, roughly 76287, so it must not
    // be held in 16 bits.
    EXPECT_GT(fonts.lineHeight(Sans, 65535, 0), 65535);
}

}   // namespace

namespace {

// Font sub-sections whose data sizes claim more than the sub-section, the image or the region
// hold: the face is registered (its index counts) but never handed out beyond the region, and
// the walk goes on with the next sub-section.
TEST_F(FontPageTest, AbsurdDataSizesGiveNoFaceAndTheWalkGoesOn)
{
    const Bytes sans = texttest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    auto claiming = [](const char* name, std::uint32_t size) {
        setupimage::Section font;
        // The size record claims any number of bytes, but only four follow. The raw bytes 27 04
        // are the record number, low byte first: 0x0427 = 1063.
        font.value(1020, 10).text(1037, name).value(1066, size).raw({0x27, 0x04, 'a', 'b', 'c', 'd'});
        return font;
    };
    bootWith({claiming("All ones", 0xFFFFFFFF), claiming("Past the region", 64u << 20),
              claiming("Past the image", 1u << 20), fontSection("After", sans)});
    vzve9::FontManager& fonts = *vzve9::fontManager();
    EXPECT_EQ(fonts.faceCount(), 4U);
    EXPECT_EQ(fonts.fontIndex("All ones"), 0);
    EXPECT_EQ(fonts.fontIndex("Past the region"), 1);
    EXPECT_EQ(fonts.fontIndex("Past the image"), 2);
    EXPECT_EQ(fonts.fontIndex("After"), 3);
    EXPECT_FALSE(fonts.faceMemory(0));
    EXPECT_FALSE(fonts.faceMemory(1));
    // Index 2 is tested only here and not with faceMemory: its 1 MiB may still lie inside the
    // region, and then it is FreeType that has to refuse the contents.
    for (int index : {0, 1, 2}) {
        EXPECT_EQ(fonts.lineHeight(index, 20, 0), 0) << index;
        EXPECT_FALSE(vzve9::graphicsContext()->selectFont(index, 20, 0)) << index;
    }
    const auto after = fonts.faceMemory(3);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->length, sans.size());
    EXPECT_TRUE(std::equal(sans.begin(), sans.end(), after->start));
    // The font after the three bad ones can be selected, so their sizes did not lead the walk
    // astray.
    EXPECT_TRUE(vzve9::graphicsContext()->selectFont(3, 20, 0));
}

TEST_F(FontPageTest, FontsWithoutSizeOrDataAreRegisteredWithoutAFace)
{
    setupimage::Section noSize, noName, empty;
    // Data without its size: the reader announces nothing, the length is 1.
    noSize.value(1020, 10).text(1037, "No size").raw({0x27, 0x04});
    // Has no name record at all and is registered under the empty name, which is looked up below
    // as index 1.
    noName.value(1020, 10).value(1066, 0);
    empty.value(1020, 10).text(1037, "Empty").data({});
    bootWith({noSize, noName, empty});
    vzve9::FontManager& fonts = *vzve9::fontManager();
    EXPECT_EQ(fonts.faceCount(), 3U);
    EXPECT_EQ(fonts.fontIndex("No size"), 0);
    EXPECT_EQ(fonts.fontIndex(""), 1);
    EXPECT_EQ(fonts.fontIndex("Empty"), 2);
    // Only index 1 is asked for its memory. For all three, what counts is that nothing can be
    // measured or selected.
    EXPECT_FALSE(fonts.faceMemory(1));
    for (int index : {0, 1, 2}) {
        EXPECT_EQ(fonts.lineHeight(index, 20, 0), 0) << index;
        EXPECT_FALSE(vzve9::graphicsContext()->selectFont(index, 20, 0)) << index;
    }
}

}   // namespace

namespace {

// A font name whose length byte is an error ends that sub-section's records; the walk goes on
// with the next sub-section.
TEST_F(FontPageTest, ANameWithABadLengthEndsOnlyItsOwnSubSection)
{
    const Bytes sans = texttest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    setupimage::Section bad;
    // The raw bytes 0D 04 are record 0x040D = 1037, the name. The length byte 0x85 is 0x80 + 5 and
    // five letters follow, so a reader that dropped the top bit would register "Bad!!".
    bad.value(1020, 10).raw({0x0D, 0x04, 0x85, 'B', 'a', 'd', '!', '!'}).data(sans);
    bootWith({bad, fontSection("Next", sans)});
    vzve9::FontManager& fonts = *vzve9::fontManager();
    EXPECT_EQ(fonts.fontIndex("Bad!!"), -1);
    // The index is looked up instead of assumed, so the test does not depend on whether the bad
    // sub-section takes one.
    const int next = fonts.fontIndex("Next");
    ASSERT_GE(next, 0);
    EXPECT_TRUE(fonts.faceMemory(next));
    EXPECT_TRUE(vzve9::graphicsContext()->selectFont(next, 20, 0));
}

}   // namespace
