/*
 * Checks an item-based table model: how a row item and its cells answer text, data, flags and
 * spans for a column, how a write finds its cell, and how rows are found, sorted and moved. Each
 * test fills its own model with row items through rows() and then asks by ModelIndex(row, column).
 * Where notifications matter, the ModelRecorder is attached after the rows are in place, so it
 * holds nothing from the filling.
 */
#include "model/kelm_standarditemmodel.h"

#include "test_modelrecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::makeRC;
using kelm::ModelIndex;
using kelm::ModelSortMode;
using kelm::RCPtr;
using kelm::StandardItemModel;
using kelm::StandardModelItem;
using kelm::String;
using kelm::Variant;
using kelm::VariantKind;
using testsupport::ModelRecorder;
namespace Role = kelm::ValueRole;

namespace {

RCPtr<StandardModelItem> item(const wchar_t* text, int flags = kelm::ModelFlag::Default)
{
    return makeRC<StandardModelItem>(String(text), flags);
}

} // namespace

TEST(StandardItemModel, NewModelHasOneUntitledColumnAndNoRows)
{
    const StandardItemModel model;
    EXPECT_EQ(model.columnCount(ModelIndex::invalid()), 1);
    EXPECT_EQ(model.columnTitle(0, ModelIndex::invalid()), L"");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.newRowTemplate(), nullptr);
}

TEST(StandardItemModel, ItemWithoutCellsAnswersColumnZeroItself)
{
    StandardItemModel model;
    model.setColumnTitles({L"Name", L"Value"});
    model.rows().push_back(item(L"own"));
    EXPECT_EQ(model.displayText(ModelIndex(0, 0), Role::DisplayText), L"own");
    // Column 1 has a title, but without cells the item speaks for column 0 only, so the value is
    // empty rather than a second "own".
    EXPECT_EQ(model.data(ModelIndex(0, 1), Role::DisplayText).kind(), VariantKind::Empty);
    EXPECT_EQ(model.headerData(ModelIndex(-1, 1), Role::DisplayText).toString(), L"Value");

    // With cells, the first cell answers column 0, not the item's own values.
    StandardModelItem& row = *model.rowAt(0);
    row.addCell(item(L"first"));
    row.addCell(item(L"second"));
    EXPECT_EQ(model.displayText(ModelIndex(0, 0), Role::DisplayText), L"first");
    EXPECT_EQ(model.columnValue(ModelIndex(0, 1), Role::DisplayText).toString(), L"second");
    EXPECT_EQ(row.cellText(Role::DisplayText, 2), L"");
}

TEST(StandardItemModel, SetDataStoresIntoTheCellOfTheColumn)
{
    StandardItemModel model;
    model.setColumnTitles({L"A", L"B", L"C", L"D"});
    auto row = item(L"row");
    row->addCell(item(L"a"));
    row->addCell(item(L"b"));
    model.rows().push_back(row);
    ModelRecorder recorder(model);

    // A titled column is not enough to store into: the row has cells for columns 0 and 1, and a
    // write to column 3 does not create the missing ones. Row 1 does not exist at all. Neither
    // refusal may notify.
    EXPECT_FALSE(model.setData(ModelIndex(0, 3), Role::DisplayText, Variant(L"d")));
    EXPECT_FALSE(model.setData(ModelIndex(1, 0), Role::DisplayText, Variant(L"x")));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(model.setData(ModelIndex(0, 1), Role::UserData, Variant(42)));
    // The event reads row:column.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"changed(0:1)"}));
    EXPECT_EQ(row->cells()[1]->userData(), Variant(42));
    EXPECT_EQ(row->userData().kind(), VariantKind::Empty);

    // Without cells only column 0 stores.
    StandardModelItem single(0);
    EXPECT_TRUE(single.setData(Role::EditText, Variant(L"e"), 0));
    EXPECT_FALSE(single.setData(Role::EditText, Variant(L"e"), 1));
    EXPECT_EQ(single.data(Role::EditText), Variant(L"e"));
}

TEST(StandardItemModel, FlagsAndSpansComeFromTheRowItem)
{
    StandardItemModel model;
    model.setColumnTitles({L"A", L"B", L"C"});
    auto row = item(L"row", 0x21);
    auto wide = item(L"wide", 7);
    wide->setColumnSpan(2);
    row->addCell(wide);
    // A null cell is accepted and holds the place of column 1. Its span falls back to 1 and its
    // data to an empty value.
    row->addCell(RCPtr<StandardModelItem>());
    // The row span is set on the row item and the column span on a cell, so rowSpan answers 3 even
    // for column 2, which has no cell.
    row->setRowSpan(3);
    model.rows().push_back(row);

    EXPECT_EQ(model.flags(ModelIndex(0, 0)), 0x21) << "the cells' flags are not consulted";
    EXPECT_EQ(model.flags(ModelIndex(1, 0)), 0);
    EXPECT_EQ(model.columnSpan(ModelIndex(0, 0)), 2);
    EXPECT_EQ(model.columnSpan(ModelIndex(0, 1)), 1) << "a null cell";
    EXPECT_EQ(model.columnSpan(ModelIndex(0, 2)), 1) << "a missing cell";
    EXPECT_EQ(model.rowSpan(ModelIndex(0, 2)), 3);
    EXPECT_EQ(model.rowSpan(ModelIndex(4, 0)), 1);
    EXPECT_EQ(model.data(ModelIndex(0, 1), Role::DisplayText).kind(), VariantKind::Empty);
}

TEST(StandardItemModel, RowsFindAndSortByTheirTexts)
{
    StandardItemModel model;
    for (const wchar_t* text : {L"pear", L"Apple", L"fig"})
        model.rows().push_back(item(text));
    EXPECT_EQ(model.find(L"APPLE", Role::DisplayText, false), ModelIndex(1, 0));
    // Sorting permutes the row numbers handed in: Apple (1), fig (2), pear (0). The model's own
    // rows stay where they are, so row 0 is still pear in the move below.
    std::vector<int> rows{0, 1, 2};
    model.sort(model, rows, 0, ModelSortMode::Ascending);
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 0}));

    ModelRecorder recorder(model);
    // Target -1 means behind the last row. Pear goes from row 0 to row 2, the returned row, and
    // listeners hear one reset.
    EXPECT_EQ(model.moveRowsTo(kelm::ModelSelection(ModelIndex(0, 0)), -1), 2);
    EXPECT_EQ(model.rowAt(2)->cellText(Role::DisplayText, 0), L"pear");
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"reset"}));
}
