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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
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
    // The dial, and its needle when a value is given, drawn at origin into a buffer of the
    // background colour.
    PixelBuffer painted(const RoundTachoDial& dial, std::optional<double> value, int width, int height,
                        wxPoint origin = {0, 0}, bool antiAlias = false, PixelBgr background = Grey)
    {
        PixelBuffer buffer(width, height);
        buffer.fill(background);
        GaugeRenderer renderer(m_fonts);
        renderer.setAntiAlias(antiAlias);
        renderer.selectTargetBitmap(buffer);
        renderer.setClip(wxRect(0, 0, width, height));
        renderer.setOrigin(origin);
        dial.drawDial(renderer);
        if (value)
            dial.drawNeedle(renderer, *value);
        renderer.releaseTarget();
        return buffer;
    }
    // Pixels of the colour in row y between columns x1 and x2.
    static int runInRow(const PixelBuffer& buffer, int y, int x1, int x2, PixelBgr colour)
    {
        int count = 0;
        for (int x = x1; x <= x2; ++x)
            count += buffer.at(x, y) == colour ? 1 : 0;
        return count;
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

// Items store a colour as red + 256 green + 65536 blue; the top byte is no alpha.
TEST_F(RoundTachoDialTest, StoredColoursReadRedLowAndAlwaysOpaque)
{
    struct Case
    {
        std::uint32_t stored;
        Colour colour;
    } cases[] = {
        {0x0033DD33u, {0x33, 0xDD, 0x33, 255}}, {0x00333333u, {0x33, 0x33, 0x33, 255}},
        {0x000000FFu, {255, 0, 0, 255}},       {0x00FF0000u, {0, 0, 255, 255}},
        {0xFF00FF00u, {0, 255, 0, 255}},       {0x80123456u, {0x56, 0x34, 0x12, 255}},
    };
    const std::uint16_t colourIds[] = {VID_TEXT_RGB, VID_LINE_RGB, VID_BK_RGB, VID_FILL_RGB};
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        for (const std::uint16_t vid : colourIds)
            item->insertValueT(vid, c.stored);
        const RoundTachoDial dial(*item);
        EXPECT_EQ(dial.labelColour(), c.colour) << std::hex << c.stored;
        EXPECT_EQ(dial.lineColour(), c.colour) << std::hex << c.stored;
        EXPECT_EQ(dial.backgroundColour(), c.colour) << std::hex << c.stored;
        EXPECT_EQ(dial.fillColour(), c.colour) << std::hex << c.stored;
    }

    // The look of a new round tacho: a #33DD33 face, a #333333 rim and ticks, a black hub and needle.
    kelm::RCPtr<SetupItemImpl> item = dialItem();
    item->insertValueT(VID_BK_RGB, std::uint32_t{0x33DD33});
    item->insertValueT(VID_LINE_RGB, std::uint32_t{0x333333});
    item->insertValueT(VID_FILL_RGB, std::uint32_t{0});
    item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{0});
    const RoundTachoDial dial(*item);
    const PixelBuffer buffer = painted(dial, 3.0, 200, 200);
    const PixelBgr face{0x33, 0xDD, 0x33};
    const PixelBgr line{0x33, 0x33, 0x33};
    const PixelBgr black{0, 0, 0};
    EXPECT_EQ(buffer.at(160, 100), face);
    EXPECT_EQ(buffer.at(198, 100), line);
    // Tick 5 points straight left.
    EXPECT_EQ(buffer.at(5, 100), line);
    EXPECT_EQ(buffer.at(100, 100), black);
    const double t = dial.needleAngle(3.0);
    EXPECT_EQ(buffer.at(static_cast<int>(100 - 50 * std::sin(t)), static_cast<int>(100 + 50 * std::cos(t))), black);
}

