// The round tacho gauge: what a new one looks like, its square size, the label settings and
// their writes, the preview slider's range, the snapped needle, the rotated dial, items
// holding ranges the editor never writes, and what the bar base brings: the range setters, the
// refused segment sizes, the time-channel check and the settings that survive reopening.
#include "gauges/setup_gaugeroundtacho.h"

#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_numberformat.h"
#include "gauges/setup_roundtachodial.h"
#include "graphics/setup_pixelbuffer.h"

#include "fonts/test_fontconfigscope.h"
#include "gauges/test_gaugekindsupport.h"
#include "gauges/test_gaugetextsupport.h"
#include "gauges/test_renderersupport.h"

#include "channels/setup_setupchannel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "data/kelm_gaugefont.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::pixelOf;
using gaugetest::saveForViewing;
// The colours a new round tacho gets, with full alpha. Its item holds them without alpha, as
// 0x333333 for the ticks and 0x33DD33 for the face.
constexpr GaugeColour TickColour{0x33, 0x33, 0x33, 0xFF};
constexpr GaugeColour FaceColour{0x33, 0xDD, 0x33, 0xFF};
constexpr GaugeColour Black{0x00, 0x00, 0x00, 0xFF};
constexpr GaugeColour White{0xFF, 0xFF, 0xFF, 0xFF};
// Ordered comparisons with NaN are false, so a check written as size <= 0 would let it pass. The
// cases below use it to reach that gap.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Drives a round tacho along three paths: newTacho() places one on the page, painted() draws it
// into a buffer whose pixels can be counted, and reread() builds it again from its stored item.
// Tests compare what the gauge answers, what the item holds and what a dial made from the item
// works out.
class RoundTachoGaugeTest : public gaugetest::GaugeKindFixture
{
protected:
    // Gives a gauge exactly side by side in size, at the page's origin, with a known label font.
    // White is used by neither the ticks, the face nor the needle, so a white pixel in a drawing
    // can come only from a label.
    std::shared_ptr<RoundTachoGauge> newTacho(int side = 200)
    {
        auto gauge = added<RoundTachoGauge>(RoundTachoGauge::TypeCode, {{0, 0}, {side, side}}, true);
        EXPECT_NE(gauge, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, and EXPECT_NE carries on
        // after a failure, so the null case has to be skipped by hand. Callers assert on the
        // result themselves.
        if (gauge) {
            // The creation defaults leave a margin of a twentieth of the side; the drawings
            // below are of the whole side.
            gauge->setWidth(side);
            gauge->setLabelFont(kelm::GaugeFont(L"DejaVu Sans", 10));
            gauge->setLabelColour(White);
        }
        return gauge;
    }
    // Pixels of the colour in column x between rows y1 and y2.
    static int runInColumn(const PixelBuffer& buffer, int x, int y1, int y2, PixelBgr colour)
    {
        int count = 0;
        // Both rows are included: 90 to 110 looks at 21 pixels.
        for (int y = y1; y <= y2; ++y)
            count += buffer.at(x, y) == colour ? 1 : 0;
        return count;
    }
    static bool hasPixel(const PixelBuffer& buffer, PixelBgr colour)
    {
        return !rendertest::pixelsWhere(buffer, [colour](PixelBgr p) { return p == colour; }).empty();
    }
    // The message of the error the call throws, empty when it throws none.
    template <class Call>
    static std::string refusal(Call call)
    {
        // Only kelm::Exception is turned into text. Another exception type passes through and
        // fails the test, so it cannot be mistaken for a refusal.
        try {
            call();
        } catch (const kelm::Exception& e) {
            return e.message().toUtf8();
        }
        return {};
    }

    // Before the fonts that draw the labels, so that they find the DejaVu faces.
    FontConfigScope m_fontConfig{{DejaVuFolder}};
    FontManagerWx m_labelFonts{nullptr, FontManagerWx::Mode::Screen};

    // Draws the gauge as it stands, with no page around it. The clip is the whole buffer and not
    // the gauge's box, so drawing that strays outside the box stays visible to a test that shifts
    // the origin.
    PixelBuffer painted(Gauge& gauge, int width, int height, wxPoint origin = {0, 0})
    {
        PixelBuffer buffer(width, height);
        GaugeRenderer renderer(m_labelFonts);
        // Blended edge pixels would match none of the colours compared here; without anti-aliasing
        // the counts and the image comparisons are exact.
        renderer.setAntiAlias(false);
        renderer.selectTargetBitmap(buffer);
        renderer.setClip(wxRect(0, 0, width, height));
        renderer.setOrigin(origin);
        gauge.draw(renderer);
        // The renderer is still alive when the buffer is handed back, so it has to let go of the
        // bitmap first.
        renderer.releaseTarget();
        return buffer;
    }
    // The page read again; the gauge of the old model is let go first.
    std::shared_ptr<RoundTachoGauge> reread(std::shared_ptr<RoundTachoGauge>& gauge)
    {
        // The parameter is a reference, so the caller's own pointer is null from here on; a test
        // must go on with the gauge returned.
        gauge.reset();
        return reloaded<RoundTachoGauge>();
    }
};

TEST_F(RoundTachoGaugeTest, NewGaugeHasElevenThinTicksOnAGreenFaceAndABlackNeedle)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->defaultSize(), (GaugeSize{200, 200}));
    EXPECT_EQ(gauge->size(), (GaugeSize{200, 200}));
    EXPECT_EQ(gauge->labelFrequency(), 0);
    EXPECT_EQ(gauge->startValue(), 0.0);
    EXPECT_EQ(gauge->endValue(), 10.0);
    EXPECT_EQ(gauge->graticuleSize(), 1.0);
    EXPECT_EQ(gauge->lineColour(), TickColour);
    EXPECT_EQ(gauge->backgroundColour(), FaceColour);
    EXPECT_EQ(gauge->fillColour(), Black);
    EXPECT_EQ(gauge->format().text().toUtf8(), "#");

    // What was stored draws the same after the page is read again.
    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    // The dial is built from the item alone, so these checks see what was stored and not what the
    // gauge object remembers.
    const RoundTachoDial dial(*loaded->item());
    // A range of 10 in segments of 1 makes 10 segments, and a tick at both ends makes 11 ticks.
    EXPECT_EQ(dial.segmentCount() + 1, 11);
    EXPECT_EQ(dial.labelFrequency(), 0);
    EXPECT_EQ(dial.fillColour(), Black);

    // The needle rests at 0.
    const PixelBuffer buffer = painted(*loaded, 200, 200);
    saveForViewing(buffer, "roundtacho-new");
    // Tick 5 of 10 points left of the centre, one pixel thick; no labels are drawn.
    EXPECT_EQ(runInColumn(buffer, 5, 90, 110, pixelOf(TickColour)), 1);
    // This point, 60 to the right of the centre, is clear of the ticks and of the resting needle;
    // the centre itself is under the needle.
    EXPECT_EQ(buffer.at(160, 100), pixelOf(FaceColour));
    EXPECT_EQ(buffer.at(100, 100), pixelOf(Black));
    EXPECT_FALSE(hasPixel(buffer, pixelOf(White)));
}

