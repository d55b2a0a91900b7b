// The bar base's edits as a user makes them: each one a single undo step that undo and redo
// take back and forth and that a reopened page shows, the range setters keeping Start below End
// and the segment count between 2 and 5000, refused sizes leaving nothing behind, the flag byte
// keeping the bits it does not own, and the lap-timing advice of the time-channel check.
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
#include <functional>
#include <iterator>
#include <utility>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::TextKindFixture;

class BarBaseEditTest : public TextKindFixture
{
protected:
    std::shared_ptr<BarGauge> newBar(std::uint16_t code = VSBarGauge::TypeCode)
    {
        return added<BarGauge>(code, {{0, 0}, {40, 100}});
    }
    std::string refusal(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const kelm::Exception& e) {
            return e.message().toUtf8();
        }
        return {};
    }
    // The three values that the range setters keep consistent, compared as one. The defaulted
    // operator compares doubles exactly, so expected sizes have to be the very values the fit
    // computes, such as 0.5 or 4.0.
    struct Range
    {
        double start;
        double end;
        double size;
        bool operator==(const Range&) const = default;
    };
    // Reads what the gauge holds in memory. Paired with storedRange, it shows whether the gauge
    // and its item agree after an edit, an undo or a redo.
    static Range rangeOf(const BarBaseGauge& g) { return {g.startValue(), g.endValue(), g.graticuleSize()}; }
    static Range storedRange(const BarBaseGauge& g)
    {
        // A missing value reads as -1. For the size that can't be mistaken for a real one, since
        // the setter refuses sizes that are not above zero.
        return {g.item()->storedValueTP<double>(VID_MIN).value_or(-1.0), g.item()->storedValueTP<double>(VID_MAX).value_or(-1.0),
                g.item()->storedValueTP<double>(VID_GRATICULE_SIZE).value_or(-1.0)};
    }
};

// A range edit without a caller's step is one step of its own, the refitted size included.
TEST_F(BarBaseEditTest, RangeEditsAreOneStepEachWithTheRefittedSizeAndUndoRedoAndReopen)
{
    struct Case
    {
        const char* what;
        bool setsStart;
        double value;
        Range after;
    };
    // Each case starts from 0..10 with size 1. A bound that meets or crosses the other pushes it
    // one unit away, leaving a range of 1 and so a size of 0.5 for two segments. Start 9 moves
    // nothing but also leaves one segment, so only the size changes. End 20000 would need 20000
    // segments, so the size becomes 20000 / 5000 = 4. At 1e17 neighbouring doubles are 16 apart,
    // so adding 1 changes nothing; the next double gives a range of 16, which size 1 still fits.
    const Case cases[] = {
        {"start above end", true, 12.0, {12.0, 13.0, 0.5}},
        {"start at end", true, 10.0, {10.0, 11.0, 0.5}},
        {"end below start", false, -4.0, {-5.0, -4.0, 0.5}},
        {"end at start", false, 0.0, {-1.0, 0.0, 0.5}},
        {"plain start", true, 4.0, {4.0, 10.0, 1.0}},
        {"plain end", false, 30.0, {0.0, 30.0, 1.0}},
        {"end too far for the size", false, 20000.0, {0.0, 20000.0, 4.0}},
        {"one segment left", true, 9.0, {9.0, 10.0, 0.5}},
        // Where a unit is below the doubles' spacing the other bound still moves away.
        {"start beyond a unit's precision", true, 1e17, {1e17, std::nextafter(1e17, 2e17), 1.0}},
        {"end beyond a unit's precision", false, -1e17, {std::nextafter(-1e17, -2e17), -1e17, 1.0}},
    };
    for (const Case& c : cases) {
        // A new gauge for each case, because the expected results depend on the starting range and
        // size that are asserted below.
        const std::shared_ptr<BarGauge> gauge = newBar();
        ASSERT_NE(gauge, nullptr);
        const Range before = rangeOf(*gauge);
        ASSERT_EQ(before, (Range{0.0, 10.0, 1.0}));
        const std::int32_t steps = m_history.undoPosition();
        if (c.setsStart)
            gauge->setStartValue(c.value);
        else
            gauge->setEndValue(c.value);
        EXPECT_EQ(m_history.undoPosition(), steps + 1) << c.what;
        // No scope is open here, so the step carries the name the setter gives its own.
        EXPECT_EQ(lastStep(), "Gauge Property Change") << c.what;
        EXPECT_EQ(rangeOf(*gauge), c.after) << c.what;
        EXPECT_EQ(storedRange(*gauge), c.after) << c.what;

        // Undo and redo must reach the gauge's members as well as the item. No load() is called,
        // so the gauge has to follow the history by itself.
        m_history.undo();
        EXPECT_EQ(storedRange(*gauge), before) << c.what;
        EXPECT_EQ(rangeOf(*gauge), before) << c.what;
        m_history.redo();
        EXPECT_EQ(storedRange(*gauge), c.after) << c.what;
        EXPECT_EQ(rangeOf(*gauge), c.after) << c.what;
    }
}

