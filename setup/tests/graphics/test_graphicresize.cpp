/*
 * Renders small synthetic bitmaps through GraphicResizeSettings::render and compares single
 * pixels, then writes the same settings to a storage item and reads them back. The render tests
 * build a source with halvesPicture or uniformPicture, start from fitInto, change the fields under
 * test and convert the result to a wxImage for pixelAt. Probe points stay clear of the picture's
 * border, where filtering blends colours. The storage tests share the GraphicResizeStorage
 * fixture, which gives each of them a new item, and they pin value ids, byte widths and byte order
 * as well as the round trip.
 */
#include "graphics/setup_graphicresize.h"

#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"
#include "storage_valueinterface.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Pixel = std::array<int, 4>;

// Reads the channels as ints, so they print as numbers and can be subtracted in near comparisons.
// An image without an alpha channel counts as opaque (255), which lets one set of expected colours
// serve both kinds of image.
Pixel pixelAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y), image.HasAlpha() ? image.GetAlpha(x, y) : 255};
}

// An opaque picture: red on the left half, green on the right.
wxBitmap halvesPicture(int width, int height)
{
    // The false leaves the new pixels uninitialised, so the two fills below must cover the image
    // between them. The right one takes width - width / 2 columns for that reason: a width of 5
    // splits into 2 and 3.
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width / 2, height), 255, 0, 0);
    image.SetRGB(wxRect(width / 2, 0, width - width / 2, height), 0, 255, 0);
    return wxBitmap(image, 24);
}

wxBitmap uniformPicture(int width, int height)
{
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), 0, 0, 255);
    return wxBitmap(image, 24);
}

constexpr Pixel Red = {255, 0, 0, 255};
constexpr Pixel Green = {0, 255, 0, 255};
constexpr Pixel Blue = {0, 0, 255, 255};

// Leaves autoFit, the scale factors and the offsets at their defaults, so the result is an
// automatic fit placed at offset 0 until a test changes it.
GraphicResizeSettings fitInto(int width, int height, bool keepAspect)
{
    GraphicResizeSettings settings;
    settings.width = width;
    settings.height = height;
    settings.maintainAspectRatio = keepAspect;
    // Differs from the red, green and blue of the source pictures, so a background pixel cannot be
    // mistaken for a picture pixel.
    settings.background = {10, 20, 30, 255};
    // A new record has transparent set, which would turn the background's alpha into 0 and make
    // the opaque comparisons fail.
    settings.transparent = false;
    return settings;
}

} // namespace

TEST(GraphicResizeRender, AutoFitKeepingTheAspectScalesByTheSmallerFactorAndLeavesABand)
{
    // The factors are 100 / 200 = 0.5 across and 100 / 100 = 1 down. Taking 0.5 for both gives 100
    // x 50, so rows 50 to 99 are left to the background.
    const wxImage out = fitInto(100, 100, true).render(halvesPicture(200, 100)).ConvertToImage();
    ASSERT_EQ(out.GetSize(), wxSize(100, 100));
    ASSERT_TRUE(out.HasAlpha());
    // The picture fills the top 100 x 50 at half size; the filter only touches its border.
    EXPECT_EQ(pixelAt(out, 10, 10), Red);
    // Target column 90 comes from source column 180, in the green half. The colours meet at source
    // column 100, which is target column 50; the probes at 40 and 60 lie on either side of it.
    EXPECT_EQ(pixelAt(out, 90, 40), Green);
    EXPECT_EQ(pixelAt(out, 40, 25), Red);
    EXPECT_EQ(pixelAt(out, 60, 25), Green);
    // Starts three rows below the picture's edge at 50 to stay clear of the filter. The inner
    // ASSERT ends the test at the first wrong pixel instead of reporting thousands.
    for (int y = 53; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(pixelAt(out, x, y), (Pixel{10, 20, 30, 255})) << x << "," << y;
}

TEST(GraphicResizeRender, AutoFitWithoutTheAspectFillsTheTarget)
{
    const wxImage out = fitInto(100, 100, false).render(halvesPicture(200, 100)).ConvertToImage();
    // Here the factors stay separate, 0.5 across and 1 down. Row 95 tells the two modes apart: it
    // would show the background if the aspect ratio were kept.
    for (const int y : {5, 50, 95}) {
        EXPECT_EQ(pixelAt(out, 20, y), Red) << y;
        EXPECT_EQ(pixelAt(out, 80, y), Green) << y;
    }
}

TEST(GraphicResizeRender, TransparentClearsTheAlphaOfTheBackgroundOnly)
{
    struct Case
    {
        bool transparent;
        // The rows with alpha 128 check that the flag overrides a partial alpha too, and that the
        // alpha passes through unchanged when the flag is off.
        Pixel background;
        int wantAlpha;
    } cases[] = {
        {true, {200, 100, 50, 255}, 0},
        {true, {200, 100, 50, 128}, 0},
        {false, {200, 100, 50, 255}, 255},
        {false, {200, 100, 50, 128}, 128},
    };
    for (const Case& c : cases) {
        GraphicResizeSettings settings = fitInto(40, 40, true);
        settings.background = {static_cast<unsigned char>(c.background[0]), static_cast<unsigned char>(c.background[1]),
                               static_cast<unsigned char>(c.background[2]), static_cast<unsigned char>(c.background[3])};
        settings.transparent = c.transparent;
        // The factors are 1 and 2, so the smaller one keeps the picture at 40 x 20. Rows 20 to 39
        // are background, and the three probe points below lie there.
        const wxImage out = settings.render(uniformPicture(40, 20)).ConvertToImage();
        EXPECT_EQ(pixelAt(out, 20, 10), Blue) << c.transparent << " " << c.background[3];
        for (const auto& [x, y] : {std::pair{0, 39}, {20, 30}, {39, 25}}) {
            const Pixel pixel = pixelAt(out, x, y);
            EXPECT_EQ(pixel[3], c.wantAlpha) << c.transparent << " " << c.background[3];
            // Colour is compared only where the background is visible. The tolerance of 1 leaves
            // room for rounding at alpha 128.
            if (c.wantAlpha != 0) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(pixel[i], c.background[i], 1) << c.background[3];
            }
        }
    }
}

