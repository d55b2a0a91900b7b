// The needle and arc gauge: the value-to-angle rule on the 22/7 scale, creation defaults and
// the constructor's writes, the adjust limits, auto-size (kept over a reopening), the arc's
// thickness, switching the kind, the bounds check, the overlay of a selected gauge, and
// drawing, also of stored values no setter produces.
#include "gauges/setup_gaugeneedle.h"

#include "gauges/test_gaugekindsupport.h"

#include "document/setup_checkmodel.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeKindFixture;
using gaugetest::pixelOf;
using gaugetest::saveForViewing;

// Expected angles below are written as whole degrees times this factor, the constant the gauge
// itself declares. 180 * k is about 3.142857, not pi, so an expectation built on the true pi would
// miss the 1e-12 tolerance.
constexpr double k = NeedleDegreeToRadian;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Green and blue are zero on purpose: on a black buffer a blended red edge keeps both at zero,
// which lit() relies on.
constexpr GaugeColour Red{255, 0, 0, 255};

// Mostly red: an anti-aliased edge covers a pixel only in part.
bool lit(PixelBgr p)
{
    // More than half of full red counts as painted. Green and blue must be exactly zero, so a grey
    // or white pixel, such as one in the default needle colour, does not pass.
    return p.red > 0x80 && p.green == 0 && p.blue == 0;
}

TEST(NeedleValueAngle, MapsTheRangeOntoTheSweepInWholeDegreeSteps)
{
    // The sweep is written as start value, end value, start angle, end angle, with the angles in
    // degrees, while want is in radians on the display's scale.
    struct Case
    {
        const char* name;
        NeedleSweep sweep;
        double value;
        double want;
    } cases[] = {
        {"middle points up on the 22/7 scale", {0, 100, 20, 340}, 50.0, 180 * k},
        {"a fraction of a degree snaps back", {0, 100, 20, 340}, 50.1, 180 * k},
        {"start", {0, 100, 20, 340}, 0.0, 20 * k},
        {"end", {0, 100, 20, 340}, 100.0, 340 * k},
        {"below the range stops at the start", {0, 100, 20, 340}, -50.0, 20 * k},
        {"above the range stops at the end", {0, 100, 20, 340}, 1e9, 340 * k},
        {"through zero sweeps 120 degrees", {0, 100, 300, 60}, 100.0, 420 * k},
        {"through zero, start", {0, 100, 300, 60}, 0.0, 300 * k},
        {"reversed range: the end value at the end angle", {100, 0, 20, 340}, 0.0, 340 * k},
        {"reversed range: the start value at the start angle", {100, 0, 20, 340}, 100.0, 20 * k},
        {"equal values are a range of 1", {5, 5, 0, 100}, 6.0, 100 * k},
        {"equal angles do not divide by zero", {0, 10, 90, 90}, 7.0, 90 * k},
        {"NaN value rests at the start", {0, 100, 20, 340}, NaN, 20 * k},
        {"NaN range rests at the start", {NaN, 100, 20, 340}, 50.0, 20 * k},
        {"infinite range rests at the start", {-1e308, 1e308, 20, 340}, 0.0, 20 * k},
    };
    // The value is first held within the range, then mapped and cut to a whole degree: 50.1 gives
    // 20 + 50.1 x 320 / 100 = 180.32, so 180. An end angle below the start angle gains 360: 300 to
    // 60 becomes 300 to 420. For the last case 1e308 - -1e308 overflows to infinity, and the
    // needle rests at its start angle.
    for (const Case& c : cases)
        EXPECT_NEAR(needleValueAngle(c.sweep, c.value), c.want, 1e-12) << c.name;
    // Straight up on the true scale would be pi; the display's factor lands a little past it.
    EXPECT_GT(needleValueAngle({0, 100, 20, 340}, 50.0), 3.1428);
    // A NaN angle is handed on, unlike a NaN value or range, which falls back to the start.
    // Callers that draw with the result have to cope with NaN themselves.
    EXPECT_TRUE(std::isnan(needleValueAngle({0, 100, NaN, 340}, 50.0)));
}

