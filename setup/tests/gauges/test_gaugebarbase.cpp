// The bar base: creation defaults, the range setters keeping Start below End in one step,
// the refused segment sizes, the exclusive fill modes, the flag byte, the smooth flag under
// the kind's value id, the preview slider and the time-channel check.
#include "gauges/setup_gaugebar.h"
#include "gauges/setup_gaugebartacho.h"

#include "gauges/test_gaugetextsupport.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_checkmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::TextKindFixture;

// The setup, page, undo history and the added, reloaded and numericChannel helpers are inherited,
// so a test here acts on m_setup, m_page and m_history without building them.
class BarBaseGaugeTest : public TextKindFixture
{
protected:
    // Callers assert the result is not null before using it, because a failed creation should end
    // the test rather than crash it. The default rectangle is 40 wide and 100 high, and the stored
    // VID_SIZEY is checked against that height.
    std::shared_ptr<BarGauge> newBar(std::uint16_t code = VSBarGauge::TypeCode, GaugeRect r = {{0, 0}, {40, 100}})
    {
        return added<BarGauge>(code, r);
    }
    // The message of the property error the call throws, empty when it throws none.
    template <class Call>
    static std::string refusal(Call call)
    {
        // Only kelm::Exception counts as a refusal. Anything else that is thrown escapes and fails
        // the test, so a wrong exception type cannot pass for a refused value.
        try {
            call();
        } catch (const kelm::Exception& e) {
            return e.message().toUtf8();
        }
        return {};
    }
};

TEST_F(BarBaseGaugeTest, CreationDefaultsTakeTheRectangleAndTheRangeFromItsHeight)
{
    // The height of 60 comes back as the end value, and the segment size of 12 is a fifth of it,
    // which gives five segments.
    const auto tacho = added<BarTachoGauge>(BarTachoGauge::TypeCode, {{0, 0}, {100, 60}}, true);
    ASSERT_NE(tacho, nullptr);
    EXPECT_EQ(tacho->rectangle(), (GaugeRect{{0, 0}, {100, 60}}));
    EXPECT_EQ(tacho->startValue(), 0.0);
    EXPECT_EQ(tacho->endValue(), 60.0);
    EXPECT_EQ(tacho->graticuleSize(), 12.0);
    EXPECT_EQ(tacho->lineColour(), (GaugeColour{51, 51, 51, 0xFF}));
    EXPECT_EQ(tacho->fillColour(), (GaugeColour{51, 221, 51, 0xFF}));
    EXPECT_EQ(tacho->backgroundColour(), (GaugeColour{51, 221, 51, 0xFF}));
    // The range is stored with the rest, so the display gets what the designer shows.
    const auto again = reloaded<BarTachoGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->endValue(), 60.0);
    EXPECT_EQ(again->graticuleSize(), 12.0);
}

TEST_F(BarBaseGaugeTest, ANewGaugeHasTheUnitRangeSeparatorsAndAShortNameOfItsKind)
{
    const std::shared_ptr<BarGauge> first = newBar();
    const std::shared_ptr<BarGauge> second = newBar();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first gauge takes the bare name and the second gets a suffix, which starts at 1.
    EXPECT_EQ(first->name().toUtf8(), "VSBar");
    EXPECT_EQ(second->name().toUtf8(), "VSBar1");
    EXPECT_EQ(first->startValue(), 0.0);
    EXPECT_EQ(first->endValue(), 10.0);
    EXPECT_EQ(first->graticuleSize(), 1.0);
    EXPECT_TRUE(first->separators());
    // Compared with the page's own defaults instead of a literal, so the test keeps holding when
    // those defaults change.
    EXPECT_EQ(first->fillColour(), m_page->defaults().fill);
    EXPECT_EQ(first->item()->storedValueTP<std::uint8_t>(VID_SEPARATOR), 1);
    EXPECT_EQ(first->item()->storedValueTP<std::int16_t>(VID_SIZEY), 100);

    // An item without the separator flag loads with separators on.
    first->setSeparators(false);
    // The flag was switched off just before, so the true read after load() can only come from the
    // default for a missing value and not from what the member held earlier.
    first->item()->deleteValue(VID_SEPARATOR);
    first->load();
    EXPECT_TRUE(first->separators());
}