TEST_F(RoundTachoGaugeTest, CreationDefaultsComeOnTopOfTheBarBasesInOneStep)
{
    // The cases share one page, so their order matters: the names run on from Bar to Bar1 and Bar2
    // as the earlier gauges stay.
    struct Case
    {
        GaugeRect drawn;
        GaugeRect placed;
        const char* name;
    } cases[] = {
        // The dial fills the square it was drawn in.
        {{{0, 0}, {200, 200}}, {{0, 0}, {200, 200}}, "Bar"},
        // The largest dial a wide rectangle holds: its height.
        {{{0, 0}, {100, 60}}, {{0, 0}, {60, 60}}, "Bar1"},
        // Too low for five whole segments: the range is the tacho's all the same.
        {{{0, 0}, {8, 4}}, {{0, 0}, {4, 4}}, "Bar2"},
    };
    for (const Case& c : cases) {
        // Read again for each case, so that the difference of one covers a whole creation: placing
        // the gauge, the bar base's defaults and the tacho's own on top.
        const auto steps = m_history.undoPosition();
        const auto gauge = added<RoundTachoGauge>(RoundTachoGauge::TypeCode, c.drawn, true);
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(m_history.undoPosition(), steps + 1) << c.name;
        EXPECT_EQ(gauge->rectangle(), c.placed) << c.name;
        EXPECT_EQ(gauge->name().toUtf8(), c.name);
        EXPECT_EQ(gauge->startValue(), 0.0) << c.name;
        EXPECT_EQ(gauge->endValue(), 10.0) << c.name;
        EXPECT_EQ(gauge->graticuleSize(), 1.0) << c.name;
        EXPECT_TRUE(gauge->separators()) << c.name;
        const kelm::RCPtr<SetupItem> item = gauge->item();
        // One stored number stands for both sides: the rectangle of 100 by 60 gives a dial of 60
        // by 60 and stores 60.
        EXPECT_EQ(item->storedValueTP<std::int16_t>(VID_SIZE), c.placed.size.height) << c.name;
        EXPECT_EQ(item->storedValueTP<double>(VID_MIN), 0.0) << c.name;
        EXPECT_EQ(item->storedValueTP<double>(VID_MAX), 10.0) << c.name;
        EXPECT_EQ(item->storedValueTP<double>(VID_GRATICULE_SIZE), 1.0) << c.name;
        EXPECT_EQ(item->storedValueTP<std::uint16_t>(VID_GRTCL_LABEL_FREQ), 0) << c.name;
        // The stored colours are compared as plain numbers without alpha, which is why black is 0
        // here.
        EXPECT_EQ(item->storedValueTP<std::uint32_t>(VID_FILL_RGB), 0u) << c.name;
        EXPECT_EQ(item->storedValueTP<std::uint32_t>(VID_LINE_RGB), 0x333333u) << c.name;
        EXPECT_EQ(item->storedValueTP<std::uint32_t>(VID_BK_RGB), 0x33DD33u) << c.name;
    }
}

