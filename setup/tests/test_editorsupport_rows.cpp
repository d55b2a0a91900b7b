// Editor support routines at their edges: finding rows of the function-table model by role,
// number texts of every integer width, moving a selection at both ends, clearing a list
// model, sort-mode names, and the translated virtual-item error.
#include "setup_editorsupport.h"
#include "setup_functiontablemodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelsort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using kelm::ModelIndex;
using kelm::NumberValue;
using kelm::String;

namespace {


// Replaces texts while a test runs; the hook is process-wide.
class SupportRowsTextHookGuard
{
public:
    SupportRowsTextHookGuard()
    {
        kelm::textHookInstance().install(nullptr, [](void*, const String& text) -> String {
            return String(L"[") + text + String(L"]");
        });
    }
    ~SupportRowsTextHookGuard() { kelm::textHookInstance().remove(); }
    SupportRowsTextHookGuard(const SupportRowsTextHookGuard&) = delete;
    SupportRowsTextHookGuard& operator=(const SupportRowsTextHookGuard&) = delete;
};

FunctionTable::Entry supportRowsEntry(NumberValue input, NumberValue output)
{
    return FunctionTable::Entry{input, output};
}

} // namespace

class SupportRowsFindTest : public testing::Test
{
protected:
    SupportRowsFindTest()
    {
        // Row 0 holds 3 only as its output: lookups read column 0.
        model.rows() = {supportRowsEntry(NumberValue::fromDouble(0.5), NumberValue::fromInt64(3, NumberValue::Int32)),
                        supportRowsEntry(NumberValue::fromInt64(3, NumberValue::Int32), NumberValue::fromDouble(0.5)),
                        supportRowsEntry(NumberValue::fromInt64(3, NumberValue::Int32), NumberValue::fromDouble(7))};
        model.notifyReset();
    }

    FunctionTableEntryModel model;
};

TEST_F(SupportRowsFindTest, FunctionTableRowsAreFoundByTheirInputText)
{
    struct Case
    {
        const char* text;
        int role;
        bool exact;
        int row;   // -1: not found
    };
    const Case cases[] = {
        {"3", kelm::ValueRole::DisplayText, true, 1},
        {"3", kelm::ValueRole::EditText, false, 1},
        {"0.5", kelm::ValueRole::EditText, true, 0},
        {"7", kelm::ValueRole::DisplayText, true, -1},
        {"0.50", kelm::ValueRole::DisplayText, false, -1},
        // Other roles give every cell the empty text.
        {"3", kelm::ValueRole::IdText, false, -1},
        {"", kelm::ValueRole::IdText, true, 0},
    };
    for (const Case& c : cases) {
        ModelIndex found(9, 9);
        const bool hit = modelFindRowByText(model, String::fromUtf8(c.text), c.role, c.exact, &found);
        EXPECT_EQ(hit, c.row >= 0) << c.text << " role " << c.role;
        if (hit) {
            EXPECT_EQ(found.row(), c.row) << c.text << " role " << c.role;
            EXPECT_EQ(found.column(), 0) << c.text << " role " << c.role;
        }
    }
}

TEST(SupportRowsNumbers, EveryIntegerWidthInDecimalAndRealsInShortestPlainForm)
{
    struct Case
    {
        NumberValue value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {NumberValue(std::numeric_limits<std::uint64_t>::max(), NumberValue::UInt64), L"18446744073709551615"},
        {NumberValue(255, NumberValue::UInt8), L"255"},
        {NumberValue::fromInt64(-1, NumberValue::Int8), L"-1"},
        {NumberValue::fromInt64(-32768, NumberValue::Int16), L"-32768"},
        {NumberValue::fromInt64(0, NumberValue::Int32), L"0"},
        {NumberValue::fromDouble(0.1), L"0.1"},
        {NumberValue::fromDouble(100.0), L"100"},
        {NumberValue::fromDouble(-2.5), L"-2.5"},
        {NumberValue::fromDouble(123456.789), L"123456.789"},
    };
    for (const Case& c : cases) {
        const FunctionTable::Entry entry{c.value, c.value};
        EXPECT_EQ(variantNumberText(entry, 0), String(c.text)) << String(c.text).toUtf8();
        EXPECT_EQ(variantNumberText(entry, 1), String(c.text)) << String(c.text).toUtf8();
    }
}

