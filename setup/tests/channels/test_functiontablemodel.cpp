// The function-table grid model: the texts of each role and column, the grid's extra row
// taking the pending entry once however many of its cells are written, the header texts,
// sorting by number (equal, missing and very large numbers), finding and clearing rows.
#include "channels/setup_functiontablemodel.h"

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

// The value arrives as a 64-bit integer but is tagged Int32, while the next helper tags the same
// input Int64. A value outside the 32-bit range belongs in the other helper, as with the 2^53 rows
// of the sorting test.
NumberValue functionTableModelInt(std::int64_t value)
{
    return NumberValue::fromInt64(value, NumberValue::Int32);
}

NumberValue functionTableModelInt64(std::int64_t value)
{
    return NumberValue::fromInt64(value, NumberValue::Int64);
}

class FunctionTableModelTest : public testing::Test
{
protected:
    // Writes the row storage directly instead of going through setData, which takes nothing but
    // the pending entry. notifyReset has to follow, as it is what tells the model's listeners that
    // the rows are now different ones.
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
    // A header cell is addressed by row -1 and its column. headerData gives the title for EditText
    // and an Empty variant for DisplayText, although DisplayText is a role that does give a text
    // for a cell.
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

    // The entry holds 3 and 30.5 while the typed text is 7, so the checks after the edit show
    // which of the two was stored.
    model.setPendingEntry(FunctionTable::Entry{functionTableModelInt(3), functionTableModelReal(30.5)});
    // A stored row is never written by setData.
    EXPECT_FALSE(model.setData(model.index(1, 0, ModelIndex::invalid()), kelm::ValueRole::EditText, typed));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(1, 0), String(L"1"));

    // Row 3 equals the number of stored rows, so this write appends the whole pending entry, even
    // though it names the output column, and the text 7 is dropped. setData returns false even
    // here; a caller learns of the new row from rowsInserted or the row count, not from the
    // result.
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
    // The text 5 occurs just among the inputs and 2 just among the outputs, so a hit shows that
    // the given column was read. The last search fails because 0.250 equals 0.25 as a number but
    // not as a text.
    fill({{functionTableModelReal(0.25), functionTableModelInt(1)}, {functionTableModelInt(5), functionTableModelInt(2)}});
    EXPECT_EQ(model.findText(String(L"5"), 0, true).row(), 1);
    EXPECT_EQ(model.findText(String(L"2"), 1, true).row(), 1);
    EXPECT_TRUE(model.findText(String(L"0.250"), 0, true).isInvalid());
}

TEST_F(FunctionTableModelTest, ClearAnnouncesTheFormerRowsOnlyWhenThereWereAny)
{
    std::vector<std::pair<int, int>> removed;
    model.rowsRemoved.connect([&removed](const ModelIndex&, int first, int last) { removed.emplace_back(first, last); });
    // On an empty model the removed range would run from 0 to -1, so clear has to stay silent.
    // With the two rows filled in below, the range is 0 to 1, both ends included.
    model.clear();
    EXPECT_TRUE(removed.empty());

    fill({{functionTableModelInt(1), functionTableModelInt(1)}, {functionTableModelInt(2), functionTableModelInt(2)}});
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(FunctionTableModelTest, SortsByNumberNotByText)
{
    // By number the inputs run -2, 9.5, 10, 100, which is rows 3, 1, 0, 2. Compared as texts, 10
    // and 100 would come before 9.5, and row 1 would end up last.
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
        // sort rearranges a list of row numbers and leaves the model's rows where they are, so
        // each case starts again from the plain order. With mode None, or column 2, which the
        // table does not have, the list comes back as it was handed in.
        std::vector<int> rows = {0, 1, 2, 3};
        model.sort(model, rows, c.column, c.mode);
        EXPECT_EQ(rows, c.expected) << "column " << c.column << " mode " << static_cast<int>(c.mode);
    }
}

class TableRowsTest : public FunctionTableModelTest
{
protected:
    using FunctionTableModelTest::cell;
    // Takes a ready index, which lets a test pass one that lies outside the grid, such as a
    // negative column. Declaring it here hides the base class's cell, hence the using-declaration
    // above it.
    String cell(const ModelIndex& index, int role) const { return model.displayText(index, role); }
    ModelIndex at(int row, int column) const { return model.index(row, column, ModelIndex::invalid()); }

