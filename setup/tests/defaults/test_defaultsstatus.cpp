/*
 * Checks the CAN connections, status flags, lap, trip, logger, GPS, audio and screen selector
 * items that the defaults pass puts into a setup, and the gauges it keeps on page 0. Most tests
 * fill in the display, run createSetup, or storedSetup and then ensureSetup, and look the results
 * up by type and name. A second ensureSetup after an edit shows which values are put back and
 * which stay as the user left them. Two tests go beneath the pass: one calls writeCanIdentifier on
 * a bare item, the other checkSecondCanConnection on a session of its own. Connections belong to
 * the setup but their bus items to the root, so both places are counted.
 */
#include "defaults/test_defaultsfixture.h"

#include "sensors/setup_canidentifier.h"

#include <gmock/gmock.h>

#include <optional>
#include <utility>

using namespace defaultstest;
using testing::ElementsAre;

namespace {

// Bus items are children of the root, next to the setup, and go with the setup's connections by
// position.
constexpr std::uint16_t CanBus = SetupDefaultsBuilder::CanBusTypeId;

std::uint8_t connectionKind(OB5_Item connection)
{
    // The result of the read is not looked at, so the starting 0 is what a caller gets when
    // nothing is written; 0 is not among the kinds the pass keeps.
    std::uint8_t kind = 0;
    Obsidia5::getValueExact(connection, VID_CONNECTION, &kind, 1);
    return kind;
}

// The input and output of each pair of a function item, in order.
std::vector<std::pair<std::uint16_t, double>> functionPairs(OB5_Item function)
{
    std::vector<std::pair<std::uint16_t, double>> pairs;
    // Pairs are gathered by index, since the tests compare entries by their position in the table.
    for (std::int32_t i = 0; i < OB5_getItemCount(function, TID_FT_IOPAIR); ++i) {
        const OB5_Item pair = OB5_getItem(function, TID_FT_IOPAIR, i);
        pairs.emplace_back(number<std::uint16_t>(pair, VID_FTI_WORD), number<double>(pair, VID_FTO_DOUBLE));
    }
    return pairs;
}

// One row of a text table. The defaulted comparison lets a test check text, priority and mask
// together in one expectation.
struct TextRow
{
    std::string text;
    std::uint16_t priority;
    std::uint32_t mask;
    bool operator==(const TextRow&) const = default;
};

std::vector<TextRow> textRows(OB5_Item table)
{
    std::vector<TextRow> rows;
    // The rows of a text table are its TID_GROUP children, taken in stored order.
    for (std::int32_t i = 0; i < OB5_getItemCount(table, TID_GROUP); ++i) {
        const OB5_Item row = OB5_getItem(table, TID_GROUP, i);
        rows.push_back({Obsidia5::getUtf8(row, VID_VARSTR), number<std::uint16_t>(row, VID_PRIORITY),
                        number<std::uint32_t>(row, VID_LONG_BITMASK)});
    }
    return rows;
}

} // namespace

TEST(CanIdentifier, StandardAndExtendedForms)
{
    // Bit 29 of the identifier chooses the extended form; otherwise it is standard. The standard
    // value is shifted left by 5 and kept in 16 bits: 0x410 gives 0x8200. The extended value is
    // shifted left by 3 and kept in 32 bits: 0x20000123 gives 0x918. In 0x40000800 bit 29 is
    // clear, so it counts as standard, and its set bits all leave the 16 bits, which gives 0.
    struct Case
    {
        std::int32_t identifier;
        // An empty optional demands that the value is absent, while 0x0000 demands a stored zero;
        // identifier 0 needs this distinction.
        std::optional<std::uint16_t> standard;
        std::optional<std::uint32_t> extended;
    } cases[] = {
        {0x410, 0x8200, std::nullopt},
        {0x7FF, 0xFFE0, std::nullopt},
        {0x20000123, std::nullopt, 0x918},
        // Beyond 29 bits the stored width cuts the product.
        {0x3FFFFFFF, std::nullopt, 0xFFFFFFF8},
        {0x40000800, 0x0000, std::nullopt},
        // A negative identifier has bit 29 set.
        {-1, std::nullopt, 0xFFFFFFF8},
        {0, 0x0000, std::nullopt},
    };
    Obsidia5::Session session;
    const OB5_Item item = addChild(OB5_getRoot(session.handle()), TID_SOURCE);
    // Each case starts from the other form, which must go.
    setNumber(item, VID_CAN_OUTPUT, std::uint16_t{1});
    setNumber(item, VID_EXT_CAN_OUTPUT, std::uint32_t{1});
    for (const Case& c : cases) {
        // The same item goes through all the cases, so the change from 0x7FF to 0x20000123 also
        // checks that the standard value is removed, and 0x40000800 that the extended one is.
        writeCanIdentifier(item, c.identifier);
        if (c.standard)
            EXPECT_EQ(number<std::uint16_t>(item, VID_CAN_OUTPUT), *c.standard) << c.identifier;
        else
            EXPECT_EQ(OB5_valueHandle(item, VID_CAN_OUTPUT), nullptr) << c.identifier;
        if (c.extended)
            EXPECT_EQ(number<std::uint32_t>(item, VID_EXT_CAN_OUTPUT), *c.extended) << c.identifier;
        else
            EXPECT_EQ(OB5_valueHandle(item, VID_EXT_CAN_OUTPUT), nullptr) << c.identifier;
    }
}

TEST_F(DefaultsTest, SecondCanConnectionIsAddedToAStoredSetup)
{
    display.nCAN = 2;
    const OB5_Item stored = storedSetup();
    setNumber(addChild(stored, TID_CONNECTION), VID_CONNECTION, std::uint8_t{2});
    // One connection and one bus item are stored for a display with two buses, so the pass has to
    // add one of each and keep the two counts equal.
    addChild(root(), CanBus);
    ensureSetup();

    ASSERT_EQ(OB5_getItemCount(setup(), TID_CONNECTION), 2);
    EXPECT_EQ(connectionKind(OB5_getItem(setup(), TID_CONNECTION, 1)), 2);
    EXPECT_EQ(OB5_getItemCount(root(), CanBus), 2);
}