TEST(SupportRowsMove, BothEndsAndSmallModels)
{
    struct Case
    {
        const char* name;
        int rowCount;
        std::vector<int> selected;
        int direction;
        bool moved;
        std::vector<int> order;   // the rows' original numbers afterwards
    };
    const Case cases[] = {
        {"down with gaps and duplicates", 4, {2, 0, 0}, 1, true, {1, 0, 3, 2}},
        {"down with the last row among others", 4, {0, 3}, 1, false, {0, 1, 2, 3}},
        {"up to the top", 4, {1}, -1, true, {1, 0, 2, 3}},
        {"down to the bottom", 4, {2}, 1, true, {0, 1, 3, 2}},
        {"everything up", 4, {0, 1, 2, 3}, -1, false, {0, 1, 2, 3}},
        {"any positive direction moves one step down", 4, {0}, 3, true, {1, 0, 2, 3}},
        {"a one-row model up", 1, {0}, -1, false, {0}},
        {"a one-row model down", 1, {0}, 1, false, {0}},
    };
    for (const Case& c : cases) {
        std::vector<int> rows;
        for (int row = 0; row < c.rowCount; ++row)
            rows.push_back(row);
        const bool moved = moveSelectedRows(c.selected, c.rowCount, c.direction,
                                            [&rows](int a, int b) { std::swap(rows.at(a), rows.at(b)); });
        EXPECT_EQ(moved, c.moved) << c.name;
        EXPECT_EQ(rows, c.order) << c.name;
    }
}

TEST_F(SupportRowsFindTest, ClearingAnnouncesTheRemovalBeforeTheResetAndNothingForAnEmptyModel)
{
    std::vector<std::string> heard;
    model.rowsRemoved.connect([&](const ModelIndex&, int first, int last) {
        heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last) + " leaving " +
                        std::to_string(model.rowCount()));
    });
    clearModelRows(model, model.rows());
    EXPECT_EQ(heard, (std::vector<std::string>{"removed 0-2 leaving 0"}));

    heard.clear();
    model.changed.connect([&] { heard.push_back("reset"); });
    model.rows() = {supportRowsEntry(NumberValue::fromDouble(1), NumberValue::fromDouble(2))};
    model.clear();
    EXPECT_EQ(heard, (std::vector<std::string>{"removed 0-0 leaving 0", "reset"}));

    heard.clear();
    clearModelRows(model, model.rows());
    EXPECT_TRUE(heard.empty());
}

TEST(SupportRowsSortNames, NamesReadBackToTheirModes)
{
    const auto& table = kelm::EnumNameTable<kelm::ModelSortMode>::instance();
    struct Case
    {
        const wchar_t* name;
        bool known;
        int mode;
    };
    const Case cases[] = {
        {L"None", true, 0},       {L"Ascending", true, 1}, {L"Descending", true, 2},
        {L"descending", true, 2}, {L"sideways", false, 0}, {L"", false, 0},
    };
    for (const Case& c : cases) {
        // Start from a mode that no case expects, so a miss must reset it.
        kelm::ModelSortMode mode = kelm::ModelSortMode::Descending;
        if (c.mode == 2)
            mode = kelm::ModelSortMode::Ascending;
        EXPECT_EQ(table.valueOf(String(c.name), mode), c.known) << String(c.name).toUtf8();
        EXPECT_EQ(static_cast<int>(mode), c.mode) << String(c.name).toUtf8();
    }
    for (const int mode : {0, 1, 2}) {
        const auto value = static_cast<kelm::ModelSortMode>(mode);
        kelm::ModelSortMode back = kelm::ModelSortMode::None;
        EXPECT_TRUE(table.valueOf(table.nameOf(value), back)) << mode;
        EXPECT_EQ(back, value);
    }
}

TEST(SupportRowsVirtual, TheErrorTextGoesThroughTheTextHook)
{
    const SupportRowsTextHookGuard hook;
    try {
        throwVirtualItemNotSupported();
        ADD_FAILURE();
    } catch (const kelm::InternalException& error) {
        EXPECT_EQ(error.message(), String(L"[Virtual item not supported]"));
    }
}