// The size the fit picks is the range over 5000; it has to pass its own check however the
// division rounds (5005 / (5005 / 5000) comes out a hair above 5000 in doubles).
TEST_F(BarBaseEditTest, TheFittedSizeOfAWideRangeIsAlwaysAccepted)
{
    // With the start at 0 and the size at 1, each of these ends makes more than 5000 segments, so
    // each one forces a refit. For 5005 the new size is 1.001.
    for (const double end : {5005.0, 5015.0, 10010.0, 100005.0, 1e9}) {
        const std::shared_ptr<BarGauge> gauge = newBar();
        ASSERT_NE(gauge, nullptr);
        EXPECT_EQ(refusal([&] { gauge->setEndValue(end); }), "") << end;
        EXPECT_EQ(gauge->endValue(), end);
        EXPECT_GT(gauge->graticuleSize(), 1.0) << end;
        // The slack of 1e-12 is relative and amounts to about 5e-9 of a segment: enough for the
        // rounding of the two divisions, far too little to hide an extra segment.
        EXPECT_LE((gauge->endValue() - gauge->startValue()) / gauge->graticuleSize(), 5000.0 * (1 + 1e-12)) << end;
        EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_GRATICULE_SIZE), gauge->graticuleSize()) << end;
    }
    // A stored size the setters never make (0) is fitted to the range over 5000 at the next
    // range edit.
    for (const double end : {20.0, 169.0, 321.0}) {
        const std::shared_ptr<BarGauge> gauge = newBar();
        ASSERT_NE(gauge, nullptr);
        // The setter refuses 0, so it is written to the item and loaded. The next range edit has
        // to replace it without throwing; an end of 20 gives 20 / 5000 = 0.004, the finest size
        // allowed and not the coarsest.
        gauge->item()->insertValueT(VID_GRATICULE_SIZE, 0.0);
        gauge->load();
        EXPECT_EQ(refusal([&] { gauge->setEndValue(end); }), "") << end;
        EXPECT_DOUBLE_EQ(gauge->graticuleSize(), end / 5000.0) << end;
    }
}