TEST_F(DefaultsTest, InvalidSecondCanConnectionIsReplaced)
{
    // Kinds 1, 2, 4, 6, 7 and 8 are kept; 3, 9 and an absent kind are replaced. The replacement
    // depends on the display type: kind 2 on type 25, kind 4 with the load value on type 8. The
    // last case shows that a kept connection on type 8 is not given the load value.
    struct Case
    {
        std::uint16_t displayType;
        std::uint8_t storedKind;
        // Equal stored and expected kinds also mean that the item itself must survive. A new case
        // in which a replacement has the number it replaces would break that comparison further
        // down.
        std::uint8_t expectedKind;
        bool loadEnabled;
    } cases[] = {
        {25, 3, 2, false}, {8, 3, 4, true}, {25, 0, 2, false}, {25, 9, 2, false},
        {25, 1, 1, false}, {25, 2, 2, false}, {25, 4, 4, false}, {25, 6, 6, false},
        {25, 7, 7, false}, {25, 8, 8, false}, {8, 6, 6, false},
    };
    for (const Case& c : cases) {
        // A session and a definition of its own for each case keep the other steps of the pass out
        // of the result.
        Obsidia5::Session store;
        const OB5_Item storeRoot = OB5_getRoot(store.handle());
        const OB5_Item stored = addChild(storeRoot, SetupTypeId);
        setNumber(addChild(stored, TID_CONNECTION), VID_CONNECTION, std::uint8_t{2});
        const OB5_Item second = addChild(stored, TID_CONNECTION);
        // Kind 0 stands for a connection stored without the value, not for a stored zero.
        if (c.storedKind != 0)
            setNumber(second, VID_CONNECTION, c.storedKind);
        // Two bus items match the two connections, so a replacement that removed a bus item
        // without adding one, or the reverse, would show in the count.
        addChild(storeRoot, CanBus);
        addChild(storeRoot, CanBus);

        DisplayDefinition definition;
        definition.setDisplayType(c.displayType);
        definition.nCAN = 2;
        SetupDefaultsBuilder(store, SetupTypeId, definition).checkSecondCanConnection();

        const std::string label = "type " + std::to_string(c.displayType) + " kind " + std::to_string(c.storedKind);
        ASSERT_EQ(OB5_getItemCount(stored, TID_CONNECTION), 2) << label;
        const OB5_Item now = OB5_getItem(stored, TID_CONNECTION, 1);
        EXPECT_EQ(connectionKind(now), c.expectedKind) << label;
        // A kept connection is the same item; the bus items stay two either way.
        EXPECT_EQ(now == second, c.storedKind == c.expectedKind) << label;
        EXPECT_EQ(OB5_getItemCount(storeRoot, CanBus), 2) << label;
        EXPECT_EQ(OB5_valueHandle(now, VID_CAN_LOAD_ENABLED) != nullptr, c.loadEnabled) << label;
    }
}

TEST_F(DefaultsTest, CanConnectionsFollowTheBusCount)
{
    display.nCAN = 0;
    createSetup();
    EXPECT_EQ(OB5_getItemCount(setup(), TID_CONNECTION), 0);
    EXPECT_EQ(output("CAN 1 status"), nullptr);

    // The same setup is used again with one bus more, which checks that the pass adds what a
    // changed display calls for and not just what a new setup needs.
    display.nCAN = 1;
    ensureSetup();
    ASSERT_EQ(OB5_getItemCount(setup(), TID_CONNECTION), 1);
    EXPECT_EQ(connectionKind(OB5_getItem(setup(), TID_CONNECTION, 0)), 2);
    EXPECT_EQ(OB5_getItemCount(root(), CanBus), 1);
    // The status outputs follow the bus count too: one bus gives "CAN 1 status" and nothing for a
    // second.
    EXPECT_EQ(output("CAN 2 status"), nullptr);
}

TEST_F(DefaultsTest, InterfaceStatusFlags)
{
    display.nCAN = 2;
    display.hasLogging = true;
    display.hasEthernetStatusFlag = true;
    display.hasUsbState = true;
    display.hasSDCardState = true;
    createSetup();
    // The numbers are not row positions: they go from 1 to 3, so they must be written out and
    // can't be counted up in the loop.
    const std::pair<const char*, std::uint16_t> rows[] = {
        {"CAN 1 status", 0}, {"CAN 2 status", 1}, {"Log Status", 3},
        {"Ethernet Status", 4}, {"USB Status", 5}, {"SD Card Status", 6},
    };
    for (const auto& [name, bit] : rows) {
        // The flags item and its output share one name and are told apart by their type alone.
        const OB5_Item flags = named(TID_FLAGS, name);
        ASSERT_NE(flags, nullptr) << name;
        EXPECT_EQ(number<std::uint16_t>(flags, VID_STATUS_FLAGS), bit) << name;
        EXPECT_EQ(number<std::uint16_t>(output(name), VID_OUTPUT_TYPE), 2) << name;
        EXPECT_EQ(OB5_getReference(output(name), 65), flags) << name;
    }
    // An exact count, so a flag item beyond the six rows fails the test even though no row looks
    // for it.
    EXPECT_EQ(OB5_getItemCount(setup(), TID_FLAGS), 6);

    // An edited bit and a removed conversion come back.
    setNumber(named(TID_FLAGS, "USB Status"), VID_STATUS_FLAGS, std::uint16_t{9});
    OB5_deleteItem(referenceRecord(output("Log Status"), 65));
    ensureSetup();
    EXPECT_EQ(number<std::uint16_t>(named(TID_FLAGS, "USB Status"), VID_STATUS_FLAGS), 5);
    EXPECT_EQ(OB5_getReference(output("Log Status"), 65), named(TID_FLAGS, "Log Status"));
}