// Tick i of N stands at 7 pi / 4 + i (3 pi / 2) / N from radius 9 D / 20 to the rim; between
// two ticks, inside the ticks and in the opening on the right is face.
TEST_F(RoundTachoDialTest, TicksStandEvenlyOverTheScale)
{
    const Range ranges[] = {{0, 10, 1}, {0, 8000, 1000}, {0, 10, 3}, {0, 1, 0.25}, {-50, 50, 25}, {3, 4, 0.5}};
    for (const Range& r : ranges) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        setRange(*item, r);
        item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{0});
        const RoundTachoDial dial(*item);
        const int n = static_cast<int>(std::trunc((r.end - r.start) / r.step));
        const std::string what = std::to_string(r.start) + ".." + std::to_string(r.end) + " step " + std::to_string(r.step);
        ASSERT_EQ(dial.segmentCount(), n) << what;
        const PixelBuffer buffer = painted(dial, std::nullopt, 200, 200);
        const auto lineNear = [&](double t, double radius) {
            const int x = static_cast<int>(std::trunc(100 - radius * std::sin(t)));
            const int y = static_cast<int>(std::trunc(100 + radius * std::cos(t)));
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (buffer.at(x + dx, y + dy) == RedPixel)
                        return true;
                }
            }
            return false;
        };
        const double step = (3 * Pi / 2) / n;
        for (int i = 0; i <= n; ++i) {
            const double t = 7 * Pi / 4 + i * step;
            EXPECT_NEAR(dial.tickAngle(i), t, 1e-12) << what << " tick " << i;
            EXPECT_TRUE(lineNear(t, 93)) << what << " tick " << i;
            EXPECT_FALSE(lineNear(t, 85)) << what << " tick " << i;
            if (i < n) {
                EXPECT_FALSE(lineNear(t + step / 2, 93)) << what << " after tick " << i;
            }
        }
        EXPECT_FALSE(lineNear(3 * Pi / 2, 93)) << what;
    }

    // Tick 5 of 10 points straight left: from radius 90 (x = 10) out under the rim.
    kelm::RCPtr<SetupItemImpl> item = dialItem();
    item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{0});
    const PixelBuffer buffer = painted(RoundTachoDial(*item), std::nullopt, 200, 200);
    EXPECT_EQ(runInRow(buffer, 100, 3, 10, RedPixel), 8);
    EXPECT_EQ(runInRow(buffer, 100, 11, 20, GreenPixel), 10);
}

// A label's top left is (c - 0.4 D sin t - 4, c + 0.4 D cos t - h div 2) for its tick at t;
// only the ticks at the label frequency are labelled.
TEST_F(RoundTachoDialTest, LabelsStandInsideTheirMajorTicks)
{
    struct Case
    {
        std::uint16_t frequency;
        std::vector<int> labelled;
    } cases[] = {{10, {0, 10}}, {5, {0, 5, 10}}, {20, {0}}, {4, {0, 4, 8}}};
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        item->insertValueT(VID_GRTCL_LABEL_FREQ, c.frequency);
        const RoundTachoDial dial(*item);
        const PixelBuffer buffer = painted(dial, std::nullopt, 200, 200, {0, 0}, false, PixelBgr{0, 0, 0});
        gaugetest::saveForViewing(buffer, "roundtachodial-labels-" + std::to_string(c.frequency));

        PixelBuffer scratch(10, 10);
        GaugeRenderer measure(m_fonts);
        measure.selectTargetBitmap(scratch);
        measure.setFont(dial.labelFont(), White);
        const int h = measure.textHeight();
        std::vector<wxRect> boxes;
        for (const int i : c.labelled) {
            const double t = dial.tickAngle(i);
            const wxSize extent = measure.textExtent(dial.labelText(i));
            ASSERT_GT(extent.GetWidth(), 0);
            boxes.emplace_back(static_cast<int>(std::trunc(100 - 80 * std::sin(t) - 4)),
                               static_cast<int>(std::trunc(100 + 80 * std::cos(t) - h / 2)), extent.GetWidth(), h);
        }
        measure.releaseTarget();

        // Text in the label colour, also where it blends with the face.
        const rendertest::Pixels text =
            rendertest::pixelsWhere(buffer, [](PixelBgr p) { return p.red > 60 && p.green > 60 && p.blue > 60; });
        for (const auto& [x, y] : text) {
            const bool inABox = std::any_of(boxes.begin(), boxes.end(), [&](const wxRect& box) {
                return wxRect(box).Inflate(1, 1).Contains(x, y);
            });
            EXPECT_TRUE(inABox) << "frequency " << c.frequency << ": label ink at " << x << "," << y;
        }
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const bool inked = std::any_of(text.begin(), text.end(),
                                           [&](const auto& p) { return boxes[k].Contains(p.first, p.second); });
            EXPECT_TRUE(inked) << "frequency " << c.frequency << ": no label at tick " << c.labelled[k];
        }
    }
}

