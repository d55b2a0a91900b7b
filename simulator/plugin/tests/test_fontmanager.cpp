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
#include <string>
#include <vector>

using texttest::Bytes;

namespace {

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
             Bytes b(67, 0x41);
             b.resize(70, 0);
             return b;
         }(), 67},
        {"a pair without its count", {0x09, 0x09}, 3, {0x09, 0, 0}, 1},
        {"an empty stream", {}, 2, {0, 0}, 0},
        {"singles", {0x01, 0x02, 0x01}, 3, {0x01, 0x02, 0x01}, 3},
    };
    for (const Case& c : cases) {
        Bytes out(c.n, 0);
        EXPECT_EQ(vzve9::runLengthDecode(c.stream.data(), c.stream.size(), out.data(), c.n), c.produced) << c.what;
        EXPECT_EQ(out, c.want) << c.what;
    }
}

using FontManagerTest = TextTest;

TEST_F(FontManagerTest, NamesFindTheirFacesInRegistrationOrder)
{
    const std::uint8_t* region = fake.region1();
    const std::vector<std::string> names = {"Beta", "Alpha", "Alphabet", "alpha", "\xC4rger", "Zeta", "B", ""};
    for (std::size_t i = 0; i < names.size(); ++i)
        fonts.addFont(names[i], region + 100 * i, 10);
    // Registered again: the first registration stays.
    fonts.addFont("Alpha", region + 5000, 10);
    EXPECT_EQ(fonts.faceCount(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(fonts.fontIndex(names[i]), static_cast<std::int16_t>(i)) << names[i];
        const auto face = fonts.faceMemory(static_cast<int>(i));
        ASSERT_TRUE(face) << names[i];
        EXPECT_EQ(face->start, region + 100 * i);
        EXPECT_EQ(face->length, 10U);
    }
    for (const char* unknown : {"Alp", "Alphabe", "Alphabets", "ALPHA", "Gamma", "\xC4"})
        EXPECT_EQ(fonts.fontIndex(unknown), -1) << unknown;
}

TEST_F(FontManagerTest, FaceMemoryIsHandedOutOnlyForFacesInsideTheRegion)
{
    const std::uint8_t* region = fake.region1();
    std::uint8_t outside[16] = {};
    fonts.addFont("inside", region + 64, 1000);
    fonts.addFont("no data", nullptr, 1);
    fonts.addFont("elsewhere", outside, sizeof outside);
    fonts.addFont("past the end", region + vzve9::FontManager::RegionBytes - 10, 11);
    fonts.addFont("at the end", region + vzve9::FontManager::RegionBytes - 10, 10);
    fonts.addFont("empty", region, 0);
    struct Case
    {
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
    EXPECT_LE(h20, 24);
    EXPECT_GE(h40, 46);
    EXPECT_LE(h40, 48);
    // A face index the file does not have measures nothing.
    EXPECT_EQ(fonts.lineHeight(Sans, 20, 3), 0);
    for (int index : {-1, 0x8000, 7})
        EXPECT_EQ(fonts.lineHeight(index, 20, 0), 0) << index;

    // Bytes FreeType refuses measure 0, and that 0 is kept: the face is not opened again
    // once it has become a good one.
    const Bytes junk(4096, 0x5A);
    fonts.addFont("junk", place(0x800000, junk), static_cast<std::uint32_t>(junk.size()));
    const int junkIndex = fonts.fontIndex("junk");
    EXPECT_EQ(fonts.lineHeight(junkIndex, 20, 0), 0);
    const Bytes sans = texttest::readFile(fontPath("DejaVuSans.ttf"));
    place(0x800000, Bytes(sans.begin(), sans.begin() + 4096));
    EXPECT_EQ(fonts.lineHeight(junkIndex, 20, 0), 0);

    // Once measured, a height no longer needs the face.
    std::memset(fake.region1() + SansOffset, 0, 4096);
    EXPECT_EQ(fonts.lineHeight(Sans, 20, 0), h20);
}

TEST_F(FontManagerTest, BitmapFontsAreDecodedOnceAndKept)
{
    Bytes decoded = texttest::bitmapFont(256, 224);
    texttest::setGlyph(decoded, 17, 1, 14, 1);
    decoded[3210] = 0xC0;
    const Bytes image = texttest::bitmapImage(decoded);
    place(0x200000, image);
    const vzve9::BitmapFontData first = fonts.bitmapFont(0x200000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.size, decoded.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), first.data));

    // Asked again after the image changed: the font decoded the first time.
    std::memset(fake.region1() + 0x200000, 0, image.size());
    const vzve9::BitmapFontData second = fonts.bitmapFont(0x200000);
    EXPECT_EQ(second.data, first.data);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), second.data));

    // A short stream leaves the rest of the font zero.
    Bytes shortImage = texttest::bitmapImage(decoded);
    shortImage.resize(8 + 10);
    texttest::putU32(shortImage, 4, 18);
    place(0x300000, shortImage);
    const vzve9::BitmapFontData cut = fonts.bitmapFont(0x300000);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(std::all_of(cut.data + 2696, cut.data + cut.size, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(FontManagerTest, BitmapFontImagesThatDoNotFitAreNoFonts)
{
    const Bytes good = texttest::bitmapImage(texttest::bitmapFont(256, 224));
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
        vzve9::FontManager fresh;
        std::memset(fake.region1() + 0x100000, 0xFF, 0x10000);
        std::memset(fake.region1() + end - 0x10000, 0xFF, 0x10000);
        if (!c.image.empty()) {
            const std::size_t room = std::min<std::size_t>(c.image.size(), end - static_cast<std::uint32_t>(c.offset));
            std::memcpy(fake.region1() + c.offset, c.image.data(), room);
        }
        const vzve9::BitmapFontData font = fresh.bitmapFont(static_cast<std::int32_t>(c.offset));
        EXPECT_FALSE(font) << c.what;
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
    static setupimage::Section fontSection(const char* name, const Bytes& data)
    {
        setupimage::Section font;
        font.value(1020, 10).text(1037, name).data(data);
        return font;
    }

    void bootWith(const std::vector<setupimage::Section>& subs)
    {
        setupimage::Section page;
        page.value(1029, 32767).type(109, static_cast<std::uint16_t>(subs.size()));
        for (const setupimage::Section& sub : subs)
            page.sub(sub);
        setupimage::Image image;
        image.count(105, 1).section(page);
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
    gauge.value(1020, 6).text(1037, "Not a font").data(mono);
    nameOnly.value(1020, 10).text(1037, "Nameless data");
    bootWith({fontSection("DejaVu Sans", sans), gauge, fontSection("DejaVu Sans", mono),
              fontSection("DejaVu Sans Mono", mono), nameOnly});
    vzve9::FontManager& fonts = *vzve9::fontManager();
    EXPECT_EQ(fonts.faceCount(), 3U);
    EXPECT_EQ(fonts.fontIndex("DejaVu Sans"), 0);
    EXPECT_EQ(fonts.fontIndex("DejaVu Sans Mono"), 1);
    EXPECT_EQ(fonts.fontIndex("Not a font"), -1);
    EXPECT_EQ(fonts.fontIndex("DejaVu"), -1);
    const auto face = fonts.faceMemory(0);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->length, sans.size());
    EXPECT_TRUE(std::equal(sans.begin(), sans.end(), face->start));
    // A font without data has no face memory, but its index counts.
    EXPECT_EQ(fonts.fontIndex("Nameless data"), 2);
    EXPECT_FALSE(fonts.faceMemory(2));
    EXPECT_GT(fonts.lineHeight(1, 20, 0), 0);
}

TEST_F(FontPageTest, ASubSectionWithoutRecordsEndsTheWalk)
{
    const Bytes sans = texttest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    bootWith({fontSection("First", sans), setupimage::Section(), fontSection("After the end", sans)});
    EXPECT_EQ(vzve9::fontManager()->faceCount(), 1U);
    EXPECT_EQ(vzve9::fontManager()->fontIndex("After the end"), -1);
}

TEST_F(FontPageTest, TheBootSharesItsTextManagersUntilTheShutdown)
{
    bootWith({});
    EXPECT_NE(vzve9::graphicsContext(), nullptr);
    EXPECT_EQ(vzve9::fontManager()->faceCount(), 0U);
    vzve9::FirmwareShutdown();
    EXPECT_EQ(vzve9::fontManager(), nullptr);
    EXPECT_EQ(vzve9::graphicsContext(), nullptr);
}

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
