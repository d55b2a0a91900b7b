#include "sensors/setup_channelkinds.h"

#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

using kelm::String;

} // namespace

// Each kind with the type ids that have it; the filter row carries the two types that are not
// filters but are offered among them.
TEST(ChannelKinds, SensorTypesByKind)
{
    struct Row
    {
        int kind;
        std::set<std::uint16_t> typeIds;
    };
    const Row rows[] = {
        {1, {TID_SCALAR}},
        {2, {TID_FUNCTION}},
        {3, {TID_SENSOR_LIBRARY}},
        {4, {TID_BIT_STRING, TID_FUNCTION_STRING}},
        {5, {TID_MAX, TID_MIN, TID_AVERAGE, TID_LIMIT_FILTER, TID_RATE_FILTER, TID_TIME_FILTER_SSR, TID_APP_ACCESS,
             TID_VALUE_OUT_OF_RANGE}},
        {6, {TID_BITMASK}},
        {7, {TID_DIFFERENTIATOR}},
        {8, {TID_MATHS}},
        {9, {TID_USER_MODIFIER}},
        {10, {TID_ETA_SSR}},
        {11, {TID_DIST_COUNTDOWN}},
        {12, {TID_PX11_DISTANCE}},
        {13, {TID_TIME_OF_DAY}},
        {14, {TID_FUEL}},
        {15, {TID_PX_TIMER_SSR}},
        {16, {TID_HISTORY_STRING}},
        {17, {TID_IF_SENSOR}},
        {18, {TID_CASE}},
        {19, {TID_INTEGRATOR}},
        {20, {TID_ON_CHANGE}},
        {21, {TID_TOGGLE_SSR}},
        {22, {TID_COMSTR}},
        {23, {TID_FREEZE}},
        {24, {TID_AUDIO_CONTROL}},
    };
    static_assert(TID_APP_ACCESS == 227 && TID_VALUE_OUT_OF_RANGE == 292);
    std::set<std::uint16_t> listed;
    for (const Row& row : rows) {
        for (const std::uint16_t typeId : row.typeIds) {
            EXPECT_EQ(sensorTypeKind(typeId), row.kind) << typeId;
            listed.insert(typeId);
        }
    }
    // Every other 16-bit id is kind 0, and ids are compared as 16 bits.
    for (std::uint32_t typeId = 0; typeId <= 0xFFFF; ++typeId) {
        if (listed.count(static_cast<std::uint16_t>(typeId)) == 0) {
            ASSERT_EQ(sensorTypeKind(typeId), ChannelKind::None) << typeId;
        }
    }
    EXPECT_EQ(sensorTypeKind(0x10000u + TID_SCALAR), ChannelKind::Linear);
    EXPECT_EQ(sensorTypeKind(TID_OUTPUT), ChannelKind::None);
}

TEST(ChannelKinds, DisplayNamesAreTranslatedAtEachCallAndEndAtKind24)
{
    struct Row
    {
        int kind;
        const wchar_t* name;
    };
    const Row rows[] = {
        {-1, L""},           {0, L"None"},           {1, L"Linear (Y=mX+b)"}, {5, L"Filter"},
        {9, L"Calibration Factor"}, {10, L"ETA"},    {13, L"Time of Day"},    {15, L"Countdown Timer"},
        {20, L"On Change"},  {22, L"ECU Text"},      {24, L"Audio Control"},  {25, L""},
        {1000, L""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(channelKindDisplayName(row.kind), String(row.name)) << row.kind;
    // Every kind below the count has a name of its own.
    std::set<std::wstring> names;
    for (int kind = 0; kind < ChannelKind::Count; ++kind)
        EXPECT_TRUE(names.insert(channelKindDisplayName(kind).ToStdWstring()).second) << kind;

    kelm::textHookInstance().install(nullptr, [](void*, const String& text) { return String(L"~") + text; });
    const String filter = channelKindDisplayName(ChannelKind::Filter);
    const String beyond = channelKindDisplayName(ChannelKind::Count);
    kelm::textHookInstance().remove();
    EXPECT_EQ(filter, String(L"~Filter"));
    EXPECT_EQ(beyond, String());
}

// The source table's row 0 answers for an id it does not have, never an empty result.
TEST(ChannelKinds, AnUnknownSensorTypeFindsTheNoneRow)
{
    const SensorKind& none = findSensorKind(0xFFFE);
    EXPECT_EQ(&none, &sensorKindTable().front());
    EXPECT_EQ(none.name, String(L"None"));
    EXPECT_EQ(none.typeId, 0);
}
