// The round tacho dial read from stored items: its fallbacks, the segment count and needle
// angle of good and damaged ranges, the label texts, where ticks, hub and needle land, and the
// rotated picture with its transparent corners and rim.
#include "gauges/setup_roundtachodial.h"

#include "document/setup_packedcolour.h"
#include "fonts/setup_fontmanager.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugerenderer.h"
#include "graphics/setup_pixelbuffer.h"

#include "fonts/test_fontconfigscope.h"
#include "gauges/test_gaugekindsupport.h"
#include "gauges/test_renderersupport.h"

#include "data/kelm_gaugefont.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Colour = GaugeColour;
constexpr Colour Red{255, 0, 0, 255};
constexpr Colour Green{0, 255, 0, 255};
constexpr Colour Blue{0, 0, 255, 255};
constexpr Colour White{255, 255, 255, 255};
constexpr PixelBgr RedPixel{0, 0, 255};
constexpr PixelBgr GreenPixel{0, 255, 0};
constexpr PixelBgr BluePixel{255, 0, 0};
constexpr PixelBgr Grey{128, 128, 128};
constexpr double Pi = std::numbers::pi;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Resampling blends a pixel with its neighbours a little.
bool closeTo(PixelBgr a, PixelBgr b)
{
    const auto near = [](int x, int y) { return std::abs(x - y) <= 24; };
    return near(a.blue, b.blue) && near(a.green, b.green) && near(a.red, b.red);
}

struct Range
{
    double start;
    double end;
    double step;
};

class RoundTachoDialTest : public gaugetest::GaugeTreeFixture
{
protected:
    // A 200 x 200 dial: red rim and ticks, green face, blue hub and needle, white labels.
    kelm::RCPtr<SetupItemImpl> dialItem(int size = 200)
    {
        kelm::RCPtr<SetupItemImpl> item = m_pageItem->appendChild(TID_GAUGE);
        item->insertValueT(VID_GAUGE, std::uint16_t{11});
        item->insertValueT(VID_SIZE, static_cast<std::uint16_t>(size));
        item->insertValueT(VID_LINE_RGB, packColour(Red));
        item->insertValueT(VID_BK_RGB, packColour(Green));
        item->insertValueT(VID_FILL_RGB, packColour(Blue));
        item->insertValueT(VID_TEXT_RGB, packColour(White));
        toItem(kelm::GaugeFont(L"DejaVu Sans", 10), *item);
        return item;
    }
    static void setRange(SetupItemImpl& item, Range r)
    {
        item.insertValueT(VID_MIN, r.start);
        item.insertValueT(VID_MAX, r.end);
        item.insertValueT(VID_GRATICULE_SIZE, r.step);
    }
    // The dial and its needle at value, drawn aliased at origin into a grey buffer.
    PixelBuffer drawn(const RoundTachoDial& dial, double value, int width, int height, wxPoint origin = {0, 0})
    {
        PixelBuffer buffer(width, height);
        buffer.fill(Grey);
        GaugeRenderer renderer(m_fonts);
        renderer.setAntiAlias(false);
        renderer.selectTargetBitmap(buffer);
        renderer.setClip(wxRect(0, 0, width, height));
        renderer.setOrigin(origin);
        dial.drawDial(renderer);
        dial.drawNeedle(renderer, value);
        renderer.releaseTarget();
        return buffer;
    }
    // Pixels of the colour in column x between rows y1 and y2.
    static int runInColumn(const PixelBuffer& buffer, int x, int y1, int y2, PixelBgr colour)
    {
        int count = 0;
        for (int y = y1; y <= y2; ++y)
            count += buffer.at(x, y) == colour ? 1 : 0;
        return count;
    }

    FontConfigScope m_fontConfig{{DejaVuFolder}};
    FontManagerWx m_fonts{nullptr, FontManagerWx::Mode::Screen};
};

TEST_F(RoundTachoDialTest, MissingValuesTakeTheirDefaults)
{
    kelm::RCPtr<SetupItemImpl> item = m_pageItem->appendChild(TID_GAUGE);
    item->insertValueT(VID_SIZE, std::uint16_t{120});
    const RoundTachoDial dial(*item);
    EXPECT_EQ(dial.width(), 120);
    EXPECT_EQ(dial.height(), 120);
    EXPECT_EQ(dial.rotationDegrees(), 0.0);
    EXPECT_EQ(dial.start(), 0.0);
    EXPECT_EQ(dial.end(), 10.0);
    EXPECT_EQ(dial.segmentSize(), 1.0);
    EXPECT_EQ(dial.segmentCount(), 10);
    EXPECT_EQ(dial.labelFrequency(), 1);
    EXPECT_EQ(dial.labelDivisor(), 1u);
    EXPECT_FALSE(dial.smooth());
    for (const Colour c : {dial.labelColour(), dial.lineColour(), dial.backgroundColour(), dial.fillColour()})
        EXPECT_EQ(c, (Colour{0, 0, 0, 255}));
    // The format "#" when none is stored.
    EXPECT_EQ(dial.labelText(3).toUtf8(), "3");
}

