/*
 * Checks a gauge that draws a row of square or round lights in two kinds: a limiter, whose lights
 * come on as the value reaches rising thresholds, and a rule-based LED row. A test typically
 * writes a raw item under the page, has the page's gauges made from it, edits the gauge, then
 * compares the gauge's getters, the values stored in its item and the position of the undo
 * history. Drawing is checked by single pixels in a small buffer that is also saved as a picture.
 * A reload hands back the page's first gauge, so tests that store several items in turn remove
 * each before the next.
 */
#include "gauges/setup_gaugelimiter.h"

#include "document/setup_checkmodel.h"

#include "gauges/test_gaugekindsupport.h"

#include "base/kelm_exception.h"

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

constexpr GaugeColour Black{0, 0, 0, 0xFF};
// Fill and Back differ in every channel, and the channels of these three colours are even, so the
// dimmed colours expected later are exact halves.
constexpr GaugeColour Grey{0x80, 0x80, 0x80, 0xFF};
constexpr GaugeColour Fill{0x20, 0xE0, 0x40, 0xFF};
constexpr GaugeColour Back{0x10, 0x30, 0xA0, 0xFF};
constexpr GaugeColour Red{0xFF, 0, 0, 0xFF};
constexpr GaugeColour Green{0, 0xFF, 0, 0xFF};
constexpr GaugeColour Blue{0, 0, 0xFF, 0xFF};

// Items go straight into storage here, past the gauge's setters. That lets a test load what a
// setter would not leave behind, such as a side of -5, or an item with no light count at all.
class LimiterGaugeTest : public gaugetest::GaugeKindFixture
{
protected:
    // A stored limiter or LED item of the given side, loaded with its page.
    kelm::RCPtr<SetupItemImpl> limiterItem(std::uint16_t code, std::int16_t side)
    {
        // No light count is stored. A test that needs one adds it before loading; one that leaves
        // it out sees what loading fills in, 5 lights for a bare limiter and 10 for a bare LED
        // row.
        kelm::RCPtr<SetupItemImpl> item = m_pageItem->appendChild(TID_GAUGE);
        item->insertValueT(VID_GAUGE, code);
        // The names a page gives these kinds, which opening it keeps.
        item->setString(VID_NAME, kelm::String(code == LimiterGauge::LedCode ? L"On-Screen LED: Rule Based" : L"Lights"));
        item->insertValueT(VID_POSX, std::int16_t{0});
        item->insertValueT(VID_POSY, std::int16_t{0});
        // The side is the only size stored. It is the gauge's height, and the width is worked out
        // from it and the number of lights.
        item->insertValueT(VID_SIZE, side);
        return item;
    }
    // The returned gauge knows only what was stored. A gauge fetched earlier is a different
    // object, so after an undo the tests look at the result of this call.
    std::shared_ptr<LimiterGauge> loaded() { return reloaded<LimiterGauge>(); }
    std::shared_ptr<LimiterGauge> limiter(std::uint16_t count, std::int16_t side = 30)
    {
        limiterItem(LimiterGauge::LimiterCode, side)->insertValueT(VID_COUNT, count);
        return loaded();
    }
    // The buffer returned has the drawn size; only the saved picture is enlarged. Pixel positions
    // in the tests are therefore plain gauge coordinates. The default size holds five lights of
    // side 30, which are 162 wide.
    PixelBuffer picture(LimiterGauge& g, const std::string& name, int width = 180, int height = 40)
    {
        const PixelBuffer buffer = drawn(g, width, height);
        saveForViewing(buffer, "limiter-" + name);
        return buffer;
    }
    // Needed before pixels are compared: a newly added limiter has the same green as fill and
    // background, which would make lit and unlit lights look alike.
    void colour(LimiterGauge& g)
    {
        g.setLineColour(Grey);
        g.setFillColour(Fill);
        g.setBackgroundColour(Back);
    }
};

TEST_F(LimiterGaugeTest, TheWidthFollowsTheLightsAndTheirSide)
{
    struct Case
    {
        std::uint16_t count;
        std::int16_t side;
        // Lights stand 3 pixels apart with no gap after the last, so the width is count * (side +
        // 3) - 3: five of side 30 give 5 * 33 - 3 = 162, and a single light is as wide as its
        // side.
        int width;
    } cases[] = {{5, 30, 162}, {3, 30, 96}, {1, 30, 30}, {2, 1, 5}};
    for (const Case& c : cases) {
        const std::shared_ptr<LimiterGauge> g = limiter(c.count, c.side);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->size(), (GaugeSize{c.width, c.side})) << c.count << " x " << c.side;
        // Without this the next round would get this item's gauge again, as it would still be the
        // first on the page.
        m_pageItem->removeChild(TID_GAUGE, 0);
    }
}