    // The inputs of the rows, as texts, in model order.
    std::vector<std::string> inputs() const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.push_back(cell(at(row, 0), kelm::ValueRole::DisplayText).toUtf8());
        return texts;
    }
};

TEST_F(TableRowsTest, TextsByRoleAndColumn)
{
    fill({{functionTableModelReal(0.5), functionTableModelInt64(3)}});
    struct Case
    {
        ModelIndex index;
        int role;
        const wchar_t* text;
    };
    // The index (-1, 0) with EditText is one that headerData answers with a title. displayText has
    // to give nothing for it, or a header title could show up as a cell's text.
    const Case cases[] = {
        {at(0, 0), kelm::ValueRole::DisplayText, L"0.5"},
        {at(0, 0), kelm::ValueRole::EditText, L"0.5"},
        {at(0, 1), kelm::ValueRole::DisplayText, L"3"},
        {at(0, 1), kelm::ValueRole::EditText, L"3"},
        {at(0, 1), kelm::ValueRole::Value, L""},
        {at(0, 2), kelm::ValueRole::DisplayText, L""},
        {at(0, 2), kelm::ValueRole::EditText, L""},
        {ModelIndex(0, -1), kelm::ValueRole::DisplayText, L""},
        {ModelIndex::invalid(), kelm::ValueRole::DisplayText, L""},
        {ModelIndex(-1, 0), kelm::ValueRole::EditText, L""},
        {at(1, 0), kelm::ValueRole::EditText, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.index, c.role), String(c.text))
            << "row " << c.index.row() << " column " << c.index.column() << " role " << c.role;
}

TEST_F(TableRowsTest, HeadersGiveTheTitleForEditTextOnly)
{
    const wchar_t* titles[] = {L"Input", L"Output", L""};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(model.headerData(ModelIndex(-1, column), kelm::ValueRole::EditText).toString(), String(titles[column]))
            << column;
        EXPECT_EQ(model.columnTitle(column, ModelIndex::invalid()), String(titles[column])) << column;
        for (const int role : {kelm::ValueRole::DisplayText, kelm::ValueRole::Value})
            EXPECT_EQ(model.headerData(ModelIndex(-1, column), role).kind(), kelm::VariantKind::Empty)
                << column << " role " << role;
    }
}

