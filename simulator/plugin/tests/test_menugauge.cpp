#include "channel_fixture.h"
#include "firmware_fixture.h"
#include "gaugekinds_fixture.h"

#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_menugauge.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_systemstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using gaugekinds::f64;
using gaugekinds::text;
using gaugekinds::u16;
using gaugekinds::u8;
using vzve9::AggMenuGauge;

constexpr std::uint16_t Next = 22;
constexpr std::uint16_t Previous = 23;
constexpr std::uint16_t Enter = 24;

// A menu of n items named "I0", "I1", ... with the actions given (0 where none).
void items(AggMenuGauge& menu, int n, const std::vector<std::int16_t>& actions = {})
{
    u16(menu, 1041, static_cast<std::uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        text(menu, 1007, "I" + std::to_string(i));
        u16(menu, 1029, static_cast<std::uint16_t>(i < static_cast<int>(actions.size()) ? actions[i] : 0));
    }
}

void key(AggMenuGauge& menu, std::uint32_t now, std::uint16_t rid)
{
    menu.tick(now);
    menu.setValue(1, now, rid);
}

void pass(AggMenuGauge& menu, std::uint32_t now)
{
    menu.tick(now);
    menu.drawDynamic();
}

std::uint32_t picturePixel(const AggMenuGauge::Item& item, int x, int y)
{
    const std::uint8_t* p = &item.picture.at((std::size_t(y) * AggMenuGauge::PictureWidth + std::size_t(x)) * 3);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

class MenuGaugeTest : public GaugeKindTest
{
protected:
    void draw(AggMenuGauge& menu)
    {
        vzve9::lcd_select_layer(0);
        menu.drawStatic();
        vzve9::lcd_select_layer(2);
        menu.drawDynamic();
    }
};

TEST_F(MenuGaugeTest, FewItemsAreCentredAndRotatedToTheFirst)
{
    const struct
    {
        int n;
        std::array<int, 6> slots;
    } cases[] = {
        {4, {-1, 3, 0, 1, 2, -1}},   // slots 1 to 4, then item 0 to the centre
        {1, {-1, -1, 0, -1, -1, -1}},
        {3, {-1, 2, 0, 1, -1, -1}},
        {8, {6, 7, 0, 1, 2, 3}},     // from slot 0, as many as fit
        {0, {-1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        AggMenuGauge menu(1, AggMenuGauge::TypeCode);
        items(menu, c.n);
        draw(menu);
        EXPECT_EQ(menu.slotMap(), c.slots) << c.n;
    }
}

TEST_F(MenuGaugeTest, ASecondKeyDuringTheAnimationIsIgnored)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    items(menu, 4);
    menu.tick(1);
    draw(menu);
    key(menu, 1000, Next);
    key(menu, 1050, Next);
    pass(menu, 1231);
    EXPECT_EQ(menu.slotMap()[2], 0);
    pass(menu, 1232);
    EXPECT_EQ(menu.slotMap()[2], 3);
    pass(menu, 1500);
    EXPECT_EQ(menu.slotMap()[2], 3);
    key(menu, 2000, Previous);
    pass(menu, 2182);
    EXPECT_EQ(menu.slotMap()[2], 0);
}

TEST_F(MenuGaugeTest, ItemTextsShowTheirValue)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    u16(menu, 1041, 2);
    text(menu, 1007, "Fuel @ L");
    text(menu, 1016, "#.#");
    text(menu, 1007, "@ and @");
    EXPECT_EQ(menu.itemText(0), "Fuel - L");
    menu.setValue(1.2, 0, 301);
    EXPECT_EQ(menu.itemText(0), "Fuel 1.2 L");
    EXPECT_TRUE(menu.items()[0].redraw);
    // Only the first marker; the text stays within 29 characters.
    menu.setValue(5, 0, 302);
    EXPECT_EQ(menu.itemText(1), "5 and @");
    menu.setValue(1e300, 0, 302);
    EXPECT_LE(menu.itemText(1).size(), 29u);
    // Value RIDs beyond the items are ignored.
    menu.setValue(7, 0, 303);
    menu.setValue(7, 0, 0xFFFF);
}

TEST_F(MenuGaugeTest, RecordsOutsideTheItemArraysAreIgnored)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    text(menu, 1007, "early");
    u16(menu, 1029, 5);
    u8(menu, 6013, 1);
    text(menu, 1016, "#.#");
    EXPECT_TRUE(menu.items().empty());
    u16(menu, 1041, 256);
    EXPECT_EQ(menu.itemCount(), 0);
    u16(menu, 1041, 0xFFFF);   // negative
    EXPECT_EQ(menu.itemCount(), 0);
    u16(menu, 1041, 1);
    text(menu, 1007, "one");
    text(menu, 1007, "two");
    u16(menu, 1029, 3);
    u16(menu, 1029, 4);
    ASSERT_EQ(menu.items().size(), 1u);
    EXPECT_EQ(menu.items()[0].text, "one");
    EXPECT_EQ(menu.items()[0].action, 3);
    // A second count replaces the arrays and counts the item records afresh.
    u16(menu, 1041, 2);
    text(menu, 1007, "a");
    ASSERT_EQ(menu.items().size(), 2u);
    EXPECT_EQ(menu.items()[0].text, "a");
    EXPECT_EQ(menu.items()[0].action, 0);
    // Columns below 1 count as 1 and a flat list of items draws.
    AggMenuGauge flat(1, AggMenuGauge::TypeCode);
    gaugekinds::sansFont(flat, 14);
    u8(flat, 6101, 1);
    gaugekinds::u32(flat, 10041, 0xFFFFFFFF);
    items(flat, 3);
    draw(flat);
    key(flat, 10, Next);
    pass(flat, 20);
    EXPECT_EQ(flat.cursor(), 1);
    key(flat, 30, Previous);
    key(flat, 31, Previous);
    pass(flat, 40);
    EXPECT_EQ(flat.cursor(), 0);
}