TEST_F(DefaultsTest, LapTimingOutputs)
{
    struct Row
    {
        const char* name;
        std::uint8_t lapType;
        std::uint8_t isTime;
    };
    // A lap type is shared by a time and a number channel, and VID_BOOL tells them apart: type 0
    // with 1 is "Last Lap Time", with 0 "Last Lap Num". The two delta channels, types 4 and 5,
    // exist as times only.
    const Row rows[] = {
        {"Last Lap Time", 0, 1},          {"Last Lap Num", 0, 0},        {"Fastest Lap Time", 1, 1},
        {"Fastest Lap Num", 1, 0},        {"Current Lap Time", 2, 1},    {"Current Lap Num", 2, 0},
        {"Fastest Lap Time Delta", 4, 1}, {"Last Lap Time Delta", 5, 1}, {"Split Lap Time", 3, 1},
        {"Split Lap Num", 3, 0},
    };
    for (const std::uint16_t type : {25, 3}) {
        // A new session for each display type, or the outputs made for one type would still be
        // there when the next is checked.
        session = Obsidia5::Session();
        display.displayTypeId = type;
        display.hasLapTime = true;
        createSetup();
        const OB5_Item lapTimer = named(TID_LAP_TIME_SSR, "LAPTIME_SSR");
        ASSERT_NE(lapTimer, nullptr);
        for (const Row& row : rows) {
            const bool split = std::string(row.name).starts_with("Split");
            const OB5_Item channel = output(row.name);
            // Of the two display types tried, 3 has the split channels; on 25 they must be absent,
            // not merely unlinked.
            if (split && type != 3) {
                EXPECT_EQ(channel, nullptr) << row.name;
                continue;
            }
            ASSERT_NE(channel, nullptr) << row.name;
            EXPECT_EQ(number<std::uint8_t>(channel, VID_LT_TYPE), row.lapType) << row.name;
            EXPECT_EQ(number<std::uint8_t>(channel, VID_BOOL), row.isTime) << row.name;
            EXPECT_EQ(OB5_getReference(channel, 65), lapTimer) << row.name;
        }
    }

    // A conversion the user chose stays; an edited type is put back.
    const OB5_Item other = addNamed(setup(), TID_SCALAR, "Mine");
    OB5_createReference(output("Last Lap Num"), 65, VID_NAME, other);
    // This works on the session of the loop's last round, display type 3. The two edits of one
    // channel are treated differently: the type returns to 0, the conversion is kept.
    setNumber(output("Last Lap Num"), VID_LT_TYPE, std::uint8_t{7});
    ensureSetup();
    EXPECT_EQ(OB5_getReference(output("Last Lap Num"), 65), other);
    EXPECT_EQ(number<std::uint8_t>(output("Last Lap Num"), VID_LT_TYPE), 0);
}

TEST_F(DefaultsTest, NoTripComputerWithoutCoDriver)
{
    createSetup();
    // The thermocouple program is a TID_MATHS item as well, so the zero for that type also relies
    // on a display without the thermocouple and internal temperature pair.
    for (const std::uint16_t typeId : {TID_PX_TIMER_SSR, TID_TIME_OF_DAY, TID_FREEZE, TID_PX11_DISTANCE,
                                       TID_DIST_COUNTDOWN, TID_USER_MODIFIER, TID_STOPWATCH, TID_FUEL, TID_MATHS})
        EXPECT_EQ(OB5_getItemCount(setup(), typeId), 0) << typeId;
    EXPECT_EQ(output("TotalTrip"), nullptr);
}

TEST_F(DefaultsTest, TripComputer)
{
    display.hasCoDriver = true;
    // The type is taken out so that the fuel rows can be checked without their conversion item;
    // their outputs must be made all the same.
    display.supportedTypeIds.erase(TID_FUEL);
    createSetup();

    const OB5_Item distance = named(TID_MATHS, "DistCvtSSR");
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(number<std::uint8_t>(distance, VID_PREDEFINED), 1);
    EXPECT_EQ(Obsidia5::getUtf8(distance, VID_MATH_FUNCTION_SRC), "$1 * $2");
    ASSERT_EQ(OB5_getItemCount(distance, TID_GROUP), 3);
    // The three tokens follow the source text "$1 * $2": operator 3 sits between two tokens with
    // operator 0.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(number<std::uint16_t>(OB5_getItem(distance, TID_GROUP, i), VID_OPERATOR), i == 1 ? 3 : 0);

    const OB5_Item totalTrip = output("TotalTrip");
    EXPECT_EQ(OB5_getReference(totalTrip, 65), distance);
    // References 1 and 2 supply $1 and $2, so the trip is its raw distance times the calibration
    // factor. At the starting factor of 1.0 the two are equal; at 1.25 a raw 100 would read 125.
    EXPECT_EQ(OB5_getReference(totalTrip, 1), output("TotalTripRaw"));
    EXPECT_EQ(OB5_getReference(totalTrip, 2), output("CalibFactor"));
    EXPECT_EQ(OB5_getReference(output("TotalTripRaw"), 65), named(TID_PX11_DISTANCE, "DistTripSSR"));
    EXPECT_EQ(OB5_getReference(output("CountdownLap"), 1), output("RawFzCDTrip"));
    EXPECT_EQ(OB5_getReference(output("CalibFactor"), 65), named(TID_USER_MODIFIER, "CalibFactorSSR"));
    EXPECT_EQ(number<double>(output("CalibFactor"), VID_MULTIPLIER), 1.0);
    // Without the fuel item the fuel channels have no conversion, the lap copy still its source.
    EXPECT_EQ(OB5_getItemCount(setup(), TID_FUEL), 0);
    // The reference record itself must be absent, not just lead nowhere.
    EXPECT_EQ(referenceRecord(output("FuelTotal"), 65), nullptr);
    EXPECT_EQ(OB5_getReference(output("FuelTotalLap"), 1), output("FuelTotal"));

    // Channel gauges on page 0 for the rows that have one.
    const std::vector<std::string> gauges = childNames(page(0), TID_GAUGE);
    for (const char* name : {"TimeLap", "TotalTrip", "IntervalTrip", "CountdownTrip", "TotalTripLap", "IntvlTripLap",
                             "CountdownLap", "StopwatchLap", "FuelTotalLap", "FuelIntvlLap", "CDTimer"})
        EXPECT_EQ(countNamed(page(0), TID_GAUGE, name), 1) << name;
    for (const char* name : {"Time", "CalibFactor", "TotalTripRaw", "RawFzTotalTrip", "Stopwatch", "FuelTotal"})
        EXPECT_EQ(countNamed(page(0), TID_GAUGE, name), 0) << name;

    // References are set only when an output is made: an edited one stays.
    OB5_createReference(output("TotalTrip"), 2, VID_NAME, output("Time"));
    ensureSetup();
    EXPECT_EQ(OB5_getReference(output("TotalTrip"), 2), output("Time"));
    // A second pass has to find the gauge it made before and must not add another under the same
    // name.
    EXPECT_EQ(countNamed(page(0), TID_GAUGE, "TotalTrip"), 1);
}

