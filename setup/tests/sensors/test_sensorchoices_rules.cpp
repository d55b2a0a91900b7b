// The display texts of the condition codes and the channel kinds, read the way the rule
// editors and the channel editor read them: by the stored code, including codes a damaged or
// newer setup may hold.
#include "sensors/setup_channelkinds.h"
#include "sensors/setup_conditionchoices.h"
#include "sensors/setup_sensorkinds.h"
#include "sensors/setup_sensorsettingslogic.h"

#include "storage_ids.h"

#include "base/kelm_string.h"
#include "model/kelm_enumnames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// While it lives every translated text comes back as "tr:" and the text.
class PrefixingTextHook
{
public:
    PrefixingTextHook() { kelm::textHookInstance().install(nullptr, &prefixed); }
    ~PrefixingTextHook() { kelm::textHookInstance().remove(); }
    PrefixingTextHook(const PrefixingTextHook&) = delete;
    PrefixingTextHook& operator=(const PrefixingTextHook&) = delete;

private:
    static kelm::String prefixed(void* /*target*/, const kelm::String& text) { return L"tr:" + text; }
};

std::wstring wide(const kelm::String& text)
{
    return text.ToStdWstring();
}

} // namespace

TEST(ConditionChoiceRules, ComparatorRowsByStoredCode)
{
    struct Row
    {
        int code;
        const wchar_t* name;
        const wchar_t* text;
    } const rows[] = {
        {kelm::EID_cid_less, L"<", L"Less than"},
        {kelm::EID_cid_greater, L">", L"Greater than"},
        {kelm::EID_cid_equal, L"=", L"Equal to"},
        {kelm::EID_cid_not_equal, L"<>", L"Not equal to"},
        {kelm::EID_cid_less_equal, L"<=", L"Less than or equal to"},
        {kelm::EID_cid_greater_equal, L">=", L"Greater than or equal to"},
    };
    for (const Row& row : rows) {
        const ChoiceEntry* entry = comparatorEntry(row.code);
        ASSERT_NE(entry, nullptr) << row.code;
        EXPECT_EQ(entry->code, row.code);
        EXPECT_EQ(wide(entry->name), row.name) << row.code;
        EXPECT_EQ(wide(comparatorText(row.code)), row.name) << row.code;
        EXPECT_EQ(wide(comparatorDescription(row.code)), row.text) << row.code;
    }
}

TEST(ConditionChoiceRules, LogicRowsByStoredCode)
{
    struct Row
    {
        ConditionLogic code;
        const wchar_t* name;
        const wchar_t* text;
    } const rows[] = {
        {ConditionLogic::And, L"AND", L"True if inputs A AND B are true"},
        {ConditionLogic::Or, L"OR", L"True if inputs A OR B are true"},
        {ConditionLogic::Nor, L"NOR", L"True if neither inputs A OR B are true"},
        {ConditionLogic::Xor, L"XOR", L"True if only one of inputs A or B are true"},
        {ConditionLogic::Not, L"NOT", L"True if input is false"},
    };
    for (const Row& row : rows) {
        const int code = static_cast<int>(row.code);
        const ChoiceEntry* entry = logicOperatorEntry(code);
        ASSERT_NE(entry, nullptr) << code;
        EXPECT_EQ(entry->code, code);
        EXPECT_EQ(wide(logicOperatorText(code)), row.name) << code;
        EXPECT_EQ(wide(logicOperatorDescription(code)), row.text) << code;
    }
}

// A code the table does not hold must neither read past it nor wrap into it as 8 bits.
TEST(ConditionChoiceRules, CodesOutsideTheTablesHaveNoEntryAndEmptyTexts)
{
    for (const int code : {-1, 0, 7, 8, 255, 256 + 1, 256 + 6}) {
        EXPECT_EQ(comparatorEntry(code), nullptr) << code;
        EXPECT_TRUE(comparatorText(code).empty()) << code;
        EXPECT_TRUE(comparatorDescription(code).empty()) << code;
    }
    for (const int code : {-1, 0, 6, 7, 255, 256 + 1, 256 + 5}) {
        EXPECT_EQ(logicOperatorEntry(code), nullptr) << code;
        EXPECT_TRUE(logicOperatorText(code).empty()) << code;
        EXPECT_TRUE(logicOperatorDescription(code).empty()) << code;
    }
}

// The descriptions are translated when the table is made; a text hook installed later (a
// language switch) does not reach the lists the editors already show. The kind names are
// translated at every call.
TEST(ConditionChoiceRules, DescriptionsKeepTheirFirstTranslationWhileKindNamesFollowTheHook)
{
    const std::wstring comparator = wide(comparatorDescription(kelm::EID_cid_less));
    const std::wstring logic = wide(logicOperatorDescription(static_cast<int>(ConditionLogic::Not)));
    ASSERT_FALSE(comparator.empty());
    {
        PrefixingTextHook hook;
        EXPECT_EQ(wide(comparatorDescription(kelm::EID_cid_less)), comparator);
        EXPECT_EQ(wide(logicOperatorDescription(static_cast<int>(ConditionLogic::Not))), logic);
        EXPECT_EQ(wide(comparatorText(kelm::EID_cid_less)), L"<");
        EXPECT_EQ(wide(channelKindDisplayName(ChannelKind::Filter)), L"tr:Filter");
    }
    EXPECT_EQ(wide(channelKindDisplayName(ChannelKind::Filter)), L"Filter");
}

