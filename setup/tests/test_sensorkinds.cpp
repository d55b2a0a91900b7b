/*
 * Pins down the table of sensor kinds and the two lookups into it, by type id and by name.
 * Positions, names and help pages of sample rows are compared with fixed values, and a pass over
 * the whole table shows that ids and names are unique and lead back to their own row. Lookups that
 * match nothing return the first row, so callers get a usable kind in every case. The remaining
 * checks filter the table by one property and compare the names in table order.
 */
#include "setup_sensorkinds.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Takes a plain function pointer, so the lambdas passed in must not capture anything. The names
// keep the order of the table, which makes the comparisons sensitive to moved rows.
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
    ASSERT_EQ(table.size(), 46u);
    struct Row
    {
        std::size_t index;
        std::uint16_t typeId;
        const wchar_t* name;
        const wchar_t* helpPage;
    };
    // Samples from the start, middle and end: a row inserted or removed between two of them shifts
    // the later ones and fails the test.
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
        EXPECT_TRUE(typeIds.insert(kind.typeId).second) << kind.typeId;
        EXPECT_TRUE(names.insert(kind.name.ToStdWstring()).second) << kind.name;
        // Compares addresses, not contents: the lookup must return the row in the table itself, so
        // that references to it stay comparable.
        EXPECT_EQ(&findSensorKind(kind.typeId), &kind) << kind.name;
        EXPECT_EQ(&sensorKindByName(kind.name), &kind) << kind.name;
        EXPECT_EQ(kind.properties, nullptr);
    }
}

TEST(SensorKindTable, LookupsFallBackToNone)
{
    const SensorKind& none = sensorKindTable().front();
    // Type ids without a row, among them ids that are valid elsewhere, such as that of an output
    // channel.
    for (const std::uint16_t typeId : {std::uint16_t{0}, std::uint16_t{999}, TID_OUTPUT, TID_FT_IOPAIR}) {
        const SensorKind& kind = findSensorKind(typeId);
        EXPECT_EQ(&kind, &none) << typeId;
        EXPECT_EQ(kind.name, L"None");
        EXPECT_EQ(kind.outputType, SensorOutputType::None);
        EXPECT_EQ(kind.initItem, nullptr);
        EXPECT_EQ(kind.properties, nullptr);
    }
    // Names must match exactly. Another case, a trailing blank or an empty text falls back to the
    // first row, as an unknown name does.
    EXPECT_EQ(&sensorKindByName(L"Scalar"), &sensorKindTable()[2]);
    for (const wchar_t* name : {L"scalar", L"SCALAR", L"Scalar ", L"", L"CDTimer"})
        EXPECT_EQ(&sensorKindByName(name), &none) << name;
}

TEST(SensorKindTable, OutputTypesSuffixesAndInitialisers)
{
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return k.outputType == SensorOutputType::Text; }),
              (std::vector<std::wstring>{L"BitString", L"ComString", L"Notification", L"Text", L"BitmapSelector",
                                         L"TextHistory"}));
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return k.outputType == SensorOutputType::None; }),
              (std::vector<std::wstring>{L"None", L"EventManager"}));
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return !k.nameSuffix.empty(); }),
              (std::vector<std::wstring>{L"Scalar", L"BitString"}));
    EXPECT_EQ(findSensorKind(TID_SCALAR).nameSuffix, L"_scalar");
    EXPECT_EQ(findSensorKind(TID_BIT_STRING).nameSuffix, L"_bit string");
    // Four kinds bring their own initialiser; for the others the pointer is null, so it has to be
    // tested before a call.
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return k.initItem != nullptr; }),
              (std::vector<std::wstring>{L"Scalar", L"FunctionTable", L"BitmapSelector", L"Palette"}));
    EXPECT_EQ(namesWhere([](const SensorKind& k) { return k.helpPage.empty(); }),
              (std::vector<std::wstring>{L"None", L"EventManager", L"ColourGradient", L"Time", L"AudioControl"}));
}
