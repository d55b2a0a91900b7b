#include "logging/setup_logrecordtable.h"

#include "logging/test_logstore.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace logstore;

namespace {

using Words = std::vector<std::uint16_t>;

constexpr std::uint16_t DisplayWithEverything = 8;

std::optional<std::uint32_t> u32Of(OB5_Item item, std::uint16_t vid)
{
    return StorageItemValues(item).storedValueTP<std::uint32_t>(vid);
}

std::optional<std::uint16_t> u16Of(OB5_Item item, std::uint16_t vid)
{
    return StorageItemValues(item).storedValueTP<std::uint16_t>(vid);
}

std::optional<std::uint8_t> u8Of(OB5_Item item, std::uint16_t vid)
{
    return StorageItemValues(item).storedValueTP<std::uint8_t>(vid);
}

std::vector<std::uint8_t> imageOf(const Obsidia5::Session& session)
{
    std::vector<std::uint8_t> bytes(OB5_saveSize(session.handle(), nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    EXPECT_EQ(OB5_save(session.handle(), &location, nullptr, 0), OB5_OK);
    return bytes;
}

// The schedule cut into its ticks (each without its 0x00FF); the end mark checked.
std::vector<Words> ticksOf(const Words& schedule)
{
    std::vector<Words> ticks;
    EXPECT_FALSE(schedule.empty());
    EXPECT_EQ(schedule.back(), LogRecordTableBuilder::ScheduleEnd);
    Words tick;
    for (std::size_t i = 0; i + 1 < schedule.size(); ++i) {
        if (schedule[i] == LogRecordTableBuilder::TickEnd) {
            ticks.push_back(tick);
            tick.clear();
        } else {
            tick.push_back(schedule[i]);
        }
    }
    EXPECT_TRUE(tick.empty()) << "words after the last tick";
    return ticks;
}

class LogRecordTable : public ::testing::Test
{
protected:
    LogRecordTableBuilder builder() { return LogRecordTableBuilder(SetupItemAdaptor(store.root)); }

    LogRecordTableBuilder built(bool recordCanMessages = true)
    {
        LogRecordTableBuilder table = builder();
        table.build(recordCanMessages);
        return table;
    }

    LogStore store;
};

} // namespace

TEST_F(LogRecordTable, BasePeriodAndCycleFollowTheListedRates)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> rates;
        std::uint16_t base;
        std::size_t ticks;
    } cases[] = {
        {"nothing logged", {}, 1, 1},
        {"10 Hz and 1 Hz", {6, 9}, 100, 10},
        {"500 Hz and 200 Hz", {1, 2}, 1, 10},
        {"50 Hz and 20 Hz", {4, 5}, 10, 10},
        {"1 kHz alone", {0}, 1, 1},
        {"slow code 12 as 1 Hz", {12}, 1000, 1},
        {"5 Hz and 2 Hz", {7, 8}, 100, 10},
    };
    for (const Case& c : cases) {
        LogStore fresh;
        std::uint16_t id = 1;
        for (const std::uint8_t rate : c.rates)
            fresh.addInput(TID_A2D, id++, rate);
        LogRecordTableBuilder table((SetupItemAdaptor(fresh.root)));
        table.build(true);
        EXPECT_EQ(table.basePeriod(), c.base) << c.name;
        EXPECT_EQ(ticksOf(table.schedule()).size(), c.ticks) << c.name;
        EXPECT_EQ(u16Of(fresh.logger, VID_MILLISECS), c.base) << c.name;
    }
    LogRecordTableBuilder none = builder();
    none.build(true);
    EXPECT_EQ(none.schedule(), (Words{0x00FF, 0xFFFF}));
}