TEST(GraphicResizeRender, OffsetMovesThePictureAfterScaling)
{
    GraphicResizeSettings settings = fitInto(60, 20, true);
    // With the automatic fit off, scaleX sets the size. At factor 1 and offset 10 the 20 x 20
    // picture covers columns 10 to 29 of the 60.
    settings.autoFit = false;
    settings.scaleX = 1.0;
    settings.offsetX = 10;
    const wxImage out = settings.render(uniformPicture(20, 20)).ConvertToImage();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixelAt(out, x, y), (Pixel{10, 20, 30, 255})) << x << "," << y;
    // Away from the picture's border, which the filter blends with the background.
    for (int y = 2; y < 18; ++y)
        for (int x = 12; x < 28; ++x)
            ASSERT_EQ(pixelAt(out, x, y), Blue) << x << "," << y;

    // Scaling first: twice the size at offset 10 covers 10 to 50.
    settings.scaleX = 2.0;
    settings.scaleY = 0.5;   // not read while the aspect ratio is kept
    // Factor 2 on both axes gives 40 x 20, the full target height. If scaleY were read, the
    // picture would be 5 rows high and the probe in row 15 would miss it.
    const wxImage scaled = settings.render(uniformPicture(20, 10)).ConvertToImage();
    // Columns 45 and 55 settle the order of the steps. Scaling the offset as well would move the
    // picture to columns 20 to 59, and column 55 would turn blue.
    EXPECT_EQ(pixelAt(scaled, 45, 15), Blue);
    EXPECT_EQ(pixelAt(scaled, 55, 15), (Pixel{10, 20, 30, 255}));
}

