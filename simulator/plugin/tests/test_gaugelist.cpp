/*
 * Exercises the gauge list: which type codes create a gauge, how a screen's blocks become wired
 * gauges, in which order the draw, tick and removal passes visit them, and what deletion releases.
 * The usual path is to build sections, boot an image from them, load a screen into the fixture's
 * list and then read back the recorder gauges. Recorders are told apart by serials, which count up
 * in creation order, and write what happens to them into one shared journal, so it is cleared just
 * before the step whose events matter. Extra gauge kinds and the firmware live outside the list,
 * so code that boots repeatedly has to tear down all three.
 */
#include "gaugelist_fixture.h"

#include "channels/vzve9_output.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace gaugelisttest;
using gaugetest::Event;
using gaugetest::RecorderGauge;
using vzve9::GaugeList;
using vzve9::GaugeLoadResult;

constexpr std::uint8_t BackLayer = 3;   // while the flip flag is 0

// Stands for a maker that fails: the code counts as registered, yet creating it yields no gauge.
// It also serves as a cheap filler where only the registration matters.
std::unique_ptr<vzve9::Gauge> makeNothing(std::int16_t, std::int16_t) noexcept
{
    return nullptr;
}

TEST_F(GaugeListTest, FactoryMakesRegisteredKindsAndNothingForOtherCodes)
{
    boot({});
    struct Case
    {
        std::int16_t code;
        bool creates;
        std::uint32_t staticOrder;
        bool ticks;
    } const cases[] = {
        {Dynamic, true, 0, false}, {Order1, true, 1, false}, {Order3, true, 3, false}, {Ticking, true, 0, true},
        // Built kinds of the table with their orders; 37 makes the same kind as 10.
        {1, true, 3, false}, {6, true, 0, true}, {9, true, 1, false}, {12, true, 2, false}, {37, true, 0, false},
        {11, true, 3, false}, {28, true, 3, false},
        // Codes of the table whose kinds are not built, gaps of the table, codes beyond it.
        {5, false, 0, false}, {23, false, 0, false}, {17, false, 0, false}, {22, false, 0, false},
        {0, false, 0, false}, {40, false, 0, false}, {-1, false, 0, false}, {Ticking + 1, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Gauges pile up over the cases, so both counts are taken afresh each time. Ticking, the
        // fourth case, finds three gauges and none ticking, and so must land at index 3 of the
        // list and index 0 of the ticking array.
        const std::int16_t before = list.count();
        const std::int16_t ticking = list.tickingCount();
        vzve9::Gauge* gauge = list.create(c.code, 4);
        // Compares presence with expectation in both directions, so a refused code that suddenly
        // creates a gauge fails here as well.
        ASSERT_EQ(gauge != nullptr, c.creates);
        EXPECT_EQ(list.count(), before + (c.creates ? 1 : 0));
        EXPECT_EQ(list.tickingCount(), ticking + (c.ticks ? 1 : 0));
        if (!gauge)
            continue;
        EXPECT_EQ(list.gaugeAt(before), gauge);
        EXPECT_EQ(gauge->staticOrder, c.staticOrder);
        EXPECT_EQ(gauge->screen, 4);
        EXPECT_EQ(gauge->typeCode, c.code);
        if (c.ticks) {
            EXPECT_EQ(list.tickingAt(ticking), gauge);
        }
    }
}

TEST_F(GaugeListTest, ExtraKindsTakeOnlyFreeCodes)
{
    boot({});
    // Codes of the table, built or not, and the data manager's code are never shadowed.
    for (std::int16_t code : {1, 10, 21, 37, 39})
        EXPECT_FALSE(vzve9::registerExtraGaugeKind(code, 0, makeNothing)) << code;
    EXPECT_FALSE(vzve9::registerExtraGaugeKind(Dynamic, 0, makeNothing));   // taken
    // A null maker is the request to free a code. The result is true because Dynamic was held;
    // only after this can the code be registered again with another maker.
    EXPECT_TRUE(vzve9::registerExtraGaugeKind(Dynamic, 0, nullptr));        // freed
    EXPECT_EQ(list.create(Dynamic, 1), nullptr);
    EXPECT_TRUE(vzve9::registerExtraGaugeKind(Dynamic, 2, makeNothing));
    // A maker that fails gives no gauge and leaves the list as it was.
    EXPECT_EQ(list.create(Dynamic, 1), nullptr);
    EXPECT_EQ(list.count(), 0);
    // Registrations do not belong to the list, so makeNothing would stay on Dynamic after the list
    // is gone unless it is handed back.
    EXPECT_TRUE(vzve9::registerExtraGaugeKind(Dynamic, 0, nullptr));
}

TEST_F(GaugeListTest, ExtraKindSlotsRunOutAndAreFreedOneByOne)
{
    boot({});   // the fixture holds five of the slots
    std::vector<std::int16_t> taken;
    // The loop condition does the registering, so the loop stops at the first refusal and the
    // vector holds exactly the codes that were accepted, without gaps from 200 up.
    for (std::int16_t code = 200; code < 220 && vzve9::registerExtraGaugeKind(code, 2, makeNothing); ++code)
        taken.push_back(code);
    ASSERT_FALSE(taken.empty());
    // Twenty codes are on offer. Fewer than twenty accepted means that the loop ended on a refusal
    // and not on its bound, so the slots really are full from here on.
    ASSERT_LT(taken.size(), 20u);
    // This is the code that was just refused: had 200 to 202 been accepted, it would be 203.
    const std::int16_t next = static_cast<std::int16_t>(taken.back() + 1);
    EXPECT_FALSE(vzve9::registerExtraGaugeKind(next, 1, makeNothing));
    // A refused registration must leave no trace, so the code still reports order 0 while the
    // accepted ones keep the order they were given.
    EXPECT_EQ(vzve9::gaugeStaticOrder(next), 0u);
    EXPECT_EQ(vzve9::gaugeStaticOrder(taken.front()), 2u);
    EXPECT_EQ(vzve9::gaugeStaticOrder(Order3), 3u);
    // Freeing a code nobody holds frees nothing; freeing a held one makes room for one.
    EXPECT_FALSE(vzve9::registerExtraGaugeKind(next, 0, nullptr));
    // The failed free above must not have opened a slot, so this is refused just as before.
    EXPECT_FALSE(vzve9::registerExtraGaugeKind(next, 1, makeNothing));
    EXPECT_TRUE(vzve9::registerExtraGaugeKind(taken.front(), 0, nullptr));
    EXPECT_EQ(vzve9::gaugeStaticOrder(taken.front()), 0u);
    EXPECT_TRUE(vzve9::registerExtraGaugeKind(next, 1, makeNothing));
    EXPECT_EQ(vzve9::gaugeStaticOrder(next), 1u);
    // The first code was freed and its slot went to the new one. Swapping it in the vector keeps
    // the vector equal to what is held, so that each free in the loop below returns true.
    taken.front() = next;
    for (std::int16_t code : taken)
        EXPECT_TRUE(vzve9::registerExtraGaugeKind(code, 0, nullptr)) << code;
    // The recorders still answer.
    EXPECT_NE(list.create(Order2, 1), nullptr);
}

TEST_F(GaugeListTest, BlockFeedsRecordsAndInputsThenCompletesTheGauge)
{
    // The type code comes from the first record whatever its id; the reference records stay
    // with the channel manager; 0xFF is the signed rate code -1.
    Section gauge;
    // Elsewhere 1020 sets the width, but here it comes first and is used up as the type code. It
    // is therefore missing from the ids expected below.
    gauge.value(1020, static_cast<std::uint16_t>(Dynamic)).value(1022, 40).text(1016, "##.#");
    input(gauge, 1, 7, 0xFF, "oil").value(1023, 50);
    input(gauge, 0, 9, 2, "water");
    gauge.text(1039, "").value(1021, 77);   // after the end of the block
    boot({page(2, {gauge})}, {scalar(), scalar()});

    const std::vector<GaugeLoadResult> results = loadScreen(2);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].ok());
    ASSERT_EQ(list.count(), 1);
    RecorderGauge* r = recorder(0);
    EXPECT_EQ(results[0].gauge, r);
    std::vector<std::uint16_t> ids;
    for (const gaugetest::RecordSeen& record : r->records)
        ids.push_back(record.id);
    // Three groups are absent: the leading 1020, the records of the two references, and 1021
    // behind the empty 1039 that closed the block.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{1022, 1016, 1023}));
    EXPECT_EQ(std::string(r->records[1].payload.begin(), r->records[1].payload.end()), "##.#");
    EXPECT_EQ(r->x, 40);
    EXPECT_EQ(r->y, 50);

    vzve9::OutputMgr& outputs = *vzve9::firmwareOutputMgr();
    vzve9::Output* oil = outputs.findChannel(1);
    vzve9::Output* water = outputs.findChannel(0);
    ASSERT_NE(oil, nullptr);
    ASSERT_NE(water, nullptr);
    // Inputs keep the order of the references in the block, not that of the channel indexes:
    // channel 1 comes before channel 0.
    EXPECT_EQ(r->inputs(), (std::vector<vzve9::Output*>{oil, water}));
    EXPECT_EQ(r->rids(), (std::vector<std::int16_t>{7, 9}));
    ASSERT_EQ(oil->gauges().size(), 1u);
    EXPECT_EQ(oil->gauges()[0].gauge, r);
    EXPECT_EQ(oil->gauges()[0].rid, 7);
    // The rate byte is sign-extended: 0xFF is -1, which is 0xFFFF in sixteen unsigned bits. Plain
    // widening would give 0x00FF.
    EXPECT_EQ(oil->gauges()[0].rateClass, 0xFFFF);
    EXPECT_EQ(water->gauges()[0].rateClass, 2);

    EXPECT_EQ(r->loadedCalls, 1);
    ASSERT_FALSE(gaugetest::journal().empty());
    // Completion is the last thing journalled, so a gauge may count on its records and inputs
    // being in place when it is told that it is loaded.
    EXPECT_EQ(gaugetest::journal().back().event, Event::Loaded);
}