// From D div 30 = 2 the needle is a filled triangle of half base D div 30, below it a line;
// its tip lies D div 2 - 10 from the centre.
TEST_F(RoundTachoDialTest, NeedleIsATriangleFromSixtyPixelsAndALineBelow)
{
    struct Case
    {
        int size;
        bool triangle;
    } cases[] = {{45, false}, {59, false}, {60, true}, {120, true}, {200, true}};
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem(c.size);
        item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{0});
        // Value 5 of 0..10 points straight left.
        const PixelBuffer buffer = painted(RoundTachoDial(*item), 5.0, c.size, c.size);
        const int centre = c.size / 2;
        const int length = c.size / 2 - 10;
        const int tip = static_cast<int>(std::trunc(c.size / 2.0 - length));
        EXPECT_EQ(buffer.at(tip + 1, centre), BluePixel) << c.size;
        EXPECT_NE(buffer.at(tip - 2, centre), BluePixel) << c.size;
        const int across = runInColumn(buffer, centre - length / 2, 0, c.size - 1, BluePixel);
        if (c.triangle) {
            EXPECT_GE(across, 2) << c.size;
            EXPECT_LE(across, 2 * (c.size / 30) + 1) << c.size;
        } else {
            EXPECT_EQ(across, 1) << c.size;
        }
    }
}

// Snapping goes to the nearest multiple of the segment size, below zero as above.
TEST_F(RoundTachoDialTest, NeedleSnapsToTheNearestSegmentOnBothSidesOfZero)
{
    struct Case
    {
        Range range;
        double value;
        double pointsAt;
    } cases[] = {
        {{-10, 10, 1}, 3.4, 3.0},   {{-10, 10, 1}, 3.6, 4.0},   {{-10, 10, 1}, -3.4, -3.0},
        {{-10, 10, 1}, -3.6, -4.0}, {{-10, 10, 1}, -0.4, 0.0},  {{-10, 10, 1}, -0.6, -1.0},
        {{-10, 10, 1}, -9.7, -10.0}, {{0, 10, 0.5}, 1.2, 1.0},  {{0, 10, 0.5}, 1.3, 1.5},
        {{-20, 0, 2}, -7.1, -8.0},  {{-20, 0, 2}, -6.9, -6.0},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        setRange(*item, c.range);
        const RoundTachoDial dial(*item);
        const double expected =
            7 * Pi / 4 + (c.pointsAt - c.range.start) * (3 * Pi / 2) / (c.range.end - c.range.start);
        EXPECT_NEAR(dial.needleAngle(c.value), expected, 1e-12) << c.value << " step " << c.range.step;
    }
}