TEST(GraphicResizeRender, OutsideThePictureIsExactlyTheBackground)
{
    // Whatever the background's alpha, the pixels the picture does not reach hold the
    // background as given (its alpha 0 when transparent), not a value rounded on the way.
    struct Case
    {
        Pixel background;
        bool transparent;
    } cases[] = {
        {{200, 100, 50, 128}, false}, {{1, 2, 3, 1}, false},   {{255, 255, 255, 254}, false},
        {{77, 99, 11, 0}, false},     {{7, 130, 201, 17}, true}, {{0, 0, 0, 255}, false},
    };
    for (const Case& c : cases) {
        GraphicResizeSettings settings = fitInto(30, 30, true);
        settings.background = {static_cast<unsigned char>(c.background[0]), static_cast<unsigned char>(c.background[1]),
                               static_cast<unsigned char>(c.background[2]), static_cast<unsigned char>(c.background[3])};
        settings.transparent = c.transparent;
        const wxImage out = settings.render(uniformPicture(30, 10)).ConvertToImage();
        // The colour must survive even at alpha 0: {7, 130, 201, 17} with the flag set is expected
        // as {7, 130, 201, 0}. Going through premultiplied colour would lose it there, and would
        // distort {1, 2, 3} at alpha 1.
        const Pixel want = {c.background[0], c.background[1], c.background[2], c.transparent ? 0 : c.background[3]};
        // A 30 x 10 picture fits 30 x 30 at factor 1 and ends at row 9, so row 14 is past the
        // reach of the filter.
        for (int y = 14; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(pixelAt(out, x, y), want) << c.background[3] << " " << c.transparent << " at " << x << "," << y;
        EXPECT_EQ(pixelAt(out, 15, 5), Blue);
    }
}

TEST(GraphicResizeRender, FixedScalesTakeTheirOwnFactorOnlyWithoutTheAspect)
{
    // A 10 x 10 picture at scale (1, 2): 10 x 20 without the aspect ratio, 10 x 10 with it.
    GraphicResizeSettings settings = fitInto(30, 30, false);
    settings.autoFit = false;
    settings.scaleX = 1.0;
    settings.scaleY = 2.0;
    const Pixel background = {10, 20, 30, 255};
    // Only the aspect flag changes between the two passes; the factors stay at 1 and 2.
    for (const bool keepAspect : {false, true}) {
        settings.maintainAspectRatio = keepAspect;
        const wxImage out = settings.render(uniformPicture(10, 10)).ConvertToImage();
        EXPECT_EQ(pixelAt(out, 5, 5), Blue) << keepAspect;
        // Row 16 is inside the 20 rows of the stretched picture but outside the 10 rows of the one
        // that keeps its aspect. Column 15 and row 25 lie outside both.
        EXPECT_EQ(pixelAt(out, 5, 16), keepAspect ? background : Blue) << keepAspect;
        EXPECT_EQ(pixelAt(out, 15, 5), background) << keepAspect;
        EXPECT_EQ(pixelAt(out, 5, 25), background) << keepAspect;
    }
}

TEST(GraphicResizeRender, AutoFitSitsAtTheOffsetInsteadOfTheCentre)
{
    // 20 x 10 fitted into 40 x 40 doubles to 40 x 20; an offset of (0, 12) moves it down to
    // rows 12 to 31, the rest showing the background, and a shift right cuts it off at the edge.
    GraphicResizeSettings settings = fitInto(40, 40, true);
    settings.offsetY = 12;
    const Pixel background = {10, 20, 30, 255};
    const wxImage down = settings.render(uniformPicture(20, 10)).ConvertToImage();
    for (const int y : {0, 10, 34, 39})
        EXPECT_EQ(pixelAt(down, 20, y), background) << y;
    for (const int y : {14, 22, 29})
        EXPECT_EQ(pixelAt(down, 20, y), Blue) << y;

    // The fitted picture is 40 wide and its red half 20, so at offset 30 red would cover columns
    // 30 to 49. The target ends at 39, which leaves the green half out of sight. offsetY is still
    // 12, so row 22 crosses the picture.
    settings.offsetX = 30;
    const wxImage right = settings.render(halvesPicture(20, 10)).ConvertToImage();
    EXPECT_EQ(pixelAt(right, 20, 22), background);
    EXPECT_EQ(pixelAt(right, 37, 22), Red);
}

TEST(GraphicResizeRender, TransparentAndMaskedSourcePixelsShowTheBackground)
{
    // The left half of the picture is transparent, by alpha or by a mask colour.
    wxImage byAlpha = uniformPicture(10, 10).ConvertToImage();
    // SetAlpha needs an alpha channel to write to. InitAlpha creates it fully opaque, so only
    // columns 0 to 4 become transparent.
    byAlpha.InitAlpha();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            byAlpha.SetAlpha(x, y, 0);
    wxImage byMask = uniformPicture(10, 10).ConvertToImage();
    // The mask colour must not occur in the rest of the picture, or those pixels would vanish as
    // well; blue and this colour differ.
    byMask.SetRGB(wxRect(0, 0, 5, 10), 255, 0, 255);
    byMask.SetMaskColour(255, 0, 255);
    // The depth of 32 keeps the alpha channel in the bitmap. The second source carries a mask and
    // no alpha, so render has to handle both forms.
    const std::pair<const char*, wxBitmap> sources[] = {{"alpha", wxBitmap(byAlpha, 32)}, {"mask", wxBitmap(byMask)}};
    for (const auto& [what, source] : sources) {
        for (const bool transparent : {false, true}) {
            GraphicResizeSettings settings = fitInto(10, 10, true);
            settings.transparent = transparent;
            const wxImage out = settings.render(source).ConvertToImage();
            // A see-through source pixel gives way to the background as configured, including its
            // alpha of 0 when transparent is set. Columns 1 and 8 keep away from the edge at
            // column 5.
            EXPECT_EQ(pixelAt(out, 1, 5), (Pixel{10, 20, 30, transparent ? 0 : 255})) << what << " " << transparent;
            EXPECT_EQ(pixelAt(out, 8, 5), Blue) << what << " " << transparent;
        }
    }
}

TEST(GraphicResizeRender, UninvertibleScalesGiveTheBackgroundAndEmptySizesNothing)
{
    const Pixel background = {10, 20, 30, 255};
    // The aspect ratio is kept, so the zero in scaleX applies to both axes and no target pixel can
    // be mapped back to a source pixel.
    GraphicResizeSettings zeroScale = fitInto(16, 8, true);
    zeroScale.autoFit = false;
    zeroScale.scaleX = 0.0;
    const GraphicResizeSettings noSource = fitInto(16, 8, true);
    for (const auto& [what, out] : {std::pair{"scale 0", zeroScale.render(uniformPicture(4, 4))},
                                    {"no source", noSource.render(wxNullBitmap)}}) {
        ASSERT_TRUE(out.IsOk()) << what;
        const wxImage image = out.ConvertToImage();
        // The target keeps its requested size even though nothing of a picture can be drawn.
        ASSERT_EQ(image.GetSize(), wxSize(16, 8)) << what;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pixelAt(image, x, y), background) << what << " " << x << "," << y;
    }

    // Sizes beyond what a picture may have, as a damaged template item can hold them, are
    // refused before anything is allocated.
    for (const auto& [width, height] : {std::pair{0, 8}, {8, 0}, {-1, 8}, {65535, 65535}, {8193, 8192}, {1 << 30, 1 << 30}})
        EXPECT_FALSE(fitInto(width, height, true).render(uniformPicture(4, 4)).IsOk()) << width << "x" << height;
}