TEST_F(LimiterGaugeTest, CountsAndSidesStayWithinTheDisplay)
{
    const std::shared_ptr<LimiterGauge> g = limiter(5, 30);
    // 800 pixels: (800 - 3) div 5 - 3.
    EXPECT_EQ(g->maxLightSize(5), 156);
    // A count of 0 is treated as one light: 797 div 1 - 3 = 794.
    EXPECT_EQ(g->maxLightSize(0), 794);
    // 797 div 200 - 3 is 0, and a light is never smaller than 1.
    EXPECT_EQ(g->maxLightSize(200), 1);
    // 24 lights of side 30 take 24 * 33 - 3 = 789 pixels; a 25th would need 822.
    EXPECT_EQ(g->lightsThatFit(30), 24);
    // A side of 0 counts as 1: 200 lights then take 200 * 4 - 3 = 797 pixels, and 201 would take
    // 801.
    EXPECT_EQ(g->lightsThatFit(0), 200);

    // Setting the height sets the side, limited to what five lights allow across the display. The
    // width follows from it.
    g->setHeight(400);
    EXPECT_EQ(g->size().height, 156);
    EXPECT_EQ(g->size().width, 159 * 5 - 3);
    // A width is turned back into a side: (100 + 3) div 5 - 3 = 17. The row is then 5 * 20 - 3 =
    // 97 wide, the largest that does not exceed the 100 asked for.
    g->setWidth(100);
    EXPECT_EQ(g->size().height, 17);
    // (5 + 3) div 5 = 1: no light fits, nothing changes.
    g->setWidth(5);
    EXPECT_EQ(g->size().height, 17);
    g->setWidth(-4);
    EXPECT_EQ(g->size().height, 17);
    // The refused widths must not have reached the item either.
    EXPECT_EQ(g->item()->storedValueTP<std::int16_t>(VID_SIZE), 17);

    g->setHeight(30);
    // When the count is raised the side stays and the count gives way: of 200 lights asked for,
    // the 24 that fit at side 30 remain.
    g->setLightCount(200);
    EXPECT_EQ(g->activeLightCount(), 24);
    EXPECT_LE(g->size().width, 800);
}

TEST_F(LimiterGaugeTest, ChangingTheCountKeepsTheEndInOneStep)
{
    const std::shared_ptr<LimiterGauge> g = limiter(5);
    g->setStart(0.0);
    g->setIncrement(5.0);
    // The end is not stored but derived as the last light's threshold: 0 + (5 - 1) * 5 = 20.
    EXPECT_EQ(g->endValue(), 20.0);
    const std::int32_t before = m_history.undoPosition();
    // To keep the end at 20 with three lights, the increment becomes 20 / (3 - 1) = 10.
    g->setLightCount(3);
    EXPECT_EQ(g->endValue(), 20.0);
    EXPECT_EQ(g->increment(), 10.0);
    EXPECT_EQ(g->item()->storedValueTP<std::uint16_t>(VID_COUNT), 3);
    EXPECT_EQ(g->item()->storedValueTP<double>(VID_LIMITER_OFFSET), 10.0);
    EXPECT_EQ(g->size().width, 96);
    // Count and increment are both written, yet they must form one step. Otherwise a single undo
    // would leave a count of one setting with the increment of the other.
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    EXPECT_EQ(lastStep(), "Set Limiter Gauge Count");

    // The same count writes nothing.
    g->setLightCount(3);
    EXPECT_EQ(m_history.undoPosition(), before + 1);

    m_history.undo();
    const std::shared_ptr<LimiterGauge> back = loaded();
    EXPECT_EQ(back->activeLightCount(), 5);
    EXPECT_EQ(back->increment(), 5.0);
    EXPECT_EQ(back->endValue(), 20.0);

    // One light has no increment to keep the end with.
    back->setLightCount(1);
    EXPECT_EQ(back->increment(), 5.0);
    // With one light the end is the start itself, and there is no gap to spread 99 over, so the
    // increment keeps its old value and is usable again once lights are added.
    back->setEndValue(99.0);
    EXPECT_EQ(back->increment(), 5.0);
    back->setLightCount(4);
    // Four lights have three gaps: 30 / 3 = 10.
    back->setEndValue(30.0);
    EXPECT_EQ(back->increment(), 10.0);
}

