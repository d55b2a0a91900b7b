#include "model/kelm_modelselection.h"

#include "model/kelm_model.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSelection;

namespace {

constexpr int Whole = ModelIndex::AllColumns;

// A flat grid of rows and columns whose listed rows cannot be selected.
class GridModel : public Model
{
public:
    GridModel(int rows, int columns, std::set<int> locked = {})
        : m_rows(rows), m_columns(columns), m_locked(std::move(locked))
    {
    }

    using Model::rowCount;
    int rowCount(const ModelIndex& /*parent*/) const override { return m_rows; }
    int columnCount(const ModelIndex& /*parent*/) const override { return m_columns; }
    int flags(const ModelIndex& index) const override
    {
        return m_locked.count(index.row()) != 0 ? 6 : kelm::ModelFlag::Default;
    }

private:
    int m_rows;
    int m_columns;
    std::set<int> m_locked;
};

// A node of the default equivalence, for entries of tree models.
class Node : public kelm::ModelPrivate
{
};

std::vector<ModelIndex> entries(const ModelSelection& selection)
{
    return std::vector<ModelIndex>(selection.begin(), selection.end());
}

ModelSelection selectionOf(std::initializer_list<ModelIndex> indexes)
{
    ModelSelection selection;
    for (const ModelIndex& index : indexes)
        selection.add(index);
    return selection;
}

} // namespace

TEST(ModelSelection, NewSelectionIsEmptyWithInvalidEnds)
{
    const ModelSelection selection;
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_TRUE(selection.anchor().isInvalid());
    EXPECT_TRUE(selection.current().isInvalid());
    EXPECT_EQ(&ModelSelection::empty(), &ModelSelection::empty());
    EXPECT_TRUE(ModelSelection::empty().isEmpty());
}

TEST(ModelSelection, SelectingTheInvalidIndexMovesTheEndsOnly)
{
    ModelSelection selection(ModelIndex(1, 1));
    EXPECT_FALSE(selection.select(ModelIndex::invalid()));
    EXPECT_EQ(selection.size(), 1u);
    EXPECT_TRUE(selection.anchor().isInvalid());
    EXPECT_TRUE(selection.current().isInvalid());
}

TEST(ModelSelection, CoverageIsSymmetric)
{
    ModelSelection rowFirst(ModelIndex(2, Whole));
    EXPECT_FALSE(rowFirst.add(ModelIndex(2, 1)));
    ModelSelection cellFirst(ModelIndex(2, 1));
    EXPECT_FALSE(cellFirst.add(ModelIndex(2, Whole)));
    ModelSelection column(ModelIndex(-1, 3));
    EXPECT_FALSE(column.add(ModelIndex(5, 3)));
    EXPECT_TRUE(column.add(ModelIndex(5, 2)));

    // Cells of tree rows cover each other only with the same node.
    const ModelIndex treeRow(0, Whole, new Node);
    ModelSelection tree(treeRow);
    EXPECT_FALSE(tree.add(ModelIndex(0, 1, treeRow.node())));
    EXPECT_TRUE(tree.add(ModelIndex(0, 1, new Node)));
}

TEST(ModelSelection, AddRangeWalksRowByRow)
{
    ModelSelection cells;
    EXPECT_TRUE(cells.addRange(ModelIndex(1, 3), ModelIndex(3, 1)));
    std::vector<ModelIndex> expected;
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 3; ++column)
            expected.emplace_back(row, column);
    }
    EXPECT_EQ(entries(cells), expected);
    EXPECT_EQ(cells.anchor(), ModelIndex(1, 3));
    EXPECT_EQ(cells.current(), ModelIndex(3, 1));

    const ModelSelection columns(ModelIndex(-1, 4), ModelIndex(-1, 2));
    EXPECT_EQ(entries(columns), (std::vector<ModelIndex>{{-1, 2}, {-1, 3}, {-1, 4}}));

    const ModelSelection rows(ModelIndex(2, Whole), ModelIndex(1, 5));
    EXPECT_EQ(entries(rows), (std::vector<ModelIndex>{{1, Whole}, {2, Whole}}));

    // Nothing new to add still sets the ends; a range of whole columns and whole rows is
    // the invalid index alone.
    ModelSelection again = cells;
    EXPECT_FALSE(again.addRange(ModelIndex(2, 2), ModelIndex(1, 1)));
    EXPECT_EQ(again.anchor(), ModelIndex(2, 2));
    ModelSelection nothing;
    EXPECT_FALSE(nothing.addRange(ModelIndex(-1, Whole), ModelIndex(3, Whole)));
    EXPECT_TRUE(nothing.isEmpty());
}