TEST_F(LogRecordTable, TenAndOneHertzTicksAreStoredLittleEndianInTheLoggerItem)
{
    store.addInput(TID_A2D, 1, 6);
    store.addInput(TID_A2D, 2, 9);
    store.addInput(TID_A2D, 3, 6);
    const LogRecordTableBuilder table = built();
    const std::vector<Words> ticks = ticksOf(table.schedule());
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks[0], (Words{0x0101, 0x0103, 0x0102}));
    for (std::size_t t = 1; t < ticks.size(); ++t)
        EXPECT_EQ(ticks[t], (Words{0x0101, 0x0103})) << "tick " << t;

    std::vector<std::uint8_t> stored;
    ASSERT_TRUE(StorageItemValues(store.logger).getDataBlob(stored));
    std::vector<std::uint8_t> expected;
    for (const std::uint16_t word : table.schedule()) {
        expected.push_back(static_cast<std::uint8_t>(word));
        expected.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(stored[0], 0x01);
    EXPECT_EQ(stored[1], 0x01);
}

TEST_F(LogRecordTable, WithoutLoggerItemTheScheduleIsComputedButNotStored)
{
    OB5_deleteItem(store.logger);
    store.addInput(TID_A2D, 1, 6);
    const LogRecordTableBuilder table = built();
    EXPECT_EQ(table.basePeriod(), 100);
    EXPECT_EQ(table.schedule().size(), 3u);
    EXPECT_TRUE(store.gaugesNamed("LOGGER").empty());
}

TEST_F(LogRecordTable, EachSourceKindGivesItsCodeInTheListOfItsRate)
{
    set<std::uint16_t>(store.display, VID_DISPLAY_TYPE, DisplayWithEverything);
    store.addInput(TID_A2D, 3, 3);
    store.addInput(TID_SPEED_SSR, 1, 3);
    const OB5_Item vivur1 = store.addInput(TID_VIVUR_CAN_SOURCE, 2, 5);
    set<std::uint8_t>(vivur1, VID_CAN_PORT, 1);
    const OB5_Item vivur0 = store.addInput(TID_VIVUR_CAN_SOURCE, 4, 5);
    set<std::uint8_t>(vivur0, VID_CAN_PORT, 0);
    store.addInput(TID_VIVUR_CAN_SOURCE, 6, 5);   // no port: skipped
    const OB5_Item gps = store.addInput(TID_UBLOX_GPS_SOURCE, 5, 9);
    set<std::uint8_t>(gps, VID_BYTE_LENGTH, 4);
    const OB5_Item device = store.addDevice();
    const OB5_Item external = addNamed(device, TID_SOURCE, "external");
    set<std::uint16_t>(external, VID_IDNUM, 7);
    set<std::uint8_t>(external, VID_ABS_RATE, 8);
    // Sources without an id, or with an id of fewer bytes, are skipped.
    set<std::uint8_t>(addNamed(store.display, TID_A2D, "no id"), VID_ABS_RATE, 3);
    const OB5_Item narrowId = addNamed(store.display, TID_A2D, "narrow id");
    set<std::uint8_t>(narrowId, VID_IDNUM, 9);
    set<std::uint8_t>(narrowId, VID_ABS_RATE, 3);
    // Ids that carry a code onto a separator would cut the display's schedule short.
    store.addInput(TID_A2D, 0xFEFF, 3);
    const OB5_Item wrapped = addNamed(device, TID_SOURCE, "wrapped");
    set<std::uint16_t>(wrapped, VID_IDNUM, 0xFBFF);
    set<std::uint8_t>(wrapped, VID_ABS_RATE, 8);

    const LogRecordTableBuilder table = built(true);
    const auto& lists = table.rateLists();
    EXPECT_EQ(lists[3], (Words{0x0103, 0x0201}));
    EXPECT_EQ(lists[5], (Words{0x0902, 0x0804}));
    EXPECT_EQ(lists[8], (Words{0x0507}));
    EXPECT_EQ(lists[9], (Words{0x2F00 + 0x400 + 5}));

    // The GPS records belong to the CAN-message scheme only.
    LogStore plain;
    set<std::uint16_t>(plain.display, VID_DISPLAY_TYPE, DisplayWithEverything);
    set<std::uint8_t>(plain.addInput(TID_UBLOX_GPS_SOURCE, 5, 9), VID_BYTE_LENGTH, 4);
    LogRecordTableBuilder withoutMessages((SetupItemAdaptor(plain.root)));
    withoutMessages.build(false);
    EXPECT_TRUE(withoutMessages.rateLists()[9].empty());

    // A display without ViVuR CAN or GPS records neither.
    LogStore other;
    set<std::uint8_t>(other.addInput(TID_VIVUR_CAN_SOURCE, 2, 5), VID_CAN_PORT, 1);
    LogRecordTableBuilder bare((SetupItemAdaptor(other.root)));
    bare.build(true);
    EXPECT_TRUE(bare.rateLists()[5].empty());
}