TEST_F(LimiterGaugeTest, BreakpointsListEachLightsThreshold)
{
    const std::shared_ptr<LimiterGauge> g = limiter(3);
    g->setStart(0.0);
    g->setIncrement(5.0);
    // Light i, counted from 0, has the threshold start + i * increment. Each line ends with a
    // newline, the last one too.
    EXPECT_EQ(g->breakpointsText().toUtf8(), "L1: v >= 0\nL2: v >= 5\nL3: v >= 10\n");
    g->setStart(-1.25);
    g->setIncrement(1.0 / 3.0);
    // Thresholds that do not come out even are written with ten significant digits: -1.25 + 1/3
    // gives -0.9166666667.
    EXPECT_EQ(g->breakpointsText().toUtf8(), "L1: v >= -1.25\nL2: v >= -0.9166666667\nL3: v >= -0.5833333333\n");
    g->setGaugeType(LimiterGauge::LedCode);
    EXPECT_EQ(g->breakpointsText().toUtf8(), "Not applicable for On-Screen LED gauge.");
}

TEST_F(LimiterGaugeTest, HideValuesAreStoredOrDeleted)
{
    const std::shared_ptr<LimiterGauge> g = limiter(3);
    // NaN stands for a limit that is not set; in the item such a limit is simply absent.
    EXPECT_TRUE(std::isnan(g->hideAboveValue()));
    EXPECT_TRUE(std::isnan(g->hideBelowValue()));
    g->setHideAboveValue(80.0);
    g->setHideBelowValue(-2.5);
    EXPECT_EQ(g->item()->storedValueTP<double>(VID_HIDE_ABOVE_VALUE), 80.0);
    EXPECT_EQ(g->hideBelowValue(), -2.5);
    // Setting NaN has to delete the stored value, not store a NaN, and must leave the other limit
    // alone.
    g->setHideAboveValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(g->item()->hasValue(VID_HIDE_ABOVE_VALUE));
    EXPECT_TRUE(std::isnan(g->hideAboveValue()));
    EXPECT_EQ(g->hideBelowValue(), -2.5);
}

TEST_F(LimiterGaugeTest, LightsShowThePreviewAndDimWhenTheDisplayWouldHideThem)
{
    const std::shared_ptr<LimiterGauge> g = limiter(3, 10);
    colour(*g);
    g->setStart(0.0);
    g->setIncrement(5.0);
    // With side 10 the lights start every 13 pixels, so the centres lie at 5, 18 and 31.
    const auto centre = [](int i) { return 5 + i * 13; };
    // Dimming halves each colour channel, for example 0xE0 to 0x70, and keeps the alpha.
    const GaugeColour dimFill{0x10, 0x70, 0x20, 0xFF};
    const GaugeColour dimBack{0x08, 0x18, 0x50, 0xFF};
    struct Case
    {
        const char* name;
        // Compared with the thresholds 0, 5 and 10. Reaching a threshold is enough: a preview of 5
        // lights two.
        double preview;
        double hideAbove;
        // With the mirror on, the lights show red, green and blue whatever the preview is, even at
        // -1 where all three would be off.
        bool mirror;
        GaugeColour lights[3];
        GaugeColour frame;
    } cases[] = {
        {"off", -1.0, NAN, false, {Back, Back, Back}, Grey},
        {"two", 5.0, NAN, false, {Fill, Fill, Back}, Grey},
        {"all", 10.0, NAN, false, {Fill, Fill, Fill}, Grey},
        {"hidden", 10.0, 8.0, false, {dimFill, dimFill, dimFill}, GaugeColour{0x40, 0x40, 0x40, 0xFF}},
        {"below-hide", 5.0, 8.0, false, {Fill, Fill, Back}, Grey},
        {"mirror", -1.0, 8.0, true, {Red, Green, Blue}, Grey},
    };
    (void)dimBack;
    for (const Case& c : cases) {
        // All the cases share one gauge, so each sets all three values, otherwise it would inherit
        // those of the case before.
        g->setPreviewValue(c.preview);
        g->setHideAboveValue(c.hideAbove);
        g->setMirrorHwLeds(c.mirror);
        const PixelBuffer buffer = picture(*g, c.name, 40, 12);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(buffer.at(centre(i), 5), pixelOf(c.lights[i])) << c.name << " light " << i;
        // The display's lamp: corners inclusive, one pixel more than its side of 10 each way.
        EXPECT_EQ(buffer.at(0, 0), pixelOf(c.frame)) << c.name;
        EXPECT_EQ(buffer.at(10, 10), pixelOf(c.frame)) << c.name;
        // The gap between lights stays empty.
        EXPECT_EQ(buffer.at(11, 5), rendertest::Black) << c.name;
    }
    // Below "Hide Below Value" dims too, the unlit lights as well.
    g->setMirrorHwLeds(false);
    // The last case left a limit of 8 behind; it is cleared so that only the lower limit can cause
    // the dimming.
    g->setHideAboveValue(NAN);
    g->setHideBelowValue(2.0);
    // 1 lies under the lower limit of 2 but above the first threshold of 0, so the first light is
    // lit and the second is not, and both must be dimmed.
    g->setPreviewValue(1.0);
    const PixelBuffer low = picture(*g, "hidden-below", 40, 12);
    EXPECT_EQ(low.at(centre(0), 5), pixelOf(dimFill));
    EXPECT_EQ(low.at(centre(1), 5), pixelOf(dimBack));
}