TEST_F(MenuGaugeTest, FlatListLinesFillColumnsSideBySide)
{
    // (columns, the leftmost x of each item's text); x 100 and width 600.
    const struct
    {
        std::uint32_t columns;
        int lastColumnFrom;   // the last item's text starts at or right of this x
        bool oneLine;         // every item on the first line
    } cases[] = {
        {1, 100, false},
        {2, 400, false},            // ceil(3 / 2) = 2 lines: item 2 heads column 1
        {3, 500, true},
        {0x7FFFFFFF, 100, true},    // more columns than items: one line, no overflow
        {0x80000000, 100, false},   // negative: one column
    };
    for (const auto& c : cases) {
        AggMenuGauge flat(1, AggMenuGauge::TypeCode);
        gaugekinds::sansFont(flat, 14);
        u8(flat, 6101, 1);
        u16(flat, 1022, 100);
        u16(flat, 1020, 600);
        u16(flat, 1043, 0xFFFF);
        u16(flat, 1061, 0xFFFF);
        gaugekinds::u32(flat, 10041, c.columns);
        items(flat, 3);
        vzve9::lcd_select_layer(0);
        flat.drawStatic();
        const gaugekinds::Pixels drawn = dynamicPixels(flat);
        ASSERT_FALSE(drawn.empty()) << c.columns;
        int maxX = 0;
        int maxY = 0;
        for (const auto& [px, py] : drawn) {
            maxX = std::max(maxX, px);
            maxY = std::max(maxY, py);
        }
        EXPECT_GE(maxX, c.lastColumnFrom) << c.columns;
        EXPECT_EQ(maxY < 20, c.oneLine) << c.columns;
    }
}

TEST_F(MenuGaugeTest, AFormatBelongsToTheTextBeforeIt)
{
    // A format after a text beyond the count is that text's, not the last kept item's.
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    u16(menu, 1041, 1);
    text(menu, 1016, "#.###");   // before any text: no item's
    text(menu, 1007, "A @");
    text(menu, 1016, "#.#");
    text(menu, 1007, "B @");     // beyond the count
    text(menu, 1016, "#.###");
    menu.setValue(1.2345, 0, 301);
    EXPECT_EQ(menu.itemText(0), "A 1.2");
    // A second count starts the texts again: its first format needs its first text.
    u16(menu, 1041, 1);
    text(menu, 1016, "#.###");
    text(menu, 1007, "C @");
    menu.setValue(7, 0, 301);
    EXPECT_EQ(menu.itemText(0), "C 7");
}

TEST_F(MenuGaugeTest, AnActivationValueHidesTheMenuUntilItArrives)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    items(menu, 4);
    u16(menu, 8005, 2);
    EXPECT_FALSE(menu.active());
    draw(menu);
    EXPECT_TRUE(back->painted().empty());
    menu.setValue(2, 0, 100);
    EXPECT_TRUE(menu.active());
    menu.drawDynamic();
    EXPECT_FALSE(back->painted().empty());
    menu.setValue(3, 0, 100);
    EXPECT_FALSE(menu.active());
    menu.setValue(std::nan(""), 0, 100);
    EXPECT_FALSE(menu.active());
}