TEST_F(GaugeListTest, BlockWithoutClosingReferenceEndsAtTheSectionAndIsCompleted)
{
    Section first = block(Dynamic);
    first.value(1020, 5);
    Section second = block(Order1);
    boot({page(3, {first, second})});
    const std::vector<GaugeLoadResult> results = loadScreen(3);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(recorder(0)->loadedCalls, 1);
    EXPECT_EQ(recorder(0)->width, 5);
    EXPECT_EQ(recorder(1)->loadedCalls, 1);
}

TEST_F(GaugeListTest, UnknownCodesConsumeTheirBlockAndBuildNoChannel)
{
    Section unknown = block(17);
    unknown.value(1020, 9);
    input(unknown, 0, 1);
    Section known = block(Dynamic);
    boot({page(1, {unknown, known})}, {scalar()});
    const std::vector<GaugeLoadResult> results = loadScreen(1);
    ASSERT_EQ(results.size(), 2u);
    // An unknown code is no error. The result is ok with a null gauge, which lets the load go on
    // to the next block, so callers have to check the pointer as well as the status.
    EXPECT_TRUE(results[0].ok());
    EXPECT_EQ(results[0].gauge, nullptr);
    // The reference in the unknown block is well formed and channel 0 exists, but with no gauge to
    // wire the channel must not be built.
    EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
    ASSERT_EQ(list.count(), 1);
    EXPECT_TRUE(recorder(0)->records.empty());   // nothing of the unknown block leaked
}