TEST_F(RoundTachoDialTest, SizeComesFromTheWidthElseTheSingleSide)
{
    struct Case
    {
        int sizeX, sizeY, size;
        int width, height;
    } cases[] = {
        {120, 80, 50, 120, 80},
        {0, 0, 50, 50, 50},
        {0, 30, 50, 50, 30},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = m_pageItem->appendChild(TID_GAUGE);
        item->insertValueT(VID_SIZEX, static_cast<std::uint16_t>(c.sizeX));
        item->insertValueT(VID_SIZEY, static_cast<std::uint16_t>(c.sizeY));
        item->insertValueT(VID_SIZE, static_cast<std::uint16_t>(c.size));
        const RoundTachoDial dial(*item);
        EXPECT_EQ(dial.width(), c.width) << c.sizeX << " " << c.sizeY << " " << c.size;
        EXPECT_EQ(dial.height(), c.height) << c.sizeX << " " << c.sizeY << " " << c.size;
    }
}

// Ranges the setters never produce count no segments, and the needle rests at the scale's start.
TEST_F(RoundTachoDialTest, SegmentCountAndNeedleOfGoodAndDamagedRanges)
{
    const double scaleStart = 7 * Pi / 4;
    struct Case
    {
        Range range;
        int segments;
    } cases[] = {
        {{0, 10, 1}, 10},
        {{0, 10, 3}, 3},
        {{0, 8000, 1000}, 8},
        {{10, 0, 1}, 0},
        {{0, 10, 0}, 0},
        {{0, 10, -1}, 0},
        {{5, 5, 1}, 0},
        {{NaN, 10, 1}, 0},
        {{0, NaN, 1}, 0},
        {{0, 10, NaN}, 0},
        // Too many to draw, but the needle still has its scale.
        {{0, 1.0e9, 1}, 0},
        {{0, 5000, 1}, 5000},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        setRange(*item, c.range);
        const RoundTachoDial dial(*item);
        const std::string what = std::to_string(c.range.start) + ".." + std::to_string(c.range.end) + " step " +
                                 std::to_string(c.range.step);
        EXPECT_EQ(dial.segmentCount(), c.segments) << what;
        if (c.segments == 0 && c.range.end != 1.0e9) {
            for (const double value : {0.0, 5.0, -1.0e300, NaN})
                EXPECT_DOUBLE_EQ(dial.needleAngle(value), scaleStart) << what << " at " << value;
        }
    }
}

TEST_F(RoundTachoDialTest, NeedleSnapsUnlessSmoothAndStaysOnTheScale)
{
    const double perUnit = (3 * Pi / 2) / 10;
    const double scaleStart = 7 * Pi / 4;
    struct Case
    {
        bool smooth;
        double value;
        double pointsAt;
    } cases[] = {
        {false, 3.4, 3.0}, {false, 3.5, 4.0}, {true, 3.4, 3.4}, {false, 12.0, 10.0},
        {true, -4.0, 0.0}, {false, NaN, 0.0}, {true, NaN, 0.0},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        item->insertValueT(VID_SMOOTH, c.smooth);
        const RoundTachoDial dial(*item);
        EXPECT_NEAR(dial.needleAngle(c.value), scaleStart + c.pointsAt * perUnit, 1e-12)
            << c.value << " smooth " << c.smooth;
    }
    // The rotation turns the needle with the dial.
    kelm::RCPtr<SetupItemImpl> item = dialItem();
    item->insertValueT(VID_ANGLE_DEGREES, 90.0);
    EXPECT_NEAR(RoundTachoDial(*item).needleAngle(0.0), scaleStart + Pi / 2, 1e-12);
    item->insertValueT(VID_ANGLE_DEGREES, NaN);
    EXPECT_EQ(RoundTachoDial(*item).rotationDegrees(), 0.0);
}