TEST(ChannelKindRules, EveryListedSensorTypeHasItsKind)
{
    struct Row
    {
        std::uint16_t typeId;
        int kind;
    } const rows[] = {
        {TID_SCALAR, 1},
        {TID_FUNCTION, 2},
        {TID_SENSOR_LIBRARY, 3},
        {TID_BIT_STRING, 4},
        {TID_FUNCTION_STRING, 4},
        {TID_MAX, 5},
        {TID_MIN, 5},
        {TID_AVERAGE, 5},
        {TID_LIMIT_FILTER, 5},
        {TID_RATE_FILTER, 5},
        {TID_TIME_FILTER_SSR, 5},
        {TID_APP_ACCESS, 5},
        {TID_VALUE_OUT_OF_RANGE, 5},
        {TID_BITMASK, 6},
        {TID_DIFFERENTIATOR, 7},
        {TID_MATHS, 8},
        {TID_USER_MODIFIER, 9},
        {TID_ETA_SSR, 10},
        {TID_DIST_COUNTDOWN, 11},
        {TID_PX11_DISTANCE, 12},
        {TID_TIME_OF_DAY, 13},
        {TID_FUEL, 14},
        {TID_PX_TIMER_SSR, 15},
        {TID_HISTORY_STRING, 16},
        {TID_IF_SENSOR, 17},
        {TID_CASE, 18},
        {TID_INTEGRATOR, 19},
        {TID_ON_CHANGE, 20},
        {TID_TOGGLE_SSR, 21},
        {TID_COMSTR, 22},
        {TID_FREEZE, 23},
        {TID_AUDIO_CONTROL, 24},
    };
    // The table's numbers, so that a renumbered identifier is caught here too.
    EXPECT_EQ(TID_APP_ACCESS, 227);
    EXPECT_EQ(TID_VALUE_OUT_OF_RANGE, 292);
    std::set<std::uint16_t> listed;
    for (const Row& row : rows) {
        listed.insert(row.typeId);
        EXPECT_EQ(sensorTypeKind(row.typeId), row.kind) << tidName(row.typeId);
        // Compared as 16 bits: the high half of a wider identifier does not count.
        EXPECT_EQ(sensorTypeKind(0x10000u + row.typeId), row.kind) << tidName(row.typeId);
    }
    // Every other identifier, the channel and gauge types included, has no kind.
    for (std::uint32_t typeId = 0; typeId <= 0xFFFF; ++typeId) {
        if (listed.count(static_cast<std::uint16_t>(typeId)) == 0)
            ASSERT_EQ(sensorTypeKind(typeId), ChannelKind::None) << typeId;
    }
}

TEST(ChannelKindRules, DisplayNamesOfEveryKindAndNoneBeyond)
{
    const wchar_t* const names[] = {
        L"None",          L"Linear (Y=mX+b)",    L"Function",       L"Sensor Library",  L"Text",
        L"Filter",        L"Bitmask",            L"Differentiator", L"Maths",           L"Calibration Factor",
        L"ETA",           L"Distance Countdown", L"Distance Trip",  L"Time of Day",     L"Fuel",
        L"Countdown Timer", L"History String",   L"If",             L"Case",            L"Integrator",
        L"On Change",     L"Toggle",             L"ECU Text",       L"Freeze",          L"Audio Control",
    };
    static_assert(std::size(names) == ChannelKind::Count);
    for (int kind = 0; kind < ChannelKind::Count; ++kind)
        EXPECT_EQ(wide(channelKindDisplayName(kind)), names[kind]) << kind;
    for (const int kind : {ChannelKind::Count, 26, 255, 256, 256 + 5, -1})
        EXPECT_TRUE(channelKindDisplayName(kind).empty()) << kind;
}

// The channel editor looks a type up in both tables: an unknown type still has a row to show.
TEST(ChannelKindRules, UnknownSensorTypeFindsTheNoneRow)
{
    for (const std::uint16_t typeId : {std::uint16_t{0}, std::uint16_t{0x7FFF}, std::uint16_t{0xFFFF}}) {
        const SensorKind& kind = findSensorKind(typeId);
        EXPECT_EQ(&kind, &sensorKindTable().front()) << typeId;
        EXPECT_EQ(wide(kind.name), L"None") << typeId;
        EXPECT_EQ(sensorTypeKind(typeId), ChannelKind::None) << typeId;
    }
}