class GraphicResizeStorage : public ::testing::Test
{
protected:
    GraphicResizeStorage() : m_item(setuptest::addChild(OB5_getRoot(m_storage.session().handle()), TID_TEMPLATE_FILE))
    {
    }

    // Must stay declared before m_item: members are initialised in declaration order, and the item
    // is created inside this storage. Destruction runs the other way, so the item goes first.
    ObsidiaUndoProxy m_storage;
    StorageItemValues m_item;
};

TEST_F(GraphicResizeStorage, WrittenSettingsReadBackEqual)
{
    // Each field gets a value other than its default, so one that is not written or not read back
    // shows up in the final comparison.
    GraphicResizeSettings written;
    written.autoFit = false;
    written.maintainAspectRatio = false;
    // This and the other fractions are exact in binary, so comparing the doubles with == is sound.
    written.scaleX = 0.25;
    written.scaleY = 3.5;
    written.offsetX = -7.5;
    written.offsetY = 12.0;
    written.background = {1, 2, 3, 4};
    written.transparent = false;
    written.width = 65535;
    written.height = 16;
    ASSERT_TRUE(written.writeToItem(m_item));

    // Channels 1, 2, 3, 4 pack as 1 + (2 << 8) + (3 << 16) + (4 << 24), which is 0x04030201.
    std::uint32_t packed = 0;
    ASSERT_TRUE(m_item.getValueTP(VID_BK_RGB, packed));
    EXPECT_EQ(packed, 0x04030201u) << "red in the low byte, alpha in the high one";
    // Two bytes hold 65535 only when read as unsigned; a signed 16-bit read would give -1 and
    // break the round trip.
    EXPECT_EQ(m_item.storedSize(VID_SIZEX), 2u);

    GraphicResizeSettings read;
    read.readFromItem(m_item);
    EXPECT_EQ(read, written);
}

TEST(GraphicResizeSettings, ANewRecordHoldsTheDefaults)
{
    const GraphicResizeSettings settings;
    EXPECT_TRUE(settings.autoFit);
    EXPECT_TRUE(settings.maintainAspectRatio);
    EXPECT_EQ(settings.scaleX, 1.0);
    EXPECT_EQ(settings.scaleY, 1.0);
    EXPECT_EQ(settings.offsetX, 0.0);
    EXPECT_EQ(settings.offsetY, 0.0);
    EXPECT_EQ(settings.background, (kelm::ColourRgba<unsigned char>{0, 0, 0, 255}));
    EXPECT_TRUE(settings.transparent);
    EXPECT_EQ(settings.width, 0);
    EXPECT_EQ(settings.height, 0);
}