TEST_F(TableRowsTest, TheExtraRowTakesThePendingEntryOnceForAllItsCells)
{
    fill({{functionTableModelInt64(0), functionTableModelInt64(0)}, {functionTableModelInt64(1), functionTableModelInt64(10)}, {functionTableModelInt64(2), functionTableModelInt64(20)}});
    std::vector<std::pair<int, int>> inserted;
    model.rowsInserted.connect([&inserted](const ModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
    model.setPendingEntry(FunctionTable::Entry{functionTableModelReal(2.5), functionTableModelInt64(25)});

    // The grid writes the input, then the output of the new row.
    const kelm::Variant typed(String(L"9"));
    // The first write appends the entry and so turns row 3 into a stored row. The second write
    // then meets a stored row, which setData leaves alone, so one entry is added although two
    // cells were written.
    for (const int column : {0, 1})
        EXPECT_FALSE(model.setData(at(3, column), kelm::ValueRole::EditText, typed)) << column;

    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(inputs(), (std::vector<std::string>{"0", "1", "2", "2.5"}));
    EXPECT_EQ(cell(at(3, 1), kelm::ValueRole::DisplayText), String(L"25"));
    // Rows before it are unchanged: setData stores nothing.
    EXPECT_EQ(cell(at(2, 1), kelm::ValueRole::DisplayText), String(L"20"));
}

TEST_F(TableRowsTest, AnEmptyTableGainsItsFirstRowFromThePendingEntry)
{
    model.setPendingEntry(FunctionTable::Entry{functionTableModelInt64(-5), functionTableModelReal(0.25)});
    // In an empty table row 0 is the extra row. Writing its output cell fills both cells from the
    // entry, -5 and 0.25, and the typed 1 is dropped.
    EXPECT_FALSE(model.setData(at(0, 1), kelm::ValueRole::EditText, kelm::Variant(String(L"1"))));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(at(0, 0), kelm::ValueRole::DisplayText), String(L"-5"));
    EXPECT_EQ(cell(at(0, 1), kelm::ValueRole::DisplayText), String(L"0.25"));
}

TEST_F(TableRowsTest, SortingKeepsEqualNumbersInTheirOrderAndMissingOnesLast)
{
    // NaN plays the missing number. It is the input of the row with index 2, and each expected
    // order below ends with that 2, going up as well as going down.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Inputs: rows 0 and 3 equal (an integer and a real of one value), row 4 missing; the
    // outputs tell rows apart.
    fill({{functionTableModelInt64(3), functionTableModelInt64(0)},
          {functionTableModelReal(2.5), functionTableModelInt64(1)},
          {functionTableModelReal(nan), functionTableModelInt64(2)},
          {functionTableModelReal(3.0), functionTableModelInt64(3)},
          {functionTableModelInt64(-7), functionTableModelInt64(4)}});
    struct Case
    {
        const char* name;
        std::vector<int> rows;
        kelm::ModelSortMode mode;
        std::vector<int> expected;
    };
    // Descending is more than ascending read backwards, which would give 2, 3, 0, 1, 4. The equal
    // rows 0 and 3 keep the order they came in and the NaN row stays at the end, so the direction
    // may turn round the comparison of unequal numbers and nothing else.
    const Case cases[] = {
        {"ascending", {0, 1, 2, 3, 4}, kelm::ModelSortMode::Ascending, {4, 1, 0, 3, 2}},
        {"descending", {0, 1, 2, 3, 4}, kelm::ModelSortMode::Descending, {0, 3, 1, 4, 2}},
        // The order handed in is the one equal rows keep.
        {"ascending from another order", {3, 2, 0, 4}, kelm::ModelSortMode::Ascending, {4, 3, 0, 2}},
        {"descending from another order", {3, 2, 0, 4}, kelm::ModelSortMode::Descending, {3, 0, 4, 2}},
    };
    for (const Case& c : cases) {
        // The last two cases leave out row 1: the list may name just part of the table, and sort
        // orders what it is given without adding the rest.
        std::vector<int> rows = c.rows;
        model.sort(model, rows, 0, c.mode);
        EXPECT_EQ(rows, c.expected) << c.name;
    }
}

TEST_F(TableRowsTest, LargeIntegersSortWithoutLosingDigits)
{
    // 2^53 + 1 and 2^53 are one number as doubles.
    const std::int64_t big = std::int64_t{1} << 53;
    // The largest 64-bit integer and the one below it also round to the same double. A comparison
    // through doubles would find both pairs equal and leave the list as 0, 1, 2, 3; comparing them
    // as integers gives 1, 0, 3, 2.
    fill({{functionTableModelInt64(big + 1), functionTableModelInt64(0)},
          {functionTableModelInt64(big), functionTableModelInt64(1)},
          {functionTableModelInt64(std::numeric_limits<std::int64_t>::max()), functionTableModelInt64(2)},
          {functionTableModelInt64(std::numeric_limits<std::int64_t>::max() - 1), functionTableModelInt64(3)}});
    std::vector<int> rows = {0, 1, 2, 3};
    model.sort(model, rows, 0, kelm::ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 3, 2}));
}

TEST_F(TableRowsTest, FindReadsTheGivenColumnAndAnswersWithTheRow)
{
    fill({{functionTableModelInt64(1), functionTableModelReal(0.5)}, {functionTableModelReal(0.5), functionTableModelInt64(7)}, {functionTableModelInt64(7), functionTableModelInt64(7)}});
    struct Case
    {
        const wchar_t* text;
        int column;
        int row;   // -1: none
    };
    // The text 7 stands in the outputs of rows 1 and 2, and the first of them is the answer.
    // Searched among the inputs, the same text gives row 2.
    const Case cases[] = {
        {L"0.5", 1, 0}, {L"0.5", 0, 1}, {L"7", 1, 1}, {L"7", 0, 2},
        // Texts, not numbers, are compared.
        {L"7.0", 0, -1}, {L"0.50", 1, -1}, {L"8", 0, -1},
    };
    for (const Case& c : cases) {
        for (const bool caseSensitive : {true, false}) {
            const ModelIndex found = model.findText(String(c.text), c.column, caseSensitive);
            if (c.row < 0) {
                EXPECT_TRUE(found.isInvalid()) << String(c.text).toUtf8() << " in " << c.column;
            } else {
                EXPECT_EQ(found.row(), c.row) << String(c.text).toUtf8() << " in " << c.column;
                // The answer names the row: its column is 0 even when the match was in column 1,
                // so a caller must not take the matching column from it.
                EXPECT_EQ(found.column(), 0) << String(c.text).toUtf8() << " in " << c.column;
            }
        }
    }
}