TEST_F(MenuGaugeTest, ShowingTheMenuTurnsToTheSelectedItem)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    items(menu, 5);
    u16(menu, 8005, 1);
    menu.setValue(1, 0, 100);
    draw(menu);
    ASSERT_EQ(menu.slotMap()[2], 0);
    menu.setValue(0, 0, 100);   // hidden
    menu.setValue(3, 0, 200);   // item 3 chosen meanwhile
    EXPECT_EQ(menu.slotMap()[2], 0);
    menu.setValue(1, 0, 100);
    EXPECT_EQ(menu.slotMap()[2], 3);
    // A selection beyond the items leaves the slots where they are.
    menu.setValue(0, 0, 100);
    menu.setValue(9, 0, 200);
    menu.setValue(1, 0, 100);
    EXPECT_EQ(menu.slotMap()[2], 3);
    // Keys while hidden are not taken.
    menu.setValue(0, 0, 100);
    key(menu, 50, Next);
    menu.setValue(1, 0, 100);
    pass(menu, 400);
    EXPECT_EQ(menu.slotMap()[2], 3);
}

TEST_F(MenuGaugeTest, ButtonPicturesAndScaledSlots)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    gaugekinds::sansFont(menu, 14);
    u16(menu, 1033, 0x001F);   // blue button
    u16(menu, 1032, 0xFFFF);
    items(menu, 8);
    menu.makePicture(0);
    const AggMenuGauge::Item& item = menu.items()[0];
    ASSERT_EQ(item.picture.size(), std::size_t{AggMenuGauge::PictureWidth} * AggMenuGauge::PictureHeight * 3);
    EXPECT_EQ(picturePixel(item, 20, 40), 0x0000FFu);
    EXPECT_EQ(picturePixel(item, 150, 52), 0x3C3C3Cu);
    EXPECT_EQ(picturePixel(item, 2, 5), 0u);
    EXPECT_FALSE(item.redraw);
    // The centre slot is drawn unscaled, slot 0 at 43 %.
    draw(menu);
    EXPECT_EQ(back->pixel(322 + 20, 280 + 40), 0x0000FFu);
    EXPECT_EQ(back->pixel(322 + 2, 280 + 5), 0u);
    EXPECT_EQ(menu.lastScaledWidth() > 0, true);
    AggMenuGauge small(1, AggMenuGauge::TypeCode);
    items(small, 8);
    u16(small, 1041, 1);   // one item: only the centre slot is drawn
    draw(small);
    EXPECT_EQ(small.lastScaledWidth(), 0);
}

TEST_F(MenuGaugeTest, TheLastButtonSwapsItsColoursWhenInverted)
{
    for (const std::uint8_t invert : {0, 1}) {
        AggMenuGauge menu(1, AggMenuGauge::TypeCode);
        u16(menu, 1033, 0x001F);   // blue button
        u16(menu, 1032, 0xFFFF);   // white border
        u8(menu, 6115, invert);
        items(menu, 2);
        menu.makePicture(0);
        menu.makePicture(1);
        const auto& shown = menu.items();
        // Inside the button and on its border line.
        EXPECT_EQ(picturePixel(shown[0], 20, 40), 0x0000FFu) << int(invert);
        EXPECT_EQ(picturePixel(shown[0], 150, 2), 0xFFFFFFu) << int(invert);
        EXPECT_EQ(picturePixel(shown[1], 20, 40), invert ? 0xFFFFFFu : 0x0000FFu) << int(invert);
        EXPECT_EQ(picturePixel(shown[1], 150, 2), invert ? 0x0000FFu : 0xFFFFFFu) << int(invert);
    }
}

TEST_F(MenuGaugeTest, ButtonsAreClippedToSmallLayers)
{
    const struct
    {
        std::uint16_t width, height;
    } sizes[] = {{640, 300}, {343, 296}, {300, 200}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        screen.emplace(0, size.width, size.height);
        back.emplace(2, size.width, size.height);
        screen->fill(0x646464);
        AggMenuGauge menu(1, AggMenuGauge::TypeCode);
        u16(menu, 1033, 0x001F);   // blue button
        items(menu, 6);
        menu.tick(1);
        draw(menu);
        // Every slot moving half-way, then settled after the step.
        key(menu, 100, Next);
        pass(menu, 180);
        pass(menu, 400);
        key(menu, 500, Previous);
        pass(menu, 580);
        EXPECT_TRUE(screen->guardsIntact());
        EXPECT_TRUE(back->guardsIntact());
        // The centre button still lands in place up to the edge.
        if (size.width > 342 && size.height > 295) {
            EXPECT_EQ(back->pixel(342, 295), 0x0000FFu);
        }
    }
}