TEST_F(GaugeListTest, ReferenceNoChannelAnswersIsSkipped)
{
    Section gauge = block(Dynamic);
    input(gauge, 40, 1);   // no channel section 40
    input(gauge, 0, 2);
    boot({page(1, {gauge, block(Order1)})}, {scalar()});
    const std::vector<GaugeLoadResult> results = loadScreen(1);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(recorder(0)->rids(), (std::vector<std::int16_t>{2}));
    EXPECT_EQ(recorder(0)->loadedCalls, 1);
}

// Each broken block stands between a good block and one that must not be loaded.
TEST_F(GaugeListTest, MalformedBlocksStopTheScreenLoadAndKeepEarlierGauges)
{
    // After a named 1039 the records are due in the order 8000, 1052, 1014. On status 16 the kind
    // tells which was due: 2 for the index, 1 for the rid, 0 for the rate. With {8000, 1014} the
    // index is taken, 1052 is due and 1014 arrives, which gives 16 and 1. Status 15 means that the
    // section ended too early and its kind is 0 too, so kind has to be read together with status.
    struct Case
    {
        const char* name;
        std::vector<std::uint16_t> after;   // records after a named 1039, 16-bit or byte values
        std::int16_t status;
        std::int16_t kind;
    } const cases[] = {
        {"rid where the index is due", {1052, 1014}, 16, 2},
        {"index missing though rid and rate follow", {1020, 8000, 1052, 1014}, 16, 2},
        {"rate where the rid is due", {8000, 1014}, 16, 1},
        {"other record where the rate is due", {8000, 1052, 1020, 1014}, 16, 0},
        {"section ends after the index", {8000}, 15, 0},
        {"section ends after the name", {}, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs each case with a code that creates a gauge and with 17, which creates none.
        // References are checked alike in both, so the status and kind must not depend on the
        // code.
        for (const std::int16_t code : {Dynamic, std::int16_t{17}}) {
            SCOPED_TRACE(code);
            Section broken = block(code);
            broken.text(1039, "ch");
            for (std::uint16_t id : c.after)
                broken.value(id, id == 1014 ? 3 : 0);
            boot({page(6, {block(Order1), broken, block(Order2)})}, {scalar()});
            const std::vector<GaugeLoadResult> results = loadScreen(6);
            // The broken block's own result is the last one; the third block gets none because the
            // load stops there.
            ASSERT_EQ(results.size(), 2u);
            EXPECT_EQ(results[1].status, c.status);
            EXPECT_EQ(results[1].kind, c.kind);
            // The good gauge stays; a broken gauge stays uncompleted; the third never comes.
            ASSERT_EQ(list.count(), code == Dynamic ? 2 : 1);
            EXPECT_EQ(recorder(0)->typeCode, Order1);
            EXPECT_EQ(recorder(0)->loadedCalls, 1);
            // With code 17 the list holds only the good gauge, so there is no second recorder to
            // look at.
            if (code == Dynamic) {
                EXPECT_EQ(recorder(1)->loadedCalls, 0);
                EXPECT_EQ(recorder(1)->inputCount(), 0);
            }
            EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
            // The gauges go first, while the firmware they were loaded under is still up. The next
            // round then boots from nothing.
            list.destroyAll();
            vzve9::FirmwareShutdown();
            gaugetest::clearRecorderKinds();
        }
    }
}

TEST_F(GaugeListTest, BlockWithoutRecordsReportsNoGaugeType)
{
    // A section with no record at all has nothing to take a type code from. Unlike an unknown code
    // this is an error, and it stops the load before the third block.
    boot({page(1, {block(Order1), Section(), block(Order2)})});
    const std::vector<GaugeLoadResult> results = loadScreen(1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].status, GaugeList::StatusNoGaugeType);
    EXPECT_EQ(results[1].gauge, nullptr);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(recorder(0)->typeCode, Order1);
}