TEST_F(LogRecordTable, RecordSizeComesFromTheCodeAndTheRateSumsTheLists)
{
    struct Case
    {
        std::uint16_t code;
        std::uint16_t size;
    } cases[] = {
        {0x0103, 2}, {0x0902, 2}, {0x1100, 2}, {0x1300, 4}, {0x1705, 8},
        {0x1901, 2}, {0x1F00, 8}, {0x3305, 4}, {0x0F00, 2}, {0x00FF, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogRecordTableBuilder::recordSize(c.code), c.size) << std::hex << c.code;

    store.addInput(TID_A2D, 1, 3);
    EXPECT_EQ(builder().estimate(), 200);
    store.addInput(TID_SPEED_SSR, 1, 9);
    EXPECT_EQ(builder().estimate(), 202);
}

TEST_F(LogRecordTable, SignalsOfOneMessageBecomeOneRecordAtTheFasterRate)
{
    const OB5_Item bus0 = store.addDevice();
    const OB5_Item bus1 = store.addDevice();
    const OB5_Item third = store.addDevice();
    const OB5_Item first = store.addSignal(bus0, {0x100, 0, 8}, 4);    // 50 Hz
    const OB5_Item second = store.addSignal(bus0, {0x100, 8, 16}, 3);  // 100 Hz
    set<std::uint32_t>(second, VID_BYTE_MASK, 0x55);
    const OB5_Item other = store.addSignal(bus1, {0x200, 0, 16}, 6);
    const OB5_Item ignored = store.addSignal(third, {0x300, 0, 8}, 3);
    store.addChannel(first, "First");
    store.addChannel(other, "Other");

    LogRecordTableBuilder table = built(true);
    // Bytes 0 to 2, odd: byte 3 joins, so four bytes on bus 0 with index 0.
    EXPECT_EQ(table.rateLists()[3], (Words{0x1300}));
    // Two bytes on bus 1, index 1 (the index runs across both buses).
    EXPECT_EQ(table.rateLists()[6], (Words{0x1901}));
    for (const std::size_t i : {0, 1, 2, 4, 5, 7, 8, 9})
        EXPECT_TRUE(table.rateLists()[i].empty()) << i;

    EXPECT_EQ(u8Of(first, VID_LOG_INDEX), 0);
    EXPECT_EQ(u32Of(first, VID_BYTE_MASK), 0x0Fu);
    EXPECT_EQ(u8Of(first, VID_ABS_RATE), 3);
    EXPECT_FALSE(OB5_valueHandle(second, VID_BYTE_MASK)) << "only the carrier keeps a mask";
    EXPECT_FALSE(OB5_valueHandle(second, VID_LOG_INDEX));
    EXPECT_EQ(u8Of(other, VID_LOG_INDEX), 1);
    EXPECT_EQ(u32Of(other, VID_BYTE_MASK), 0x03u);
    EXPECT_FALSE(OB5_valueHandle(ignored, VID_LOG_INDEX));
    EXPECT_FALSE(OB5_valueHandle(ignored, VID_BYTE_MASK));

    const std::vector<OB5_Item> gauges = store.gaugesNamed("LOG");
    ASSERT_EQ(gauges.size(), 2u);
    EXPECT_EQ(OB5_getReference(gauges[0], 0x1300), OB5_getItem(store.display, TID_OUTPUT, 0));
    EXPECT_EQ(u8Of(gauges[1], VID_LOG_INDEX), 0x01);

    // A second build of the same copy finds everything in place.
    LogRecordTableBuilder again = built(true);
    EXPECT_EQ(again.schedule(), table.schedule());
    EXPECT_EQ(store.gaugesNamed("LOG").size(), 2u);
    EXPECT_EQ(u32Of(first, VID_BYTE_MASK), 0x0Fu);
    EXPECT_EQ(u8Of(first, VID_LOG_INDEX), 0);
}

TEST_F(LogRecordTable, MultiplexedSignalsAreOneMessagePerMultiplexorValue)
{
    const OB5_Item bus0 = store.addDevice();
    const auto multiplexed = [&](std::uint32_t value, std::uint8_t start) {
        const OB5_Item source = store.addSignal(bus0, {0x120, start, 8}, 3);
        set<std::uint32_t>(source, VID_CAN_DBC_MULTIPLEX_INDEX, value);
        set<std::uint8_t>(source, VID_CAN_MULTIPLEX_START_BIT, 0);
        set<std::uint8_t>(source, VID_CAN_MULTIPLEX_LENGTH, 8);
        return source;
    };
    multiplexed(1, 8);
    multiplexed(2, 8);
    multiplexed(1, 16);
    // Bytes 0 (the multiplexor) and 1, then 0 to 2 made even.
    EXPECT_EQ(built(true).rateLists()[3], (Words{0x1300, 0x1101}));
}

TEST_F(LogRecordTable, CanOutputsTakeRunningLogIndexes)
{
    const OB5_Item bus0 = store.addDevice();
    const OB5_Item bus1 = store.addDevice();
    const OB5_Item a = store.addCanOutput(bus0, 0x400, 3);
    const OB5_Item unrated = store.addCanOutput(bus0, 0x401, 3);
    OB5_deleteValue(unrated, VID_ABS_RATE);
    const OB5_Item b = store.addCanOutput(bus1, 0x402, 9);
    set<std::uint8_t>(unrated, VID_LOG_INDEX, 7);

    for (const bool recordCanMessages : {true, false}) {
        LogRecordTableBuilder table = built(recordCanMessages);
        EXPECT_EQ(table.rateLists()[3], (Words{0x0300})) << recordCanMessages;
        EXPECT_EQ(table.rateLists()[9], (Words{0x0301})) << recordCanMessages;
        EXPECT_EQ(u8Of(a, VID_LOG_INDEX), 0);
        EXPECT_EQ(u8Of(b, VID_LOG_INDEX), 1);
        // An output no longer logged loses its old index.
        EXPECT_FALSE(OB5_valueHandle(unrated, VID_LOG_INDEX));
    }
}

TEST_F(LogRecordTable, LogGaugesAreRemadeForEnabledChannelsOnly)
{
    const OB5_Item device = store.addDevice();
    const OB5_Item on = store.addCanOutput(device, 0x400, 3);
    const OB5_Item off = store.addCanOutput(device, 0x401, 3);
    const OB5_Item orphan = store.addCanOutput(device, 0x402, 3);
    const OB5_Item onChannel = store.addChannel(on, "On");
    set<std::uint8_t>(store.addChannel(off, "Off"), VID_ENABLED, 0);
    // Output type 2 is no channel of the source.
    set<std::uint16_t>(store.addChannel(orphan, "Not a channel"), VID_OUTPUT_TYPE, 2);
    addNamed(store.page0, TID_GAUGE, "LOG");
    const OB5_Item kept = addNamed(store.page0, TID_GAUGE, "Other");
    addNamed(store.page0, TID_GAUGE, "LOG");

    const LogRecordTableBuilder table = built(true);
    EXPECT_EQ(table.rateLists()[3], (Words{0x0300, 0x0301, 0x0302}));
    const std::vector<OB5_Item> gauges = store.gaugesNamed("LOG");
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(u16Of(gauges[0], VID_GAUGE), 10);
    EXPECT_EQ(u8Of(gauges[0], VID_LOG_INDEX), 0x00);
    EXPECT_EQ(OB5_getReference(gauges[0], 0x0300), onChannel);
    EXPECT_EQ(OB5_getItem(store.page0, TID_GAUGE, 1), kept);

    // The estimate makes and removes none.
    LogRecordTableBuilder estimate = builder();
    estimate.estimate();
    EXPECT_EQ(store.gaugesNamed("LOG").size(), 1u);
    EXPECT_FALSE(estimate.createLogGauges());
}

TEST_F(LogRecordTable, SetupWithoutDisplayNodeOrPageZeroFailsUnchanged)
{
    OB5_deleteItem(store.page0);
    store.addPage(1);
    set<std::uint8_t>(store.addDevice(), VID_ABS_RATE, 1);
    const std::vector<std::uint8_t> before = imageOf(store.session);
    try {
        builder();
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message().toUtf8(), "Could not find screen 0 in setup");
    }
    EXPECT_EQ(imageOf(store.session), before);

    OB5_deleteItem(store.display);
    try {
        builder();
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& error) {
        EXPECT_EQ(error.message().toUtf8(), "Could not find display node in setup");
    }
}

