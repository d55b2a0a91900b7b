#include "setup_functiontablemodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using kelm::ModelIndex;
using kelm::NumberValue;
using kelm::String;

namespace {

NumberValue functionTableModelReal(double value)
{
    return NumberValue::fromDouble(value);
}

NumberValue functionTableModelInt(std::int64_t value)
{
    return NumberValue::fromInt64(value, NumberValue::Int32);
}

class FunctionTableModelTest : public testing::Test
{
protected:
    void fill(std::vector<FunctionTable::Entry> entries)
    {
        model.rows().assign(entries.begin(), entries.end());
        model.notifyReset();
    }

    String cell(int row, int column, int role = kelm::ValueRole::DisplayText) const
    {
        return model.displayText(model.index(row, column, ModelIndex::invalid()), role);
    }

    FunctionTableEntryModel model;
};

} // namespace

TEST_F(FunctionTableModelTest, CellsShowShortestRealsAndDecimalIntegers)
{
    fill({{functionTableModelReal(0.5), functionTableModelInt(3)},
          {functionTableModelInt(-40), functionTableModelReal(1e-7)}});

    EXPECT_EQ(cell(0, 0), String(L"0.5"));
    EXPECT_EQ(cell(0, 1), String(L"3"));
    EXPECT_EQ(cell(0, 1, kelm::ValueRole::EditText), String(L"3"));
    EXPECT_EQ(cell(1, 0), String(L"-40"));
    EXPECT_EQ(cell(1, 1), String(L"0.0000001"));
    // Other roles, other columns and rows past the last give nothing.
    EXPECT_EQ(cell(0, 0, kelm::ValueRole::IdText), String());
    EXPECT_EQ(cell(0, 2), String());
    EXPECT_EQ(cell(2, 0), String());
}

TEST_F(FunctionTableModelTest, ColumnTitlesAndHeaders)
{
    const ModelIndex& root = ModelIndex::invalid();
    EXPECT_EQ(model.columnCount(root), 2);
    EXPECT_EQ(model.columnTitle(0, root), String(L"Input"));
    EXPECT_EQ(model.columnTitle(1, root), String(L"Output"));
    EXPECT_EQ(model.columnTitle(2, root), String());
    EXPECT_EQ(model.headerData(ModelIndex(-1, 1), kelm::ValueRole::EditText).toString(), String(L"Output"));
    EXPECT_EQ(model.headerData(ModelIndex(-1, 2), kelm::ValueRole::EditText).toString(), String());
    EXPECT_EQ(model.headerData(ModelIndex(-1, 0), kelm::ValueRole::DisplayText).kind(), kelm::VariantKind::Empty);
}

TEST_F(FunctionTableModelTest, EditingTheExtraRowAppendsOnlyThePendingEntry)
{
    fill({{functionTableModelInt(0), functionTableModelInt(0)},
          {functionTableModelInt(1), functionTableModelInt(10)},
          {functionTableModelInt(2), functionTableModelInt(20)}});
    std::vector<std::pair<int, int>> inserted;
    model.rowsInserted.connect([&inserted](const ModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    const kelm::Variant typed(String(L"7"));

    // Without a pending entry the extra row takes nothing.
    EXPECT_FALSE(model.setData(model.index(3, 0, ModelIndex::invalid()), kelm::ValueRole::EditText, typed));
    EXPECT_EQ(model.rowCount(), 3);

    model.setPendingEntry(FunctionTable::Entry{functionTableModelInt(3), functionTableModelReal(30.5)});
    // A stored row is never written by setData.
    EXPECT_FALSE(model.setData(model.index(1, 0, ModelIndex::invalid()), kelm::ValueRole::EditText, typed));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(1, 0), String(L"1"));

    EXPECT_FALSE(model.setData(model.index(3, 1, ModelIndex::invalid()), kelm::ValueRole::EditText, typed));
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(cell(3, 0), String(L"3"));
    EXPECT_EQ(cell(3, 1), String(L"30.5"));
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{3, 3}}));

    // Only the row just past the last is the extra row.
    EXPECT_FALSE(model.setData(model.index(6, 0, ModelIndex::invalid()), kelm::ValueRole::EditText, typed));
    EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(FunctionTableModelTest, FindsRowsByCellText)
{
    fill({{functionTableModelReal(0.25), functionTableModelInt(1)}, {functionTableModelInt(5), functionTableModelInt(2)}});
    EXPECT_EQ(model.findText(String(L"5"), 0, true).row(), 1);
    EXPECT_EQ(model.findText(String(L"2"), 1, true).row(), 1);
    EXPECT_TRUE(model.findText(String(L"0.250"), 0, true).isInvalid());
}

TEST_F(FunctionTableModelTest, ClearAnnouncesTheFormerRowsOnlyWhenThereWereAny)
{
    std::vector<std::pair<int, int>> removed;
    model.rowsRemoved.connect([&removed](const ModelIndex&, int first, int last) { removed.emplace_back(first, last); });
    model.clear();
    EXPECT_TRUE(removed.empty());

    fill({{functionTableModelInt(1), functionTableModelInt(1)}, {functionTableModelInt(2), functionTableModelInt(2)}});
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(FunctionTableModelTest, SortsByNumberNotByText)
{
    fill({{functionTableModelInt(10), functionTableModelReal(std::numeric_limits<double>::quiet_NaN())},
          {functionTableModelReal(9.5), functionTableModelInt(-1)},
          {functionTableModelInt(100), functionTableModelInt(7)},
          {functionTableModelReal(-2.0), functionTableModelInt(7)}});
    struct Case
    {
        int column;
        kelm::ModelSortMode mode;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, kelm::ModelSortMode::Ascending, {3, 1, 0, 2}},
        {0, kelm::ModelSortMode::Descending, {2, 0, 1, 3}},
        // Equal outputs keep their order; NaN sorts after every number going up.
        {1, kelm::ModelSortMode::Ascending, {1, 2, 3, 0}},
        {0, kelm::ModelSortMode::None, {0, 1, 2, 3}},
        {2, kelm::ModelSortMode::Ascending, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> rows = {0, 1, 2, 3};
        model.sort(model, rows, c.column, c.mode);
        EXPECT_EQ(rows, c.expected) << "column " << c.column << " mode " << static_cast<int>(c.mode);
    }
}