// The update pass ticks the screen manager's gauges with the millisecond counter once the
// channel pass has pushed its values.
TEST_F(GaugeListTest, UpdatePassTicksAfterTheChannelsPushed)
{
    Section gauge = block(Ticking);
    input(gauge, 0, 2);
    boot({page(0, {gauge})}, {scalar(1), scalar()});
    // The update pass ticks the screen manager's own list and not the fixture's. That is why the
    // block is loaded by hand through a reader here.
    vzve9::GaugeList& shown = vzve9::firmwareScreenMgr()->gaugeList();
    vzve9::SetupFileReader reader;
    // The reader has to be taken through these steps in this order, and the short circuit stops at
    // the first that fails.
    ASSERT_TRUE(reader.checkHeader() && reader.openScreenSection(0) && reader.openGaugeSections());
    const GaugeLoadResult result = shown.loadGauge(reader, vzve9::firmwareOutputMgr(), 0);
    ASSERT_TRUE(result.ok());
    auto* r = dynamic_cast<RecorderGauge*>(result.gauge);
    ASSERT_NE(r, nullptr);
    vzve9::Output* channel = vzve9::firmwareOutputMgr()->findChannel(0);
    ASSERT_NE(channel, nullptr);

    ticks(7);
    channel->setValue(5.0, 6, 1);
    // Cleared after the value was set, so a value event found later proves that the push happened
    // inside update().
    gaugetest::journal().clear();
    update();
    ASSERT_EQ(r->values.size(), 1u);
    EXPECT_EQ(r->values[0].value, 5.0);
    EXPECT_EQ(r->values[0].rid, 2);
    EXPECT_EQ(r->ticks, (std::vector<std::uint32_t>{7}));
    std::vector<Event> events;
    for (const gaugetest::Entry& entry : gaugetest::journal())
        events.push_back(entry.event);
    const auto value = std::find(events.begin(), events.end(), Event::Value);
    const auto tick = std::find(events.begin(), events.end(), Event::Tick);
    ASSERT_NE(value, events.end());
    ASSERT_NE(tick, events.end());
    // Both iterators point into the same vector, so comparing them compares the order of events:
    // the gauge has the new value before its tick.
    EXPECT_LT(value, tick);
    ticks(3);
    update();
    // A tick carries the counter's reading, not the time passed: 7, then 7 + 3 = 10.
    EXPECT_EQ(r->ticks, (std::vector<std::uint32_t>{7, 10}));
}

// Adds a way to create gauges without setup blocks, for tests that care about list order and
// passes rather than loading. A failed assertion inside make() returns from make() only.
class GaugePassTest : public GaugeListTest
{
protected:
    // Creates the gauges of the codes on the screen, in this order.
    void make(std::int16_t screen, std::initializer_list<std::int16_t> codes)
    {
        for (std::int16_t code : codes)
            ASSERT_NE(list.create(code, screen), nullptr);
    }
};