TEST_F(BarBaseEditTest, RefusedAndUnchangedValuesLeaveNoStepAndNothingWritten)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    gauge->setEndValue(10000.0);
    // The range edit alone would leave the size at 10000 / 5000 = 2. Choosing 4 gives a value that
    // differs from the fitted one, so a refusal that quietly refitted the size would show up.
    gauge->setGraticuleSize(4.0);
    // Read once, before the refusals and the unchanged values, so the single comparison further
    // down covers both groups.
    const std::int32_t steps = m_history.undoPosition();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double size;
        const char* message;
    };
    // The limit is tight: 10000 / 1.9999 is about 5000.25 segments, and even that quarter of a
    // segment too many is refused. The smallest negative size here gets the same answer as zero.
    for (const Case c : {Case{0.0, "The graticule size must be greater than zero."},
                         Case{-1.0, "The graticule size must be greater than zero."},
                         Case{-1e-300, "The graticule size must be greater than zero."},
                         Case{nan, "The graticule size must be greater than zero."},
                         Case{1.0, "The graticule size is too small."},
                         Case{1.9999, "The graticule size is too small."}}) {
        EXPECT_EQ(refusal([&] { gauge->setGraticuleSize(c.size); }), c.message) << c.size;
        EXPECT_EQ(gauge->graticuleSize(), 4.0) << c.size;
        EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_GRATICULE_SIZE), 4.0) << c.size;
    }
    // Unchanged values are no edit at all.
    gauge->setStartValue(0.0);
    // Setting the end to what it already is must not refit the size either, so 4 stays in place
    // and the next call is unchanged too.
    gauge->setEndValue(10000.0);
    gauge->setGraticuleSize(4.0);
    gauge->setSeparators(true);
    gauge->setFlipX(false);
    gauge->setSmooth(false);
    gauge->setFillFromCentre(false);
    gauge->setSingleLineMode(false);
    gauge->setLineColour(gauge->lineColour());
    EXPECT_EQ(m_history.undoPosition(), steps);
    // A real change from 4 to 2, which also proves that the undo position does move when something
    // is edited.
    EXPECT_EQ(refusal([&] { gauge->setGraticuleSize(2.0); }), "") << "exactly 5000 segments";
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
}

// Every edit of the base's settings: one step, undone and redone in memory and in the item,
// and shown again by a page made anew from storage.
TEST_F(BarBaseEditTest, EveryEditUndoesRedoesAndSurvivesReopening)
{
    // The edit cases compare their readings as text, so a colour is joined into one string.
    // std::to_string promotes the channels to int and prints numbers, not characters.
    const auto colour = [](GaugeColour c) {
        return std::to_string(c.red) + ',' + std::to_string(c.green) + ',' + std::to_string(c.blue) + ',' +
               std::to_string(c.alpha);
    };
    // Each case has a label, the edit and a reader for the setting it changes. The edit must move
    // the setting away from its value on a new bar, such as separators from on to off, because
    // setting an unchanged value makes no undo step.
    const gaugetest::EditCase<BarGauge> cases[] = {
        {"line", [](BarGauge& g) { g.setLineColour({1, 2, 3, 0xFF}); }, [&](const BarGauge& g) { return colour(g.lineColour()); }},
        {"background", [](BarGauge& g) { g.setBackgroundColour({4, 5, 6, 0xFF}); },
         [&](const BarGauge& g) { return colour(g.backgroundColour()); }},
        {"fill", [](BarGauge& g) { g.setFillColour({7, 8, 9, 0xFF}); }, [&](const BarGauge& g) { return colour(g.fillColour()); }},
        {"segment size", [](BarGauge& g) { g.setGraticuleSize(2.5); },
         [](const BarGauge& g) { return std::to_string(g.graticuleSize()); }},
        {"separators", [](BarGauge& g) { g.setSeparators(false); }, [](const BarGauge& g) { return std::to_string(g.separators()); }},
        {"square", [](BarGauge& g) { g.setSquareMode(true); }, [](const BarGauge& g) { return std::to_string(g.squareMode()); }},
        {"flip x", [](BarGauge& g) { g.setFlipX(true); }, [](const BarGauge& g) { return std::to_string(g.flipX()); }},
        {"flip y", [](BarGauge& g) { g.setFlipY(true); }, [](const BarGauge& g) { return std::to_string(g.flipY()); }},
        {"smooth", [](BarGauge& g) { g.setSmooth(true); }, [](const BarGauge& g) { return std::to_string(g.isSmooth()); }},
        {"centre", [](BarGauge& g) { g.setFillFromCentre(true); },
         [](const BarGauge& g) { return std::to_string(g.fillFromCentre()); }},
        {"single line", [](BarGauge& g) { g.setSingleLineMode(true); },
         [](const BarGauge& g) { return std::to_string(g.singleLineMode()); }},
        {"radius", [](BarGauge& g) { g.setValue(g.cornerRadius, std::uint16_t{7}); },
         [](const BarGauge& g) { return std::to_string(g.cornerRadius.value); }},
    };
    // The bar is made through a callback, so the shared helper decides when a gauge is created and
    // the cases stay free of setup.
    expectEditsAreStepsThatSurviveReopening<BarGauge>(cases, [&] { return newBar(); });
}