TEST_F(RoundTachoGaugeTest, WidthEditChangesTheSideAndStoresOneSize)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setWidth(150);
    EXPECT_EQ(gauge->size(), (GaugeSize{150, 150}));
    const kelm::RCPtr<SetupItem> item = gauge->item();
    std::int16_t side = 0;
    // The value is asserted to exist before it is compared; otherwise the initial 0 would be
    // reported as a wrong side.
    ASSERT_TRUE(item->getValueTP(VID_SIZE, side));
    EXPECT_EQ(side, 150);
    // A square gauge keeps its single size. Width and height stored beside it would be a second
    // answer to the same question, and the two could disagree after an edit.
    EXPECT_FALSE(item->hasValue(VID_SIZEX));
    EXPECT_FALSE(item->hasValue(VID_SIZEY));
    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->size(), (GaugeSize{150, 150}));
}

TEST_F(RoundTachoGaugeTest, LabelFrequencyWidensAndLabelsItsTicks)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setLabelFrequency(5);
    const PixelBuffer buffer = painted(*gauge, 200, 200);
    saveForViewing(buffer, "roundtacho-frequency-5");
    // At a frequency of 5 the labelled ticks are 0, 5 and 10. Column 5 crosses tick 5, which is
    // now three pixels thick where an unlabelled one is a single pixel.
    EXPECT_EQ(runInColumn(buffer, 5, 90, 110, pixelOf(TickColour)), 3);
    EXPECT_TRUE(hasPixel(buffer, pixelOf(White)));
    const RoundTachoDial dial(*gauge->item());
    EXPECT_EQ(dial.labelFrequency(), 5);
}