TEST_F(GaugePassTest, StaticPassRunsTheOrdersFromTheFirstUpToThreeOnLayerZero)
{
    boot({});
    // Serials 0 to 5 on screen 1, 6 on screen 2.
    make(1, {Order3, Order2, Dynamic, Order1, Order2, Order3});
    make(2, {Order2});
    // Static drawing goes order by order and, within an order, in list order. From 1 that is
    // serial 3 for order 1, then 1 and 4, then 0 and 5. Starting at 2 drops serial 3. A start of 0
    // means no static pass at all, 4 lies above the highest order, and a negative start behaves
    // like 1.
    struct Case
    {
        std::int32_t firstOrder;
        std::vector<int> statics;
    } const cases[] = {
        {0, {}},
        {1, {3, 1, 4, 0, 5}},
        {2, {1, 4, 0, 5}},
        {3, {0, 5}},
        {4, {}},
        {-2, {3, 1, 4, 0, 5}},   // order 0 is never a static order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstOrder);
        gaugetest::journal().clear();
        // Layer 2 is neither the static layer nor the back buffer, so both passes have to select
        // their own layer to meet the checks below.
        vzve9::lcd_select_layer(2);
        list.drawScreen(1, c.firstOrder);
        std::uint8_t staticLayer = 0xFF, dynamicLayer = 0xFF;
        EXPECT_EQ(serialsOf(Event::DrawStatic, &staticLayer), c.statics);
        if (!c.statics.empty()) {
            EXPECT_EQ(staticLayer, 0);
        }
        // The dynamic pass: every gauge of the screen in list order, on the back buffer.
        EXPECT_EQ(serialsOf(Event::DrawDynamic, &dynamicLayer), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(dynamicLayer, BackLayer);
        // The pass does not restore the earlier selection; the back buffer stays selected when
        // drawScreen returns.
        EXPECT_EQ(vzve9::lcd_current_layer_index(), BackLayer);
    }
    // The gauge of order 0 got every dynamic pass and no static one.
    EXPECT_EQ(recorder(2)->staticDraws, 0);
    // One dynamic pass for each of the six cases, including those without a static pass.
    EXPECT_EQ(recorder(2)->dynamicDraws, 6);
    EXPECT_EQ(recorder(6)->dynamicDraws, 0);
}

TEST_F(GaugePassTest, RemoveScreenFillsEachGapWithTheLastGauge)
{
    boot({});
    // Serials: 0 (1), 1 (2), 2 (1, ticking), 3 (2, ticking), 4 (2), 5 (1, ticking), 6 (0, ticking)
    make(1, {Dynamic});
    make(2, {Dynamic});
    make(1, {Ticking});
    make(2, {Ticking, Order1});
    make(1, {Ticking});
    make(0, {Ticking});
    ASSERT_EQ(list.tickingCount(), 4);

    // Walking from the end matters: the gauge moved into a gap comes from a place already visited,
    // so no gauge of the screen is skipped.
    list.removeScreen(1);
    // From the end: 5 goes (6 moves in), 2 goes (6 moves in again), 0 goes (4 moves in).
    EXPECT_EQ(order(), (std::vector<int>{4, 1, 6, 3}));
    EXPECT_EQ(serialsOf(Event::Destroyed), (std::vector<int>{5, 2, 0}));
    ASSERT_EQ(list.tickingCount(), 2);
    // Ticking was 2, 3, 5, 6: 5 goes (6 moves in), then 2 goes (6 moves in again).
    EXPECT_EQ(dynamic_cast<RecorderGauge*>(list.tickingAt(0))->serial, 6);
    EXPECT_EQ(dynamic_cast<RecorderGauge*>(list.tickingAt(1))->serial, 3);

    // The new order is the painting order.
    gaugetest::journal().clear();
    // The list is now 4, 1, 6, 3, and serial 6 belongs to screen 0, which leaves 4, 1, 3.
    list.drawScreen(2, 0);
    EXPECT_EQ(serialsOf(Event::DrawDynamic), (std::vector<int>{4, 1, 3}));

    list.removeScreen(9);   // nothing of it
    EXPECT_EQ(list.count(), 4);
}

TEST_F(GaugePassTest, OtherScreensTickAndAreNotDrawn)
{
    boot({});
    make(0, {Ticking, Dynamic});
    make(5, {Order1, Ticking});
    // Serials 0 and 1 are on screen 0, 2 and 3 on screen 5. Drawing is tied to a screen, while
    // tickAll takes none and reaches serials 0 and 3 alike.
    list.drawScreen(5, 1);
    list.tickAll(120);
    list.tickAll(125);
    EXPECT_EQ(recorder(0)->dynamicDraws, 0);
    EXPECT_EQ(recorder(0)->ticks, (std::vector<std::uint32_t>{120, 125}));
    EXPECT_TRUE(recorder(1)->ticks.empty());
    EXPECT_EQ(recorder(2)->staticDraws, 1);
    EXPECT_EQ(recorder(3)->ticks, (std::vector<std::uint32_t>{120, 125}));
    // Ticks in list order.
    EXPECT_EQ(serialsOf(Event::Tick), (std::vector<int>{0, 3, 0, 3}));

    // The notice of a redrawn region goes to the gauges of both screens as well, whichever was
    // drawn last.
    list.regionRedrawn(0, 0, 10, 10);
    EXPECT_EQ(serialsOf(Event::Region), (std::vector<int>{0, 1, 2, 3}));
}

// The benchmark's gauges paint through the passes: static ones on layer 0, dynamic ones on the
// back buffer, the latter in the colour of the last value once one arrived.
TEST_F(GaugePassTest, RecordersFillTheirRectangleInTheirPass)
{
    // Pixels take three bytes, stored blue, green, red, and rows are stride bytes apart. The
    // result is put together as 0xRRGGBB.
    auto pixel = [](std::uint8_t layer, int x, int y) {
        const vzve9::LcdLayer& l = vzve9::lcd_layer(layer);
        const std::uint8_t* p = l.buffer + y * l.stride + x * 3;
        return static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    };
    // The rectangle starts at 10, 20 and is 4 wide and 3 high, so 13, 22 is its last pixel and 14,
    // 22 the first one outside. The 16-bit colour 0xF800 has all its red bits set and shows as
    // 0xFF0000.
    Section fixed = block(Order1);
    fixed.value(1022, 10).value(1023, 20).value(1020, 4).value(1021, 3).value(1034, 0xF800);
    Section moving = block(Dynamic);
    moving.value(1022, 100).value(1023, 200).value(1020, 2).value(1021, 2).value(1034, 0x001F);
    boot({page(1, {fixed, moving})});
    ASSERT_EQ(loadScreen(1).size(), 2u);
    list.drawScreen(1, 1);
    EXPECT_EQ(pixel(0, 10, 20), 0xFF0000u);
    EXPECT_EQ(pixel(0, 13, 22), 0xFF0000u);
    EXPECT_EQ(pixel(0, 14, 22), 0u);
    EXPECT_EQ(pixel(BackLayer, 10, 20), 0u);
    EXPECT_EQ(pixel(BackLayer, 101, 201), 0x0000FFu);
    EXPECT_EQ(pixel(BackLayer, 102, 201), 0u);
    // The value itself becomes the colour. The draw that follows starts at order 0, so only the
    // dynamic pass runs.
    recorder(1)->setValue(0x123456, 5, 1);
    list.drawScreen(1, 0);
    EXPECT_EQ(pixel(BackLayer, 100, 200), 0x123456u);
}

TEST_F(GaugeListTest, RemovingGaugesReleasesTheirChannels)
{
    Section shown = block(Dynamic);
    input(shown, 0, 1);
    input(shown, 1, 2);
    Section base = block(Dynamic);
    // Channel 1 ends up with two gauges on two screens and channel 0 with one. Removing screen 4
    // can then tell a channel that lost its last gauge from one that is still in use.
    input(base, 1, 1);
    boot({page(0, {base}), page(4, {shown})}, {scalar(), scalar()});
    ASSERT_EQ(loadScreen(0).size(), 1u);
    ASSERT_EQ(loadScreen(4).size(), 1u);
    vzve9::OutputMgr& outputs = *vzve9::firmwareOutputMgr();
    ASSERT_EQ(outputs.channelCount(), 2u);

    list.removeScreen(4);
    // Channel 0 had only the removed gauge; channel 1 keeps screen 0's.
    EXPECT_EQ(outputs.findChannel(0), nullptr);
    ASSERT_NE(outputs.findChannel(1), nullptr);
    EXPECT_EQ(outputs.findChannel(1)->gauges().size(), 1u);

    list.destroyAll();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.tickingCount(), 0);
    EXPECT_EQ(outputs.channelCount(), 0u);
    EXPECT_TRUE(gaugetest::liveRecorders().empty());
}