TEST_F(LimiterGaugeTest, CircularLightsLeaveTheCornersAndStayInsideTheBuffer)
{
    const std::shared_ptr<LimiterGauge> g = limiter(4, 12);
    colour(*g);
    g->setCircularLights(true);
    // Far above the fourth threshold, which is 15 with the default start of 0 and increment of 5,
    // so all lights are lit.
    g->setPreviewValue(100.0);
    // The four lights start at 0, 15, 30 and 45. The buffer is 30 wide, so the last two fall
    // wholly outside it and drawing them must do no harm.
    const PixelBuffer buffer = picture(*g, "circular", 30, 14);
    EXPECT_EQ(buffer.at(0, 0), rendertest::Black);
    EXPECT_EQ(buffer.at(6, 6), pixelOf(Fill));
    EXPECT_EQ(buffer.at(21, 6), pixelOf(Fill));
}

TEST_F(LimiterGaugeTest, SwitchingToOnScreenLedRewritesTheItem)
{
    definition().hasOnScreenLedGauge = true;
    const std::shared_ptr<LimiterGauge> g = limiter(7, 20);
    g->setHideAboveValue(9.0);
    g->setHideBelowValue(1.0);
    g->setMirrorHwLeds(true);
    g->setStart(2.0);
    // Planted so that the later return to the limiter has a value to delete.
    g->item()->insertValueT(VID_MILLISECS, std::uint16_t{100});

    g->setGaugeType(LimiterGauge::LedCode);
    const kelm::RCPtr<SetupItem> item = g->item();
    EXPECT_EQ(item->storedValueTP<std::uint16_t>(VID_GAUGE), LimiterGauge::LedCode);
    // The number of lights survives the switch but moves: a limiter keeps it in 16 bits under
    // VID_COUNT, an LED row in 8 bits under VID_SEGMENT.
    EXPECT_EQ(item->storedValueTP<std::uint8_t>(VID_SEGMENT), 7);
    EXPECT_EQ(g->activeLightCount(), 7);
    for (const std::uint16_t vid : {VID_COUNT, VID_HIDE_ABOVE_VALUE, VID_HIDE_BELOW_VALUE, VID_LIMITER_START,
                                    VID_LIMITER_OFFSET, VID_MIRROR_HW_LEDS})
        EXPECT_FALSE(item->hasValue(vid)) << vid;
    // An LED row is driven by its rules, so the switch drops the input along with the thresholds
    // and hide limits.
    EXPECT_EQ(g->input().get(), nullptr);
    ASSERT_EQ(item->childCount(TID_LED_GROUP), 1);
    const kelm::RCPtr<SetupItem> rules = item->childAt(TID_LED_GROUP, 0);
    EXPECT_EQ(rules->getString(VID_NAME).toUtf8(), "Rules");
    ASSERT_EQ(rules->childCount(TID_LED_RULE), 1);
    EXPECT_EQ(rules->childAt(TID_LED_RULE, 0)->getString(VID_NAME).toUtf8(), "Main");
    EXPECT_EQ(g->classId().toUtf8(), "gaugeClass/OnScreenLED");
    EXPECT_EQ(g->description().toUtf8(), "Rule Based");
    EXPECT_EQ(g->icon(kelm::String(L"-16")).toUtf8(), "gauge-onscreen-led-16.png");

    // Colours cycle whatever the preview.
    colour(*g);
    // Seven lights of side 20 start every 23 pixels and take 7 * 23 - 3 = 158. Their centres run
    // from 10 to 148.
    const PixelBuffer led = picture(*g, "led", 170, 22);
    const GaugeColour cycle[] = {Red, Green, Blue, Red, Green, Blue, Red};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(led.at(10 + i * 23, 10), pixelOf(cycle[i])) << i;

    // Switching again to the same kind changes nothing; a rules group already there stays the only one.
    g->setGaugeType(LimiterGauge::LedCode);
    EXPECT_EQ(item->childCount(TID_LED_GROUP), 1);

    g->setGaugeType(LimiterGauge::LimiterCode);
    EXPECT_EQ(item->storedValueTP<std::uint16_t>(VID_GAUGE), LimiterGauge::LimiterCode);
    EXPECT_EQ(item->storedValueTP<std::uint16_t>(VID_COUNT), 7);
    // Going back removes all that belongs to the LED kind, its rules group included, and takes the
    // count along again.
    EXPECT_FALSE(item->hasValue(VID_SEGMENT));
    EXPECT_FALSE(item->hasValue(VID_MILLISECS));
    EXPECT_EQ(item->childCount(TID_LED_GROUP), 0);
    EXPECT_EQ(g->activeLightCount(), 7);

    // 34 lights of side 20 fit across the display, an LED row takes 32 of them.
    g->setGaugeType(LimiterGauge::LedCode);
    g->setLightCount(40);
    // 34 lights of side 20 would take 779 pixels, so it is the LED kind's own limit and not the
    // display that stops at 32.
    EXPECT_EQ(g->activeLightCount(), 32);
    EXPECT_EQ(item->storedValueTP<std::uint8_t>(VID_SEGMENT), 32);
    EXPECT_EQ(lastStep(), "Set Limiter Gauge Count");
}