TEST_F(LogRecordTable, MoreThan256IndexesFailTheBuildButNotTheEstimate)
{
    const OB5_Item bus0 = store.addDevice();
    const OB5_Item bus1 = store.addDevice();
    for (int i = 0; i < 256; ++i)
        store.addCanOutput(i % 2 ? bus1 : bus0, 0x400 + static_cast<std::uint32_t>(i), 3);
    {
        const LogRecordTableBuilder table = built(false);
        Words codes = table.rateLists()[3];
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "codes repeat";
        EXPECT_EQ(codes.back(), 0x03FF);
    }
    store.addCanOutput(bus0, 0x7F0, 3);
    for (const bool recordCanMessages : {true, false}) {
        try {
            built(recordCanMessages);
            ADD_FAILURE() << "no exception";
        } catch (const kelm::Exception& error) {
            EXPECT_EQ(error.message().toUtf8(), "Too many logged CAN messages for the logger: 257 (at most 256)");
        }
    }
    EXPECT_EQ(builder().estimate(), 257 * 2 * 100);

    LogStore messages;
    const OB5_Item device = messages.addDevice();
    for (std::uint32_t id = 0; id < 257; ++id)
        messages.addSignal(device, {0x100 + id, 0, 16}, 9);
    LogRecordTableBuilder table((SetupItemAdaptor(messages.root)));
    EXPECT_THROW(table.build(true), kelm::Exception);
    LogRecordTableBuilder estimate((SetupItemAdaptor(messages.root)));
    EXPECT_EQ(estimate.estimate(), 257 * 2);
}