// Runs without a boot, since the lookup needs neither firmware nor a list. Extra kinds answer the
// same lookup with their own order, so any registered between -3 and 300 must have been freed
// before. Order 0 does not show whether a code exists: 6 and 17 both give it.
TEST(GaugeFactory, StaticOrdersFollowTheTable)
{
    // Orders of the kinds of the table; every other code, 21 included, has none.
    std::map<std::int16_t, std::uint32_t> want = {
        {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 0}, {7, 3}, {8, 3}, {9, 1}, {10, 0}, {11, 3}, {12, 2}, {13, 0},
        {14, 3}, {15, 0}, {16, 0}, {23, 3}, {26, 0}, {28, 3}, {30, 0}, {31, 3}, {32, 0}, {35, 1}, {36, 3}, {37, 0},
        {39, 3},
    };
    for (int code = -3; code <= 300; ++code) {
        const auto at = want.find(static_cast<std::int16_t>(code));
        EXPECT_EQ(vzve9::gaugeStaticOrder(static_cast<std::int16_t>(code)), at == want.end() ? 0u : at->second)
            << code;
    }
    EXPECT_EQ(vzve9::gaugeStaticOrder(0x7FFF), 0u);
    EXPECT_EQ(vzve9::gaugeStaticOrder(-0x8000), 0u);
}

TEST_F(GaugeListTest, CodeTwentyOneIsTheDataManagerOrNothing)
{
    // Before the boot there is no data manager to answer.
    EXPECT_EQ(list.create(GaugeList::DataMgrTypeCode, 0), nullptr);
    boot({});
    vzve9::DataMgr* data = vzve9::firmwareDataMgr();
    ASSERT_NE(data, nullptr);
    ASSERT_NE(list.create(Ticking, 3), nullptr);
    // The data manager is handed out whatever screen is asked for, and is neither moved to that
    // screen nor added to the list. The count of 1 below is the ticking gauge alone.
    for (std::int16_t screen : {0, 3, 7}) {
        EXPECT_EQ(list.create(GaugeList::DataMgrTypeCode, screen), data);
        EXPECT_EQ(data->screen, 0);   // it stays a gauge of screen 0
    }
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.tickingCount(), 1);
    // The data manager counts as a gauge of screen 0, yet removing that screen must not delete it,
    // because the list does not own it.
    list.removeScreen(0);
    list.removeScreen(3);
    list.destroyAll();
    EXPECT_EQ(vzve9::firmwareDataMgr(), data);
    data->setValue(3.5, 1, 0x0301);   // still alive
    EXPECT_EQ(data->loggedValues[1], 3);
}