// Loading may have to write a missing light count, but opening a page is not an edit: neither the
// undo position nor the modified flag may move.
TEST_F(LimiterGaugeTest, MakingAGaugeCompletesItsItemOutsideTheHistory)
{
    struct Case
    {
        std::uint16_t code;
        // The light count stored beforehand, with a value of 3; 0 means none is stored.
        std::uint16_t presentVid;
        std::uint16_t writtenVid;
        // The number that loading writes. It depends on the kind and on which value was present,
        // and the 3 stored under the other kind's identifier is not taken over.
        unsigned written;
    } cases[] = {
        {LimiterGauge::LimiterCode, 0, VID_COUNT, 5},
        {LimiterGauge::LimiterCode, VID_SEGMENT, VID_COUNT, 10},
        {LimiterGauge::LedCode, 0, VID_SEGMENT, 10},
        {LimiterGauge::LedCode, VID_COUNT, VID_SEGMENT, 5},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = limiterItem(c.code, 20);
        if (c.presentVid == VID_SEGMENT)
            item->insertValueT(VID_SEGMENT, std::uint8_t{3});
        if (c.presentVid == VID_COUNT)
            item->insertValueT(VID_COUNT, std::uint16_t{3});
        // Taken after the item is prepared, so that only what loading does is measured.
        const std::int32_t before = m_history.undoPosition();
        const bool wasModified = m_setup->isModified();
        const std::shared_ptr<LimiterGauge> g = loaded();
        ASSERT_NE(g, nullptr) << c.code;
        EXPECT_EQ(m_history.undoPosition(), before) << c.code << " " << lastStep();
        EXPECT_EQ(m_setup->isModified(), wasModified) << c.code;
        // The two identifiers have different widths, 16 and 8 bits, so each must be read with its
        // own type.
        unsigned stored = 0;
        if (c.writtenVid == VID_COUNT)
            stored = item->storedValueTP<std::uint16_t>(VID_COUNT).value_or(0);
        else
            stored = item->storedValueTP<std::uint8_t>(VID_SEGMENT).value_or(0);
        EXPECT_EQ(stored, c.written) << c.code << " " << c.presentVid;
        // The value belonging to the other kind must be gone, or the item would hold two light
        // counts.
        EXPECT_FALSE(item->hasValue(c.writtenVid == VID_COUNT ? VID_SEGMENT : VID_COUNT)) << c.code;
        EXPECT_EQ(item->childCount(TID_LED_GROUP), c.code == LimiterGauge::LedCode ? 1 : 0);
        m_pageItem->removeChild(TID_GAUGE, 0);
    }
}