TEST_F(DefaultsTest, LoggerStatusOutputs)
{
    display.hasLogging = true;
    createSetup();
    const OB5_Item x1 = named(TID_SCALAR, "x1 scalar");
    // The pairs are written out because the source name can't be derived from the output's: "Log
    // Mem Total (kB)" reads from "Log Mem Total_SRC", without the unit.
    const std::pair<const char*, const char*> rows[] = {
        {"Log Status Raw", "Log Status Raw_SRC"},
        {"Log Mem Total (kB)", "Log Mem Total_SRC"},
        {"Log Mem Free (kB)", "Log Mem Free_SRC"},
        {"Log Mem Percent Free", "Log Mem Percent Free_SRC"},
    };
    std::uint16_t row = 0;
    for (const auto& [name, sourceName] : rows) {
        const OB5_Item source = named(TID_WN95_LOG_INFO, sourceName);
        ASSERT_NE(source, nullptr) << sourceName;
        // The source's number is its row, 0 to 3. The expectation evaluates its arguments once, so
        // the counter moves on by one for each row.
        EXPECT_EQ(number<std::uint16_t>(source, VID_IDNUM), row++) << sourceName;
        EXPECT_EQ(OB5_getReference(output(name), 1), source) << name;
        EXPECT_EQ(OB5_getReference(output(name), 65), x1) << name;
    }
}

TEST_F(DefaultsTest, LoggerStatusKeepsOlderNamesAndLoneSources)
{
    display.hasLogging = true;
    const OB5_Item stored = storedSetup();
    // An output under the name without the unit counts as this row's output, so neither the longer
    // name nor its source may appear beside it.
    addNamed(stored, TID_OUTPUT, "Log Mem Total");
    // A source whose output the user deleted.
    addNamed(stored, TID_WN95_LOG_INFO, "Log Mem Free_SRC");
    ensureSetup();

    EXPECT_EQ(output("Log Mem Total (kB)"), nullptr);
    EXPECT_EQ(named(TID_WN95_LOG_INFO, "Log Mem Total_SRC"), nullptr);
    EXPECT_EQ(output("Log Mem Free (kB)"), nullptr);
    // The lone source is taken as a sign that the output was deleted on purpose: the output stays
    // away and the source is not made twice.
    EXPECT_EQ(countNamed(setup(), TID_WN95_LOG_INFO, "Log Mem Free_SRC"), 1);
    // Rows are decided one by one, so the two that are untouched are still made in full.
    EXPECT_NE(output("Log Status Raw"), nullptr);
    EXPECT_NE(output("Log Mem Percent Free"), nullptr);
}

TEST_F(DefaultsTest, ScreenSelectorTables)
{
    struct Case
    {
        std::uint16_t displayType;
        std::size_t pairs;
        // The two pairs at either end stand for the whole table. For type 25 the inputs from 0 to
        // 359 share the output 0, and those at 3165 and 4095 share -1.
        std::pair<std::uint16_t, double> first, second, beforeLast, last;
    } cases[] = {
        {25, 34, {0, 0}, {359, 0}, {3165, -1}, {4095, -1}},
        {3, 24, {0, 0}, {234, 0}, {4095, 11}, {4096, 11}},
    };
    for (const Case& c : cases) {
        session = Obsidia5::Session();
        display.displayTypeId = c.displayType;
        display.analogues = {1};
        display.hasPageSelectA2D = true;
        createSetup();
        const OB5_Item function = named(TID_FUNCTION, "ScreenSel ssr");
        const auto pairs = functionPairs(function);
        // The size is asserted first because the checks below index from the end and would read
        // outside a shorter table.
        ASSERT_EQ(pairs.size(), c.pairs) << c.displayType;
        EXPECT_EQ(pairs[0], c.first);
        EXPECT_EQ(pairs[1], c.second);
        EXPECT_EQ(pairs[c.pairs - 2], c.beforeLast);
        EXPECT_EQ(pairs[c.pairs - 1], c.last);
        EXPECT_EQ(number<std::uint8_t>(function, VID_HIDDEN), 0);

        // The chain under test runs from this input through the selector, with the table as its
        // conversion, to "EVENT MGR".
        const OB5_Item input = named(TID_A2D, "Screen A/D");
        EXPECT_EQ(number<std::uint16_t>(input, VID_IDNUM), 0);
        const OB5_Item selector = output("Screen selector");
        EXPECT_EQ(OB5_getReference(selector, 1), input);
        EXPECT_EQ(OB5_getReference(selector, 65), function);
        EXPECT_EQ(OB5_getReference(output("EVENT MGR"), 1), selector);
    }
}