TEST_F(RoundTachoDialTest, LabelsShowTheTickValueOverTheDivisorInTheFormat)
{
    struct Case
    {
        Range range;
        std::uint32_t divisor;
        const char* format;
        std::vector<std::string> labels;
    } cases[] = {
        {{0, 8000, 1000}, 1000, "#", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {{0, 4, 1}, 2, "#.#", {"0.0", "0.5", "1.0", "1.5", "2.0"}},
        // The tick's value is truncated before it is divided.
        {{0.5, 3, 0.5}, 1, "#", {"0", "1", "1", "2", "2", "3"}},
        // A divisor of 0 leaves the values undivided.
        {{0, 2, 1}, 0, "#", {"0", "1", "2"}},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        setRange(*item, c.range);
        item->insertValueT(VID_DIVISOR, c.divisor);
        item->setString(VID_FORMAT, kelm::String::fromUtf8(c.format));
        const RoundTachoDial dial(*item);
        ASSERT_EQ(dial.segmentCount() + 1, static_cast<int>(c.labels.size())) << c.format;
        for (int i = 0; i <= dial.segmentCount(); ++i)
            EXPECT_EQ(dial.labelText(i).toUtf8(), c.labels[static_cast<std::size_t>(i)]) << c.format << " tick " << i;
    }
}

// Tick 5 of 10 points straight left, so its width is a run in one column.
TEST_F(RoundTachoDialTest, MajorTicksAreThreePixelsWideAndMinorOne)
{
    struct Case
    {
        std::uint16_t frequency;
        int tick5Width;
        bool labelled;
    } cases[] = {{5, 3, true}, {0, 1, false}, {2, 1, true}};
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        item->insertValueT(VID_GRTCL_LABEL_FREQ, c.frequency);
        const PixelBuffer buffer = drawn(RoundTachoDial(*item), 0.0, 200, 200);
        gaugetest::saveForViewing(buffer, "roundtachodial-frequency-" + std::to_string(c.frequency));
        // Between radius 9 D / 20 = 90 and (D - 2) / 2 = 99 left of the centre.
        EXPECT_EQ(runInColumn(buffer, 100 - 95, 90, 110, RedPixel), c.tick5Width) << c.frequency;
        const bool hasText = !rendertest::pixelsWhere(buffer, [](PixelBgr p) { return p == PixelBgr{255, 255, 255}; }).empty();
        EXPECT_EQ(hasText, c.labelled) << c.frequency;
    }
}

TEST_F(RoundTachoDialTest, FaceHubAndNeedleTakeTheirColours)
{
    kelm::RCPtr<SetupItemImpl> item = dialItem();
    // Value 5 of 0..10 points straight left, at t = pi / 2.
    const PixelBuffer buffer = drawn(RoundTachoDial(*item), 5.0, 200, 200);
    gaugetest::saveForViewing(buffer, "roundtachodial-needle");
    EXPECT_EQ(buffer.at(100, 100), BluePixel);
    EXPECT_EQ(buffer.at(100 - 60, 100), BluePixel);
    // The face right of the centre, inside the scale's opening, and the rim at the right edge.
    EXPECT_EQ(buffer.at(160, 100), GreenPixel);
    EXPECT_EQ(buffer.at(198, 100), RedPixel);
    // Outside the circle the buffer is untouched.
    EXPECT_EQ(buffer.at(2, 2), Grey);

    // Below 60 pixels the needle is a line.
    kelm::RCPtr<SetupItemImpl> small = dialItem(50);
    const PixelBuffer line = drawn(RoundTachoDial(*small), 5.0, 50, 50);
    EXPECT_EQ(runInColumn(line, 25 - 10, 20, 30, BluePixel), 1);
}

// Damaged ranges draw the dial of no segments: the face, the hub and the needle at the start.
TEST_F(RoundTachoDialTest, DamagedRangesDrawNoTicksAndStayInTheirBox)
{
    kelm::RCPtr<SetupItemImpl> reference = dialItem(60);
    setRange(*reference, {0, 10, 100});
    const PixelBuffer expected = drawn(RoundTachoDial(*reference), 0.0, 100, 100, {20, 20});
    const Range damaged[] = {{10, 0, 1}, {0, 10, 0}, {0, 10, -2}, {5, 5, 1}, {NaN, 10, 1}, {0, 10, NaN}};
    for (const Range& r : damaged) {
        kelm::RCPtr<SetupItemImpl> item = dialItem(60);
        setRange(*item, r);
        for (const double value : {0.0, 7.0, NaN, 1.0e308}) {
            const PixelBuffer buffer = drawn(RoundTachoDial(*item), value, 100, 100, {20, 20});
            EXPECT_EQ(buffer, expected) << r.start << ".." << r.end << " step " << r.step << " at " << value;
        }
    }
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (x < 20 || y < 20 || x >= 80 || y >= 80) {
                ASSERT_EQ(expected.at(x, y), Grey) << x << "," << y;
            }
        }
    }
}