TEST_F(MenuGaugeTest, SlotZeroIsScaledToItsSize)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    items(menu, 6);
    draw(menu);
    // Slots are drawn in order, the last scaled one being slot 5 at 35 %.
    EXPECT_EQ(menu.lastScaledWidth(), 35 * 296 / 100);
    EXPECT_EQ(menu.lastScaledHeight(), 35 * 57 / 100);
    // With the item of slot 5 gone, the last scaled slot is slot 4 (43 %, as slot 0).
    AggMenuGauge five(1, AggMenuGauge::TypeCode);
    items(five, 5);
    draw(five);
    EXPECT_EQ(five.slotMap()[5], -1);
    EXPECT_EQ(five.lastScaledWidth(), 127);
    EXPECT_EQ(five.lastScaledHeight(), 24);
}

TEST_F(MenuGaugeTest, SmallSlotsAreBlendedIntoTheBackground)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    u16(menu, 1033, 0x001F);   // blue button
    items(menu, 4);
    screen->fill(0x646464);
    draw(menu);
    ASSERT_EQ(menu.slotMap()[1], 3);
    // Slot 1 at 57 %, blend 0.7: blue 255 over 100 gives 208; the zero bytes stay 0.
    EXPECT_EQ(back->pixel(257 + 11, 348 + 22), 0x0000D0u);
    // Outside the picture's black corners nothing is blended in.
    EXPECT_EQ(back->pixel(257, 348), 0u);
}

TEST_F(MenuGaugeTest, TheSelectedItemIsWrittenInTheHighlightColour)
{
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    gaugekinds::sansFont(menu, 20);
    u16(menu, 1043, 0xFFE0);   // yellow text
    u16(menu, 1061, 0xF800);   // red highlight
    u16(menu, 1033, 0x0000);
    u16(menu, 1032, 0x0000);
    items(menu, 2);
    const auto count = [&](std::uint32_t colour) {
        int n = 0;
        for (int y = 0; y < AggMenuGauge::PictureHeight; ++y)
            for (int x = 0; x < AggMenuGauge::PictureWidth; ++x)
                n += picturePixel(menu.items()[0], x, y) == colour;
        return n;
    };
    menu.makePicture(0);
    EXPECT_GT(count(0xFFFF00), 0);
    EXPECT_EQ(count(0xFF0000), 0);
    menu.setValue(0, 0, 200);
    menu.makePicture(0);
    EXPECT_EQ(count(0xFFFF00), 0);
    EXPECT_GT(count(0xFF0000), 0);
}

class MenuFirmwareTest : public FirmwareTest
{
};

TEST_F(MenuFirmwareTest, TimeoutRequestsTheRevertScreen)
{
    ASSERT_TRUE(start());
    vzve9::ScreenMgr& screens = *vzve9::firmwareScreenMgr();
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    items(menu, 3);
    u16(menu, 1067, 5000);
    key(menu, 100, Next);
    pass(menu, 5100);
    EXPECT_EQ(screens.requestedScreen, 0);
    pass(menu, 5101);
    EXPECT_EQ(screens.requestedScreen, 1);
}

TEST_F(MenuFirmwareTest, EnterWritesTheActionOrPostsTheScreen)
{
    ASSERT_TRUE(start());
    vzve9::SystemState& state = *vzve9::firmwareSystemState();
    // The channels outlive the gauge, which releases its inputs when it goes.
    ProbeChannel first;
    ProbeChannel second;
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    items(menu, 2, {static_cast<std::int16_t>(0xFFFD), 4});
    ASSERT_TRUE(menu.addInput(&second, 102));
    ASSERT_TRUE(menu.addInput(&first, 101));
    menu.drawDynamic();   // the carousel puts item 0 in the centre
    key(menu, 300, Enter);
    ASSERT_EQ(first.received.size(), 1u);
    EXPECT_EQ(first.received[0], (Delivery{3.0, 300, 1}));
    EXPECT_TRUE(second.received.empty());
    EXPECT_EQ(state.postedScreen, 0);
    key(menu, 400, Next);
    pass(menu, 600);
    key(menu, 700, Enter);
    EXPECT_EQ(state.postedScreen, 4);
    EXPECT_EQ(first.received.size(), 1u);
}