TEST_F(DefaultsTest, ScreenSelectorIsRelinkedOnlyWhenRecreated)
{
    display.analogues = {1};
    display.hasPageSelectA2D = true;
    createSetup();
    // A table the user edited and a source the user chose stay.
    const OB5_Item function = named(TID_FUNCTION, "ScreenSel ssr");
    OB5_deleteItem(OB5_getItem(function, TID_FT_IOPAIR, 0));
    const OB5_Item mine = addNamed(setup(), TID_A2D, "Mine");
    OB5_createReference(output("Screen selector"), 1, VID_NAME, mine);
    ensureSetup();
    // 33 is the table of 34 pairs less the deleted one: the pass does not fill a table that
    // already exists.
    EXPECT_EQ(OB5_getItemCount(function, TID_FT_IOPAIR), 33);
    EXPECT_EQ(OB5_getReference(output("Screen selector"), 1), mine);

    // A deleted selector comes back linked, and the event manager follows it.
    OB5_deleteItem(output("Screen selector"));
    // The event manager is first led away to another source, so the last check can pass only if
    // the pass points it at the new selector.
    OB5_createReference(output("EVENT MGR"), 1, VID_NAME, mine);
    ensureSetup();
    EXPECT_EQ(OB5_getReference(output("Screen selector"), 1), named(TID_A2D, "Screen A/D"));
    EXPECT_EQ(OB5_getReference(output("EVENT MGR"), 1), output("Screen selector"));
}