TEST_F(RoundTachoGaugeTest, DivisorScalesTheLabels)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    // End goes first. At the segment size of 1 a range of 8000 would need more than 5000 segments,
    // so this call refits the size, and the 1000 set next replaces the fitted value.
    gauge->setEndValue(8000.0);
    gauge->setGraticuleSize(1000.0);
    gauge->setLabelFrequency(1);
    gauge->setLabelDivisor(1000);
    const RoundTachoDial dial(*gauge->item());
    ASSERT_EQ(dial.segmentCount(), 8);
    // Tick i stands at i times 1000 and its label is divided by 1000, so tick 3 reads 3. The loop
    // includes 8, since 8 segments have 9 ticks.
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(dial.labelText(i).toUtf8(), std::to_string(i));
    saveForViewing(painted(*gauge, 200, 200), "roundtacho-divisor");
}

TEST_F(RoundTachoGaugeTest, NeedleSnapsToTheNearestSegmentUnlessSmooth)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    // Whole drawings are compared, so a needle that moves by the smallest visible amount counts as
    // a difference.
    const auto at = [&](double value) {
        gauge->setPreviewValue(value);
        return painted(*gauge, 200, 200);
    };
    const PixelBuffer three = at(3.0);
    // With segments of 1 the needle takes 3.4 to 3, giving the same picture, and 3.6 to 4, giving
    // another one.
    EXPECT_EQ(at(3.4), three);
    EXPECT_NE(at(3.6), three);
    gauge->setSmooth(true);
    EXPECT_TRUE(gauge->isSmooth());
    // Once smooth, 3.4 is drawn where it lies, so the value that matched the picture of 3 a moment
    // ago no longer does.
    EXPECT_NE(at(3.4), three);
}

TEST_F(RoundTachoGaugeTest, SettingTheCurrentLabelValuesWritesNothing)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    // The new gauge has a frequency of 0, so these first calls are real changes. The position is
    // read after them, and the repeats below have to leave it there.
    gauge->setLabelFrequency(4);
    gauge->setLabelDivisor(10);
    const auto steps = m_history.undoPosition();
    gauge->setLabelFrequency(4);
    gauge->setLabelDivisor(10);
    EXPECT_EQ(m_history.undoPosition(), steps);
    gauge->setLabelDivisor(100);
    // A value that does change still records one step, which shows that the setters above were
    // silent because of the equal value and not because recording was off.
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Gauge Property Change");
}

TEST_F(RoundTachoGaugeTest, SettingsSurviveReloading)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    gauge->setLabelFrequency(2);
    gauge->setLabelDivisor(100);
    gauge->setValue(gauge->rotation, 45.0);
    gauge->setFormatText(kelm::String(L"#.#"));
    // The settings went in through different ways, the setters, the rotation property and the
    // format text; what comes back can only have come from the item.
    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->labelFrequency(), 2);
    EXPECT_EQ(loaded->labelDivisor(), 100u);
    EXPECT_EQ(loaded->rotationDegrees(), 45.0);
    EXPECT_EQ(loaded->labelColour(), White);
    EXPECT_EQ(loaded->format().text().toUtf8(), "#.#");
    EXPECT_EQ(loaded->labelFont().name.toUtf8(), "DejaVu Sans");
    EXPECT_EQ(loaded->previewValue(), 0.0);
}

TEST_F(RoundTachoGaugeTest, PreviewSliderSpansTheRangeInThousandths)
{
    // The step is ten to the rounded log10 of the width, divided by 1000. A width of 10 has log10
    // 1 and gives 10 / 1000 = 0.01; a width of 8000 has 3.9, rounded to 4, and gives 10000 / 1000
    // = 10.
    struct Case
    {
        double start, end;
        double minimum, maximum, step;
    } cases[] = {
        {0, 10, 0, 10, 0.01},
        {0, 8000, 0, 8000, 10},
        // Stored ranges the setters never make: reversed, and empty (which still gets a step
        // the slider can move by).
        {10, 0, 0, 10, 0.01},
        {5, 5, 5, 5, 0.001},
        // log10 of 8000 and of 3162.3 rounds to 4, of 3162.2 to 3.
        {0, 3162.3, 0, 3162.3, 10},
        {0, 3162.2, 0, 3162.2, 1},
    };
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    for (const Case& c : cases) {
        // Written to the item directly, because the range setters would move the other end and
        // keep Start below End. load() then brings the stored values into the gauge.
        gauge->item()->insertValueT(VID_MIN, c.start);
        gauge->item()->insertValueT(VID_MAX, c.end);
        gauge->load();
        const BarBaseGauge::PreviewRange r = gauge->previewRange();
        // For the reversed range 10..0 the slider still runs from the smaller value to the larger,
        // 0 to 10.
        EXPECT_EQ(r.minimum, c.minimum) << c.start << ".." << c.end;
        EXPECT_EQ(r.maximum, c.maximum) << c.start << ".." << c.end;
        // The tolerance grows with the step, so the check is as strict for 0.001 as for 10.
        EXPECT_NEAR(r.step, c.step, c.step * 1e-9) << c.start << ".." << c.end;
    }
}

