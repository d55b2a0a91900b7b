/*
 * Pins down the constant table of sensor kinds and the two look-ups over it, by type id and by
 * name. The look-ups hand out references to the table's own rows, so the tests compare addresses,
 * and anything unknown resolves to row 0, "None". One test samples fixed positions and checks that
 * ids and names are unique, two cover the fallback and the groups of kinds that share a trait, and
 * the last compares the whole table with a written-out copy. Adding, moving or renaming a kind
 * therefore means changing the expected rows here as well.
 */
#include "sensors/setup_sensorkinds.h"
#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Collects the names of the matching kinds in table order, so the expected lists depend on row
// order too. The parameter is a plain function pointer, which a lambda without captures converts
// to.
std::vector<std::wstring> namesWhere(bool (*keep)(const SensorKind&))
{
    std::vector<std::wstring> names;
    for (const SensorKind& kind : sensorKindTable())
        if (keep(kind))
            names.push_back(kind.name.ToStdWstring());
    return names;
}

} // namespace

TEST(SensorKindTable, RowsAreUniqueAndInTheirFixedOrder)
{
    const std::vector<SensorKind>& table = sensorKindTable();
    // Stops the test on a wrong size, because the rows below are reached by index, up to 45,
    // without a bounds check.
    ASSERT_EQ(table.size(), 46u);
    struct Row
    {
        std::size_t index;
        std::uint16_t typeId;
        const wchar_t* name;
        const wchar_t* helpPage;
    };
    // Samples from the start, middle and end of the table. An inserted or removed row shifts those
    // behind it and shows up here.
    const Row rows[] = {
        {0, 0, L"None", L""},
        {1, TID_EVENT_MGR, L"EventManager", L""},
        {2, TID_SCALAR, L"Scalar", L"channel-linear"},
        {5, TID_ALARM, L"Logic", L"logic-tab"},
        {21, TID_VALUE_OUT_OF_RANGE, L"ErrorText", L"channel-filter"},
        {30, TID_PX_TIMER_SSR, L"PXTimer", L"timers-tab"},
        {34, TID_CAN_TX_WAKEUP, L"CanRequest", L"can-request"},
        {45, TID_INDEXED_COLOUR_LUT, L"Palette", L"palette"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(table[row.index].typeId, row.typeId) << row.index;
        EXPECT_EQ(table[row.index].name, row.name) << row.index;
        EXPECT_EQ(table[row.index].helpPage, row.helpPage) << row.index;
    }

    // Every kind is found by its type id and by its name, and only row 0 has type id 0.
    std::set<std::uint16_t> typeIds;
    std::set<std::wstring> names;
    for (const SensorKind& kind : table) {
        // insert() reports false in its second member when the value is already there, so a
        // duplicate id or name fails at the second row that has it.
        EXPECT_TRUE(typeIds.insert(kind.typeId).second) << kind.typeId;
        EXPECT_TRUE(names.insert(kind.name.ToStdWstring()).second) << kind.name;
        // Comparing addresses shows that the look-up answers this very row and not an equal copy
        // or an earlier match.
        EXPECT_EQ(&findSensorKind(kind.typeId), &kind) << kind.name;
        EXPECT_EQ(&sensorKindByName(kind.name), &kind) << kind.name;
        EXPECT_EQ(kind.properties, sensorPropertiesOf(kind.typeId)) << kind.name;
        // Every kind but "None" exchanges its settings through an instance of its own.
        if (kind.typeId != 0) {
            EXPECT_NE(kind.properties, nullptr) << kind.name;
        }
    }
}

TEST(SensorKindTable, LookupsFallBackToNone)
{
    const SensorKind& none = sensorKindTable().front();
    // 0 is the id of "None" itself, 999 belongs to no row, and the last two are item types that
    // are not sensor kinds. They give the same row, so a caller needs no null check but cannot
    // tell an unknown id from 0.
    for (const std::uint16_t typeId : {std::uint16_t{0}, std::uint16_t{999}, TID_OUTPUT, TID_FT_IOPAIR}) {
        const SensorKind& kind = findSensorKind(typeId);
        EXPECT_EQ(&kind, &none) << typeId;
        EXPECT_EQ(kind.name, L"None");
        EXPECT_EQ(kind.outputType, SensorOutputType::None);
        EXPECT_EQ(kind.initItem, nullptr);
        EXPECT_EQ(kind.properties, nullptr);
    }
    EXPECT_EQ(&sensorKindByName(L"Scalar"), &sensorKindTable()[2]);
    // Names must match exactly: a different case or a trailing space is enough to end up at
    // "None".
    for (const wchar_t* name : {L"scalar", L"SCALAR", L"Scalar ", L"", L"CDTimer"})
        EXPECT_EQ(&sensorKindByName(name), &none) << name;
}

TEST(SensorKindTable, OutputTypesSuffixesAndInitialisers)
{
    // These are the same six kinds that isTextSensor() accepts, so a new text kind has to be added
    // in both places.
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return k.outputType == SensorOutputType::Text; }),
              (std::vector<std::wstring>{L"BitString", L"ComString", L"Notification", L"Text", L"BitmapSelector",
                                         L"TextHistory"}));
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return k.outputType == SensorOutputType::None; }),
              (std::vector<std::wstring>{L"None", L"EventManager"}));
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return !k.nameSuffix.empty(); }),
              (std::vector<std::wstring>{L"Scalar", L"BitString"}));
    EXPECT_EQ(findSensorKind(TID_SCALAR).nameSuffix, L"_scalar");
    EXPECT_EQ(findSensorKind(TID_BIT_STRING).nameSuffix, L"_bit string");
    // The other kinds have a null initItem, so a caller must test the pointer before using it.
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return k.initItem != nullptr; }),
              (std::vector<std::wstring>{L"Scalar", L"FunctionTable", L"BitmapSelector", L"Palette"}));
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return k.helpPage.empty(); }),
              (std::vector<std::wstring>{L"None", L"EventManager", L"ColourGradient", L"Time", L"AudioControl"}));
}