TEST_F(DefaultsTest, GpsChannels)
{
    display.hasUbloxGPS = true;
    createSetup();

    const OB5_Item status = named(TID_BIT_STRING, "GPSi_Status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(number<std::uint8_t>(status, VID_PREDEFINED), 1);
    const std::vector<TextRow> rows = textRows(status);
    // Ten rows whose priority falls as the mask rises: in the rows checked the two add up to 10,
    // as in priority 6 with mask 4. The size is asserted before rows 4 and 9 are read.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], (TextRow{"GPSi: NOT PRESENT", 10, 0}));
    EXPECT_EQ(rows[4], (TextRow{"GPSi: Discovering", 6, 4}));
    EXPECT_EQ(rows[9], (TextRow{"GPSi: OK", 1, 9}));

    struct Field
    {
        const char* field;
        const char* units;
        const char* conversion;
        std::uint8_t byteLength;
        std::uint8_t dataType;
    };
    // The order is part of what is checked, since a row's position is the number its source must
    // carry, 0 to 19. A row put in the middle would change the expected number of those after it.
    // Data type 0 is used by latitude, longitude and altitude, the fields whose scalars are signed
    // in the table further down.
    const Field fields[] = {
        {"Status", nullptr, "GPSi_Status", 2, 1},
        {"Latitude", "angle:deg", "GPSi_LongLat", 4, 0},
        {"Longitude", "angle:deg", "GPSi_LongLat", 4, 0},
        {"Speed", "speed:mph", "x0.01", 2, 1},
        {"Altitude", "distance:ft", "GPSi_Altitude", 2, 0},
        {"Course", "angle:deg", "x0.01", 2, 1},
        {"SatelliteCount", nullptr, "x1 scalar", 2, 1},
        {"Valid", nullptr, "x1 scalar", 2, 1},
        {"YearUTC", nullptr, "x1 scalar", 2, 1},
        {"MonthUTC", nullptr, "x1 scalar", 2, 1},
        {"DayUTC", nullptr, "x1 scalar", 2, 1},
        {"HoursUTC", nullptr, "x1 scalar", 2, 1},
        {"MinutesUTC", nullptr, "x1 scalar", 2, 1},
        {"SecondsUTC", nullptr, "x1 scalar", 2, 1},
        {"hAcc", "distance:ft", "GPSi_Accuracy", 4, 1},
        {"vAcc", "distance:ft", "GPSi_Accuracy", 4, 1},
        {"CNoAverage", nullptr, "GPSi_DBHZ", 2, 1},
        {"CNoMax", nullptr, "GPSi_DBHZ", 2, 1},
        {"NumHighCNo", nullptr, "x1 scalar", 2, 1},
        {"SatellitesInUse", nullptr, "x1 scalar", 2, 1},
    };
    std::uint16_t index = 0;
    for (const Field& f : fields) {
        const std::string name = std::string("GPSi_") + f.field;
        const OB5_Item raw = named(TID_UBLOX_GPS_SOURCE, name + "_Raw");
        ASSERT_NE(raw, nullptr) << name;
        EXPECT_EQ(number<std::uint16_t>(raw, VID_IDNUM), index) << name;
        EXPECT_EQ(number<std::uint8_t>(raw, VID_BYTE_LENGTH), f.byteLength) << name;
        EXPECT_EQ(number<std::uint8_t>(raw, VID_CAN_DBC_DATA_TYPE), f.dataType) << name;
        EXPECT_EQ(number<std::uint8_t>(raw, VID_LITTLE_ENDIAN), 1) << name;
        const OB5_Item channel = output(name);
        ASSERT_NE(channel, nullptr) << name;
        // The first row, the status, is shown through a text table and has output type 2; the
        // measured values have type 1.
        EXPECT_EQ(number<std::uint16_t>(channel, VID_OUTPUT_TYPE), index == 0 ? 2 : 1) << name;
        if (f.units)
            EXPECT_EQ(Obsidia5::getUtf8(channel, VID_UNITS), f.units) << name;
        else
            EXPECT_EQ(OB5_valueHandle(channel, VID_UNITS), nullptr) << name;
        EXPECT_EQ(OB5_getReference(channel, 1), raw) << name;
        // The conversion is compared by name because its type varies: a text table for the status,
        // scalars for the rest.
        EXPECT_EQ(nameOf(OB5_getReference(channel, 65)), f.conversion) << name;
        ++index;
    }

    // With an offset of 0 the channel is the raw value times the multiplier: a raw latitude of
    // 515000000 gives 51.5 degrees, a raw speed of 1234 gives 12.34.
    const std::tuple<const char*, double, std::uint8_t> scalings[] = {
        {"GPSi_LongLat", 0.0000001, 1}, {"GPSi_Altitude", 1.0, 1}, {"x0.01", 0.01, 0},
        {"GPSi_Accuracy", 0.00328084, 0}, {"GPSi_DBHZ", 0.1, 0},
    };
    for (const auto& [name, multiplier, isSigned] : scalings) {
        const OB5_Item scalar = named(TID_SCALAR, name);
        EXPECT_EQ(number<double>(scalar, VID_MULTIPLIER), multiplier) << name;
        EXPECT_EQ(number<double>(scalar, VID_OFFSET), 0.0) << name;
        EXPECT_EQ(number<std::uint8_t>(scalar, VID_SIGNED), isSigned) << name;
    }

    // Stored outputs keep their units and references; a missing one is made again.
    OB5_setUtf8(output("GPSi_Speed"), VID_UNITS, "speed:km/h");
    // Deleting one output while its source stays checks that the new output is linked to the
    // existing source. This differs from the logger outputs, where a lone source keeps the output
    // from coming back.
    OB5_deleteItem(output("GPSi_Valid"));
    ensureSetup();
    EXPECT_EQ(Obsidia5::getUtf8(output("GPSi_Speed"), VID_UNITS), "speed:km/h");
    EXPECT_EQ(OB5_getReference(output("GPSi_Valid"), 1), named(TID_UBLOX_GPS_SOURCE, "GPSi_Valid_Raw"));
    EXPECT_EQ(countNamed(setup(), TID_OUTPUT, "GPSi_Valid"), 1);
}

TEST_F(DefaultsTest, AudioVolumeText)
{
    display.hasAudioControl = true;
    // The test provides both the display's audio flag and support for the item type, because the
    // text channel needs an audio control item as its source.
    display.supportedTypeIds.insert(TID_AUDIO_CONTROL);
    createSetup();

    const OB5_Item table = named(TID_BIT_STRING, "Audio Volume Text");
    const std::vector<TextRow> rows = textRows(table);
    // Sixteen volume steps, 0 to 15, plus "Muted". The mask is the volume itself and the priority
    // is 17 less the volume, so volume 15 has priority 2. "Muted" comes last with priority 1 and
    // mask 255.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0], (TextRow{"0", 17, 0}));
    EXPECT_EQ(rows[15], (TextRow{"15", 2, 15}));
    EXPECT_EQ(rows[16], (TextRow{"Muted", 1, 255}));

    const OB5_Item channel = output("Audio Volume Text");
    EXPECT_EQ(number<std::uint16_t>(channel, VID_OUTPUT_TYPE), 2);
    EXPECT_EQ(OB5_getReference(channel, 65), table);
    // The source is the setup's first audio control item, taken by position and not by name.
    EXPECT_EQ(OB5_getReference(channel, 1), OB5_getItem(setup(), TID_AUDIO_CONTROL, 0));
}

TEST_F(DefaultsTest, LowSideDriverGaugesKeepTheirNames)
{
    // An entry gives the driver's number, its name and the gauge kind; the number and the kind are
    // what the gauges must carry below.
    display.lowSideDrivers = {{3, "LSD 3", 26}, {4, "LSD 4", 26}};
    createSetup();
    for (const auto& [id, name] : {std::pair<std::uint16_t, const char*>{3, "LSD 3"}, {4, "LSD 4"}}) {
        ASSERT_EQ(countNamed(page(0), TID_GAUGE, name), 1) << name;
        const OB5_Item gauge = OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, name);
        EXPECT_EQ(number<std::uint16_t>(gauge, VID_IDNUM), id);
        EXPECT_EQ(number<std::uint16_t>(gauge, VID_GAUGE), 26);
    }

    // The gauge is still recognised by its number and kind after the rename, so the pass writes
    // the driver's name back instead of adding a second gauge.
    OB5_setUtf8(OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, "LSD 3"), VID_NAME, "Fan");
    ensureSetup();
    EXPECT_EQ(countNamed(page(0), TID_GAUGE, "LSD 3"), 1);
    EXPECT_EQ(countNamed(page(0), TID_GAUGE, "Fan"), 0);
    // Two driver gauges and the event manager's make 3; a fourth would mean that the renamed gauge
    // was not recognised.
    EXPECT_EQ(OB5_getItemCount(page(0), TID_GAUGE), 3);   // with "EVENT MGR"
}

TEST_F(DefaultsTest, MenuTextMessageAndRenamedSensorItems)
{
    display.hasMenu = true;
    display.hasTextMessage = true;
    display.supportedTypeIds.insert({TID_MENU_SSR, TID_TXT_MSG_SSR, TID_ETA_SSR, TID_TIMEOUT_SSR});
    const OB5_Item stored = storedSetup();
    // The stored name has two spaces between its words and the new one has a single space, so the
    // two differ for a look-up although they look much the same.
    addNamed(stored, TID_TIMEOUT_SSR, "Timeout  Sensor");
    addNamed(stored, TID_ETA_SSR, "ETA SSR");
    ensureSetup();

    // A list of exactly one name shows that the stored item was taken over: a new item beside it
    // would give two names.
    EXPECT_THAT(childNames(setup(), TID_TIMEOUT_SSR), ElementsAre("Timeout Sensor"));
    EXPECT_THAT(childNames(setup(), TID_ETA_SSR), ElementsAre("ETA_SSR"));
    EXPECT_EQ(OB5_getReference(output("MENU CONTROL"), 65), named(TID_MENU_SSR, "MENUSSR"));
    const OB5_Item alert = output("NEW SMS ALERT");
    EXPECT_EQ(number<std::uint8_t>(alert, VID_BOOL), 1);
    EXPECT_EQ(OB5_getReference(alert, 65), named(TID_TXT_MSG_SSR, "TXTMSGSSR"));
}