TEST_F(BarBaseGaugeTest, SegmentSizesThatAreNotPositiveOrMakeOver5000SegmentsAreRefused)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    const std::string notPositive = "The graticule size must be greater than zero.";
    // NaN belongs in this list because comparisons with it are false: a check written as size <= 0
    // would let it through. It must be refused with the same message as 0 and -1.
    for (const double size : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(refusal([&] { gauge->setGraticuleSize(size); }), notPositive) << size;
    EXPECT_EQ(gauge->graticuleSize(), 1.0);
    // Widening the range to 10000 already refits the size from 1 to 10000 / 5000 = 2. Going back
    // to 1 would make 10000 segments and is refused, while 2 sits exactly on the limit.
    gauge->setEndValue(10000.0);
    EXPECT_EQ(refusal([&] { gauge->setGraticuleSize(1.0); }), "The graticule size is too small.");
    EXPECT_EQ(refusal([&] { gauge->setGraticuleSize(2.0); }), "") << "exactly 5000 segments";
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_GRATICULE_SIZE), 2.0);
}

TEST_F(BarBaseGaugeTest, AStartAtOrAboveEndPushesEndAndRefitsTheSizeInOneStep)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    const std::int32_t steps = m_history.undoPosition();
    {
        // The setter writes up to three values, and inside a caller's scope they must all join
        // that one step. The braces end the scope before the undo position is read.
        const kelm::SetupUndoScope step(*m_setup, kelm::String(L"Set Start"));
        // 12 is above the end of 10, so the end moves to 12 + 1 = 13. A range of 1 holds a single
        // segment of size 1, so the size is halved to 0.5 to reach the minimum of two.
        gauge->setStartValue(12.0);
    }
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(gauge->startValue(), 12.0);
    EXPECT_EQ(gauge->endValue(), 13.0);
    EXPECT_EQ(gauge->graticuleSize(), 0.5) << "one segment of 1 is fewer than two";
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_MAX), 13.0);
    m_history.undo();
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_MIN), 0.0);
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_MAX), 10.0);
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_GRATICULE_SIZE), 1.0);

    // The other way round, and a range too wide for the size takes 5000 segments.
    const std::shared_ptr<BarGauge> other = newBar();
    ASSERT_NE(other, nullptr);
    // -4 lies below the start of 0, so the start is pushed to -4 - 1 = -5. The wide end that
    // follows makes the range 100005, and the size becomes 100005 / 5000 = 20.001.
    other->setEndValue(-4.0);
    EXPECT_EQ(other->startValue(), -5.0);
    EXPECT_EQ(other->endValue(), -4.0);
    other->setEndValue(100000.0);
    EXPECT_DOUBLE_EQ(other->graticuleSize(), 100005.0 / 5000.0);
}

TEST_F(BarBaseGaugeTest, FillFromCentreAndSingleLineModeSwitchEachOtherOffInOneStep)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    gauge->setFillFromCentre(true);
    const std::int32_t steps = m_history.undoPosition();
    // Two stored values change here, VID_GAUGE_NO_FILL going on and VID_BOOL going off, yet no
    // caller's scope is open. The setter has to group them itself, or undo could leave both modes
    // off.
    gauge->setSingleLineMode(true);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_TRUE(gauge->singleLineMode());
    EXPECT_FALSE(gauge->fillFromCentre());
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_BOOL), 0);
    gauge->setFillFromCentre(true);
    EXPECT_FALSE(gauge->singleLineMode());
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_GAUGE_NO_FILL), 0);
    // Takes back only the last switch, so the state returns to single line mode and not to the
    // fill from centre that was set at the beginning.
    m_history.undo();
    EXPECT_TRUE(gauge->singleLineMode());
    EXPECT_FALSE(gauge->fillFromCentre());
}

TEST_F(BarBaseGaugeTest, FlipsShareOneByteAndSmoothIsStoredUnderTheKindsValueId)
{
    const std::shared_ptr<BarGauge> bar = newBar();
    const auto tacho = added<BarTachoGauge>(BarTachoGauge::TypeCode, {{0, 0}, {100, 80}});
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(tacho, nullptr);
    // Bit 0 holds the X flip and bit 1 the Y flip: Y alone stores 2, both store 3, and clearing Y
    // leaves 1. Each setter must change its own bit and write the other back as it was.
    bar->setFlipY(true);
    EXPECT_EQ(bar->item()->storedValueTP<std::uint8_t>(VID_INVERT), 2);
    bar->setFlipX(true);
    EXPECT_EQ(bar->item()->storedValueTP<std::uint8_t>(VID_INVERT), 3);
    bar->setFlipY(false);
    EXPECT_EQ(bar->item()->storedValueTP<std::uint8_t>(VID_INVERT), 1);
    EXPECT_TRUE(bar->flipX());

    EXPECT_FALSE(bar->isSmooth());
    bar->setSmooth(true);
    tacho->setSmooth(true);
    EXPECT_EQ(bar->item()->storedValueTP<std::uint8_t>(VID_SMOOTH), 1);
    // The plain bar keeps its flag in VID_SMOOTH, and nothing may appear under the id that the bar
    // tacho uses.
    EXPECT_FALSE(bar->item()->hasValue(VID_INTERPOLATE));
    EXPECT_EQ(tacho->item()->storedValueTP<std::uint8_t>(VID_INTERPOLATE), 1);
    // The bar tacho's VID_SMOOTH is its own Smooth Edges setting.
    EXPECT_EQ(tacho->item()->storedValueTP<std::uint8_t>(VID_SMOOTH), 0);
    // Read from the item each time.
    bar->item()->insertValueT<std::uint8_t>(VID_SMOOTH, 0);
    // No load() comes between the write and this read, so a flag cached in the gauge would still
    // say true.
    EXPECT_FALSE(bar->isSmooth());
}