TEST_F(RoundTachoDialTest, ZeroSizedDialDrawsNothingAndHasNoPicture)
{
    kelm::RCPtr<SetupItemImpl> item = dialItem(0);
    const RoundTachoDial dial(*item);
    PixelBuffer expected(20, 20);
    expected.fill(Grey);
    EXPECT_EQ(drawn(dial, 3.0, 20, 20), expected);
    EXPECT_FALSE(dial.renderRotated(m_fonts).IsOk());
}

TEST_F(RoundTachoDialTest, RotatedPictureIsTurnedClippedToItsCircleAndRimmed)
{
    kelm::RCPtr<SetupItemImpl> item = dialItem();
    item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{5});
    item->insertValueT(VID_ANGLE_DEGREES, 90.0);
    const wxBitmap bitmap = RoundTachoDial(*item).renderRotated(m_fonts);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), 200);
    EXPECT_EQ(bitmap.GetHeight(), 200);
    EXPECT_EQ(bitmap.GetDepth(), 32);
    const wxImage image = bitmap.ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    {
        PixelBuffer view = PixelBuffer::fromImage(image);
        gaugetest::saveForViewing(view, "roundtachodial-rotated-90");
    }
    const auto rgb = [&](int x, int y) {
        return PixelBgr{image.GetBlue(x, y), image.GetGreen(x, y), image.GetRed(x, y)};
    };
    // Corners are transparent, the middle opaque.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{199, 0}, std::pair{0, 199}, std::pair{199, 199}})
        EXPECT_EQ(image.GetAlpha(x, y), 0) << x << "," << y;
    EXPECT_EQ(image.GetAlpha(100, 100), 255);
    EXPECT_EQ(rgb(100, 100), BluePixel);
    // The rim of radius 98.5 in the line colour, at the right.
    EXPECT_EQ(image.GetAlpha(198, 100), 255);
    EXPECT_EQ(rgb(198, 100), RedPixel);
    // Turned clockwise by 90 degrees: the major tick that pointed left now points up (a red
    // run in the row 95 pixels above the centre), and left of the centre is face.
    EXPECT_TRUE(closeTo(rgb(100, 100 - 95), RedPixel));
    EXPECT_TRUE(closeTo(rgb(100 - 95, 100), GreenPixel));
}

// The gauge borrows its renderer for the picture; what it drew into stays selected.
TEST_F(RoundTachoDialTest, RotatedPictureThroughARendererLeavesItsTargetAsItWas)
{
    kelm::RCPtr<SetupItemImpl> item = dialItem(40);
    item->insertValueT(VID_ANGLE_DEGREES, 30.0);
    const RoundTachoDial dial(*item);
    PixelBuffer page(100, 80);
    GaugeRenderer renderer(m_fonts);
    renderer.selectTargetBitmap(page);
    renderer.setClip(wxRect(10, 10, 50, 50));
    renderer.setOrigin(wxPoint(10, 10));
    const wxBitmap viaRenderer = dial.renderRotated(renderer);
    ASSERT_TRUE(viaRenderer.IsOk());
    EXPECT_EQ(renderer.target(), &page);
    EXPECT_EQ(renderer.origin(), wxPoint(10, 10));
    EXPECT_EQ(renderer.clip(), wxRect(10, 10, 50, 50));
    EXPECT_TRUE(rendertest::inked(page).empty());
    renderer.setFillColour(Red);
    renderer.setLineColour(Red, 0.0);
    renderer.drawRectangle(wxRect(0, 0, 100, 100));
    EXPECT_EQ(rendertest::inked(page), rendertest::box(10, 10, 59, 59));
    renderer.releaseTarget();
    const wxImage a = viaRenderer.ConvertToImage();
    const wxImage b = dial.renderRotated(m_fonts).ConvertToImage();
    EXPECT_EQ(std::vector<unsigned char>(a.GetData(), a.GetData() + 40 * 40 * 3),
              std::vector<unsigned char>(b.GetData(), b.GetData() + 40 * 40 * 3));
}

} // namespace