TEST_F(DefaultsTest, TripComputerItemsAndOutputTable)
{
    display.hasCoDriver = true;
    // The types are added so that the full table can be checked; with the fuel type left out, the
    // rows using it would have no conversion.
    display.supportedTypeIds.insert({TID_PX_TIMER_SSR, TID_TIME_OF_DAY, TID_FREEZE, TID_PX11_DISTANCE,
                                     TID_DIST_COUNTDOWN, TID_USER_MODIFIER, TID_STOPWATCH, TID_FUEL});
    createSetup();

    const std::pair<std::uint16_t, const char*> items[] = {
        {TID_PX_TIMER_SSR, "CDTimerSSR"},       {TID_TIME_OF_DAY, "TimeSSR"},    {TID_FREEZE, "FreezeSSR"},
        {TID_PX11_DISTANCE, "DistTripSSR"},     {TID_DIST_COUNTDOWN, "CDTripSSR"}, {TID_USER_MODIFIER, "CalibFactorSSR"},
        {TID_STOPWATCH, "StopwatchSSR"},        {TID_FUEL, "FuelUsedSSR"},
    };
    for (const auto& [typeId, name] : items) {
        // Exactly one item for each type: "DistTripSSR" and "FreezeSSR" serve several outputs and
        // must be shared, not made once for each.
        EXPECT_THAT(childNames(setup(), typeId), ElementsAre(name)) << typeId;
        EXPECT_EQ(number<std::uint8_t>(named(typeId, name), VID_PREDEFINED), 1) << name;
    }

    // Conversion, source and secondSource are references 65, 1 and 2. The lap trips are frozen
    // before they are calibrated: "TotalTripLap" takes "RawFzTotalTrip", which freezes
    // "TotalTripRaw", and then applies the factor, so a changed factor still reaches a frozen
    // trip.
    struct Row
    {
        const char* name;
        const char* conversion;
        const char* source;
        const char* secondSource;
        bool gauge;
    };
    // clang-format off
    const Row rows[] = {
        {"CalibFactor",    "CalibFactorSSR", "",               "",            false},
        {"Time",           "TimeSSR",        "",               "",            false},
        {"TimeLap",        "FreezeSSR",      "Time",           "",            true},
        {"TotalTripRaw",   "DistTripSSR",    "",               "",            false},
        {"IntTripRaw",     "DistTripSSR",    "",               "",            false},
        {"CDTripRaw",      "CDTripSSR",      "",               "",            false},
        {"TotalTrip",      "DistCvtSSR",     "TotalTripRaw",   "CalibFactor", true},
        {"IntervalTrip",   "DistCvtSSR",     "IntTripRaw",     "CalibFactor", true},
        {"CountdownTrip",  "DistCvtSSR",     "CDTripRaw",      "CalibFactor", true},
        {"RawFzTotalTrip", "FreezeSSR",      "TotalTripRaw",   "",            false},
        {"RawFzIntTrip",   "FreezeSSR",      "IntTripRaw",     "",            false},
        {"RawFzCDTrip",    "FreezeSSR",      "CDTripRaw",      "",            false},
        {"TotalTripLap",   "DistCvtSSR",     "RawFzTotalTrip", "CalibFactor", true},
        {"IntvlTripLap",   "DistCvtSSR",     "RawFzIntTrip",   "CalibFactor", true},
        {"CountdownLap",   "DistCvtSSR",     "RawFzCDTrip",    "CalibFactor", true},
        {"Stopwatch",      "StopwatchSSR",   "",               "",            false},
        {"StopwatchLap",   "FreezeSSR",      "Stopwatch",      "",            true},
        {"FuelTotal",      "FuelUsedSSR",    "",               "",            false},
        {"FuelTotalLap",   "FreezeSSR",      "FuelTotal",      "",            true},
        {"FuelInterval",   "FuelUsedSSR",    "",               "",            false},
        {"FuelIntvlLap",   "FreezeSSR",      "FuelInterval",   "",            true},
        {"CDTimer",        "CDTimerSSR",     "",               "",            true},
    };
    // clang-format on
    for (const Row& row : rows) {
        const OB5_Item channel = output(row.name);
        ASSERT_NE(channel, nullptr) << row.name;
        EXPECT_EQ(number<std::uint16_t>(channel, VID_OUTPUT_TYPE), 1) << row.name;
        EXPECT_EQ(number<std::uint8_t>(channel, VID_PREDEFINED), 1) << row.name;
        EXPECT_EQ(nameOf(OB5_getReference(channel, 65)), row.conversion) << row.name;
        EXPECT_EQ(referenceName(channel, 1), row.source) << row.name;
        EXPECT_EQ(referenceName(channel, 2), row.secondSource) << row.name;
        // Rows without a gauge are checked for 0 as well, so a gauge for a raw or intermediate
        // output fails the test.
        EXPECT_EQ(countNamed(page(0), TID_GAUGE, row.name), row.gauge ? 1 : 0) << row.name;
        if (row.gauge) {
            const OB5_Item gauge = OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, row.name);
            EXPECT_EQ(number<std::uint16_t>(gauge, VID_GAUGE), 10) << row.name;
            EXPECT_EQ(number<std::uint8_t>(gauge, VID_REL_RATE), 1) << row.name;
            // A channel gauge finds its channel through reference 66, not through the name the two
            // share.
            EXPECT_EQ(OB5_getReference(gauge, 66), channel) << row.name;
        }
    }

    // A multiplier the user set on a stored calibration stays.
    setNumber(output("CalibFactor"), VID_MULTIPLIER, 1.25);
    // The pass writes 1.0 when it makes this output, so a surviving 1.25 shows that the starting
    // value is not written again.
    ensureSetup();
    EXPECT_EQ(number<double>(output("CalibFactor"), VID_MULTIPLIER), 1.25);
}