// Ranges near the ends of the doubles must not overflow the needle's arithmetic: the needle stays
// on its scale, where its value puts it, and the drawing stays in its box.
TEST_F(RoundTachoDialTest, HugeFiniteRangesKeepTheNeedleOnItsScale)
{
    constexpr double Big = 1.0e308;
    struct Case
    {
        Range range;
        bool smooth;
        double value;
        double fraction;
    } cases[] = {
        {{0, Big, 1.0e305}, true, 0.5 * Big, 0.5},
        {{0, Big, 1.0e305}, false, 0.5 * Big, 0.5},
        {{0, Big, 1.0e305}, true, Big, 1.0},
        {{-Big, Big, 1.0e306}, true, 0.0, 0.5},
        {{-Big, Big, 1.0e306}, true, Big, 1.0},
        {{-Big, Big, 1.0e306}, true, -Big, 0.0},
        {{-1.7e308, 1.7e308, 1}, false, 0.0, 0.5},
        {{-1.7e308, 1.7e308, 1}, false, std::numeric_limits<double>::infinity(), 1.0},
        // A step so fine that value / step overflows snaps to the value itself.
        {{0, 1.0e20, 1.0e-300}, false, 5.0e19, 0.5},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem(60);
        setRange(*item, c.range);
        item->insertValueT(VID_SMOOTH, c.smooth);
        // Labels of such values are as long as their hundreds of digits.
        item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{0});
        const RoundTachoDial dial(*item);
        const std::string what = std::to_string(c.range.start) + ".." + std::to_string(c.range.end) + " at " +
                                 std::to_string(c.value) + (c.smooth ? " smooth" : "");
        EXPECT_NEAR(dial.needleAngle(c.value), 7 * Pi / 4 + c.fraction * 3 * Pi / 2, 1e-9) << what;
        for (const bool antiAlias : {false, true}) {
            const PixelBuffer buffer = painted(dial, c.value, 100, 100, {20, 20}, antiAlias, PixelBgr{0, 0, 0});
            // The renderer strokes anti-aliased ellipses half a pixel right and down, and the
            // rim's stroke reaches past its rectangle.
            const int m = antiAlias ? 2 : 0;
            for (const auto& [x, y] : rendertest::inked(buffer)) {
                ASSERT_TRUE(x >= 20 - m && y >= 20 - m && x < 80 + m && y < 80 + m) << what << " aa " << antiAlias << ": " << x << "," << y;
            }
            // The needle reaches out from the hub along its angle.
            const double t = dial.needleAngle(c.value);
            ASSERT_TRUE(std::isfinite(t)) << what;
            const PixelBgr needle =
                buffer.at(static_cast<int>(50 - 10 * std::sin(t)), static_cast<int>(50 + 10 * std::cos(t)));
            EXPECT_GT(needle.blue, 128) << what << " aa " << antiAlias;
            EXPECT_LT(needle.green, 128) << what << " aa " << antiAlias;
        }
    }
}

// Dials too small for their parts draw what fits, inside their own box once the hub of
// radius D div 30 + 3 fits; the needle never points backwards out of the hub.
TEST_F(RoundTachoDialTest, TinyDialsStayInTheirBox)
{
    for (const int size : {1, 2, 3, 4, 5, 6, 7, 9, 13, 19, 20, 21}) {
        kelm::RCPtr<SetupItemImpl> item = dialItem(size);
        // Labels stand where their ticks put them, which a dial this small does not hold.
        item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{0});
        const RoundTachoDial dial(*item);
        for (const bool antiAlias : {false, true}) {
            for (const double value : {0.0, 5.0, 10.0}) {
                const PixelBuffer buffer = painted(dial, value, 60, 60, {20, 20}, antiAlias, PixelBgr{0, 0, 0});
                const int m = antiAlias ? 2 : 0;
                const int low = 20 + std::min(0, size / 2 - 3) - m;
                const int high = 20 + std::max(size, size / 2 + 4) + m;
                for (const auto& [x, y] : rendertest::inked(buffer)) {
                    ASSERT_TRUE(x >= low && y >= low && x < high && y < high)
                        << size << " aa " << antiAlias << " at " << value << ": " << x << "," << y;
                }
            }
        }
        // A picture can be made of any of them.
        const wxBitmap bitmap = dial.renderRotated(m_fonts);
        ASSERT_TRUE(bitmap.IsOk()) << size;
        EXPECT_EQ(bitmap.GetWidth(), size);
        EXPECT_EQ(bitmap.GetHeight(), size);
    }
}

// The picture turns the way the needle does: at any rotation the needle at a tick's value lies
// along that tick.
TEST_F(RoundTachoDialTest, RotatedPictureTurnsItsTicksWithTheNeedle)
{
    for (const double degrees : {30.0, 90.0, -45.0, 180.0, 450.0, -270.0, 1000.0}) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{5});
        item->insertValueT(VID_ANGLE_DEGREES, degrees);
        const RoundTachoDial dial(*item);
        const wxBitmap bitmap = dial.renderRotated(m_fonts);
        ASSERT_TRUE(bitmap.IsOk()) << degrees;
        const wxImage image = bitmap.ConvertToImage();
        const auto at = [&](double t, double r) {
            const int x = static_cast<int>(std::trunc(100 - r * std::sin(t)));
            const int y = static_cast<int>(std::trunc(100 + r * std::cos(t)));
            return PixelBgr{image.GetBlue(x, y), image.GetGreen(x, y), image.GetRed(x, y)};
        };
        for (const double value : {0.0, 5.0, 10.0}) {
            const PixelBgr tick = at(dial.needleAngle(value), 94);
            EXPECT_GT(tick.red, 160) << degrees << " at " << value;
            EXPECT_LT(tick.green, 120) << degrees << " at " << value;
        }
        const PixelBgr face = at(dial.needleAngle(5.0) + (3 * Pi / 2) / 20, 94);
        EXPECT_GT(face.green, 160) << degrees;
        EXPECT_LT(face.red, 100) << degrees;
    }
}