TEST_F(BarBaseEditTest, TheFlipSettersReplaceTheirBitAndKeepTheRestOfTheByte)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    // 0xA4 has both flip bits clear and bits 2, 5 and 7 set, which neither flip owns. From there X
    // on gives 0xA5, Y on 0xA7 and X off 0xA6. A setter that rebuilt the byte from the two flips
    // would store 1, 3 and 2 and lose the rest.
    gauge->item()->insertValueT<std::uint8_t>(VID_INVERT, 0xA4);
    gauge->load();
    EXPECT_FALSE(gauge->flipX());
    EXPECT_TRUE(gauge->flipY() == false);
    gauge->setFlipX(true);
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_INVERT), 0xA5);
    gauge->setFlipY(true);
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_INVERT), 0xA7);
    gauge->setFlipX(false);
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_INVERT), 0xA6);
    // Undo brings back the whole byte, and the gauge's own flip follows it without a load().
    m_history.undo();
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_INVERT), 0xA7);
    EXPECT_TRUE(gauge->flipX());
}

// Either of the pair switched on over the other: one step, which undo takes back whole.
TEST_F(BarBaseEditTest, TheExclusiveFillModesUndoTogether)
{
    // Runs the switch in both directions, since each setter has its own duty to clear the other
    // mode. lineFirst says which mode is on before the counted edit, so afterwards fillFromCentre
    // must equal lineFirst.
    for (const bool lineFirst : {false, true}) {
        const std::shared_ptr<BarGauge> gauge = newBar();
        ASSERT_NE(gauge, nullptr);
        if (lineFirst)
            gauge->setSingleLineMode(true);
        else
            gauge->setFillFromCentre(true);
        // Read after the first mode is on, so only the switch from one mode to the other is
        // counted.
        const std::int32_t steps = m_history.undoPosition();
        if (lineFirst)
            gauge->setFillFromCentre(true);
        else
            gauge->setSingleLineMode(true);
        EXPECT_EQ(m_history.undoPosition(), steps + 1);
        EXPECT_NE(gauge->fillFromCentre(), gauge->singleLineMode());
        EXPECT_EQ(gauge->fillFromCentre(), lineFirst);
        // VID_BOOL stores the fill from centre and VID_GAUGE_NO_FILL the single line mode. Both
        // are checked because a mode cleared only in memory would come back when the page is
        // reopened.
        EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_BOOL), lineFirst ? 1 : 0);
        EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_GAUGE_NO_FILL), lineFirst ? 0 : 1);
        // One undo must restore the first mode as well as remove the second. Had the clearing been
        // a step of its own, both would be off at this point.
        m_history.undo();
        EXPECT_EQ(gauge->fillFromCentre(), !lineFirst);
        EXPECT_EQ(gauge->singleLineMode(), lineFirst);
        m_history.redo();
        EXPECT_EQ(gauge->fillFromCentre(), lineFirst);
        EXPECT_EQ(gauge->singleLineMode(), !lineFirst);
        // Switching one off leaves the other alone.
        if (lineFirst)
            gauge->setFillFromCentre(false);
        else
            gauge->setSingleLineMode(false);
        // The mode switched off was the only one on, so both are off now: a setter given false
        // must not turn its counterpart on.
        EXPECT_FALSE(gauge->fillFromCentre());
        EXPECT_FALSE(gauge->singleLineMode());
    }
}