TEST_F(BarBaseGaugeTest, ThePreviewSliderStepsByAThousandthOfTheRangesPowerOfTenAndIsNeverStored)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    struct Case
    {
        double start;
        double end;
        double minimum;
        double maximum;
        // The step is ten to the rounded log10 of the range's width, divided by 1000. For 8000 the
        // log is 3.90, rounded to 4, so 10000 / 1000 = 10; for 3161 it is 3.4998, rounded to 3, so
        // 1. An empty range has no logarithm and gets 0.001, the same as a width of 1.
        double step;
    };
    // The stored reversed range is one the setters never make; the slider still runs upwards.
    for (const Case c : {Case{0, 10, 0, 10, 0.01}, Case{0, 8000, 0, 8000, 10}, Case{-5, 25, -5, 25, 0.01},
                         Case{0, 3161, 0, 3161, 1}, Case{20, 10, 10, 20, 0.01}, Case{5, 5, 5, 5, 0.001}}) {
        // Written straight to the item because the setters would push the other bound away for
        // 20..10 and 5..5. load() then takes the values into the gauge.
        gauge->item()->insertValueT(VID_MIN, c.start);
        gauge->item()->insertValueT(VID_MAX, c.end);
        gauge->load();
        const BarBaseGauge::PreviewRange range = gauge->previewRange();
        EXPECT_EQ(range.minimum, c.minimum) << c.start << ".." << c.end;
        EXPECT_EQ(range.maximum, c.maximum) << c.start << ".." << c.end;
        EXPECT_DOUBLE_EQ(range.step, c.step) << c.start << ".." << c.end;
    }
    gauge->setPreviewValue(4.5);
    EXPECT_EQ(gauge->previewValue(), 4.5);
    const auto again = reloaded<BarGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->previewValue(), 0.0);
}

TEST_F(BarBaseGaugeTest, ATimeChannelInputIsAnErrorAtTheGauge)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    const auto texts = [&] {
        // A new model for each call, so messages from an earlier check cannot satisfy or spoil a
        // later expectation.
        PassiveSetupCheckModel checks;
        gauge->checkSetup(checks);
        std::vector<std::string> found;
        for (const auto& message : checks.messages())
            found.push_back(message.text.toUtf8());
        return found;
    };
    const auto contains = [](const std::vector<std::string>& all, const std::string& part) {
        for (const std::string& t : all) {
            if (t.find(part) != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(contains(texts(), "Missing input"));
    const kelm::GuardedPtr<Channel> clock = numericChannel("Clock");
    ASSERT_NE(clock.get(), nullptr);
    gauge->setInput(clock);
    // The channel is still an ordinary numeric one here, which shows that the later error comes
    // from the changed sensor type and not from having an input at all.
    EXPECT_FALSE(contains(texts(), "is a time channel"));
    SetupChannel* timed = clock->primaryChannel().get();
    ASSERT_NE(timed, nullptr);
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"fixture"));
        // The type changes after the channel became the input, so the gauge must look at the
        // channel when the check runs and not when setInput is called.
        timed->setSensorType(TID_TIME_OF_DAY);
    }
    timed->refresh();
    // Without this assertion a channel that failed to become a time channel would look like a
    // fault in the gauge's check.
    ASSERT_TRUE(timed->isTimeChannel());
    EXPECT_TRUE(contains(texts(), "Incompatible channel: Bar gauge input \"Clock\" is a time channel - a numeric "
                                  "value expected."));
    EXPECT_FALSE(contains(texts(), "Missing input"));
}

} // namespace