TEST_F(LimiterGaugeTest, AnInvalidCodeMakesNoGauge)
{
    const kelm::RCPtr<SetupItemImpl> item = limiterItem(12, 20);
    makeModel();
    // The constructor is called directly because the code check is its own. This line proves that
    // it throws; the block after it only reads the message.
    EXPECT_THROW(LimiterGauge(m_gauges.get(), item, 12), kelm::Exception);
    try {
        LimiterGauge(m_gauges.get(), item, 12);
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message().toUtf8(), "LimiterGauge: Invalid gauge type 12");
    }
}

TEST_F(LimiterGaugeTest, ANewGaugeTakesTheRectanglesCornerAndReloadsWithItsDefaults)
{
    const std::shared_ptr<LimiterGauge> g =
        added<LimiterGauge>(LimiterGauge::LimiterCode, {{100, 50}, {120, 60}}, true);
    ASSERT_NE(g, nullptr);
    // The widest lights three fit in 120: (120 + 3) div 3 - 3 = 38, three of them 120 wide.
    EXPECT_EQ(g->rectangle(), (GaugeRect{{100, 50}, {120, 38}}));
    // Loading again proves that the creation defaults were written to the item and not just set on
    // the new gauge.
    const std::shared_ptr<LimiterGauge> back = loaded();
    EXPECT_EQ(back->activeLightCount(), 3);
    EXPECT_EQ(back->rectangle(), (GaugeRect{{100, 50}, {120, 38}}));
    EXPECT_EQ(back->lineColour(), (GaugeColour{0x33, 0x33, 0x33, 0xFF}));
    EXPECT_EQ(back->fillColour(), (GaugeColour{0x33, 0xDD, 0x33, 0xFF}));
    EXPECT_EQ(back->backgroundColour(), (GaugeColour{0x33, 0xDD, 0x33, 0xFF}));
    EXPECT_EQ(back->start(), 0.0);
    EXPECT_EQ(back->increment(), 5.0);

    // An LED row is sized for its own ten segments and stays inside the rectangle.
    const std::shared_ptr<LimiterGauge> led = added<LimiterGauge>(LimiterGauge::LedCode, {{0, 0}, {200, 40}}, true);
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->activeLightCount(), 10);
    // (200 + 3) div 10 - 3 = 17, and ten lights of that side take 10 * 20 - 3 = 197 of the 200
    // pixels.
    EXPECT_LE(led->size().width, 200);
    EXPECT_EQ(led->size().height, 17);
}

TEST_F(LimiterGaugeTest, TheLimiterChecksItsInputAndTheLedDoesNot)
{
    struct Case
    {
        std::uint16_t code;
        bool missing;
    } cases[] = {{LimiterGauge::LimiterCode, true}, {LimiterGauge::LedCode, false}};
    for (const Case& c : cases) {
        limiterItem(c.code, 20);
        const std::shared_ptr<LimiterGauge> g = loaded();
        PassiveSetupCheckModel checks;
        g->checkSetup(checks);
        // The check may report other things as well, so the message is searched for and not
        // expected to be the only one.
        bool found = false;
        for (const auto& message : checks.messages())
            found = found || message.text.toUtf8().find("Missing input") != std::string::npos;
        EXPECT_EQ(found, c.missing) << c.code;
        m_pageItem->removeChild(TID_GAUGE, 0);
    }
}