TEST_F(BarBaseEditTest, ThePreviewStepRoundsTheRangesPowerOfTenHalfAwayFromZero)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    struct Case
    {
        // The start is 0, so the end is also the width. 316.3 rounds up to 10^3 and steps by 1,
        // while 316.2 rounds down to 10^2 and steps by 0.1. Below 1 the logs are negative: 0.0316
        // goes to 10^-2 and steps by 1e-5, 0.0317 to 10^-1 and steps by 1e-4.
        double end;
        double step;
    };
    // log10 316.3 = 2.50010 and 316.2 = 2.49996; log10 0.0316 = -1.50031 and 0.0317 = -1.49894.
    for (const Case c : {Case{316.3, 1.0}, Case{316.2, 0.1}, Case{0.0316, 1e-5}, Case{0.0317, 1e-4}, Case{1.0, 0.001},
                         Case{0.5, 0.001}, Case{1e6, 1000.0}}) {
        gauge->item()->insertValueT(VID_MIN, 0.0);
        gauge->item()->insertValueT(VID_MAX, c.end);
        gauge->load();
        EXPECT_DOUBLE_EQ(gauge->previewRange().step, c.step) << c.end;
    }
    // The preview moves the drawing only: no step, nothing stored.
    const std::int32_t steps = m_history.undoPosition();
    gauge->setPreviewValue(0.25);
    // NaN must be taken without an exception and without an undo step, just like an ordinary
    // preview value.
    gauge->setPreviewValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(m_history.undoPosition(), steps);
}

TEST_F(BarBaseEditTest, ALapTimingInputAddsTheIntermediateChannelAdvice)
{
    const std::shared_ptr<BarGauge> gauge = newBar();
    ASSERT_NE(gauge, nullptr);
    const kelm::GuardedPtr<Channel> lap = numericChannel("Lap");
    ASSERT_NE(lap.get(), nullptr);
    gauge->setInput(lap);
    SetupChannel* channel = lap->primaryChannel().get();
    ASSERT_NE(channel, nullptr);
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"fixture"));
        channel->setSensorType(TID_LAP_TIME_SSR);
    }
    channel->refresh();
    ASSERT_TRUE(channel->isTimeChannel());
    // Both properties are needed: the first brings the error itself and the second the advice
    // after it. Asserting them here separates a wrongly prepared channel from a wrong message.
    ASSERT_TRUE(channel->isLapTimeChannel());
    PassiveSetupCheckModel checks;
    gauge->checkSetup(checks);
    // The two spaces between the sentences are part of the text and are compared exactly.
    const std::string expected = "Incompatible channel: Bar gauge input \"Lap\" is a time channel - a numeric value "
                                 "expected.  For lap timing channels, using an intermediate channel will convert the "
                                 "time to seconds.";
    // Counted instead of merely found, so advice given as a second message of its own would fail
    // the test.
    int found = 0;
    for (const auto& message : checks.messages()) {
        const std::string text = message.text.toUtf8();
        if (text.find("Incompatible channel") == std::string::npos)
            continue;
        ++found;
        EXPECT_EQ(message.severity, PassiveSetupCheckModel::Error);
        // The message points at the gauge's item and not at the channel, although the channel's
        // type is what caused it.
        EXPECT_EQ(message.item.get(), gauge->item().get());
        // Text may stand in front of the expected part, but nothing may follow the advice.
        EXPECT_TRUE(text.ends_with(expected)) << text;
    }
    EXPECT_EQ(found, 1) << "one message, the advice appended to it";

    // The bar tacho runs the same check.
    const auto tacho = added<BarTachoGauge>(BarTachoGauge::TypeCode, {{0, 0}, {100, 80}});
    ASSERT_NE(tacho, nullptr);
    tacho->setInput(lap);
    // A model of its own, so the bar's message from above cannot be taken for the tacho's. The
    // same expected text is used, which means the tacho's input is also called a bar gauge input.
    PassiveSetupCheckModel tachoChecks;
    tacho->checkSetup(tachoChecks);
    bool tachoFound = false;
    for (const auto& message : tachoChecks.messages())
        tachoFound = tachoFound || message.text.toUtf8().ends_with(expected);
    EXPECT_TRUE(tachoFound);
}

} // namespace