TEST_F(MenuFirmwareTest, EnterAppliesTheCentreItemOrTheHiddenLastOne)
{
    ASSERT_TRUE(start());
    vzve9::SystemState& state = *vzve9::firmwareSystemState();
    // Three items whose actions write 1, 2 and 3 (the third's action may be a screen instead).
    const struct
    {
        const char* name;
        std::uint8_t returnImmediately, setImmediately;
        int nexts;                   // next keys before the enter
        std::int16_t lastAction;
        std::vector<double> wrote[3];   // what each item's channel received
        std::uint16_t posted;
    } cases[] = {
        {"plain", 0, 0, 0, -3, {{1}, {}, {}}, 0},
        {"return, first", 1, 0, 0, -3, {{1}, {}, {3}}, 0},
        {"return, on the last", 1, 0, 1, -3, {{}, {}, {3}}, 0},
        {"set immediately", 0, 1, 0, -3, {{}, {}, {3}}, 0},
        {"set immediately, screen", 0, 1, 0, 4, {{}, {}, {}}, 4},
        {"set immediately, scrolled", 0, 1, 1, -3, {{}, {}, {3}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.postedScreen = 0;
        ProbeChannel channels[3];
        AggMenuGauge menu(1, AggMenuGauge::TypeCode);
        u8(menu, 6116, c.returnImmediately);
        u8(menu, 6113, c.setImmediately);
        items(menu, 3, {-1, -2, c.lastAction});
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(menu.addInput(&channels[i], static_cast<std::uint16_t>(101 + i)));
        menu.drawStatic();
        EXPECT_EQ(menu.itemCount(), c.setImmediately ? 2 : 3);
        pass(menu, 100);
        std::uint32_t now = 100;
        for (int i = 0; i < c.nexts; ++i) {
            key(menu, now += 10, Next);
            pass(menu, now += 300);
        }
        key(menu, now += 10, Enter);
        for (int i = 0; i < 3; ++i) {
            std::vector<double> got;
            for (const Delivery& d : channels[i].received) {
                got.push_back(d.value);
                EXPECT_EQ(d.rid, 1);
            }
            EXPECT_EQ(got, c.wrote[i]) << "item " << i;
        }
        EXPECT_EQ(state.postedScreen, c.posted);
    }
}

TEST_F(MenuFirmwareTest, ScrollingToAChoiceAppliesItAtOnce)
{
    ASSERT_TRUE(start());
    ProbeChannel channels[3];
    AggMenuGauge menu(1, AggMenuGauge::TypeCode);
    u8(menu, 6113, 1);
    items(menu, 3, {-1, -2, -3});
    u8(menu, 6013, 0);
    u8(menu, 6013, 1);   // item 1 is a choice
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(menu.addInput(&channels[i], static_cast<std::uint16_t>(101 + i)));
    menu.drawStatic();
    pass(menu, 100);
    ASSERT_EQ(menu.slotMap()[2], 0);
    key(menu, 200, Next);
    pass(menu, 300);
    EXPECT_TRUE(channels[1].received.empty());   // still sliding
    pass(menu, 400);
    ASSERT_EQ(menu.slotMap()[2], 1);
    ASSERT_EQ(channels[1].received.size(), 1u);
    EXPECT_EQ(channels[1].received[0], (Delivery{2.0, 400, 1}));
    // The hidden third item never enters the carousel.
    for (const int item : menu.slotMap())
        EXPECT_LT(item, 2);
    // Scrolling back to item 0, no choice, writes nothing.
    key(menu, 500, Next);
    pass(menu, 700);
    EXPECT_EQ(menu.slotMap()[2], 0);
    EXPECT_TRUE(channels[0].received.empty());
    EXPECT_EQ(channels[1].received.size(), 1u);
}

TEST_F(MenuFirmwareTest, TheMenuKindBuildsThroughTheFactory)
{
    ASSERT_TRUE(start());
    vzve9::GaugeList list;
    vzve9::Gauge* gauge = list.create(AggMenuGauge::TypeCode, 1);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->staticOrder, 3u);
    EXPECT_TRUE(gauge->wantsTick());
}

}   // namespace