TEST_F(GraphicResizeStorage, EachFieldHasItsValueIdAndWidth)
{
    GraphicResizeSettings settings;
    settings.autoFit = false;
    settings.maintainAspectRatio = true;
    settings.scaleX = 0.5;
    settings.scaleY = 4.0;
    settings.offsetX = -3.25;
    settings.offsetY = 7.0;
    settings.background = {0x10, 0x20, 0x30, 0x40};
    settings.transparent = false;
    // Two different bytes show the order: 0x1234 must be stored as 34 12.
    settings.width = 0x1234;
    settings.height = 0x0102;
    ASSERT_TRUE(settings.writeToItem(m_item));

    std::vector<std::uint16_t> held;
    // The count catches a value written beyond the ten in the table; the loop further down then
    // checks the ten one by one.
    ASSERT_TRUE(m_item.valueIds(held));
    EXPECT_EQ(held.size(), 10u) << "ten values and nothing else";

    // The bytes as stored, little-endian like every value.
    const auto bytesOf = [](const auto& value) {
        // Copies the number's memory as the host holds it, so the expected bytes of the doubles
        // are little-endian on a little-endian host.
        std::vector<std::uint8_t> bytes(sizeof(value));
        std::memcpy(bytes.data(), &value, sizeof(value));
        return bytes;
    };
    struct Case
    {
        std::uint16_t vid;
        // The id as a plain number. Stored items depend on it, so renumbering a constant must fail
        // here even though writer and reader would still agree with each other.
        std::uint16_t number;
        std::vector<std::uint8_t> want;
    } cases[] = {
        {VID_AUTO, 1082, {0}},
        {VID_SHAPE, 1105, {1}},
        {VID_SIZEXPCNT, 1078, bytesOf(0.5)},
        {VID_SIZEYPCNT, 1079, bytesOf(4.0)},
        {VID_POSXPCNT, 1080, bytesOf(-3.25)},
        {VID_POSYPCNT, 1081, bytesOf(7.0)},
        {VID_BK_RGB, 10002, {0x10, 0x20, 0x30, 0x40}},
        {VID_TRANSPARENT, 6085, {0}},
        {VID_SIZEX, 1020, {0x34, 0x12}},
        {VID_SIZEY, 1021, {0x02, 0x01}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.vid, c.number);
        std::vector<std::uint8_t> stored;
        EXPECT_TRUE(m_item.getBytes(c.vid, stored)) << c.number;
        EXPECT_EQ(stored, c.want) << c.number;
    }
}

TEST_F(GraphicResizeStorage, ValuesWrittenByHandReadIntoTheirFields)
{
    // Some values present, others absent: present ones are read as stored, absent flags and
    // factors keep their defaults, an absent height reads 0.
    m_item.insertValueT(VID_AUTO, false);
    m_item.insertValueT(VID_SIZEYPCNT, 2.5);
    m_item.insertValueT(VID_POSXPCNT, -1.5);
    // Unpacks from the low byte up: red 0x10, green 0x00, blue 0xFF, alpha 0x80.
    m_item.insertValueT(VID_BK_RGB, std::uint32_t{0x80FF0010});
    m_item.insertValueT(VID_TRANSPARENT, false);
    m_item.insertValueT(VID_SIZEX, std::uint16_t{0xFFFF});
    GraphicResizeSettings read;
    read.readFromItem(m_item);

    // Starts from the defaults, so maintainAspectRatio, scaleX and offsetY, which the item lacks,
    // are compared with their default values.
    GraphicResizeSettings want;
    want.autoFit = false;
    want.scaleY = 2.5;
    want.offsetX = -1.5;
    want.background = {0x10, 0x00, 0xFF, 0x80};
    want.transparent = false;
    want.width = 65535;
    want.height = 0;
    EXPECT_EQ(read, want);
}

TEST_F(GraphicResizeStorage, MissingValuesReadAsDefaultsWithATransparentBlackBackground)
{
    GraphicResizeSettings read;
    // Leftovers that reading must replace: a value missing from the item resets its field rather
    // than leaving 99 or 7 in place.
    read.width = 99;
    read.scaleX = 7;
    read.readFromItem(m_item);

    GraphicResizeSettings want;
    want.background = {0, 0, 0, 0};
    EXPECT_EQ(read, want);
    // A new record's background is opaque black, while an item without a stored colour reads as
    // alpha 0. The two must not be merged into one default.
    EXPECT_EQ(GraphicResizeSettings{}.background, (kelm::ColourRgba<unsigned char>{0, 0, 0, 255}));
}