// Turned about the centre (D / 2, height / 2) itself: half a turn maps pixel (x, y) of the upright
// picture onto (D - 1 - x, height - 1 - y).
TEST_F(RoundTachoDialTest, RotatedHalfTurnIsTheUprightPictureTurnedAboutItsCentre)
{
    kelm::RCPtr<SetupItemImpl> item = dialItem();
    item->insertValueT(VID_GRTCL_LABEL_FREQ, std::uint16_t{5});
    const wxImage upright = RoundTachoDial(*item).renderRotated(m_fonts).ConvertToImage();
    item->insertValueT(VID_ANGLE_DEGREES, 180.0);
    const wxImage turned = RoundTachoDial(*item).renderRotated(m_fonts).ConvertToImage();
    ASSERT_TRUE(upright.IsOk());
    ASSERT_TRUE(turned.IsOk());
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (std::hypot(x + 0.5 - 100, y + 0.5 - 100) > 95)
                continue;
            const int mx = 199 - x;
            const int my = 199 - y;
            const bool same = std::abs(turned.GetRed(x, y) - upright.GetRed(mx, my)) <= 2 &&
                              std::abs(turned.GetGreen(x, y) - upright.GetGreen(mx, my)) <= 2 &&
                              std::abs(turned.GetBlue(x, y) - upright.GetBlue(mx, my)) <= 2;
            differing += same ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0);
}

// Transparent outside the circle of radius min(w, h) / 2 - 1.5 and its 3-pixel rim, opaque
// inside; where the rim fades out into the transparent corners it keeps the line colour.
TEST_F(RoundTachoDialTest, RotatedPictureIsClippedToTheCircleOfItsShorterSide)
{
    struct Case
    {
        int width, height;
        double degrees;
    } cases[] = {{200, 200, 90}, {200, 120, 30}, {120, 200, -60}, {41, 41, 45}, {60, 61, 10}};
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        item->insertValueT(VID_SIZEX, static_cast<std::uint16_t>(c.width));
        item->insertValueT(VID_SIZEY, static_cast<std::uint16_t>(c.height));
        item->insertValueT(VID_ANGLE_DEGREES, c.degrees);
        const RoundTachoDial dial(*item);
        const wxBitmap bitmap = dial.renderRotated(m_fonts);
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        ASSERT_TRUE(bitmap.IsOk()) << what;
        ASSERT_EQ(bitmap.GetWidth(), c.width) << what;
        ASSERT_EQ(bitmap.GetHeight(), c.height) << what;
        EXPECT_EQ(bitmap.GetDepth(), 32) << what;
        const wxImage image = bitmap.ConvertToImage();
        ASSERT_TRUE(image.HasAlpha()) << what;
        const double cx = c.width / 2.0;
        const double cy = c.height / 2.0;
        const double radius = std::min(c.width, c.height) / 2.0 - 1.5;
        int faded = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const int alpha = image.GetAlpha(x, y);
                const std::string where = what + " at " + std::to_string(x) + "," + std::to_string(y);
                if (d > radius + 1.5 + 0.75) {
                    ASSERT_EQ(alpha, 0) << where;
                } else if (d < radius - 1.5 - 0.75) {
                    ASSERT_EQ(alpha, 255) << where;
                } else if (d > radius - 1.5 + 0.75 && d < radius + 1.5 - 0.75) {
                    ASSERT_EQ(alpha, 255) << where;
                    ASSERT_TRUE(closeTo(PixelBgr{image.GetBlue(x, y), image.GetGreen(x, y), image.GetRed(x, y)}, RedPixel))
                        << where;
                } else if (d > radius + 0.75 && alpha > 0) {
                    // Only the rim covers it: straight alpha over the line colour.
                    ++faded;
                    EXPECT_GE(image.GetRed(x, y), 250) << where << " alpha " << alpha;
                    EXPECT_LE(image.GetGreen(x, y), 5) << where;
                    EXPECT_LE(image.GetBlue(x, y), 5) << where;
                }
            }
        }
        EXPECT_GT(faded, 0) << what;
    }
}