// Random screens, kinds and removals against a plain model of the two arrays: a removal walks
// from the last entry and swaps the last entry of each array into the freed place.
TEST_F(GaugePassTest, RemovalsMatchTheSwapRemoveModel)
{
    boot({});
    // The fixed seed makes each run take the same steps, so a step number from a failure can be
    // reproduced.
    std::mt19937 random(7);
    std::vector<int> gauges, ticking;   // serials
    std::map<int, std::int16_t> screenOf;
    // Order is not kept: the last entry takes the freed place. Erasing the last entry assigns it
    // to itself and then drops it.
    auto swapErase = [](std::vector<int>& v, std::size_t at) {
        v[at] = v.back();
        v.pop_back();
    };
    for (int step = 0; step < 400; ++step) {
        const std::int16_t screen = static_cast<std::int16_t>(random() % 4);
        if (random() % 4 != 0) {
            const bool ticks = random() % 2 != 0;
            vzve9::Gauge* gauge = list.create(ticks ? Ticking : Order2, screen);
            ASSERT_NE(gauge, nullptr);
            const int serial = dynamic_cast<RecorderGauge*>(gauge)->serial;
            gauges.push_back(serial);
            screenOf[serial] = screen;
            if (ticks)
                ticking.push_back(serial);
            continue;
        }
        // Counts down so that an erase at i only brings in an entry already checked. With three
        // entries and a removal at 1, the entry from 2 moves to 1 and the walk goes on at 0.
        for (std::size_t i = gauges.size(); i-- > 0;) {
            if (screenOf[gauges[i]] != screen)
                continue;
            // The ticking array has to be handled first: erasing from gauges overwrites gauges[i],
            // and the serial to look for would be lost.
            const auto t = std::find(ticking.begin(), ticking.end(), gauges[i]);
            if (t != ticking.end())
                swapErase(ticking, static_cast<std::size_t>(t - ticking.begin()));
            swapErase(gauges, i);
        }
        list.removeScreen(screen);
        ASSERT_EQ(order(), gauges) << step;
        std::vector<int> tickingNow;
        for (std::int16_t i = 0; i < list.tickingCount(); ++i)
            tickingNow.push_back(dynamic_cast<RecorderGauge*>(list.tickingAt(i))->serial);
        ASSERT_EQ(tickingNow, ticking) << step;
    }
    // Ticks follow the ticking array, draws the gauge array.
    gaugetest::journal().clear();
    list.tickAll(9);
    EXPECT_EQ(serialsOf(Event::Tick), ticking);
    gaugetest::journal().clear();
    list.drawScreen(2, 0);
    std::vector<int> shown;
    for (int serial : gauges) {
        if (screenOf[serial] == 2)
            shown.push_back(serial);
    }
    EXPECT_EQ(serialsOf(Event::DrawDynamic), shown);
    // As many recorders are alive as the model holds, so removals neither leaked a gauge nor
    // deleted one too many.
    EXPECT_EQ(static_cast<std::size_t>(gaugetest::liveRecorders().size()), gauges.size());
}

TEST_F(GaugePassTest, DynamicPassDrawsIntoTheBackBufferOfTheFlipFlag)
{
    boot({});
    make(1, {Order1, Dynamic});
    for (int flip : {0, 1, 0}) {
        SCOPED_TRACE(flip);
        vzve9::lcd_set_flip_flag(flip);
        // Asks the display which layer is the back buffer under this flag, so the expected layer
        // need not be written down for each flag.
        ASSERT_TRUE(vzve9::lcd_select_back_buffer());
        const std::uint8_t back = vzve9::lcd_current_layer_index();
        // With flag 0 the back buffer is layer 3, so drawScreen has to select it itself and cannot
        // profit from the selection just made.
        vzve9::lcd_select_layer(1);
        // Only a start of 1 draws serial 0 statically. With 0 there is no static pass and 9 lies
        // above the orders, but the dynamic pass has to find the back buffer in all three.
        for (std::int32_t first : {0, 1, 9}) {
            gaugetest::journal().clear();
            list.drawScreen(1, first);
            std::uint8_t staticLayer = 0xFF, dynamicLayer = 0xFF;
            serialsOf(Event::DrawStatic, &staticLayer);
            EXPECT_EQ(serialsOf(Event::DrawDynamic, &dynamicLayer), (std::vector<int>{0, 1}));
            EXPECT_EQ(dynamicLayer, back);
            if (first == 1) {
                EXPECT_EQ(staticLayer, 0);
            }
            EXPECT_EQ(vzve9::lcd_current_layer_index(), back);
        }
    }
}