// Tests reach a gauge in two ways: newGauge() builds it with its creation defaults, loaded() has
// it read an item whose values were written beforehand. stored() then looks at the item rather
// than the gauge, so a test can tell a value that was written back from one that was changed in
// the gauge alone.
class NeedleGaugeTest : public GaugeKindFixture
{
protected:
    // Does not touch m_item, so a test that goes on to call stored() must first point m_item at
    // the new gauge's item. In the default box of 40 x 40 the centre lies at (20, 20), which the
    // pixel checks below count from.
    std::shared_ptr<NeedleGauge> newGauge(std::uint16_t code, GaugeRect r = {{100, 100}, {40, 40}})
    {
        return added<NeedleGauge>(code, r, true);
    }
    // An item as an older setup stores it: only what the test writes.
    std::shared_ptr<NeedleGauge> loaded(std::uint16_t code, GaugeRect r, const std::function<void(SetupItem&)>& fill)
    {
        // The order matters: the item has to exist before fill can write to it, and the gauge must
        // be made after fill, because these tests are about what a load makes of the values it
        // finds.
        m_item = addItem(code, "N", r);
        fill(*m_item);
        return reloaded<NeedleGauge>();
    }
    // A value the item does not hold comes back as T{}, so an expected 0 cannot tell a stored zero
    // from an absent one. m_item must be set, as it is dereferenced without a check.
    template <class T>
    T stored(std::uint16_t vid) const
    {
        return m_item->storedValueTP<T>(vid).value_or(T{});
    }
    // Reads the list anew at each call. A vector taken before setType() still names the rows of
    // the former kind, so tests have to call this again after a switch.
    std::vector<std::string> rowNames(NeedleGauge& gauge)
    {
        kelm::FlatPropertyModel& list = gauge.properties().flatList();
        std::vector<std::string> names;
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            names.push_back(list.rowAt(row)->property->name().toUtf8());
        return names;
    }
    static bool has(const std::vector<std::string>& names, const char* name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Looks for a part of the message, since the full text also carries the gauge's name in front.
    // The cast is unchecked: the argument has to be a PassiveSetupCheckModel, whatever the
    // parameter type admits.
    static bool reports(SetupCheckModel& checks, const char* text)
    {
        for (const auto& message : static_cast<PassiveSetupCheckModel&>(checks).messages()) {
            if (message.text.toUtf8().find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    // A gauge whose preview is set after load (the preview starts at the start value).
    PixelBuffer drawnAt(NeedleGauge& gauge, double preview, const std::string& name, int w = 40, int h = 40)
    {
        // The preview is set last, right before drawing, so that no earlier change of the range or
        // reload decides where the needle stands.
        gauge.setPreviewValue(preview);
        PixelBuffer buffer = drawn(gauge, w, h);
        saveForViewing(buffer, "needle-" + name);
        return buffer;
    }

    // The item stored() reads. The TearDown() and SetUp() pairs inside the tests leave it as it
    // was, so after such a pair it still refers to the former setup's item until it is assigned
    // again.
    kelm::RCPtr<SetupItemImpl> m_item;
};

TEST_F(NeedleGaugeTest, NewGaugesTakeTheDefaultsAndTheArcItsInnerRadius)
{
    const std::shared_ptr<NeedleGauge> needle = newGauge(NeedleGauge::NeedleCode);
    ASSERT_NE(needle, nullptr);
    // item() hands out the interface, while stored() needs the implementation, hence the cast. A
    // failed cast would leave a null pointer here and the first stored() below would dereference
    // it.
    m_item = kelm::RCPtr<SetupItemImpl>(dynamic_cast<SetupItemImpl*>(needle->item().get()));
    EXPECT_EQ(needle->defaultSize(), (GaugeSize{40, 40}));
    EXPECT_EQ(needle->centreX.value, 20);
    EXPECT_EQ(needle->centreY.value, 20);
    EXPECT_EQ(needle->length.value, 20);
    EXPECT_EQ(needle->centreOffset.value, 0);
    EXPECT_EQ(needle->startAngle.value, 20);
    EXPECT_EQ(needle->endAngle.value, 340);
    EXPECT_EQ(needle->baseWidth.value, 2);
    // The centre circle's radius is the base width plus 3, here 2 + 3 = 5, so its box starts at 20
    // - 5 = 15 and is 10 wide.
    EXPECT_EQ(needle->centreBounds(), wxRect(15, 15, 10, 10));
    EXPECT_EQ(needle->startValue.value, 0.0);
    EXPECT_EQ(needle->endValue.value, 1000.0);
    EXPECT_EQ(needle->lineColour(), (GaugeColour{0x33, 0x33, 0x33, 0xFF}));
    // The three bytes of this grey are equal, so the check holds whichever byte the item uses for
    // red.
    EXPECT_EQ(stored<std::uint32_t>(VID_LINE_RGB), 0x333333u);
    // The flag behind auto-size. The creation values are checked in the item as well as in the
    // gauge, because a later load can rely only on what was stored.
    EXPECT_EQ(stored<std::uint8_t>(VID_CALCULATED), 1);
    EXPECT_EQ(stored<std::uint16_t>(VID_GAUGE), NeedleGauge::NeedleCode);
    EXPECT_EQ(stored<std::int16_t>(VID_SIZE), 20);
    EXPECT_EQ(needle->previewValue(), 0.0);
    EXPECT_EQ(needle->classId().toUtf8(), "gaugeClass/Needle");
    // The constructor's writes belong to the step that adds the gauge.
    EXPECT_EQ(lastStep(), "Add Needle Gauge");

    const std::shared_ptr<NeedleGauge> arc = newGauge(NeedleGauge::ArcCode);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->centreOffset.value, 10);
    EXPECT_EQ(arc->thickness(), 10);
    // Read through the arc's own item, as m_item still refers to the needle made above. The
    // thickness of 10 is the outer radius 20 less this inner radius 10.
    EXPECT_EQ(arc->item()->storedValueTP<std::int16_t>(VID_RT_CENTRE_OFFSET).value_or(0), 10);
    // The arc starts full.
    EXPECT_EQ(arc->previewValue(), 1000.0);
    // The size suffix goes between the icon's base name and its extension.
    EXPECT_EQ(arc->icon(kelm::String(L"-24")).toUtf8(), "gauge-arc-24.png");
}

TEST_F(NeedleGaugeTest, AnOldItemIsRepairedOutsideTheHistoryWhenItsPageLoads)
{
    m_item = addItem(NeedleGauge::ArcCode, "Old", {{100, 100}, {40, 40}});
    // Both are noted before the load, so that the comparison below covers the repair alone and not
    // the step that added the item.
    const std::int32_t before = m_history.undoPosition();
    const bool wasModified = m_setup->isModified();
    // The item holds neither the auto-size flag nor an inner radius, and the load writes both. If
    // these writes went through the history, merely opening a page would leave the user a step to
    // undo and a setup marked as changed.
    const std::shared_ptr<NeedleGauge> arc = reloaded<NeedleGauge>();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(m_history.undoPosition(), before);
    EXPECT_EQ(m_setup->isModified(), wasModified);
    EXPECT_EQ(stored<std::uint8_t>(VID_CALCULATED), 1);
    EXPECT_EQ(stored<std::int16_t>(VID_RT_CENTRE_OFFSET), 10);
    EXPECT_TRUE(arc->autoSize.value);
}

TEST_F(NeedleGaugeTest, SettersPassTheLimits)
{
    const std::shared_ptr<NeedleGauge> g = newGauge(NeedleGauge::NeedleCode);
    m_item = kelm::RCPtr<SetupItemImpl>(dynamic_cast<SetupItemImpl*>(g->item().get()));
    struct WidthCase
    {
        std::uint16_t set;
        std::uint16_t want;
    };
    // The range is 2 to 10000 with both ends allowed. Values outside move to the nearer end
    // instead of being refused: 0 becomes 2 and 20000 becomes 10000.
    for (const WidthCase c : {WidthCase{1, 2}, WidthCase{0, 2}, WidthCase{7, 7}, WidthCase{20000, 10000}}) {
        g->setValue(g->baseWidth, c.set);
        EXPECT_EQ(stored<std::uint16_t>(VID_NEEDLE_WIDTH), c.want) << c.set;
    }
    struct LengthCase
    {
        std::int16_t set;
        std::int16_t want;
    };
    // The same range as the width, but the type is signed, so a negative length has to end at 2 as
    // well. A stored 30 also shows that a setter does not refit the gauge: auto-size is on here
    // and would make the length 20 in a box of 40 x 40.
    for (const LengthCase c : {LengthCase{1, 2}, LengthCase{-5, 2}, LengthCase{30, 30}, LengthCase{12000, 10000}}) {
        g->setValue(g->length, c.set);
        EXPECT_EQ(stored<std::int16_t>(VID_SIZE), c.want) << c.set;
    }
    // An angle past the end stops at 360 and is not wrapped round to 40. 360 itself is a legal
    // value, distinct from 0: it is what makes a full ring from 0 to 360 possible.
    g->setValue(g->startAngle, std::uint16_t{400});
    g->setValue(g->endAngle, std::uint16_t{360});
    EXPECT_EQ(stored<std::uint16_t>(VID_RT_START_ANGLE), 360);
    EXPECT_EQ(stored<std::uint16_t>(VID_RT_END_ANGLE), 360);

    // Values another tool stored beyond the limits load as they are.
    m_item->insertValueT(VID_NEEDLE_WIDTH, std::uint16_t{1});
    m_item->insertValueT(VID_RT_START_ANGLE, std::uint16_t{500});
    // insertValueT() goes past the setters, and load() does not apply their limits either: 1 and
    // 500 stay, where setValue() would have made them 2 and 360. Drawing and the bounds check must
    // therefore cope with values outside the ranges.
    g->load();
    EXPECT_EQ(g->baseWidth.value, 1);
    EXPECT_EQ(g->startAngle.value, 500);
}

TEST_F(NeedleGaugeTest, AutoSizeFitsTheGaugeAndSurvivesReopening)
{
    // In a box of 100 x 60 the fitted radius is half the shorter side, 30. A needle keeps its
    // centre offset and takes 30 as its length, or offset + 1 if that is more: 40 gives 41. An arc
    // keeps its thickness: 20 - 10 = 10 gives 30 and 20. A thickness of 50 - 10 = 40 does not fit
    // into 30, so the inner radius stops at 0 and the outer one becomes 40.
    struct Case
    {
        std::uint16_t code;
        std::int16_t inner;
        std::int16_t outer;
        std::int16_t wantInner;
        std::int16_t wantOuter;
    } cases[] = {
        {NeedleGauge::NeedleCode, 0, 20, 0, 30},
        // A centre offset past the fitted length keeps the needle one pixel long.
        {NeedleGauge::NeedleCode, 40, 50, 40, 41},
        {NeedleGauge::ArcCode, 10, 20, 20, 30},
        {NeedleGauge::ArcCode, 10, 50, 0, 40},
    };
    for (const Case& c : cases) {
        // Gives the case a fresh setup and history. Gauges and items of the former case belong to
        // the setup that was torn down and must not be used beyond this point.
        TearDown();
        SetUp();
        m_item = addItem(c.code, "N", {{0, 0}, {100, 60}});
        m_item->insertValueT(VID_SIZE, c.outer);
        m_item->insertValueT(VID_RT_CENTRE_OFFSET, c.inner);
        m_item->insertValueT(VID_CALCULATED, std::uint8_t{1});
        // Taken after the values were inserted and before the load, so a difference later can come
        // only from the fitting.
        const std::int32_t before = m_history.undoPosition();
        const std::shared_ptr<NeedleGauge> g = reloaded<NeedleGauge>();
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->autoSize.value) << c.code;
        EXPECT_EQ(g->centreX.value, 50) << c.code;
        EXPECT_EQ(g->centreY.value, 30) << c.code;
        EXPECT_EQ(g->centreOffset.value, c.wantInner) << c.code;
        EXPECT_EQ(g->length.value, c.wantOuter) << c.code;
        // The fitted values have to reach the item, not just the gauge's fields, or the stored
        // geometry would differ from what is shown.
        EXPECT_EQ(stored<std::int16_t>(VID_RT_X_CENTRE), 50) << c.code;
        EXPECT_EQ(stored<std::int16_t>(VID_SIZE), c.wantOuter) << c.code;
        // Opening a page is no edit of the user's.
        EXPECT_EQ(m_history.undoPosition(), before) << c.code;

        // Fitting a gauge that is already fitted must change nothing. For the last case, 40 and 0
        // are again a thickness of 40, which gives 40 and 0 once more. Without this the gauge
        // would drift with each opening of its page.
        const std::shared_ptr<NeedleGauge> again = reloaded<NeedleGauge>();
        EXPECT_TRUE(again->autoSize.value) << c.code;
        EXPECT_EQ(again->length.value, c.wantOuter) << c.code;
    }

    // Switched off, the flag stays off after reopening, and the geometry stays as stored.
    const std::shared_ptr<NeedleGauge> g = reloaded<NeedleGauge>();
    // The flag has to go off before the centre is moved: with auto-size still on, the reload below
    // would put the centre back to 50.
    g->setValue(g->autoSize, false);
    g->setValue(g->centreX, std::int16_t{7});
    const std::shared_ptr<NeedleGauge> off = reloaded<NeedleGauge>();
    EXPECT_FALSE(off->autoSize.value);
    EXPECT_EQ(off->centreX.value, 7);
}

TEST_F(NeedleGaugeTest, ThicknessMovesTheInnerRadiusOnly)
{
    const std::shared_ptr<NeedleGauge> arc = newGauge(NeedleGauge::ArcCode);
    m_item = kelm::RCPtr<SetupItemImpl>(dynamic_cast<SetupItemImpl*>(arc->item().get()));
    // The thickness is measured inwards from the outer radius, so the expected inner radii below
    // are 30 less the thickness.
    arc->setValue(arc->length, std::int16_t{30});
    struct Case
    {
        std::uint16_t set;
        std::uint16_t want;
        std::int16_t inner;
    } cases[] = {{5, 5, 25}, {0, 1, 29}, {30, 30, 0}, {100, 30, 0}, {12, 12, 18}};
    // The thickness is held between 1 and the outer radius: 0 becomes 1 with an inner radius of
    // 29, and 100 becomes 30 with an inner radius of 0. The outer radius must not give way, which
    // the check of length in the loop guards.
    for (const Case& c : cases) {
        arc->setThickness(c.set);
        EXPECT_EQ(arc->thickness(), c.want) << c.set;
        EXPECT_EQ(stored<std::int16_t>(VID_RT_CENTRE_OFFSET), c.inner) << c.set;
        EXPECT_EQ(arc->length.value, 30) << c.set;
        EXPECT_EQ(lastStep(), "Set arc gauge thickness") << c.set;
    }
    // An inner radius at or past the outer one is no ring.
    arc->setValue(arc->centreOffset, std::int16_t{40});
    // The difference 30 - 40 = -10 is reported as 0, although a ring set through setThickness()
    // has at least 1.
    EXPECT_EQ(arc->thickness(), 0);
}

TEST_F(NeedleGaugeTest, TypeSwitchesTheKindAndKeepsTheStoredValues)
{
    // The rows depend on what the display offers, so the flag has to be set before the property
    // rows are read for the first time.
    definition().hasArcGauge = true;
    const std::shared_ptr<NeedleGauge> g = newGauge(NeedleGauge::NeedleCode);
    m_item = kelm::RCPtr<SetupItemImpl>(dynamic_cast<SetupItemImpl*>(g->item().get()));
    // Both kinds share these two stored values: the needle's length is the arc's outer radius and
    // its centre offset the inner one. 33 and 4 thus become an arc of thickness 29. They also
    // differ from what auto-size would choose, so a refit during the switch would show.
    g->setValue(g->length, std::int16_t{33});
    g->setValue(g->centreOffset, std::int16_t{4});
    std::vector<std::string> rows = rowNames(*g);
    EXPECT_TRUE(has(rows, "gauge/type"));
    EXPECT_TRUE(has(rows, "gauge/Needle/needleLength"));
    EXPECT_FALSE(has(rows, "gauge/Arc/outerRadius"));

    g->setType(NeedleGauge::ArcCode);
    EXPECT_EQ(lastStep(), "Change gauge type");
    EXPECT_EQ(g->kind(), NeedleGauge::ArcCode);
    EXPECT_EQ(stored<std::uint16_t>(VID_GAUGE), NeedleGauge::ArcCode);
    EXPECT_EQ(g->classId().toUtf8(), "gaugeClass/Arc");
    EXPECT_EQ(g->length.value, 33);
    EXPECT_EQ(g->thickness(), 29);
    rows = rowNames(*g);
    EXPECT_TRUE(has(rows, "gauge/Arc/outerRadius"));
    EXPECT_TRUE(has(rows, "gauge/Arc/thickness"));
    EXPECT_FALSE(has(rows, "gauge/Needle/needleLength"));

    g->setType(NeedleGauge::NeedleCode);
    EXPECT_EQ(stored<std::uint16_t>(VID_GAUGE), NeedleGauge::NeedleCode);
    // The way back finds the same 33 and 4, so a switch there and back loses nothing of the
    // geometry.
    EXPECT_EQ(stored<std::int16_t>(VID_SIZE), 33);
    EXPECT_EQ(stored<std::int16_t>(VID_RT_CENTRE_OFFSET), 4);
    EXPECT_TRUE(has(rowNames(*g), "gauge/Needle/drawCentre"));

    // A code that is neither kind is ignored as a whole: the kind stays and no step is added, so
    // undo does not run into an empty entry.
    const std::int32_t before = m_history.undoPosition();
    g->setType(7);
    EXPECT_EQ(g->kind(), NeedleGauge::NeedleCode);
    EXPECT_EQ(m_history.undoPosition(), before);

    // Undo takes the kind back with the stored code.
    g->setType(NeedleGauge::ArcCode);
    // The change events of setType() are delivered before the undo, and those of the undo before
    // the checks. The gauge follows its item through these events, so looking at isArc() without a
    // flush could still show the former kind.
    m_setup->flushNodeEvents();
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(stored<std::uint16_t>(VID_GAUGE), NeedleGauge::NeedleCode);
    EXPECT_FALSE(g->isArc());
    m_history.redo();
    m_setup->flushNodeEvents();
    EXPECT_TRUE(g->isArc());

    // The kind is the stored one when the page opens again.
    const std::shared_ptr<NeedleGauge> again = reloaded<NeedleGauge>();
    EXPECT_TRUE(again->isArc());

    // Without the display's arc kind there is no "Type" row.
    definition().hasArcGauge = false;
    EXPECT_FALSE(has(rowNames(*again), "gauge/type"));
}

TEST_F(NeedleGaugeTest, PreviewRangeAndItsSliderStep)
{
    const std::shared_ptr<NeedleGauge> g = newGauge(NeedleGauge::NeedleCode);
    // The limits are sorted, so a reversed range such as 8000 to 0 gives 0 to 8000. The expected
    // step is the power of ten nearest, on a logarithmic scale, to a thousandth of the range: 8000
    // / 1000 = 8 gives 10, 3.1 / 1000 = 0.0031 gives 0.001 and 0.0004 / 1000 = 4e-7 gives 1e-6.
    struct Case
    {
        double start;
        double end;
        double lo;
        double hi;
        double step;
    } cases[] = {{0, 1000, 0, 1000, 1}, {8000, 0, 0, 8000, 10}, {0, 3.1, 0, 3.1, 0.001}, {0, 0.0004, 0, 0.0004, 1e-6}};
    for (const Case& c : cases) {
        g->setValue(g->startValue, c.start);
        g->setValue(g->endValue, c.end);
        const NeedleGauge::PreviewRange r = g->previewRange();
        EXPECT_EQ(r.minimum, c.lo);
        EXPECT_EQ(r.maximum, c.hi);
        // The tolerance scales with the step, because the steps reach from 1e-6 to 10 and one
        // fixed tolerance would be meaningless for the small ones.
        EXPECT_NEAR(r.step, c.step, c.step * 1e-9) << c.start << ".." << c.end;
    }
}

TEST_F(NeedleGaugeTest, BoundsAndTheOutOfScreenError)
{
    // Positions are those of the gauge box, so the centre's own offset is added. At x = 0 with the
    // centre at 20, a tip of length 30 reaches -10. With the centre at 2, the circle of radius 2 +
    // 3 = 5 reaches -3, while the needle of length 2 stays inside. On the right, 780 + 20 + 30 =
    // 830 is past the screen's width of 800.
    struct Case
    {
        const char* name;
        GaugePoint at;
        std::int16_t cx;
        std::int16_t length;
        std::uint16_t end;
        bool drawCentre;
        bool out;
    } cases[] = {
        {"inside", {100, 100}, 20, 15, 340, true, false},
        {"tip at 90 degrees left of the screen", {0, 100}, 20, 30, 90, false, true},
        {"centre circle off the left edge", {0, 100}, 2, 2, 30, true, true},
        {"the same without the circle", {0, 100}, 2, 2, 30, false, false},
        {"tip past the right edge", {780, 100}, 20, 30, 300, false, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::shared_ptr<NeedleGauge> g = newGauge(NeedleGauge::NeedleCode, {c.at, {40, 40}});
        g->setValue(g->centreX, c.cx);
        g->setValue(g->length, c.length);
        g->setValue(g->endAngle, c.end);
        g->setValue(g->drawCentre, c.drawCentre);
        EXPECT_EQ(g->isOutOfBounds(), c.out) << c.name;
        PassiveSetupCheckModel checks;
        g->checkSetup(checks);
        EXPECT_EQ(reports(checks, "Will draw out of bounds of the screen"), c.out) << c.name;
        // The gauge has no input in these cases, and that message has to appear whether or not the
        // bounds error does: one finding must not hide the other.
        EXPECT_TRUE(reports(checks, "Missing input")) << c.name;
    }
}

// The box of an arc comes from its two end points and from those of the four quadrant points the
// sweep passes. The end points alone would miss the bulge: from 300 to 60 both ends lie at y = 55,
// yet the arc reaches 60. Fractions are cut: 10 x sin 60 = 8.7 gives x from 41.3 to 58.7, so 41
// and 58.
TEST_F(NeedleGaugeTest, ArcBoundsTakeTheQuadrantPoints)
{
    const std::shared_ptr<NeedleGauge> g = newGauge(NeedleGauge::NeedleCode);
    g->setValue(g->centreX, std::int16_t{50});
    g->setValue(g->centreY, std::int16_t{50});
    // 0 is straight down, 90 left, 180 up, 270 right.
    EXPECT_EQ(g->arcBounds(10, 0, 90), wxRect(wxPoint(40, 50), wxPoint(50, 60)));
    // The sweep passes left, top and right, which gives 40, 40 and 60, but not straight down. The
    // bottom is set by the ends: 50 + 10 x cos 20 = 59.4, cut to 59. The second point of the
    // rectangle is its last pixel, not one past it.
    EXPECT_EQ(g->arcBounds(10, 20, 340), wxRect(wxPoint(40, 40), wxPoint(60, 59)));
    // Through 0: 300 to 60 passes straight down.
    EXPECT_EQ(g->arcBounds(10, 300, 60), wxRect(wxPoint(41, 55), wxPoint(58, 60)));
}

TEST_F(NeedleGaugeTest, NeedlePointsAtThePreviewAndDrawsItsCentre)
{
    const std::shared_ptr<NeedleGauge> g = newGauge(NeedleGauge::NeedleCode);
    g->setLineColour(Red);
    g->setValue(g->endValue, 100.0);
    g->setValue(g->length, std::int16_t{18});
    const PixelBgr red = pixelOf(Red);
    // Plain and anti-aliased drawing both have to put the needle in the same place, so the same
    // points are checked for both.
    for (const bool aa : {false, true}) {
        g->setAntiAliased(aa);
        const std::string suffix = aa ? "-aa" : "";
        const PixelBuffer up = drawnAt(*g, 50.0, "up" + suffix);
        EXPECT_EQ(up.at(20, 14), red) << aa;
        // The tip is at y = 20 - 18 = 2. One pixel further down the needle is too thin to cover a
        // pixel in full, so the check asks for some ink rather than for pure red.
        EXPECT_NE(up.at(20, 3), rendertest::Black) << aa;
        EXPECT_EQ(up.at(20, 20), red) << aa;
        EXPECT_EQ(up.at(20, 36), rendertest::Black) << aa;
        EXPECT_EQ(up.at(36, 20), rendertest::Black) << aa;

        // 20 + 25 x 320 / 100 = 100 degrees: left, a little above the centre.
        const PixelBuffer left = drawnAt(*g, 25.0, "left" + suffix);
        // Ten pixels out at 100 degrees is x = 20 - 10 x sin 100 = 10.2 and y = 20 + 10 x cos 100
        // = 18.3, the middle of the shaft.
        EXPECT_EQ(left.at(10, 18), red) << aa;
        EXPECT_EQ(left.at(20, 14), rendertest::Black) << aa;
    }

    // Without the centre circle nothing is drawn below the centre for an upward needle.
    g->setAntiAliased(false);
    g->setValue(g->drawCentre, false);
    const PixelBuffer bare = drawnAt(*g, 50.0, "no-centre");
    for (int y = 23; y < 40; ++y)
        EXPECT_EQ(bare.at(20, y), rendertest::Black) << y;
}

TEST_F(NeedleGaugeTest, AStoredBaseWidthOfOneDrawsALine)
{
    // The width setter raises 1 to 2, so this width can come only from a stored value. At that
    // width the needle is a line: the checks allow one pixel to either side of x = 20 and nothing
    // below the centre.
    const std::shared_ptr<NeedleGauge> g =
        loaded(NeedleGauge::NeedleCode, {{100, 100}, {40, 40}}, [](SetupItem& item) {
            item.insertValueT(VID_SIZE, std::int16_t{18});
            item.insertValueT(VID_NEEDLE_WIDTH, std::uint16_t{1});
            item.insertValueT(VID_DRAW_CENTRE, std::uint8_t{0});
            item.insertValueT(VID_MAX, 100.0);
            item.insertValueT(VID_LINE_RGB, std::uint32_t{0xFF});
        });
    const PixelBuffer line = drawnAt(*g, 50.0, "line");
    const rendertest::Pixels inked = rendertest::inked(line);
    // An empty picture would let the loop below pass without checking a pixel.
    ASSERT_FALSE(inked.empty());
    for (const auto& [x, y] : inked) {
        EXPECT_GE(x, 19);
        EXPECT_LE(x, 21);
        EXPECT_LE(y, 20);
    }
}

TEST_F(NeedleGaugeTest, ArcFillsTheRingUpToTheValue)
{
    // The default ring reaches from radius 10 to 20 around (20, 20). The points at distance 15 are
    // in the middle of the band, (20, 20) is in the hole, and (1, 1) at distance 26.9 is outside.
    const std::shared_ptr<NeedleGauge> arc = newGauge(NeedleGauge::ArcCode);
    arc->setLineColour(Red);
    arc->setValue(arc->endValue, 100.0);
    arc->setValue(arc->startAngle, std::uint16_t{0});
    arc->setValue(arc->endAngle, std::uint16_t{360});
    const PixelBgr want = pixelOf(Red);
    for (const bool aa : {false, true}) {
        arc->setAntiAliased(aa);
        const std::string suffix = aa ? "-aa" : "";
        const PixelBuffer full = drawnAt(*arc, 100.0, "arc-full" + suffix);
        EXPECT_EQ(full.at(35, 20), want) << aa;
        EXPECT_EQ(full.at(5, 20), want) << aa;
        EXPECT_EQ(full.at(20, 5), want) << aa;
        EXPECT_EQ(full.at(20, 20), rendertest::Black) << aa;
        EXPECT_EQ(full.at(1, 1), rendertest::Black) << aa;

        // A quarter: from straight down to 9 o'clock, the lower left.
        const PixelBuffer quarter = drawnAt(*arc, 25.0, "arc-quarter" + suffix);
        // 25 of 100 over 360 degrees is a sweep of 90. The point is at distance 14.1 and 45
        // degrees, half way along the filled part. Its mirror image at (30, 30) must stay black,
        // which catches a sweep in the wrong direction.
        EXPECT_EQ(quarter.at(10, 30), want) << aa;
        EXPECT_EQ(quarter.at(30, 30), rendertest::Black) << aa;
        EXPECT_EQ(quarter.at(20, 5), rendertest::Black) << aa;
    }
    // The arc has no centre circle.
    EXPECT_EQ(drawnAt(*arc, 100.0, "arc-centre").at(20, 20), rendertest::Black);
}

TEST_F(NeedleGaugeTest, OverlayOnlyForASelectedGauge)
{
    const std::shared_ptr<NeedleGauge> g = newGauge(NeedleGauge::NeedleCode);
    // Draws the overlay alone on a black buffer, without the gauge below it, so that an inked
    // pixel can come only from the overlay.
    const auto overlay = [&](bool hide) {
        PixelBuffer buffer(40, 40);
        GaugeRenderer renderer(m_fonts);
        renderer.setAntiAlias(false);
        renderer.selectTargetBitmap(buffer);
        renderer.setClip(wxRect(0, 0, 40, 40));
        renderer.setHideOverlay(hide);
        g->drawOverlay(renderer);
        renderer.releaseTarget();
        return buffer;
    };
    EXPECT_TRUE(rendertest::inked(overlay(false)).empty());
    m_gauges->select(*g);
    const PixelBuffer shown = overlay(false);
    saveForViewing(shown, "needle-overlay");
    EXPECT_FALSE(rendertest::inked(shown).empty());
    // The frame of a dark needle is lightened towards white: 0x33 + (0xFF - 0x33) x 0.3.
    EXPECT_EQ(shown.at(0, 5), (PixelBgr{0x70, 0x70, 0x70}));
    // Hiding the overlay wins over the selection: the gauge is still selected here.
    EXPECT_TRUE(rendertest::inked(overlay(true)).empty());
}

TEST_F(NeedleGaugeTest, BadStoredValuesDrawBoundedAndNeverThrow)
{
    // Written straight into the item, since the setters would correct part of them. Among the
    // cases are an empty range, NaN limits, rotations that are not finite or far too large, a zero
    // box that is to be auto-sized, and radii whose difference, 32767 - -32768 = 65535, does not
    // fit into 16 bits.
    const std::function<void(SetupItem&)> fills[] = {
        [](SetupItem& item) {
            item.insertValueT(VID_MIN, 10.0);
            item.insertValueT(VID_MAX, 10.0);
        },
        [](SetupItem& item) {
            item.insertValueT(VID_MIN, NaN);
            item.insertValueT(VID_MAX, NaN);
        },
        [](SetupItem& item) { item.insertValueT(VID_ANGLE_DEGREES, NaN); },
        [](SetupItem& item) { item.insertValueT(VID_ANGLE_DEGREES, 1e300); },
        [](SetupItem& item) {
            item.insertValueT(VID_RT_START_ANGLE, std::uint16_t{65535});
            item.insertValueT(VID_RT_END_ANGLE, std::uint16_t{0});
        },
        [](SetupItem& item) {
            item.insertValueT(VID_SIZE, std::int16_t{32767});
            item.insertValueT(VID_RT_CENTRE_OFFSET, std::int16_t{-32768});
            item.insertValueT(VID_NEEDLE_WIDTH, std::uint16_t{65535});
            item.insertValueT(VID_RT_X_CENTRE, std::int16_t{-32768});
        },
        [](SetupItem& item) {
            item.insertValueT(VID_SIZEX, std::int16_t{0});
            item.insertValueT(VID_SIZEY, std::int16_t{0});
            item.insertValueT(VID_CALCULATED, std::uint8_t{1});
        },
    };
    int n = 0;
    for (const auto& fill : fills) {
        for (const std::uint16_t code : {NeedleGauge::NeedleCode, NeedleGauge::ArcCode}) {
            for (const bool aa : {false, true}) {
                TearDown();
                SetUp();
                const std::shared_ptr<NeedleGauge> g = loaded(code, {{100, 100}, {40, 40}}, fill);
                ASSERT_NE(g, nullptr);
                g->setAntiAliased(aa);
                // An unselected gauge draws no overlay, so without the selection the overlay call
                // below would test nothing.
                m_gauges->select(*g);
                // These previews meet the stored values in drawing: a value that is no number, an
                // ordinary one and one far beyond the range.
                for (const double preview : {NaN, 0.0, 1e300}) {
                    g->setPreviewValue(preview);
                    PixelBuffer buffer(40, 40);
                    GaugeRenderer renderer(m_fonts);
                    renderer.selectTargetBitmap(buffer);
                    renderer.setClip(wxRect(0, 0, 40, 40));
                    EXPECT_NO_THROW(g->draw(renderer)) << n;
                    EXPECT_NO_THROW(g->drawOverlay(renderer)) << n;
                    renderer.releaseTarget();
                    PassiveSetupCheckModel checks;
                    EXPECT_NO_THROW(g->checkSetup(checks)) << n;
                }
            }
        }
        // Counts the fills, not the single runs, so the number in a failure message is the index
        // into fills.
        ++n;
    }
}

} // namespace

namespace {

// The shape of what is drawn, the angle with the rotation, the overlay's colours and the kind
// switch as the property view and the undo history see it.
class NeedleShapeTest : public NeedleGaugeTest
{
protected:
    // A red needle, centre (20, 20), pointing straight up at the preview 50 of 0..100.
    std::shared_ptr<NeedleGauge> upright(std::uint16_t code = NeedleGauge::NeedleCode)
    {
        // A new gauge sweeps from 20 to 340, and with the end value at 100 the preview 50 lands on
        // 20 + 160 = 180, straight up. The range is set before the preview. For an arc the same
        // length is the outer radius, which leaves a ring from 10 to 18.
        const std::shared_ptr<NeedleGauge> g = newGauge(code);
        m_item = kelm::RCPtr<SetupItemImpl>(dynamic_cast<SetupItemImpl*>(g->item().get()));
        g->setLineColour(Red);
        g->setValue(g->endValue, 100.0);
        g->setValue(g->length, std::int16_t{18});
        g->setPreviewValue(50.0);
        return g;
    }
    // Does not select the gauge: a caller that expects a frame or a band must do that first, or
    // the buffer stays black. The origin shifts the drawing, which leaves room to look at pixels
    // outside the gauge's own box.
    PixelBuffer overlayOf(NeedleGauge& g, int w, int h, wxPoint origin = {0, 0})
    {
        PixelBuffer buffer(w, h);
        GaugeRenderer renderer(m_fonts);
        renderer.setAntiAlias(false);
        renderer.selectTargetBitmap(buffer);
        renderer.setClip(wxRect(0, 0, w, h));
        renderer.setOrigin(origin);
        g.drawOverlay(renderer);
        renderer.releaseTarget();
        return buffer;
    }
};

TEST_F(NeedleShapeTest, TheTriangleIsTwiceTheBaseWidthAndNarrowsToTheTip)
{
    const std::shared_ptr<NeedleGauge> g = upright();
    // The centre circle would have a radius of 4 + 3 = 7 and cover the base, whose corners are
    // only 4 from the centre.
    g->setValue(g->drawCentre, false);
    g->setValue(g->baseWidth, std::uint16_t{4});
    const PixelBgr red = pixelOf(Red);
    // Without anti-aliasing a painted pixel is the needle's colour itself.
    const auto painted = [&red](PixelBgr p, bool aa) { return aa ? lit(p) : p == red; };
    for (const bool aa : {false, true}) {
        g->setAntiAliased(aa);
        const PixelBuffer b = drawnAt(*g, 50.0, std::string("triangle") + (aa ? "-aa" : ""));
        // The base spans 2w = 8 pixels across the centre, nothing beyond it.
        EXPECT_TRUE(painted(b.at(17, 19), aa)) << aa;
        // With a width of 4 the base runs from x = 16 to 24, so 17 and 23 are inside and 14 and 26
        // clearly outside. The tip is at y = 2, so half way, at y = 11, the needle runs from 18 to
        // 22. The points keep a distance from the edges, where rounding and blending decide.
        EXPECT_TRUE(painted(b.at(23, 19), aa)) << aa;
        EXPECT_EQ(b.at(14, 19), rendertest::Black) << aa;
        EXPECT_EQ(b.at(26, 19), rendertest::Black) << aa;
        // Halfway up it is half as wide.
        EXPECT_TRUE(painted(b.at(20, 11), aa)) << aa;
        EXPECT_EQ(b.at(16, 11), rendertest::Black) << aa;
        EXPECT_EQ(b.at(24, 11), rendertest::Black) << aa;
        // Nothing below the base without the centre circle.
        EXPECT_EQ(b.at(20, 23), rendertest::Black) << aa;
    }
}

TEST_F(NeedleShapeTest, TheCentreCircleHasTheRadiusOfTheBaseWidthPlusThree)
{
    const std::shared_ptr<NeedleGauge> g = upright();
    const PixelBgr red = pixelOf(Red);
    // Without anti-aliasing a painted pixel is the needle's colour itself.
    const auto painted = [&red](PixelBgr p, bool aa) { return aa ? lit(p) : p == red; };
    // The radius is the width plus 3, so 5, 7 and 9. The two probes lie one pixel inside and one
    // outside it, which leaves the edge itself, where the two ways of drawing may differ,
    // unchecked.
    struct Case
    {
        std::uint16_t width;
        int inside;
        int outside;
    } cases[] = {{2, 4, 6}, {4, 6, 8}, {6, 8, 10}};
    for (const Case& c : cases) {
        g->setValue(g->baseWidth, c.width);
        EXPECT_EQ(g->centreBounds(), wxRect(20 - c.width - 3, 20 - c.width - 3, 2 * c.width + 6, 2 * c.width + 6));
        for (const bool aa : {false, true}) {
            g->setAntiAliased(aa);
            const PixelBuffer b = drawnAt(*g, 50.0, "centre-" + std::to_string(c.width) + (aa ? "-aa" : ""));
            // Below the centre only the circle is drawn.
            EXPECT_TRUE(painted(b.at(20, 20 + c.inside), aa)) << c.width << aa;
            EXPECT_EQ(b.at(20, 20 + c.outside), rendertest::Black) << c.width << aa;
            // Row 21 is just below the centre, where the upright needle has no part, so what is
            // painted sideways belongs to the circle too.
            EXPECT_TRUE(painted(b.at(20 + c.inside, 21), aa)) << c.width << aa;
            EXPECT_EQ(b.at(20 + c.outside, 21), rendertest::Black) << c.width << aa;
        }
    }
}

TEST_F(NeedleShapeTest, DrawingFollowsTheRendererOriginOnEveryPath)
{
    const PixelBgr red = pixelOf(Red);
    // Without anti-aliasing a painted pixel is the needle's colour itself.
    const auto painted = [&red](PixelBgr p, bool aa) { return aa ? lit(p) : p == red; };
    const wxPoint origin(30, 10);
    for (const std::uint16_t code : {NeedleGauge::NeedleCode, NeedleGauge::ArcCode}) {
        TearDown();
        SetUp();
        const std::shared_ptr<NeedleGauge> g = upright(code);
        if (code == NeedleGauge::ArcCode) {
            // A full ring from 10 to 18 has its top at y = 2 to 10. The needle's shaft passes y =
            // 6 as well, so one probe at 14 above the centre serves both kinds.
            g->setValue(g->length, std::int16_t{18});
            g->setValue(g->startAngle, std::uint16_t{0});
            g->setValue(g->endAngle, std::uint16_t{360});
            g->setPreviewValue(100.0);
        }
        for (const bool aa : {false, true}) {
            g->setAntiAliased(aa);
            PixelBuffer b = drawn(*g, 100, 60, origin);
            saveForViewing(b, "needle-origin-" + std::to_string(code) + (aa ? "-aa" : ""));
            // The needle's shaft, or the top of the ring, above the centre.
            EXPECT_TRUE(painted(b.at(origin.x + 20, origin.y + 6), aa)) << code << aa;
            // Nothing where the gauge would be without the origin.
            for (int y = 0; y < 10; ++y) {
                // This corner would hold (20, 6), the very probe used above, if some drawing path
                // left out the origin. The assertion ends the test at the first wrong pixel
                // instead of reporting up to 300 of them.
                for (int x = 0; x < 30; ++x)
                    ASSERT_EQ(b.at(x, y), rendertest::Black) << code << aa << ' ' << x << ',' << y;
            }
        }
    }
}

TEST_F(NeedleShapeTest, TheNeedleAddsTheRotationToItsAnglesTheArcDoesNot)
{
    for (const std::uint16_t code : {NeedleGauge::NeedleCode, NeedleGauge::ArcCode}) {
        TearDown();
        SetUp();
        const std::shared_ptr<NeedleGauge> g = upright(code);
        g->setValue(g->startAngle, std::uint16_t{90});
        g->setValue(g->endAngle, std::uint16_t{270});
        g->setValue(g->rotationDegrees, 90.0);
        g->setPreviewValue(0.0);
        // The needle starts at 90 + 90 = 180, the arc at its plain start angle of 90. The sweep of
        // 180 is the same for both, so the end value is expected 180 degrees further on.
        const double want = code == NeedleGauge::NeedleCode ? 180 * k : 90 * k;
        EXPECT_NEAR(g->valueAngle(), want, 1e-12) << code;
        g->setPreviewValue(100.0);
        EXPECT_NEAR(g->valueAngle(), want + 180 * k, 1e-12) << code;
    }
    // Turned by a quarter, a needle starting at 9 o'clock points up at its start value.
    const std::shared_ptr<NeedleGauge> g = upright();
    g->setValue(g->startAngle, std::uint16_t{90});
    g->setValue(g->endAngle, std::uint16_t{270});
    g->setValue(g->rotationDegrees, 90.0);
    g->setValue(g->drawCentre, false);
    const PixelBuffer b = drawnAt(*g, 0.0, "rotated-needle");
    // This is 12 pixels straight up, where the turned needle lies. The next check looks at 9
    // o'clock, where it would be if drawing left the rotation out although valueAngle() has it.
    EXPECT_EQ(b.at(20, 8), pixelOf(Red));
    EXPECT_EQ(b.at(8, 20), rendertest::Black);
}

TEST_F(NeedleShapeTest, TheArcBandEdgeCases)
{
    const PixelBgr red = pixelOf(Red);
    // Without anti-aliasing a painted pixel is the needle's colour itself.
    const auto painted = [&red](PixelBgr p, bool aa) { return aa ? lit(p) : p == red; };
    // Ring between 10 and 20 around (20, 20).
    const auto arc = [&] {
        // Each block needs an untouched gauge, since the angles, range and inner radius set by one
        // would carry over into the next. The gauge returned belongs to the new setup and lasts
        // until the next call.
        TearDown();
        SetUp();
        const std::shared_ptr<NeedleGauge> g = upright(NeedleGauge::ArcCode);
        g->setValue(g->length, std::int16_t{20});
        return g;
    };
    for (const bool aa : {false, true}) {
        const std::string suffix = aa ? "-aa" : "";
        if (aa) {
            // A reversed range starts at the end angle and sweeps back: 100..0 over 0..180
            // fills from straight up back to 9 o'clock at the preview 50.
            const std::shared_ptr<NeedleGauge> g = arc();
            g->setAntiAliased(aa);
            g->setValue(g->startValue, 100.0);
            g->setValue(g->endValue, 0.0);
            g->setValue(g->startAngle, std::uint16_t{0});
            g->setValue(g->endAngle, std::uint16_t{180});
            const PixelBuffer b = drawnAt(*g, 50.0, "arc-reversed" + suffix);
            // The value 50 lies at 90 degrees, so the part from 90 to 180 is filled, the upper
            // left. The four probes are all 15.6 from the centre, one in each quarter, and only
            // this one may be painted.
            EXPECT_TRUE(painted(b.at(9, 9), aa)) << aa;
            EXPECT_EQ(b.at(9, 31), rendertest::Black) << aa;
            EXPECT_EQ(b.at(31, 9), rendertest::Black) << aa;
            EXPECT_EQ(b.at(31, 31), rendertest::Black) << aa;
        }
        {
            // A negative inner radius counts as 0: the band reaches the centre.
            const std::shared_ptr<NeedleGauge> g = arc();
            g->setAntiAliased(aa);
            g->setValue(g->startAngle, std::uint16_t{0});
            g->setValue(g->endAngle, std::uint16_t{360});
            g->setValue(g->centreOffset, std::int16_t{-5});
            const PixelBuffer b = drawnAt(*g, 100.0, "arc-negative-inner" + suffix);
            // The first two probes are 2 and 2.8 from the centre, inside the hole an arc has by
            // default. The third, at 18, shows that the outer edge is still in place.
            EXPECT_TRUE(painted(b.at(20, 22), aa)) << aa;
            EXPECT_TRUE(painted(b.at(22, 18), aa)) << aa;
            EXPECT_TRUE(painted(b.at(20, 2), aa)) << aa;
            EXPECT_EQ(b.at(1, 1), rendertest::Black) << aa;
        }
        {
            // The start value is an empty arc; angles through 0 sweep 120 degrees.
            const std::shared_ptr<NeedleGauge> g = arc();
            g->setAntiAliased(aa);
            g->setValue(g->startAngle, std::uint16_t{300});
            g->setValue(g->endAngle, std::uint16_t{60});
            // A sweep of zero degrees may leave a few pixels along its one edge, so a small number
            // is allowed instead of none.
            EXPECT_TRUE(rendertest::inked(drawnAt(*g, 0.0, "arc-empty" + suffix)).size() < 8) << aa;
            const PixelBuffer b = drawnAt(*g, 100.0, "arc-through-zero" + suffix);
            // Straight down is in the band, straight up and the sides are not.
            EXPECT_TRUE(painted(b.at(20, 35), aa)) << aa;
            EXPECT_EQ(b.at(20, 5), rendertest::Black) << aa;
            EXPECT_EQ(b.at(4, 20), rendertest::Black) << aa;
            EXPECT_EQ(b.at(36, 20), rendertest::Black) << aa;
        }
    }
}

TEST_F(NeedleShapeTest, NeedleBoundsFollowTheSweepAndIgnoreTheRotation)
{
    const std::shared_ptr<NeedleGauge> g = upright();
    g->setValue(g->length, std::int16_t{20});
    // The sweep from 20 to 340 passes left, top and right at the full length, which gives 0, 0 and
    // 40. The bottom comes from the ends: 20 + 20 x cos 20 = 38.8, cut to 38.
    EXPECT_EQ(g->needleBounds(), wxRect(wxPoint(0, 0), wxPoint(40, 38)));
    // A short sweep around 12 o'clock: the tip's arc and the two base arcs of radius 10
    // turned by atan2(5, 10) to either side.
    g->setValue(g->startAngle, std::uint16_t{170});
    g->setValue(g->endAngle, std::uint16_t{190});
    g->setValue(g->centreOffset, std::int16_t{10});
    // atan2(5, 10) is 26.6 degrees, so the base reaches from 143.4 to 216.6. With these cut to
    // whole degrees, 143 and 216, x goes from 20 - 6.02 = 13.98 to 20 + 5.88 = 25.88 and y down to
    // 12.01, which gives 13, 25 and 12. The top, 0, is the tip at 180.
    g->setValue(g->baseWidth, std::uint16_t{5});
    EXPECT_EQ(g->needleBounds(), wxRect(wxPoint(13, 0), wxPoint(25, 12)));
    // valueAngle() adds the rotation for a needle, but the bounds come from the start and end
    // angles alone, so the same rectangle is expected.
    g->setValue(g->rotationDegrees, 90.0);
    EXPECT_EQ(g->needleBounds(), wxRect(wxPoint(13, 0), wxPoint(25, 12)));
}

TEST_F(NeedleShapeTest, TheOutOfBoundsErrorIsAnErrorNamingPageAndGauge)
{
    // On the 800 x 480 screen of the fixture's display.
    struct Case
    {
        const char* name;
        GaugePoint at;
        std::int16_t length;
        bool out;
    } cases[] = {
        {"top left corner", {0, 0}, 19, false},
        {"bottom right corner", {760, 440}, 19, false},
        {"one past the top", {100, 0}, 21, true},
        {"one past the left", {0, 100}, 21, true},
        {"past the right", {760, 100}, 22, true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::shared_ptr<NeedleGauge> g = upright();
        g->setValue(g->length, c.length);
        g->setValue(g->drawCentre, false);
        // A length of 19 sweeps (1, 1)..(39, 37) of the gauge box, 21 one pixel past it.
        g->setPosition(c.at);
        EXPECT_EQ(g->isOutOfBounds(), c.out) << c.name;
        PassiveSetupCheckModel checks;
        g->checkSetup(checks);
        // The errors are counted rather than just searched for, so a gauge that reports the same
        // problem twice fails too. Other messages, such as the one about the input, are passed
        // over.
        int errors = 0;
        for (const auto& m : checks.messages()) {
            if (m.text.toUtf8().find("Will draw out of bounds of the screen") == std::string::npos)
                continue;
            ++errors;
            EXPECT_EQ(m.severity, PassiveSetupCheckModel::Error) << c.name;
            EXPECT_EQ(m.item.get(), g->item().get()) << c.name;
            EXPECT_NE(m.text.toUtf8().find(g->name().toUtf8() + ": Will draw"), std::string::npos) << m.text.toUtf8();
        }
        EXPECT_EQ(errors, c.out ? 1 : 0) << c.name;
    }
}

TEST_F(NeedleShapeTest, TheOverlayFrameMovesTheLineColourAwayFromItsLuminance)
{
    // A dark colour gains 0.3 of its distance to 255, a light one keeps 0.7 of itself, both cut to
    // whole numbers: 0 becomes 76, 255 becomes 178 and 240 becomes 168. Luminance decides, not the
    // largest component: pure red and blue count as dark, pure green and yellow as light. The
    // frame is written blue first.
    struct Case
    {
        GaugeColour line;
        PixelBgr frame;
    } cases[] = {
        // Dark colours are lightened towards white, light ones darkened towards black.
        {{0x33, 0x33, 0x33, 0xFF}, {0x70, 0x70, 0x70}},
        {{255, 0, 0, 0xFF}, {76, 76, 255}},
        {{0, 0, 255, 0xFF}, {255, 76, 76}},
        {{0, 255, 0, 0xFF}, {0, 178, 0}},
        {{240, 240, 240, 0xFF}, {168, 168, 168}},
        {{255, 255, 0, 0xFF}, {0, 178, 178}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::shared_ptr<NeedleGauge> g = upright();
        g->setValue(g->length, std::int16_t{20});
        g->setLineColour(c.line);
        m_gauges->select(*g);
        // Bounds (0, 0)-(40, 38), drawn at the origin (10, 10).
        const PixelBuffer b = overlayOf(*g, 60, 60, {10, 10});
        EXPECT_EQ(b.at(10, 15), c.frame) << int(c.line.red) << ',' << int(c.line.green) << ',' << int(c.line.blue);
        EXPECT_EQ(b.at(15, 10), c.frame) << int(c.line.red) << ',' << int(c.line.green) << ',' << int(c.line.blue);
        EXPECT_EQ(b.at(5, 15), rendertest::Black);
        // The pixel next to the frame's left edge, which shows that the frame does not spill over
        // the bounds.
        EXPECT_EQ(b.at(9, 15), rendertest::Black);
    }
}

TEST_F(NeedleShapeTest, TheOverlayBandIsAHalfTransparentOutline)
{
    const std::shared_ptr<NeedleGauge> g = upright();
    g->setValue(g->length, std::int16_t{20});
    g->setValue(g->centreOffset, std::int16_t{10});
    m_gauges->select(*g);
    const PixelBuffer b = overlayOf(*g, 60, 60, {10, 10});
    saveForViewing(b, "needle-overlay-band");
    // The band of radius 15 and width 10 around (30, 30): its edges at 10 and 20, in red at
    // alpha 127; the frame is (255, 76, 76) and keeps green and blue.
    int outline = 0;
    int brightest = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            const PixelBgr p = b.at(x, y);
            // Picks out the band's outline: pure red at part strength. The frame's pixels hold 76
            // in green and blue and are passed over here.
            if (p.red == 0 || p.green != 0 || p.blue != 0)
                continue;
            ++outline;
            brightest = std::max<int>(brightest, p.red);
            // Measured from the pixel's middle, with 1.5 pixels of tolerance around the edges at
            // 10 and 20. Rows below 36 are exempt, because the sweep ends there: at 20 and 340
            // degrees the inner edge is at y = 30 + 10 x cos 20 = 39.4.
            const double r = std::hypot(x + 0.5 - 30, y + 0.5 - 30);
            EXPECT_TRUE((r > 8.5 && r < 11.5) || (r > 18.5 && r < 21.5) || y > 36) << x << ',' << y << " r " << r;
        }
    }
    // Without a minimum count an overlay with no band at all would pass, since the loop skips
    // pixels that are not red.
    EXPECT_GT(outline, 40);
    EXPECT_GE(brightest, 100);
    // Red at alpha 127 on black gives 127. If the outline were drawn twice over itself, the
    // overlap would reach about 190 and fail here.
    EXPECT_LE(brightest, 128);
    // Inside the band, straight up at radius 15, nothing is filled.
    EXPECT_EQ(b.at(30, 15), rendertest::Black);
}

TEST_F(NeedleShapeTest, TypeIsOneStepWithOnePropertySetReportAndUndoes)
{
    definition().hasArcGauge = true;
    const std::shared_ptr<NeedleGauge> g = upright();
    // Holds on to a property of the present set, so that it outlives the rebuild and can later
    // tell whether its set was taken apart.
    const kelm::RCPtr<kelm::Property> before = g->properties().flatList().rowAt(0)->property;
    int reports = 0;
    bool rebuiltFirst = false;
    kelm::SignalConnection connection = m_gauges->gaugeChanged.connect([&](Gauge* changed) {
        if (changed != g.get())
            return;
        ++reports;
        // Asked inside the handler, as the order is the point: a listener that reads the
        // properties on this signal must already find the new kind's set.
        rebuiltFirst = before->isDetached();
    });
    const auto steps = m_history.undoPosition();
    g->setType(NeedleGauge::ArcCode);
    m_setup->flushNodeEvents();
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(lastStep(), "Change gauge type");
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(rebuiltFirst) << "the property set is rebuilt before the gauge is announced";
    EXPECT_TRUE(g->isArc());

    // The same code again runs the same steps.
    g->setType(NeedleGauge::ArcCode);
    m_setup->flushNodeEvents();
    EXPECT_TRUE(g->isArc());
    EXPECT_EQ(stored<std::uint16_t>(VID_GAUGE), NeedleGauge::ArcCode);

    m_history.undo();
    m_setup->flushNodeEvents();
    // Setting the same code again may or may not have added a step of its own. If the position is
    // still one above the start, one more undo is needed to get back to the needle.
    if (m_history.undoPosition() == steps + 1) {
        m_history.undo();
        m_setup->flushNodeEvents();
    }
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(stored<std::uint16_t>(VID_GAUGE), NeedleGauge::NeedleCode);
    EXPECT_FALSE(g->isArc());
    EXPECT_EQ(g->classId().toUtf8(), "gaugeClass/Needle");
    // The handler refers to local variables of this test, so it has to be cut off before they go
    // out of scope.
    connection.disconnect();
}

TEST_F(NeedleShapeTest, TheTypeCodeFollowsTheStoredKind)
{
    const std::shared_ptr<NeedleGauge> g = upright();
    // The code has to follow the item through the switch, undo and redo, not keep what the gauge
    // was created with.
    EXPECT_EQ(g->typeCode(), NeedleGauge::NeedleCode);
    g->setType(NeedleGauge::ArcCode);
    m_setup->flushNodeEvents();
    EXPECT_EQ(g->typeCode(), NeedleGauge::ArcCode);
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(stored<std::uint16_t>(VID_GAUGE), NeedleGauge::NeedleCode);
    EXPECT_EQ(g->typeCode(), NeedleGauge::NeedleCode);
    m_history.redo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(g->typeCode(), NeedleGauge::ArcCode);

    // An arc built as such switches down to the needle too.
    const std::shared_ptr<NeedleGauge> arc = newGauge(NeedleGauge::ArcCode);
    arc->setType(NeedleGauge::NeedleCode);
    m_setup->flushNodeEvents();
    EXPECT_EQ(arc->typeCode(), NeedleGauge::NeedleCode);
    // Read from the arc's own item, since upright() left m_item at the first gauge's.
    EXPECT_EQ(arc->item()->storedValueTP<std::uint16_t>(VID_GAUGE).value_or(0), NeedleGauge::NeedleCode);
}


TEST_F(NeedleShapeTest, UndoAndRedoOfAnAutoSizedGaugeKeepTheHistory)
{
    // Undo and redo reload the gauge, and an auto-sized gauge fits itself at every load.
    const std::shared_ptr<NeedleGauge> g = upright();
    // The test is about the fitting at load, so it has no meaning if the gauge is not auto-sized.
    ASSERT_TRUE(g->autoSize.value);
    const std::int32_t steps = m_history.undoPosition();
    // A setter does not fit the gauge, so this stays a plain edit of one step, until a load puts
    // the centre back to half of 40.
    g->setValue(g->centreX, std::int16_t{7});
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(stored<std::int16_t>(VID_RT_X_CENTRE), 20);
    // If the fitting during the undo's reload were recorded as a new edit, the position would move
    // and the step to redo would be lost.
    EXPECT_TRUE(m_history.canRedo());
    m_history.redo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    // A second round, since the redo has reloaded the gauge as well and must have left the history
    // just as intact.
    m_history.undo();
    m_setup->flushNodeEvents();
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(stored<std::int16_t>(VID_RT_X_CENTRE), 20);
    EXPECT_EQ(g->centreX.value, 20);
}


TEST_F(NeedleShapeTest, TheOverlayOfAHugeRotationEnds)
{
    // Angles so large that a step along the band or a turn of 360 degrees no longer changes
    // them: the band's outline must still come to an end.
    struct Case
    {
        double rotation;
        std::int16_t length;
        std::uint16_t start;
        std::uint16_t end;
    } cases[] = {{1e17, 20000, 20, 340}, {1e20, 20, 300, 60}, {-1e20, 20, 300, 60}, {1e308, 20, 20, 340}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const std::shared_ptr<NeedleGauge> g =
            loaded(NeedleGauge::NeedleCode, {{100, 100}, {40, 40}}, [&](SetupItem& item) {
                item.insertValueT(VID_ANGLE_DEGREES, c.rotation);
                item.insertValueT(VID_SIZE, c.length);
                item.insertValueT(VID_RT_START_ANGLE, c.start);
                item.insertValueT(VID_RT_END_ANGLE, c.end);
            });
        ASSERT_NE(g, nullptr);
        // The band is part of the overlay, which is drawn for a selected gauge, so the loop in
        // question runs only after this.
        m_gauges->select(*g);
        // Returning at all is the main result. An outline that does not end would hang the test
        // here rather than fail an expectation.
        EXPECT_NO_THROW(overlayOf(*g, 40, 40)) << c.rotation;
        EXPECT_NO_THROW(drawn(*g, 40, 40)) << c.rotation;
    }
}

} // namespace