TEST_F(RoundTachoGaugeTest, TurnedDialIsDrawnAsAPictureClippedToItsCircle)
{
    const auto gauge = newTacho(100);
    ASSERT_NE(gauge, nullptr);
    const PixelBuffer upright = painted(*gauge, 100, 100);
    // An upright dial is drawn without an intermediate picture; only the turned one below makes
    // it.
    EXPECT_FALSE(gauge->dialImage().IsOk());
    gauge->setValue(gauge->rotation, 30.0);
    const PixelBuffer turned = painted(*gauge, 100, 100);
    saveForViewing(turned, "roundtacho-rotated-30");
    ASSERT_TRUE(gauge->dialImage().IsOk());
    // The picture keeps the side of the gauge, 100, although a square turned by 30 degrees would
    // need more room.
    EXPECT_EQ(gauge->dialImage().GetWidth(), 100);
    EXPECT_NE(turned, upright);
    // Outside the circle the page shows through.
    EXPECT_EQ(turned.at(0, 0), rendertest::Black);
    // The corners lie about 70 from the centre and the circle's radius is 50, so a turned picture
    // that was not clipped would show its face colour here.
    EXPECT_EQ(turned.at(99, 99), rendertest::Black);
    EXPECT_EQ(turned.at(50, 50), pixelOf(Black));
}

// Items written by something other than the editor: nothing thrown, nothing outside the box.
TEST_F(RoundTachoGaugeTest, StoredRangesTheEditorNeverWritesDrawBounded)
{
    auto gauge = newTacho(60);
    ASSERT_NE(gauge, nullptr);
    // The item is kept and the gauge let go. Each case overwrites the same four values and has a
    // new gauge built from them.
    const kelm::RCPtr<SetupItem> item = gauge->item();
    gauge.reset();
    // In order: a reversed range, a step of zero, a negative step on a turned dial, an empty
    // range, NaN throughout, and a range that would make 1e24 segments, more than an integer type
    // can count, with a huge angle.
    struct Case
    {
        double start, end, step, rotation;
    } cases[] = {
        {10, 0, 1, 0}, {0, 10, 0, 0}, {0, 10, -1, 30}, {5, 5, 1, 0}, {NaN, NaN, NaN, NaN}, {0, 1e15, 1e-9, 1e300},
    };
    for (const Case& c : cases) {
        item->insertValueT(VID_MIN, c.start);
        item->insertValueT(VID_MAX, c.end);
        item->insertValueT(VID_GRATICULE_SIZE, c.step);
        item->insertValueT(VID_ANGLE_DEGREES, c.rotation);
        const auto loaded = reloaded<RoundTachoGauge>();
        ASSERT_NE(loaded, nullptr);
        // 7 lies outside some of these ranges, such as 5..5, so the needle's position has to be
        // bounded too.
        loaded->setPreviewValue(7.0);
        PixelBuffer buffer;
        // The origin puts the 60 by 60 gauge at 20 to 79 in both directions, leaving a margin of
        // 20 pixels on every side in which a stray pixel can be seen.
        EXPECT_NO_THROW(buffer = painted(*loaded, 100, 100, {20, 20})) << c.start << ".." << c.end;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (x < 20 || y < 20 || x >= 80 || y >= 80) {
                    // ASSERT ends the test at the first stray pixel; the margin has 6400 of them,
                    // and an EXPECT could report each one.
                    ASSERT_EQ(buffer.at(x, y), rendertest::Black) << x << "," << y << " " << c.start << ".." << c.end;
                }
            }
        }
    }
}

