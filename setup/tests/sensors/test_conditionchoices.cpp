#include "sensors/setup_conditionchoices.h"

#include "sensors/setup_sensorsettingslogic.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_enumnames.h"

#include <gtest/gtest.h>

namespace {

using kelm::String;

struct Row
{
    int code;
    const wchar_t* name;
    const wchar_t* text;
};

// Marks every translated text while it lives; the hook is process-wide.
class MarkingTextHook
{
public:
    MarkingTextHook()
    {
        kelm::textHookInstance().install(nullptr, [](void*, const String& text) { return String(L"#") + text; });
    }
    ~MarkingTextHook() { kelm::textHookInstance().remove(); }
    MarkingTextHook(const MarkingTextHook&) = delete;
    MarkingTextHook& operator=(const MarkingTextHook&) = delete;
};

} // namespace

// Every code of the stored enumerations, the codes either side of the tables and one far out:
// a table off by one shows the wrong symbol for every condition of a setup.
TEST(ConditionChoices, ComparatorsByStoredCode)
{
    const Row rows[] = {
        {-1, L"", L""},
        {kelm::EID_cid_none, L"", L""},
        {kelm::EID_cid_less, L"<", L"Less than"},
        {kelm::EID_cid_greater, L">", L"Greater than"},
        {kelm::EID_cid_equal, L"=", L"Equal to"},
        {kelm::EID_cid_not_equal, L"<>", L"Not equal to"},
        {kelm::EID_cid_less_equal, L"<=", L"Less than or equal to"},
        {kelm::EID_cid_greater_equal, L">=", L"Greater than or equal to"},
        {7, L"", L""},
        {256 + kelm::EID_cid_less, L"", L""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(comparatorText(row.code), String(row.name)) << row.code;
        EXPECT_EQ(comparatorDescription(row.code), String(row.text)) << row.code;
        const ChoiceEntry* const entry = comparatorEntry(row.code);
        EXPECT_EQ(entry == nullptr, String(row.name).empty()) << row.code;
        if (entry != nullptr) {
            EXPECT_EQ(entry->code, row.code);
        }
    }
}

TEST(ConditionChoices, LogicOperatorsByStoredCode)
{
    const Row rows[] = {
        {-1, L"", L""},
        {static_cast<int>(ConditionLogic::None), L"", L""},
        {static_cast<int>(ConditionLogic::And), L"AND", L"True if inputs A AND B are true"},
        {static_cast<int>(ConditionLogic::Or), L"OR", L"True if inputs A OR B are true"},
        {static_cast<int>(ConditionLogic::Nor), L"NOR", L"True if neither inputs A OR B are true"},
        {static_cast<int>(ConditionLogic::Xor), L"XOR", L"True if only one of inputs A or B are true"},
        {static_cast<int>(ConditionLogic::Not), L"NOT", L"True if input is false"},
        {6, L"", L""},
        {256 + static_cast<int>(ConditionLogic::And), L"", L""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(logicOperatorText(row.code), String(row.name)) << row.code;
        EXPECT_EQ(logicOperatorDescription(row.code), String(row.text)) << row.code;
        const ChoiceEntry* const entry = logicOperatorEntry(row.code);
        EXPECT_EQ(entry == nullptr, String(row.name).empty()) << row.code;
        if (entry != nullptr) {
            EXPECT_EQ(entry->code, row.code);
        }
    }
}

// The descriptions are translated when a table is first built and the entries stay where they
// are: a text hook installed later changes neither, and the symbols are never translated.
TEST(ConditionChoices, EntriesAreBuiltOnceAndKeptWhateverTheTextHookDoesLater)
{
    const ChoiceEntry* const less = comparatorEntry(kelm::EID_cid_less);
    const ChoiceEntry* const logicAnd = logicOperatorEntry(static_cast<int>(ConditionLogic::And));
    ASSERT_NE(less, nullptr);
    ASSERT_NE(logicAnd, nullptr);
    const String lessText = less->text;
    const MarkingTextHook marking;
    EXPECT_EQ(comparatorEntry(kelm::EID_cid_less), less);
    EXPECT_EQ(logicOperatorEntry(static_cast<int>(ConditionLogic::And)), logicAnd);
    EXPECT_EQ(comparatorDescription(kelm::EID_cid_less), lessText);
    EXPECT_EQ(logicOperatorText(static_cast<int>(ConditionLogic::And)), String(L"AND"));
    EXPECT_EQ(comparatorText(kelm::EID_cid_greater_equal), String(L">="));
}