TEST_F(LimiterGaugeTest, PropertiesFollowTheKindAndTheDisplay)
{
    const auto names = [](LimiterGauge& g) {
        std::vector<std::string> found;
        // The list is asked for on every call, because it changes on the same gauge when the
        // display's capabilities or the kind change.
        kelm::FlatPropertyModel& list = g.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            found.push_back(list.rowAt(row)->property->name().toUtf8());
        return found;
    };
    const auto has = [](const std::vector<std::string>& list, const char* id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    const std::shared_ptr<LimiterGauge> g = limiter(3);
    const std::vector<std::string> plain = names(*g);
    for (const char* id : {"gauge/input", "gauge/Limiter/lightCount", "gauge/Limiter/start", "gauge/Limiter/end",
                           "gauge/Limiter/increment", "gauge/Limiter/limiterBreakpoints",
                           "gauge/Limiter/circularLights"})
        EXPECT_TRUE(has(plain, id)) << id;
    // These rows depend on what the display can do or on the LED kind, so a plain limiter must not
    // offer them.
    for (const char* id : {"gauge/gaugeType", "gauge/Limiter/mirrorHwLEDs", "gauge/Limiter/hideAboveValue",
                           "gauge/Limiter/priorityGroupCycleTime"})
        EXPECT_FALSE(has(plain, id)) << id;

    definition().hasOnScreenLedGauge = true;
    definition().hasMirrorHwLeds = true;
    definition().hasLimiterHideValues = true;
    const std::vector<std::string> full = names(*g);
    for (const char* id : {"gauge/gaugeType", "gauge/Limiter/mirrorHwLEDs", "gauge/Limiter/hideAboveValue",
                           "gauge/Limiter/hideBelowValue"})
        EXPECT_TRUE(has(full, id)) << id;

    // The display still has every capability switched on, so rows that vanish now do so because of
    // the kind alone.
    g->setGaugeType(LimiterGauge::LedCode);
    const std::vector<std::string> led = names(*g);
    EXPECT_TRUE(has(led, "gauge/Limiter/priorityGroupCycleTime"));
    EXPECT_TRUE(has(led, "gauge/Limiter/ledRules"));
    for (const char* id : {"gauge/input", "gauge/Limiter/start", "gauge/Limiter/mirrorHwLEDs",
                           "gauge/Limiter/hideAboveValue", "gauge/Limiter/limiterBreakpoints"})
        EXPECT_FALSE(has(led, id)) << id;
}

TEST_F(LimiterGaugeTest, BadStoredGeometryIsReadWithinBounds)
{
    struct Case
    {
        const char* name;
        std::uint16_t code;
        // A limiter uses only the low byte of its stored count: 300 - 256 = 44, which at side 10
        // takes 44 * 13 - 3 = 569 pixels and fits. A result of 0 becomes one light.
        std::uint16_t count;
        std::int16_t side;
        int lights;
        // A side outside the usable range is read as 1, also when it is too large; it is not cut
        // to the largest that fits.
        int height;
    } cases[] = {
        {"no lights", LimiterGauge::LimiterCode, 0, 20, 1, 20},
        {"256 is a low byte of 0", LimiterGauge::LimiterCode, 256, 20, 1, 20},
        {"300 keeps its low byte", LimiterGauge::LimiterCode, 300, 10, 44, 10},
        {"side wider than the display", LimiterGauge::LimiterCode, 3, 2000, 3, 1},
        {"negative side", LimiterGauge::LimiterCode, 3, -5, 3, 1},
        {"no segments", LimiterGauge::LedCode, 0, 20, 1, 20},
        {"too many segments", LimiterGauge::LedCode, 200, 5, 32, 5},
    };
    for (const Case& c : cases) {
        kelm::RCPtr<SetupItemImpl> item = limiterItem(c.code, c.side);
        if (c.code == LimiterGauge::LimiterCode)
            item->insertValueT(VID_COUNT, c.count);
        else
            item->insertValueT(VID_SEGMENT, static_cast<std::uint8_t>(c.count));
        const std::int32_t before = m_history.undoPosition();
        const std::shared_ptr<LimiterGauge> g = loaded();
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(g->activeLightCount(), c.lights) << c.name;
        EXPECT_EQ(g->size().height, c.height) << c.name;
        EXPECT_EQ(m_history.undoPosition(), before) << c.name;
        (void)g->endValue();
        (void)g->breakpointsText();
        // Beyond all the thresholds, so a limiter draws each light lit, even from odd geometry.
        g->setPreviewValue(1e9);
        picture(*g, "bad", 64, 24);
        m_pageItem->removeChild(TID_GAUGE, 0);
    }
}

// What a kind switch removes from the item the gauge must stop using too: the gauge on screen
// and the same item opened again agree, whichever way and however often it was switched.
TEST_F(LimiterGaugeTest, SwitchingKindsBackAndForthKeepsTheGaugeAsItsItemReads)
{
    definition().hasOnScreenLedGauge = true;
    const std::shared_ptr<LimiterGauge> g = limiter(7, 20);
    g->setMirrorHwLeds(true);
    g->setStart(2.0);
    g->setIncrement(3.0);
    g->setGaugeType(LimiterGauge::LedCode);
    // The cycle time is set both in the gauge and in the item, so that a switch that resets only
    // one of them is found out.
    g->priorityGroupCycleTime.value = 100;
    g->item()->insertValueT(VID_MILLISECS, std::uint16_t{100});
    g->setGaugeType(LimiterGauge::LimiterCode);
    g->setGaugeType(LimiterGauge::LedCode);
    g->setGaugeType(LimiterGauge::LimiterCode);

    const kelm::RCPtr<SetupItem> item = g->item();
    EXPECT_EQ(item->childCount(TID_LED_GROUP), 0);
    EXPECT_EQ(item->storedValueTP<std::uint16_t>(VID_COUNT), 7);
    // Without the mirror the first light follows the preview: off below the first threshold.
    const auto expectAsStored = [](LimiterGauge& k, const char* which) {
        k.setPreviewValue(-1.0);
        EXPECT_FALSE(k.mirrorHwLeds()) << which;
        // 0 and 5 are the defaults. The 2 and 3 set earlier left the item at the first switch and
        // must not linger in the gauge.
        EXPECT_EQ(k.start(), 0.0) << which;
        EXPECT_EQ(k.increment(), 5.0) << which;
        EXPECT_EQ(k.activeLightCount(), 7) << which;
        EXPECT_EQ(k.lightColour(0), k.backgroundColour()) << which;
        return k.breakpointsText().toUtf8();
    };
    // The thresholds as the switched gauge lists them, kept to compare with those of the gauge
    // made from the same item at the end.
    const std::string switched = expectAsStored(*g, "switched");

    // To the LED once more: one rules group again, and the cycle time starts afresh.
    g->setGaugeType(LimiterGauge::LedCode);
    EXPECT_EQ(item->childCount(TID_LED_GROUP), 1);
    // The default, not the 100 set before the round trip.
    EXPECT_EQ(g->priorityGroupCycleTime.value, 5000);
    EXPECT_EQ(g->activeLightCount(), 7);
    g->setGaugeType(LimiterGauge::LimiterCode);

    const std::shared_ptr<LimiterGauge> again = loaded();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(expectAsStored(*again, "reopened"), switched);
}

// One switch is one step: undoing it gives the Limiter back with all it had.
TEST_F(LimiterGaugeTest, UndoingAKindSwitchRestoresTheLimiter)
{
    definition().hasOnScreenLedGauge = true;
    definition().hasLimiterHideValues = true;
    const std::shared_ptr<LimiterGauge> g = limiter(7, 20);
    g->setHideAboveValue(9.0);
    g->setStart(2.0);
    g->setMirrorHwLeds(true);
    const std::int32_t before = m_history.undoPosition();
    g->setGaugeType(LimiterGauge::LedCode);
    EXPECT_EQ(m_history.undoPosition(), before + 1);
    m_history.undo();

    // Made again from storage, so the checks below show that the undo brought back every stored
    // value, the light count under its old identifier included.
    const std::shared_ptr<LimiterGauge> back = loaded();
    ASSERT_NE(back, nullptr);
    const kelm::RCPtr<SetupItem> item = back->item();
    EXPECT_FALSE(back->isLed());
    EXPECT_EQ(item->storedValueTP<std::uint16_t>(VID_COUNT), 7);
    EXPECT_FALSE(item->hasValue(VID_SEGMENT));
    EXPECT_EQ(item->childCount(TID_LED_GROUP), 0);
    EXPECT_EQ(back->hideAboveValue(), 9.0);
    EXPECT_EQ(back->start(), 2.0);
    EXPECT_TRUE(back->mirrorHwLeds());

    m_history.redo();
    const std::shared_ptr<LimiterGauge> led = loaded();
    ASSERT_NE(led, nullptr);
    EXPECT_TRUE(led->isLed());
    EXPECT_EQ(led->activeLightCount(), 7);
    EXPECT_EQ(led->item()->childCount(TID_LED_GROUP), 1);
    // Redo has to delete the limiter's values again, not only bring the LED ones back.
    EXPECT_TRUE(std::isnan(led->hideAboveValue()));
}

} // namespace