TEST_F(GaugePassTest, CountsStayWithinSixteenBits)
{
    boot({});
    // Fills the list and the ticking array together, so both reach 0x7FFF, the largest signed
    // 16-bit count. One more would not fit, so create() has to refuse it, ticking or not.
    for (std::size_t i = 0; i < GaugeList::MaxGauges; ++i)
        ASSERT_NE(list.create(Ticking, 1), nullptr) << i;
    EXPECT_EQ(list.count(), 0x7FFF);
    EXPECT_EQ(list.tickingCount(), 0x7FFF);
    EXPECT_EQ(list.create(Dynamic, 1), nullptr);
    EXPECT_EQ(list.create(Ticking, 2), nullptr);
    EXPECT_EQ(list.count(), 0x7FFF);
    EXPECT_EQ(list.tickingCount(), 0x7FFF);
    // Code 21 creates nothing, so a full list still answers it.
    EXPECT_EQ(list.create(GaugeList::DataMgrTypeCode, 0), vzve9::firmwareDataMgr());
    // Removing the screen makes room again; being full is not a lasting state.
    list.removeScreen(1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_NE(list.create(Dynamic, 1), nullptr);
}

TEST_F(GaugePassTest, DestroyAllDeletesInListOrderAndTheListStaysUsable)
{
    Section gauge = block(Ticking);
    input(gauge, 0, 1);
    boot({page(2, {gauge})}, {scalar()});
    // These get serials 0 to 4, and the gauge loaded afterwards gets 5, the only one wired to a
    // channel.
    make(1, {Dynamic, Ticking, Dynamic, Order1});
    make(2, {Order3});
    ASSERT_EQ(loadScreen(2).size(), 1u);
    list.removeScreen(1);   // 3 goes (5 moves in), 2 (4 in), 1 (5 in), 0 (4 in)
    ASSERT_EQ(order(), (std::vector<int>{4, 5}));
    gaugetest::journal().clear();
    list.destroyAll();
    EXPECT_EQ(serialsOf(Event::Destroyed), (std::vector<int>{4, 5}));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.tickingCount(), 0);
    EXPECT_EQ(vzve9::firmwareOutputMgr()->channelCount(), 0u);
    list.destroyAll();   // twice is nothing
    list.tickAll(3);
    list.drawScreen(2, 1);
    list.regionRedrawn(0, 0, 1, 1);
    // Still two: the second destroyAll() and the passes over the empty list deleted nothing more.
    EXPECT_EQ(serialsOf(Event::Destroyed).size(), 2u);

    // Filled again after it was emptied; its own end deletes what it holds.
    {
        GaugeList scoped;
        ASSERT_NE(scoped.create(Ticking, 2), nullptr);
        ASSERT_NE(scoped.create(Dynamic, 2), nullptr);
        ASSERT_EQ(loadScreen(2).size(), 1u);   // into the fixture's list
        // Two recorders belong to the scoped list and one to the fixture's. When the scope ends
        // its two must go and the other must survive, so the lists share no gauges.
        EXPECT_EQ(gaugetest::liveRecorders().size(), 3u);
    }
    EXPECT_EQ(gaugetest::liveRecorders().size(), 1u);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.tickingCount(), 1);
}

// Gauges of screen 0 stay wired while another screen is shown: values and ticks reach them,
// draws do not.
TEST_F(GaugePassTest, BaseScreenKeepsItsValuesUnderAnotherScreen)
{
    Section base = block(Ticking);
    input(base, 0, 3);
    Section shown = block(Order2);
    input(shown, 0, 4);
    boot({page(0, {base}), page(5, {shown})}, {scalar(1), scalar()});
    ASSERT_EQ(loadScreen(0).size(), 1u);
    ASSERT_EQ(loadScreen(5).size(), 1u);
    vzve9::Output* channel = vzve9::firmwareOutputMgr()->findChannel(0);
    ASSERT_NE(channel, nullptr);
    list.drawScreen(5, 1);
    channel->setValue(8.0, 21, 1);
    // Calculating the channel is what delivers the value, to every gauge wired to it and without
    // regard to the screen shown.
    ASSERT_TRUE(channel->calculate());
    list.tickAll(22);
    RecorderGauge* b = recorder(0);
    RecorderGauge* s = recorder(1);
    EXPECT_EQ(b->staticDraws + b->dynamicDraws, 0);
    EXPECT_EQ(s->staticDraws, 1);
    EXPECT_EQ(s->dynamicDraws, 1);
    ASSERT_EQ(b->values.size(), 1u);
    // A delivery holds the value, its time and the rid from this gauge's own reference: 3 here, 4
    // for the other gauge on the same channel.
    EXPECT_EQ(b->values[0], (gaugetest::Delivery{8.0, 21, 3}));
    ASSERT_EQ(s->values.size(), 1u);
    EXPECT_EQ(s->values[0].rid, 4);
    EXPECT_EQ(b->ticks, (std::vector<std::uint32_t>{22}));

    // Screen 5 goes; screen 0's gauge still hears the channel.
    list.removeScreen(5);
    // It is the same object and not a rebuilt one: screen 0's gauge still holds the channel, so
    // removing screen 5 must not release it.
    ASSERT_EQ(vzve9::firmwareOutputMgr()->findChannel(0), channel);
    channel->setValue(9.0, 30, 1);
    ASSERT_TRUE(channel->calculate());
    EXPECT_EQ(b->values.size(), 2u);
}

}   // namespace