TEST_F(DefaultsTest, CanConnectionsOfStoredSetupsWithTooFewOrTooMany)
{
    // None stored on a two-bus display: both made, of kind 2, each with its bus item.
    display.nCAN = 2;
    storedSetup();
    ensureSetup();
    ASSERT_EQ(OB5_getItemCount(setup(), TID_CONNECTION), 2);
    // The second connection made here is of kind 2 as well, the same as the first.
    for (std::int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(connectionKind(OB5_getItem(setup(), TID_CONNECTION, i)), 2) << i;
    EXPECT_EQ(OB5_getItemCount(root(), CanBus), 2);

    // Three stored, the second invalid: it goes with its bus item, and the third moves up.
    session = Obsidia5::Session();
    const OB5_Item stored = storedSetup();
    const OB5_Item first = addChild(stored, TID_CONNECTION);
    setNumber(first, VID_CONNECTION, std::uint8_t{2});
    // Kind 3 in second place is not valid and triggers the removal; the valid kinds around it must
    // come through unchanged.
    setNumber(addChild(stored, TID_CONNECTION), VID_CONNECTION, std::uint8_t{3});
    const OB5_Item third = addChild(stored, TID_CONNECTION);
    setNumber(third, VID_CONNECTION, std::uint8_t{7});
    std::vector<OB5_Item> buses;
    for (int i = 0; i < 3; ++i)
        buses.push_back(addChild(root(), CanBus));
    ensureSetup();
    ASSERT_EQ(OB5_getItemCount(setup(), TID_CONNECTION), 2);
    EXPECT_EQ(OB5_getItem(setup(), TID_CONNECTION, 0), first);
    // Once the second is gone, the third stands in its place with the valid kind 7, so the pass
    // keeps it and has no need to add another.
    EXPECT_EQ(OB5_getItem(setup(), TID_CONNECTION, 1), third);
    EXPECT_EQ(connectionKind(third), 7);
    ASSERT_EQ(OB5_getItemCount(root(), CanBus), 2);
    EXPECT_EQ(OB5_getItem(root(), CanBus, 0), buses[0]);
    // Bus items are matched by position: removing connection 1 takes the bus at index 1 with it.
    // Had the last bus gone instead, the third connection would now be paired with a bus that was
    // not its own.
    EXPECT_EQ(OB5_getItem(root(), CanBus, 1), buses[2]);

    // A one-bus display leaves surplus connections alone.
    display.nCAN = 1;
    // The bus count is a minimum here: with one bus and two connections stored, the pass removes
    // neither the extra connection nor its bus item.
    ensureSetup();
    EXPECT_EQ(OB5_getItemCount(setup(), TID_CONNECTION), 2);
    EXPECT_EQ(OB5_getItemCount(root(), CanBus), 2);
}

TEST_F(DefaultsTest, LowSideDriverGaugesAreMatchedByIdAndKind)
{
    // Number and kind must both match for a gauge to count as a driver's own. The first three rows
    // each fail one of the two and keep their names; the fourth matches driver 2 and gets its name
    // back.
    struct Stored
    {
        const char* name;
        // Empty means that no number is stored on the gauge at all, which must not be taken for a
        // match.
        std::optional<std::uint16_t> id;
        std::uint16_t kind;
        const char* nameAfter;
    } gauges[] = {
        {"Kind 27", 3, 27, "Kind 27"},   // the driver's id, another kind
        {"Id 1", 1, 26, "Id 1"},         // the driver's kind, another id
        {"No id", std::nullopt, 26, "No id"},
        {"Edited", 2, 26, "LSD 2"},      // the driver's own gauge under a name the user gave it
    };
    std::uint16_t zeroNumber = 0;
    const OB5_Item zero = addChild(storedSetup(), TID_SCREEN_PAGES);
    // The pass keeps the driver gauges on the page numbered 0, so the stored page needs this
    // number for its gauges to be looked at.
    setNumber(zero, VID_IDNUM, zeroNumber);
    std::vector<OB5_Item> items;
    for (const Stored& g : gauges) {
        items.push_back(addNamed(zero, TID_GAUGE, g.name));
        setNumber(items.back(), VID_GAUGE, g.kind);
        if (g.id)
            setNumber(items.back(), VID_IDNUM, *g.id);
    }
    // Driver 3 shares its number with the "Kind 27" gauge, but the kind differs, so it must get a
    // new gauge. Driver 2 finds the one called "Edited".
    display.lowSideDrivers = {{3, "LSD 3", 26}, {2, "LSD 2", 26}};
    ensureSetup();

    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(nameOf(items[i]), gauges[i].nameAfter) << gauges[i].name;
    // The new gauge is the one under this name, because "Kind 27" was left alone and not renamed
    // to fit.
    ASSERT_EQ(countNamed(page(0), TID_GAUGE, "LSD 3"), 1);
    const OB5_Item made = OB5_findShallowUtf8(page(0), TID_GAUGE, VID_NAME, "LSD 3");
    EXPECT_EQ(number<std::uint16_t>(made, VID_IDNUM), 3);
    EXPECT_EQ(number<std::uint16_t>(made, VID_GAUGE), 26);
}