TEST_F(RoundTachoGaugeTest, CheckReportsAMissingInputAndAStoredFormatThatDoesNotParse)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    // The text is put straight into the item and the page is read again, so the gauge meets it as
    // it would in a stored setup.
    gauge->item()->setString(VID_FORMAT, kelm::String(L"1"));
    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    PassiveSetupCheckModel checks;
    loaded->checkSetup(checks);
    std::vector<std::string> texts;
    for (const auto& message : checks.messages())
        texts.push_back(message.text.toUtf8());
    // The reason is taken from NumberFormat itself, so a change to the parser's wording does not
    // break this test; what is checked is the prefix and that the reason is passed on.
    const std::string error = "Format Text: " + NumberFormat("1", nullptr).errorText().toUtf8();
    EXPECT_NE(std::find(texts.begin(), texts.end(), error), texts.end());
    // A new gauge has no input connected, so this message is expected beside the one about the
    // format.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("Missing input") != std::string::npos; }));
    // The labels of a format that does not parse still draw.
    loaded->setLabelFrequency(1);
    // With the initial frequency of 0 no label would be drawn and the bad format would not be
    // reached; a frequency of 1 labels every tick.
    EXPECT_NO_THROW(painted(*loaded, 200, 200));
}

TEST_F(RoundTachoGaugeTest, PropertyRowsFollowTheRangeAndDependOnTheDisplay)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    // Only the last rows are compared, so rows the bar base puts ahead of the segment size can
    // change without touching this test.
    struct Case
    {
        bool antiAlias;
        bool smooth;
        std::vector<std::string> tail;
    } cases[] = {
        {false, false, {"gauge/segmentSize", "gauge/angleDegrees", "gauge/labelColour", "gauge/labelFont",
                        "gauge/formatString", "gauge/labelFrequency", "gauge/labelDivisor", "gauge/inputPreviewValue"}},
        // "Enable AA" closes the bar base's rows.
        {true, true, {"gauge/segmentSize", "gauge/enableAA", "gauge/angleDegrees", "gauge/labelColour",
                      "gauge/labelFont", "gauge/formatString", "gauge/labelFrequency", "gauge/labelDivisor",
                      "gauge/inputPreviewValue", "gauge/smoothPosition"}},
    };
    for (const Case& c : cases) {
        // The flags are set before the properties are asked for, since the rows shown depend on
        // what the display can do.
        definition().supportsAntiAlias = c.antiAlias;
        definition().hasSmoothPosition = c.smooth;
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        std::vector<std::string> names;
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            names.push_back(list.rowAt(row)->property->name().toUtf8());
        // The comparison below steps back from the end by the length of the tail; with fewer rows
        // it would run past the beginning, so this has to stop the test.
        ASSERT_GE(names.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(c.tail.size()), names.end()), c.tail)
            << c.antiAlias << " " << c.smooth;
    }
}