// Damaged sizes, ranges and angles give a bounded picture, or none when none can be made.
TEST_F(RoundTachoDialTest, RotatedPictureOfDamagedItemsIsBoundedOrNull)
{
    // More pixels than any picture may hold.
    kelm::RCPtr<SetupItemImpl> huge = dialItem(65535);
    huge->insertValueT(VID_ANGLE_DEGREES, 30.0);
    EXPECT_FALSE(RoundTachoDial(*huge).renderRotated(m_fonts).IsOk());

    // A line of a picture has no circle to show.
    kelm::RCPtr<SetupItemImpl> flat = dialItem();
    flat->insertValueT(VID_SIZEX, std::uint16_t{4000});
    flat->insertValueT(VID_SIZEY, std::uint16_t{1});
    flat->insertValueT(VID_ANGLE_DEGREES, 30.0);
    const wxBitmap line = RoundTachoDial(*flat).renderRotated(m_fonts);
    ASSERT_TRUE(line.IsOk());
    const wxImage lineImage = line.ConvertToImage();
    ASSERT_TRUE(lineImage.HasAlpha());
    for (int x = 0; x < 4000; ++x)
        ASSERT_EQ(lineImage.GetAlpha(x, 0), 0) << x;

    // A damaged range shows the dial without ticks.
    kelm::RCPtr<SetupItemImpl> reference = dialItem(80);
    setRange(*reference, {0, 10, 100});
    reference->insertValueT(VID_ANGLE_DEGREES, 30.0);
    const wxImage expected = RoundTachoDial(*reference).renderRotated(m_fonts).ConvertToImage();
    const auto bytes = [](const wxImage& image) {
        std::vector<unsigned char> all(image.GetData(), image.GetData() + image.GetWidth() * image.GetHeight() * 3);
        all.insert(all.end(), image.GetAlpha(), image.GetAlpha() + image.GetWidth() * image.GetHeight());
        return all;
    };
    for (const Range& r : {Range{10, 0, 1}, Range{0, 10, 0}, Range{NaN, 10, 1}, Range{0, 10, -1}, Range{0, 1e9, 1}}) {
        kelm::RCPtr<SetupItemImpl> item = dialItem(80);
        setRange(*item, r);
        item->insertValueT(VID_ANGLE_DEGREES, 30.0);
        const wxBitmap bitmap = RoundTachoDial(*item).renderRotated(m_fonts);
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bytes(bitmap.ConvertToImage()), bytes(expected)) << r.start << ".." << r.end << " step " << r.step;
    }

    // Angles of any size turn the picture; infinite ones read as none.
    for (const double degrees : {1.0e300, -1.0e300, 1.0e18}) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        item->insertValueT(VID_ANGLE_DEGREES, degrees);
        const wxBitmap bitmap = RoundTachoDial(*item).renderRotated(m_fonts);
        ASSERT_TRUE(bitmap.IsOk()) << degrees;
        const wxImage image = bitmap.ConvertToImage();
        EXPECT_EQ(image.GetAlpha(0, 0), 0) << degrees;
        EXPECT_EQ(image.GetAlpha(100, 100), 255) << degrees;
        EXPECT_EQ((PixelBgr{image.GetBlue(100, 100), image.GetGreen(100, 100), image.GetRed(100, 100)}), BluePixel)
            << degrees;
    }
    kelm::RCPtr<SetupItemImpl> upright = dialItem();
    const wxImage uprightImage = RoundTachoDial(*upright).renderRotated(m_fonts).ConvertToImage();
    for (const double degrees : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        kelm::RCPtr<SetupItemImpl> item = dialItem();
        item->insertValueT(VID_ANGLE_DEGREES, degrees);
        EXPECT_EQ(bytes(RoundTachoDial(*item).renderRotated(m_fonts).ConvertToImage()), bytes(uprightImage)) << degrees;
    }
}

} // namespace