TEST_F(LogRecordTable, EstimateCollectsInTheLoggerOrderAndDropsOldMasks)
{
    const OB5_Item device = store.addDevice();
    const OB5_Item signal = store.addSignal(device, {0x100, 0, 16}, 3);
    set<std::uint32_t>(signal, VID_BYTE_MASK, 0xFF);
    const OB5_Item output = store.addCanOutput(device, 0x500, 6);
    store.addInput(TID_A2D, 1, 9);
    LogRecordTableBuilder table = builder();
    // A 2-byte message at 100 Hz, a CAN output at 10 Hz, an analogue input at 1 Hz.
    EXPECT_EQ(table.estimate(), 200 + 20 + 2);
    EXPECT_TRUE(table.schedule().empty());
    EXPECT_FALSE(OB5_valueHandle(signal, VID_BYTE_MASK));
    EXPECT_EQ(u8Of(output, VID_LOG_INDEX), 0);
    std::vector<std::uint8_t> block;
    EXPECT_FALSE(StorageItemValues(store.logger).getDataBlob(block));
}

TEST(CanMessageList, SameMessageNeedsEqualIdPidAndMultiplexing)
{
    const auto frame = [](std::uint32_t id, bool pid, std::uint8_t pidValue, bool mux, std::uint32_t muxValue) {
        CanFrameLayout layout;
        layout.canIdWord = id;
        layout.hasObdiiPid = pid;
        layout.obdiiPid = pidValue;
        layout.multiplexed = mux;
        layout.multiplexValue = muxValue;
        layout.multiplexorLength = mux ? 8 : 0;
        layout.signals.push_back({});
        return layout;
    };
    CanMessageList list;
    list.merge({frame(0x100, false, 0, false, 0), {}, false});
    list.merge({frame(0x101, true, 0x0C, false, 0), {}, false});
    list.merge({frame(0x102, false, 0, true, 3), {}, false});
    struct Case
    {
        const char* name;
        CanFrameLayout wanted;
        std::size_t found;
    } cases[] = {
        {"same id", frame(0x100, false, 0, false, 0), 0},
        {"other id", frame(0x103, false, 0, false, 0), CanMessageList::NotFound},
        {"PID where none is listed", frame(0x100, true, 0, false, 0), CanMessageList::NotFound},
        {"same PID", frame(0x101, true, 0x0C, false, 0), 1},
        {"other PID", frame(0x101, true, 0x0D, false, 0), CanMessageList::NotFound},
        {"same multiplexor value", frame(0x102, false, 0, true, 3), 2},
        {"other multiplexor value", frame(0x102, false, 0, true, 4), CanMessageList::NotFound},
        {"plain record of a multiplexed message", frame(0x102, false, 0, false, 0), 2},
        {"multiplexed record of a plain message", frame(0x100, false, 0, true, 3), CanMessageList::NotFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.findSameMessage(c.wanted), c.found) << c.name;

    CanFrameLayout slower = frame(0x100, false, 0, false, 0);
    slower.rate = 9;
    list.merge({slower, {}, false});
    ASSERT_EQ(list.messages().size(), 3u);
    EXPECT_EQ(list.messages()[0].frame.signals.size(), 2u);
    EXPECT_EQ(list.messages()[0].frame.rate, 1) << "the lower rate code stays";
}

// The logger tab runs the estimate on the live setup inside its own undo step: what differs is
// written there (the old masks go, the CAN outputs get their indexes), and an estimate that
// finds everything in place records nothing.
TEST(LogRecordTableOnASetup, EstimateRecordsOnlyWhatDiffers)
{
    kelm::CommandHistory history;
    const std::shared_ptr<SetupModel> model = setuptest::modelOverStore(
        [](OB5_Item root, OB5_Item display) {
            set<std::uint16_t>(setuptest::addChild(display, TID_SCREEN_PAGES), VID_IDNUM, 0);
            const OB5_Item device = setuptest::addChild(root, EQUIP_EXTERNAL);
            const OB5_Item output = addNamed(device, TID_SOURCE, "output");
            StorageItemValues values(output);
            setCanTransmitIdentifier(values, 0x400);
            set<std::uint8_t>(output, VID_ABS_RATE, 3);
            const OB5_Item masked = addNamed(device, TID_SOURCE, "masked");
            set<std::uint8_t>(masked, VID_ABS_RATE, 3);
            set<std::uint32_t>(masked, VID_BYTE_MASK, 0xFF);
        },
        history);
    const SetupItemAdaptor root(model->rootItem());
    const auto estimate = [&] {
        const kelm::SetupUndoScope scope(*model, kelm::String(L"Build record table"));
        return LogRecordTableBuilder(root).estimate();
    };
    EXPECT_EQ(estimate(), 200);
    ASSERT_TRUE(history.canUndo());
    const std::uint32_t position = history.undoPosition();
    EXPECT_EQ(estimate(), 200);
    EXPECT_EQ(history.undoPosition(), position) << "nothing differed";

    history.undo();
    const OB5_Item device = OB5_getItem(model->storageRoot(), EQUIP_EXTERNAL, 0);
    EXPECT_EQ(u32Of(OB5_getItem(device, TID_SOURCE, 1), VID_BYTE_MASK), 0xFFu);
    EXPECT_FALSE(u8Of(OB5_getItem(device, TID_SOURCE, 0), VID_LOG_INDEX));
    model->setUndoHandler(nullptr);
}