TEST_F(RoundTachoGaugeTest, RangeSettersKeepStartBelowEndAndRefitTheSegmentsInOneStep)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    const auto steps = m_history.undoPosition();
    {
        // The setter changes Start, End and the segment size. The scope gathers those writes, and
        // its closing brace has to come before the undo position is read.
        const kelm::SetupUndoScope step(*m_setup, kelm::String(L"Set Start"));
        // 12 is above the End of 10, so End moves to 13, one above Start. The range of 1 then
        // holds a single segment of size 1, and the size drops to 0.5 to make two.
        gauge->setStartValue(12.0);
    }
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(gauge->startValue(), 12.0);
    EXPECT_EQ(gauge->endValue(), 13.0);
    EXPECT_EQ(gauge->graticuleSize(), 0.5) << "one segment of 1 is fewer than two";
    // The dial reads what was stored.
    EXPECT_EQ(RoundTachoDial(*gauge->item()).segmentCount(), 2);

    // One undo has to bring back all three values, first in the item and then in the gauge that
    // listens to it.
    m_history.undo();
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_MIN), 0.0);
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_MAX), 10.0);
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_GRATICULE_SIZE), 1.0);
    EXPECT_EQ(gauge->endValue(), 10.0) << "the gauge follows the undo";
    EXPECT_EQ(gauge->graticuleSize(), 1.0);

    // An End at or below Start pulls Start one below it; a range too wide for the size is cut
    // into 5000 segments.
    gauge->setEndValue(-4.0);
    EXPECT_EQ(gauge->startValue(), -5.0);
    EXPECT_EQ(gauge->endValue(), -4.0);
    EXPECT_EQ(gauge->graticuleSize(), 0.5);
    // From -10000 to -4 is 9996 wide. The size of 0.5 would make 19992 segments, so it is raised
    // to 9996 / 5000 = 1.9992.
    gauge->setStartValue(-10000.0);
    EXPECT_DOUBLE_EQ(gauge->graticuleSize(), 9996.0 / 5000.0);
    EXPECT_EQ(RoundTachoDial(*gauge->item()).segmentCount(), 5000);
}

TEST_F(RoundTachoGaugeTest, SegmentSizesThatAreNotPositiveOrMakeOver5000SegmentsAreRefused)
{
    const auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    const std::string notPositive = "The graticule size must be greater than zero.";
    const std::string tooSmall = "The graticule size is too small.";
    const auto steps = m_history.undoPosition();
    // NaN has to be refused with the same message as zero and the negative size. A refusal leaves
    // the history, the gauge and the item as they were.
    for (const double size : {0.0, -1.0, NaN})
        EXPECT_EQ(refusal([&] { gauge->setGraticuleSize(size); }), notPositive) << size;
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(gauge->graticuleSize(), 1.0);
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_GRATICULE_SIZE), 1.0);

    // 10000 in segments of 1 would be 10000 segments, so the size is raised to 2, the starting
    // point for the cases below.
    gauge->setEndValue(10000.0);
    EXPECT_EQ(gauge->graticuleSize(), 2.0) << "fitted to 5000 segments";
    // The cases run on one gauge, so a refused size leaves the value from before. 1.999 would make
    // just over 5000 segments and is refused, while 2.0 makes exactly 5000 and is taken. A size of
    // 10000 leaves one segment: the minimum of two is applied by the range setters, not here.
    struct Case
    {
        double size;
        std::string refused;
        double stored;
    } cases[] = {{1.0, tooSmall, 2.0}, {1.999, tooSmall, 2.0}, {4.0, "", 4.0}, {2.0, "", 2.0}, {10000.0, "", 10000.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(refusal([&] { gauge->setGraticuleSize(c.size); }), c.refused) << c.size;
        EXPECT_EQ(gauge->graticuleSize(), c.stored) << c.size;
        EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_GRATICULE_SIZE), c.stored) << c.size;
    }
}