TEST(ModelSelection, DeselectRangeRemovesAndKeepsTheEnds)
{
    const GridModel model(4, 4);
    ModelSelection selection(ModelIndex(0, 0), ModelIndex(3, 3), model);
    EXPECT_TRUE(selection.deselectRange(ModelIndex(1, 0), ModelIndex(2, 3), model));
    EXPECT_EQ(selection.size(), 8u);
    EXPECT_EQ(selection.anchor(), ModelIndex(0, 0));
    EXPECT_EQ(selection.current(), ModelIndex(3, 3));
    EXPECT_FALSE(selection.deselectRange(ModelIndex(1, 0), ModelIndex(2, 3), model));
}

TEST(ModelSelection, RowListsAndEquality)
{
    const ModelSelection selection = selectionOf({{3, 0}, {3, 1}, {1, 0}, {3, 2}, {-1, 4}});
    EXPECT_EQ(selection.rowList(), (std::vector<int>{3, 1, 3}));
    EXPECT_EQ(selection.sortedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(selection.rows(), selection.sortedRows());

    const ModelSelection ab = selectionOf({{0, 0}, {1, 0}});
    ModelSelection ba = selectionOf({{1, 0}, {0, 0}});
    EXPECT_FALSE(ab == ba);
    ba = selectionOf({{0, 0}, {1, 0}});
    ba.setAnchorAndCurrent(ModelIndex(5, 5), ModelIndex(6, 6));
    EXPECT_TRUE(ab == ba) << "anchor and current are not compared";

    EXPECT_EQ(ab.at(1), ModelIndex(1, 0));
    EXPECT_TRUE(ab.at(-1).isInvalid());
    EXPECT_TRUE(ab.at(2).isInvalid());
}

TEST(ModelSelection, ToggleRemoveAndRemoveRow)
{
    ModelSelection selection = selectionOf({{1, 0}, {2, Whole}});
    selection.toggle(ModelIndex(1, 0));
    EXPECT_EQ(entries(selection), (std::vector<ModelIndex>{{2, Whole}}));
    selection.toggle(ModelIndex(2, 1));   // covered but not equal: nothing to remove
    EXPECT_EQ(selection.size(), 1u);
    selection.toggle(ModelIndex(4, 4));
    EXPECT_EQ(selection.size(), 2u);
    EXPECT_FALSE(selection.remove(ModelIndex(7, 7)));
    selection.add(ModelIndex(4, 5));
    selection.removeRow(4);
    EXPECT_EQ(entries(selection), (std::vector<ModelIndex>{{2, Whole}}));
}

TEST(ModelSelection, AddAllEndsOnTheLastEntry)
{
    ModelSelection selection(ModelIndex(0, 0));
    selection.addAll(selectionOf({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(selection.size(), 3u);
    EXPECT_EQ(selection.anchor(), ModelIndex(2, 2));
    EXPECT_EQ(selection.current(), ModelIndex(2, 2));
}

TEST(ModelSelection, WholeRowsAndColumns)
{
    ModelSelection rows = selectionOf({{1, 0}, {1, 2}, {-1, 3}});
    rows.setAnchorAndCurrent(ModelIndex(1, 0), ModelIndex(1, 2));
    rows.toRows();
    EXPECT_EQ(entries(rows), (std::vector<ModelIndex>{{1, Whole}, {1, Whole}}));
    EXPECT_EQ(rows.anchor(), ModelIndex(1, Whole));

    ModelSelection columns = selectionOf({{1, 0}, {2, Whole}, {3, 2}});
    columns.toColumns();
    EXPECT_EQ(entries(columns), (std::vector<ModelIndex>{{-1, 0}, {-1, 2}}));

    ModelSelection tree = selectionOf({{1, 0}, {2, 1, new Node}, {3, 2}});
    EXPECT_EQ(testsupport::thrownMessage([&] { tree.setWholeColumns(); }), L"ModelIndex::setRow suspicious state");
    EXPECT_EQ(tree.at(0), ModelIndex(-1, 0)) << "entries before the node changed already";
    EXPECT_EQ(tree.at(2), ModelIndex(3, 2));
}

TEST(ModelSelection, UnselectableEntries)
{
    const GridModel model(3, 2, {1});
    ModelSelection selection = selectionOf({{0, 0}, {1, 0}, {2, 1}, {5, 0}});
    EXPECT_TRUE(selection.hasUnselectable(model));
    EXPECT_TRUE(selection.removeUnselectable(model));
    EXPECT_EQ(entries(selection), (std::vector<ModelIndex>{{0, 0}, {2, 1}}));
    EXPECT_FALSE(selection.hasUnselectable(model));
    EXPECT_FALSE(selection.removeUnselectable(model));
}

TEST(ModelSelection, OffsetIsAllOrNothingAndMovesTheEnds)
{
    const GridModel model(4, 3);
    ModelSelection selection = selectionOf({{1, 0}, {3, 1}});
    selection.setAnchorAndCurrent(ModelIndex(1, 0), ModelIndex(3, 1));
    const ModelSelection before = selection;
    EXPECT_FALSE(selection.offset(model, 0, 1));
    EXPECT_EQ(selection, before);
    EXPECT_EQ(selection.anchor(), ModelIndex(1, 0));
    EXPECT_EQ(selection.current(), ModelIndex(3, 1));

    EXPECT_TRUE(selection.offset(model, 1, -1));
    EXPECT_EQ(entries(selection), (std::vector<ModelIndex>{{0, 1}, {2, 2}}));
    EXPECT_EQ(selection.anchor(), ModelIndex(0, 1));
    EXPECT_EQ(selection.current(), ModelIndex(2, 2));

    // An end that cannot move stays where it was.
    ModelSelection ends(ModelIndex(0, 0));
    ends.setAnchorAndCurrent(ModelIndex(3, 0), ModelIndex(0, 0));
    EXPECT_TRUE(ends.offset(model, 0, 1));
    EXPECT_EQ(ends.anchor(), ModelIndex(3, 0));
    EXPECT_EQ(ends.current(), ModelIndex(1, 0));

    ModelSelection empty;
    EXPECT_TRUE(empty.offset(model, 0, 1));
}

TEST(ModelSelection, MoveLeavesTheSourceEmptyAndSwapExchangesAll)
{
    ModelSelection source(ModelIndex(1, 1), ModelIndex(2, 2));
    ModelSelection moved(std::move(source));
    EXPECT_EQ(moved.size(), 4u);
    EXPECT_TRUE(source.isEmpty());
    EXPECT_TRUE(source.anchor().isInvalid());
    EXPECT_TRUE(source.current().isInvalid());

    ModelSelection other(ModelIndex(5, 5));
    other.swap(moved);
    EXPECT_EQ(other.size(), 4u);
    EXPECT_EQ(other.anchor(), ModelIndex(1, 1));
    EXPECT_EQ(moved.anchor(), ModelIndex(5, 5));
    moved.clear();
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_TRUE(moved.anchor().isInvalid());
}

// Whole columns keep row -1 and whole rows keep the all-columns column; the other half moves
// and is checked against the model. (A whole row and a whole column cover each other, so
// they live in selections of their own.)
TEST(ModelSelection, OffsetMovesOnlyTheRealHalfOfWholeRowsAndColumns)
{
    const GridModel model(4, 3);
    ModelSelection columns = selectionOf({{-1, 0}, {-1, 1}});
    EXPECT_TRUE(columns.offset(model, 1, 1));
    EXPECT_EQ(entries(columns), (std::vector<ModelIndex>{{-1, 1}, {-1, 2}}));
    EXPECT_FALSE(columns.offset(model, 1, 0)) << "column 3 does not exist";
    EXPECT_EQ(entries(columns), (std::vector<ModelIndex>{{-1, 1}, {-1, 2}}));

    ModelSelection rows = selectionOf({{1, Whole}, {2, Whole}});
    EXPECT_TRUE(rows.offset(model, 1, 1));
    EXPECT_EQ(entries(rows), (std::vector<ModelIndex>{{2, Whole}, {3, Whole}}));
    EXPECT_FALSE(rows.offset(model, 0, 1)) << "row 4 does not exist";
    EXPECT_EQ(entries(rows), (std::vector<ModelIndex>{{2, Whole}, {3, Whole}}));
}