TEST(SensorKindTable, EveryRowHoldsItsKind)
{
    // Short names keep the rows below readable as a table. The output types are compared as 16-bit
    // numbers.
    constexpr std::uint16_t N = SensorOutputType::Numeric;
    constexpr std::uint16_t T = SensorOutputType::Text;
    constexpr std::uint16_t X = SensorOutputType::None;
    struct Row
    {
        std::uint16_t typeId;
        const wchar_t* name;
        std::uint16_t outputType;
        bool initialised;
        const wchar_t* helpPage;
    };
    // The position in this list is the expected table index, so Scalar must be row 2 and Palette
    // row 45. The type ids are written as numbers and not as constants, which ties the rows to the
    // stored ids themselves.
    const Row rows[] = {
        {0, L"None", X, false, L""},
        {192, L"EventManager", X, false, L""},
        {101, L"Scalar", N, true, L"channel-linear"},
        {102, L"FunctionTable", N, true, L"channel-function"},
        {126, L"Bitmask", N, false, L"channel-bitmask"},
        {131, L"Logic", N, false, L"logic-tab"},
        {120, L"BitString", T, false, L"channel-text"},
        {125, L"ComString", T, false, L"channel-ecu-text"},
        {121, L"Notification", T, false, L"notifications-tab"},
        {132, L"Text", T, false, L"channel-text"},
        {185, L"BitmapSelector", T, true, L"image-selectors-tab"},
        {242, L"ColourGradient", N, false, L""},
        {115, L"Minimum", N, false, L"channel-filter"},
        {114, L"Maximum", N, false, L"channel-filter"},
        {117, L"Limit", N, false, L"channel-filter"},
        {118, L"RateFilter", N, false, L"channel-filter"},
        {197, L"TimeFilter", N, false, L"channel-filter"},
        {116, L"Average", N, false, L"channel-filter"},
        {207, L"ETA", N, false, L"channel-eta"},
        {160, L"Freeze", N, false, L"channel-freeze"},
        {227, L"Timeout", N, false, L"channel-filter"},
        {292, L"ErrorText", N, false, L"channel-filter"},
        {157, L"CalibrationFactor", N, false, L"channel-calibration-factor"},
        {154, L"DistanceCountdown", N, false, L"channel-distance-countdown"},
        {158, L"Distance", N, false, L"channel-distance-trip"},
        {155, L"Time", N, false, L""},
        {153, L"Fuel", N, false, L"channel-fuel"},
        {166, L"Integrator", N, false, L"channel-integrator"},
        {165, L"Differentiator", N, false, L"channel-differentiator"},
        {130, L"Maths", N, false, L"channel-maths"},
        {217, L"PXTimer", N, false, L"timers-tab"},
        {156, L"Stopwatch", N, false, L"timers-tab"},
        {260, L"PerformanceTimer", N, false, L"timers-tab"},
        {195, L"CanOutput", N, false, L"can-tx"},
        {237, L"CanRequest", N, false, L"can-request"},
        {262, L"AudioControl", N, false, L""},
        {196, L"LapTime", N, false, L"lap-timing-channels"},
        {212, L"Toggle", N, false, L"channel-toggle"},
        {186, L"Case", N, false, L"channel-case"},
        {180, L"If", N, false, L"channel-if"},
        {234, L"OnChange", N, false, L"channel-on-change"},
        {268, L"PduControl", N, false, L"pdu-control"},
        {182, L"TextHistory", T, false, L"text-history"},
        {218, L"Menu", N, false, L"menu"},
        {213, L"Odometer", N, false, L"odometer"},
        {295, L"Palette", N, true, L"palette"},
    };
    const std::vector<SensorKind>& table = sensorKindTable();
    // The loop takes its length from the expected rows and indexes the table with it, so differing
    // sizes must end the test here.
    ASSERT_EQ(table.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const SensorKind& kind = table[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kind.typeId, row.typeId);
        EXPECT_EQ(kind.name, row.name);
        EXPECT_EQ(kind.outputType, row.outputType);
        // Checks only whether there is an initialiser. What the initialisers write is tested
        // through createSensorItem() in the sensor item tests.
        EXPECT_EQ(kind.initItem != nullptr, row.initialised);
        // The row and the separate look-up must give the same properties pointer, which is null
        // for "None".
        EXPECT_EQ(kind.properties, sensorPropertiesOf(row.typeId));
        EXPECT_EQ(kind.helpPage, row.helpPage);
        EXPECT_EQ(&findSensorKind(row.typeId), &kind);
        EXPECT_EQ(&sensorKindByName(row.name), &kind);
    }
    // The table is built once: every call answers the same rows.
    EXPECT_EQ(&sensorKindTable(), &table);
}