TEST_F(RoundTachoGaugeTest, BarBaseSettingsSurviveReopeningButThePreviewDoesNot)
{
    auto gauge = newTacho();
    ASSERT_NE(gauge, nullptr);
    constexpr GaugeColour Red{0xFF, 0x00, 0x00, 0xFF};
    constexpr GaugeColour Blue{0x00, 0x00, 0xFF, 0xFF};
    // End, then the size, then Start: 8000 in segments of 500 is 16 segments, and raising Start to
    // 1000 leaves 7000 / 500 = 14, so the size needs no refit.
    gauge->setEndValue(8000.0);
    gauge->setGraticuleSize(500.0);
    gauge->setStartValue(1000.0);
    gauge->setLineColour(Red);
    gauge->setBackgroundColour(Blue);
    gauge->setSmooth(true);
    gauge->setPreviewValue(4000.0);
    EXPECT_EQ(gauge->previewValue(), 4000.0);
    // Read after the last setter, so a later difference could come only from the loading.
    const auto steps = m_history.undoPosition();

    const auto loaded = reread(gauge);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(m_history.undoPosition(), steps) << "loading writes nothing";
    EXPECT_EQ(loaded->startValue(), 1000.0);
    EXPECT_EQ(loaded->endValue(), 8000.0);
    EXPECT_EQ(loaded->graticuleSize(), 500.0);
    EXPECT_EQ(loaded->lineColour(), Red);
    EXPECT_EQ(loaded->backgroundColour(), Blue);
    EXPECT_EQ(loaded->fillColour(), Black);
    EXPECT_TRUE(loaded->isSmooth());
    EXPECT_TRUE(loaded->separators());
    // The preview of 4000 was accepted above but is not part of the item. After reopening it is 0,
    // although that lies below the Start of 1000.
    EXPECT_EQ(loaded->previewValue(), 0.0);
    EXPECT_EQ(loaded->size(), (GaugeSize{200, 200}));
    EXPECT_EQ(RoundTachoDial(*loaded->item()).segmentCount(), 14);
}

// A page whose channels the round tacho can take as its input.
class RoundTachoInputTest : public gaugetest::TextKindFixture
{
};

TEST_F(RoundTachoInputTest, ATimeChannelInputIsAnErrorAtTheGauge)
{
    const std::string incompatible = "Incompatible channel: Bar gauge input \"%0\" is a time channel - a numeric value "
                                     "expected.";
    const std::string lapTiming = "  For lap timing channels, using an intermediate channel will convert the time "
                                  "to seconds.";
    // A time of day gets the plain message; a lap time gets the same message with the advice about
    // an intermediate channel appended.
    struct Case
    {
        const char* channel;
        std::uint16_t sensorType;
        bool lapTiming;
    } cases[] = {{"Clock", TID_TIME_OF_DAY, false}, {"Lap", TID_LAP_TIME_SSR, true}};
    for (const Case& c : cases) {
        const auto gauge = added<RoundTachoGauge>(RoundTachoGauge::TypeCode, {{0, 0}, {200, 200}}, true);
        ASSERT_NE(gauge, nullptr);
        // Runs the check anew at each call, so the same lambda gives the messages before and after
        // the channel becomes a time channel.
        const auto texts = [&] {
            PassiveSetupCheckModel checks;
            gauge->checkSetup(checks);
            std::vector<std::string> found;
            for (const auto& message : checks.messages())
                found.push_back(message.text.toUtf8());
            return found;
        };
        const kelm::GuardedPtr<Channel> channel = numericChannel(c.channel);
        ASSERT_NE(channel.get(), nullptr) << c.channel;
        // The input is set while the channel is still numeric, so the check has to notice a later
        // change of the channel and cannot rely on what was true when it was connected.
        gauge->setInput(channel);
        for (const std::string& text : texts())
            EXPECT_EQ(text.find("is a time channel"), std::string::npos) << c.channel << ": " << text;
        SetupChannel* timed = channel->primaryChannel().get();
        ASSERT_NE(timed, nullptr);
        {
            const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"fixture"));
            timed->setSensorType(c.sensorType);
        }
        // The new sensor type has to reach the channel before it is asked; the assertion after
        // this keeps the test from blaming the gauge when the channel is not a time channel yet.
        timed->refresh();
        ASSERT_TRUE(timed->isTimeChannel()) << c.channel;
        std::string expected = incompatible;
        // The two characters of the placeholder give way to the channel's name, so for the first
        // case the text has "Clock" between the quotes.
        expected.replace(expected.find("%0"), 2, c.channel);
        if (c.lapTiming)
            expected += lapTiming;
        const std::vector<std::string> found = texts();
        EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << c.channel;
        // The input is connected, so the fault must be reported as a wrong channel and not as an
        // absent one.
        EXPECT_TRUE(std::none_of(found.begin(), found.end(), [](const std::string& t) {
            return t.find("Missing input") != std::string::npos;
        })) << c.channel;
    }
}

} // namespace
