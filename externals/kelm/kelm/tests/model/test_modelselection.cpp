/*
 * Exercises a selection of model indexes as an ordered list of entries plus two ends, the anchor
 * and the current index. The tests build a selection through the helpers or a range, change it,
 * then compare the entries in order, the ends and the answers of contains() and add(). The idea
 * running through them is coverage: a cell, a whole row and a whole column cover one another where
 * they overlap and their nodes are equivalent, and add() refuses what is covered, while remove()
 * and toggle() take out equal entries. The first group works on a handful of entries with exact
 * expectations; the ModelSelectionMany group repeats the rules on hundreds, with removals and
 * rewrites in between. Each test builds its own model and selections, so their order does not
 * matter.
 */
#include "model/kelm_modelselection.h"

#include "base/kelm_exception.h"
#include "model/kelm_model.h"
#include "test_keyednode.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSelection;
using testsupport::KeyedNode;

namespace {

// Column value that turns an index into a whole row: (2, Whole) is row 2. Its counterpart is row
// -1, so (-1, 3) is column 3.
constexpr int Whole = ModelIndex::AllColumns;

// A flat grid of rows and columns whose listed rows cannot be selected.
class GridModel : public Model
{
public:
    // Rows listed in locked need not exist in the grid; they are just looked up by number in
    // flags().
    GridModel(int rows, int columns, std::set<int> locked = {})
        : m_rows(rows), m_columns(columns), m_locked(std::move(locked))
    {
    }

    using Model::rowCount;
    // The parent is ignored here and in columnCount(), so the grid has one size whatever index is
    // asked about.
    int rowCount(const ModelIndex& /*parent*/) const override { return m_rows; }
    int columnCount(const ModelIndex& /*parent*/) const override { return m_columns; }
    int flags(const ModelIndex& index) const override
    {
        // The row is not checked against m_rows: a row past the end gets the default flags.
        // Dropping such an entry therefore has to rest on the row count, as the
        // UnselectableEntries test relies on.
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

// Copies the entries in iteration order, so comparing the result checks order and duplicates as
// well as membership.
std::vector<ModelIndex> entries(const ModelSelection& selection)
{
    return std::vector<ModelIndex>(selection.begin(), selection.end());
}

// Goes through add(), so an index covered by an earlier one in the list is silently left out.
// Lists that mix whole rows, whole columns and cells must avoid overlaps if every item is to be
// held.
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
    // The addresses are compared: empty() has to hand out one shared object, not a fresh one per
    // call.
    EXPECT_EQ(&ModelSelection::empty(), &ModelSelection::empty());
    EXPECT_TRUE(ModelSelection::empty().isEmpty());
}

TEST(ModelSelection, SelectingTheInvalidIndexMovesTheEndsOnly)
{
    ModelSelection selection(ModelIndex(1, 1));
    // False means that no entry was added. The entry (1, 1) stays, yet both ends become invalid.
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
    // The whole column 3 covers (5, 3) at any row, but not (5, 2), which lies in another column.
    ModelSelection column(ModelIndex(-1, 3));
    EXPECT_FALSE(column.add(ModelIndex(5, 3)));
    EXPECT_TRUE(column.add(ModelIndex(5, 2)));

    // Cells of tree rows cover each other only with the same node.
    const ModelIndex treeRow(0, Whole, new Node);
    ModelSelection tree(treeRow);
    EXPECT_FALSE(tree.add(ModelIndex(0, 1, treeRow.node())));
    // Same row and column as the probe before, but a fresh Node is not equivalent to the one held,
    // so the cell counts as new.
    EXPECT_TRUE(tree.add(ModelIndex(0, 1, new Node)));
}

TEST(ModelSelection, AddRangeWalksRowByRow)
{
    ModelSelection cells;
    // The corners are given top right to bottom left. The walk sorts them into rows 1 to 3 and
    // columns 1 to 3, nine cells, while the anchor and the current index keep the corners as
    // passed.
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

    // One whole-row corner is enough to make the range one of whole rows: column 5 of the other
    // corner is dropped, and rows 2 and 1 are walked upwards from 1.
    const ModelSelection rows(ModelIndex(2, Whole), ModelIndex(1, 5));
    EXPECT_EQ(entries(rows), (std::vector<ModelIndex>{{1, Whole}, {2, Whole}}));

    // Nothing new to add still sets the ends; a range of whole columns and whole rows is
    // the invalid index alone.
    ModelSelection again = cells;
    // The cells (1, 1) to (2, 2) all lie in the 3 by 3 block copied from cells, so nothing is
    // added.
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
    // The range takes 2 rows of 4 cells out of 16, which leaves 8. The ends stay on the corners of
    // the first range.
    EXPECT_TRUE(selection.deselectRange(ModelIndex(1, 0), ModelIndex(2, 3), model));
    EXPECT_EQ(selection.size(), 8u);
    EXPECT_EQ(selection.anchor(), ModelIndex(0, 0));
    EXPECT_EQ(selection.current(), ModelIndex(3, 3));
    EXPECT_FALSE(selection.deselectRange(ModelIndex(1, 0), ModelIndex(2, 3), model));
}

TEST(ModelSelection, RowListsAndEquality)
{
    const ModelSelection selection = selectionOf({{3, 0}, {3, 1}, {1, 0}, {3, 2}, {-1, 4}});
    // rowList() merges only neighbours with the same row: 3, 3, 1, 3 becomes 3, 1, 3. The whole
    // column has no real row and is skipped. sortedRows() sorts and merges all repeats.
    EXPECT_EQ(selection.rowList(), (std::vector<int>{3, 1, 3}));
    EXPECT_EQ(selection.sortedRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(selection.rows(), selection.sortedRows());

    const ModelSelection ab = selectionOf({{0, 0}, {1, 0}});
    ModelSelection ba = selectionOf({{1, 0}, {0, 0}});
    // Equality depends on the order of the entries, not just on which ones are held.
    EXPECT_FALSE(ab == ba);
    ba = selectionOf({{0, 0}, {1, 0}});
    ba.setAnchorAndCurrent(ModelIndex(5, 5), ModelIndex(6, 6));
    EXPECT_TRUE(ab == ba) << "anchor and current are not compared";

    EXPECT_EQ(ab.at(1), ModelIndex(1, 0));
    // at() answers a position outside the entries, negative or past the last, with the invalid
    // index instead of failing.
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
    // Row 4 now holds (4, 4) and (4, 5), so removeRow() has to take out more than one entry.
    selection.add(ModelIndex(4, 5));
    selection.removeRow(4);
    EXPECT_EQ(entries(selection), (std::vector<ModelIndex>{{2, Whole}}));
}

TEST(ModelSelection, AddAllEndsOnTheLastEntry)
{
    ModelSelection selection(ModelIndex(0, 0));
    // (0, 0) is already held, so three items add two entries. Both ends land on the last item of
    // the list, (2, 2).
    selection.addAll(selectionOf({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(selection.size(), 3u);
    EXPECT_EQ(selection.anchor(), ModelIndex(2, 2));
    EXPECT_EQ(selection.current(), ModelIndex(2, 2));
}

TEST(ModelSelection, WholeRowsAndColumns)
{
    ModelSelection rows = selectionOf({{1, 0}, {1, 2}, {-1, 3}});
    rows.setAnchorAndCurrent(ModelIndex(1, 0), ModelIndex(1, 2));
    // Each cell is rewritten in place without the coverage check of add(), so (1, 0) and (1, 2)
    // leave two equal whole rows. The whole column cannot become a row and is dropped.
    rows.toRows();
    EXPECT_EQ(entries(rows), (std::vector<ModelIndex>{{1, Whole}, {1, Whole}}));
    EXPECT_EQ(rows.anchor(), ModelIndex(1, Whole));

    ModelSelection columns = selectionOf({{1, 0}, {2, Whole}, {3, 2}});
    // The mirror case: the whole row 2 is dropped, and the cells keep their columns 0 and 2.
    columns.toColumns();
    EXPECT_EQ(entries(columns), (std::vector<ModelIndex>{{-1, 0}, {-1, 2}}));

    ModelSelection tree = selectionOf({{1, 0}, {2, 1, new Node}, {3, 2}});
    // The entry with a node refuses to become a whole column and throws. There is no rollback: the
    // entry before it is already (-1, 0), the one after it is untouched.
    EXPECT_EQ(testsupport::thrownMessage([&] { tree.setWholeColumns(); }), L"ModelIndex::setRow suspicious state");
    EXPECT_EQ(tree.at(0), ModelIndex(-1, 0)) << "entries before the node changed already";
    EXPECT_EQ(tree.at(2), ModelIndex(3, 2));
}

TEST(ModelSelection, UnselectableEntries)
{
    const GridModel model(3, 2, {1});
    // Two entries are unselectable for different reasons: row 1 is locked, and row 5 does not
    // exist in a model of 3 rows.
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
    // The steps are columns first, then rows. One row down would take (3, 1) to row 4 of a model
    // with rows 0 to 3, so (1, 0) must not move either.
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
    // The result follows the entries, not the ends: (0, 0) moves to (1, 0) and the call succeeds,
    // although the anchor would land on row 4.
    EXPECT_TRUE(ends.offset(model, 0, 1));
    EXPECT_EQ(ends.anchor(), ModelIndex(3, 0));
    EXPECT_EQ(ends.current(), ModelIndex(1, 0));

    ModelSelection empty;
    // With no entry that could fail to move, the call counts as a success.
    EXPECT_TRUE(empty.offset(model, 0, 1));
}

TEST(ModelSelection, MoveLeavesTheSourceEmptyAndSwapExchangesAll)
{
    ModelSelection source(ModelIndex(1, 1), ModelIndex(2, 2));
    ModelSelection moved(std::move(source));
    EXPECT_EQ(moved.size(), 4u);
    // A moved-from selection is promised to be empty with invalid ends, which is more than the
    // unspecified state that standard containers generally leave.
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
    // The first column could move from 1 to 2, but the second would go from 2 to 3, so both stay.
    EXPECT_FALSE(columns.offset(model, 1, 0)) << "column 3 does not exist";
    EXPECT_EQ(entries(columns), (std::vector<ModelIndex>{{-1, 1}, {-1, 2}}));

    ModelSelection rows = selectionOf({{1, Whole}, {2, Whole}});
    EXPECT_TRUE(rows.offset(model, 1, 1));
    EXPECT_EQ(entries(rows), (std::vector<ModelIndex>{{2, Whole}, {3, Whole}}));
    EXPECT_FALSE(rows.offset(model, 0, 1)) << "row 4 does not exist";
    EXPECT_EQ(entries(rows), (std::vector<ModelIndex>{{2, Whole}, {3, Whole}}));
}

// Selections of hundreds of entries, as a select-all or Shift+End makes: the same answers as a
// short selection gives, whatever changed the entries last.
namespace {

// Later tests use fixed rows up to 101 as well as rows relative to this value, so it has to stay
// above 101.
constexpr int Many = 300;

// Entries come row by row, so cell (row, column) sits at position row * columns + column; with two
// columns, (40, 1) is at 81. The positions expected below build on this.
ModelSelection manyCells(int columns)
{
    ModelSelection selection;
    for (int row = 0; row < Many; ++row) {
        for (int column = 0; column < columns; ++column)
            selection.add(ModelIndex(row, column));
    }
    return selection;
}

} // namespace

TEST(ModelSelectionMany, CoverageAndAppendingMatchShortSelections)
{
    const GridModel model(Many + 10, 3);
    struct Case
    {
        const char* name;
        ModelSelection selection;
        ModelIndex probe;
        bool covered;
    };
    // The range covers rows 0 to 299, which leaves row 300 of the model as the first uncovered
    // one.
    const ModelSelection rows(ModelIndex(0, Whole), ModelIndex(Many - 1, Whole), model);
    const ModelSelection cells = manyCells(2);
    ModelSelection columns = manyCells(1);
    // Column 0 is held cell by cell and column 2 as a whole. The two do not overlap, so add()
    // accepts the column.
    columns.add(ModelIndex(-1, 2));
    // Probes at row Many + 5 lie below all held cells, so only the whole column 2 can cover them.
    // Row -2 is not the whole-column marker: it is uncovered and gets appended like any other
    // index.
    const Case cases[] = {
        {"cell in a whole row", rows, ModelIndex(5, 2), true},
        {"whole row held", rows, ModelIndex(Many - 1, Whole), true},
        {"row below the rows", rows, ModelIndex(Many, 0), false},
        {"whole column over whole rows", rows, ModelIndex(-1, 1), true},
        {"cell with a node", rows, ModelIndex(5, 0, new Node), false},
        {"cell held", cells, ModelIndex(Many / 2, 1), true},
        {"column not held", cells, ModelIndex(Many / 2, 2), false},
        {"whole row over cells", cells, ModelIndex(7, Whole), true},
        {"whole column over cells", cells, ModelIndex(-1, 1), true},
        {"whole column not held", cells, ModelIndex(-1, 2), false},
        {"cell in a whole column", columns, ModelIndex(Many + 5, 2), true},
        {"whole row in a whole column", columns, ModelIndex(Many + 5, Whole), true},
        {"negative row", cells, ModelIndex(-2, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.selection.contains(c.probe), c.covered);
        ModelSelection grown = c.selection;
        EXPECT_EQ(grown.add(c.probe), !c.covered);
        ASSERT_EQ(grown.size(), c.selection.size() + (c.covered ? 0 : 1));
        // An accepted probe must be the last entry; a refused one must leave the old last entry in
        // place.
        EXPECT_EQ(grown.at(static_cast<std::ptrdiff_t>(grown.size()) - 1),
                  c.covered ? c.selection.at(static_cast<std::ptrdiff_t>(c.selection.size()) - 1) : c.probe);
        EXPECT_FALSE(grown.add(c.probe)) << "a second add finds the first";
    }
}

TEST(ModelSelectionMany, RangeWalksKeepTheWalkOrder)
{
    const GridModel model(Many, 3);
    // The corners run from bottom right to top left, yet the walk starts at (0, 0). Position 7,
    // for example, is (7 / 3, 7 % 3), or (2, 1).
    ModelSelection selection(ModelIndex(Many - 1, 2), ModelIndex(0, 0), model);
    ASSERT_EQ(selection.size(), static_cast<std::size_t>(Many) * 3);
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(selection.size()); ++i)
        ASSERT_EQ(selection.at(i), ModelIndex(static_cast<int>(i / 3), static_cast<int>(i % 3)));
    EXPECT_EQ(selection.anchor(), ModelIndex(Many - 1, 2));
    EXPECT_EQ(selection.current(), ModelIndex(0, 0));

    // A second range over part of the first adds only what is new, after the old entries.
    EXPECT_TRUE(selection.addRange(ModelIndex(Many - 2, Whole), ModelIndex(Many + 1, Whole)));
    // The range asks for whole rows 298 to 301. Rows 298 and 299 are covered by their cells, so
    // two entries are new. No model is passed, so rows past its end are accepted.
    EXPECT_EQ(selection.size(), static_cast<std::size_t>(Many) * 3 + 2);
    EXPECT_EQ(selection.at(Many * 3), ModelIndex(Many, Whole));
    EXPECT_EQ(selection.at(Many * 3 + 1), ModelIndex(Many + 1, Whole));
    EXPECT_FALSE(selection.selectRange(ModelIndex(10, 0), ModelIndex(20, 2), model));
}

TEST(ModelSelectionMany, DuplicatesLeaveOneAtATime)
{
    // Two cells a row become two equal whole rows.
    ModelSelection selection = manyCells(2);
    selection.toRows();
    ASSERT_EQ(selection.size(), static_cast<std::size_t>(Many) * 2);
    const ModelIndex row(40, Whole);
    // Removes one of the two equal entries; the other still covers row 40, which is why the add()
    // below is refused. The toggle then removes that second one.
    EXPECT_TRUE(selection.remove(row));
    EXPECT_TRUE(selection.contains(row));
    EXPECT_FALSE(selection.add(ModelIndex(40, 1)));
    selection.toggle(row);
    EXPECT_FALSE(selection.contains(row));
    EXPECT_FALSE(selection.remove(row));
    EXPECT_EQ(selection.size(), static_cast<std::size_t>(Many) * 2 - 2);
    // Rows 0 to 39 fill positions 0 to 79 in pairs. With both entries of row 40 gone, row 41 moves
    // up to position 80.
    EXPECT_EQ(selection.at(79), ModelIndex(39, Whole));
    EXPECT_EQ(selection.at(80), ModelIndex(41, Whole));
    selection.toggle(row);
    EXPECT_EQ(selection.at(static_cast<std::ptrdiff_t>(selection.size()) - 1), row);
    EXPECT_TRUE(selection.contains(ModelIndex(40, 2)));
}

TEST(ModelSelectionMany, ToggleRemovesInPlaceAndAppendsAtTheEnd)
{
    ModelSelection selection = manyCells(1);
    // With one column, the position equals the row. Removing row 100 closes the gap, so row 101
    // moves to position 100, and toggling row 100 back on puts it last, at 299.
    selection.toggle(ModelIndex(100, 0));
    EXPECT_EQ(selection.size(), static_cast<std::size_t>(Many) - 1);
    EXPECT_EQ(selection.at(99), ModelIndex(99, 0));
    EXPECT_EQ(selection.at(100), ModelIndex(101, 0));
    EXPECT_FALSE(selection.contains(ModelIndex(100, Whole)));
    selection.toggle(ModelIndex(100, 0));
    EXPECT_EQ(selection.at(Many - 1), ModelIndex(100, 0));
    // Covered but not equal: nothing to remove, nothing added.
    selection.toggle(ModelIndex(5, Whole));
    EXPECT_EQ(selection.size(), static_cast<std::size_t>(Many));
    selection.toggle(ModelIndex(Many, 1));
    EXPECT_EQ(selection.at(Many), ModelIndex(Many, 1));
}

TEST(ModelSelectionMany, NodesCompareByTheirEquivalence)
{
    // Every entry on one cell, each under a node of its own: the entries of a tree's first
    // rows under many parents.
    ModelSelection keyed;
    ModelSelection plain;
    for (int key = 0; key < Many; ++key) {
        // Every add must succeed although row and column are the same each time: only the nodes
        // tell the entries apart.
        ASSERT_TRUE(keyed.add(ModelIndex(0, 0, new KeyedNode(key))));
        ASSERT_TRUE(plain.add(ModelIndex(0, 0, new Node)));
    }
    // A newly made node with key 7 finds the held entry, so the lookup has to use the nodes'
    // equivalence and not their addresses.
    EXPECT_TRUE(keyed.contains(ModelIndex(0, 0, new KeyedNode(7))));
    EXPECT_TRUE(keyed.contains(ModelIndex(0, Whole, new KeyedNode(Many - 1))));
    EXPECT_FALSE(keyed.add(ModelIndex(0, 0, new KeyedNode(3))));
    // An index without a node is not covered by entries that have one, even on the same cell.
    EXPECT_FALSE(keyed.contains(ModelIndex(0, 0)));
    EXPECT_FALSE(keyed.contains(ModelIndex(1, 0, new KeyedNode(3))));
    EXPECT_TRUE(keyed.remove(ModelIndex(0, 0, new KeyedNode(3))));
    EXPECT_FALSE(keyed.contains(ModelIndex(0, 0, new KeyedNode(3))));
    EXPECT_EQ(keyed.size(), static_cast<std::size_t>(Many) - 1);
    EXPECT_TRUE(keyed.add(ModelIndex(0, 0, new KeyedNode(3))));

    // Under the default equivalence the held node itself is found, here through a whole row, but a
    // new Node is not.
    EXPECT_TRUE(plain.contains(ModelIndex(0, Whole, plain.at(Many / 2).node())));
    EXPECT_FALSE(plain.contains(ModelIndex(0, 0, new Node)));
    EXPECT_TRUE(plain.add(ModelIndex(0, 0, new Node)));
}

// Every operation that changes entries other than by appending leaves lookups that see the
// entries as they are now.
TEST(ModelSelectionMany, LookupsFollowEveryChange)
{
    // One row more than the entries use lets the offset case move row 299 to row 300. Row 7 is
    // locked for the removeUnselectable case.
    const GridModel model(Many + 1, 3, {7});
    struct Case
    {
        const char* name;
        std::function<void(ModelSelection&)> change;
        // Probes run in order on one selection, and an uncovered probe is added on the way. A
        // probe must therefore not be covered by an earlier one of the same case unless it is
        // expected to be.
        std::vector<std::pair<ModelIndex, bool>> probes;   // index, covered afterwards
    };
    const std::vector<Case> cases = {
        {"removeRow", [](ModelSelection& s) { s.removeRow(5); }, {{{5, 0}, false}, {{6, 1}, true}}},
        {"removeUnselectable", [&model](ModelSelection& s) { EXPECT_TRUE(s.removeUnselectable(model)); },
         {{{7, 0}, false}, {{8, 0}, true}}},
        {"offset", [&model](ModelSelection& s) { EXPECT_TRUE(s.offset(model, 0, 1)); },
         {{{0, 0}, false}, {{Many, 1}, true}}},
        {"setWholeRows", [](ModelSelection& s) { s.setWholeRows(); }, {{{3, 2}, true}, {{Many, 0}, false}}},
        {"toColumns", [](ModelSelection& s) { s.toColumns(); }, {{{Many + 50, 1}, true}, {{2, 2}, false}}},
        {"removeWholeRows after setWholeRows",
         [](ModelSelection& s) {
             // Making whole rows first leaves nothing but whole rows, so the removal after it
             // empties the selection.
             s.setWholeRows();
             s.removeWholeRows();
         },
         {{{3, 0}, false}}},
        {"deselectRange", [&model](ModelSelection& s) { EXPECT_TRUE(s.deselectRange(ModelIndex(10, 0), ModelIndex(19, 1), model)); },
         {{{10, 0}, false}, {{19, 1}, false}, {{9, 1}, true}, {{20, 0}, true}}},
        {"clear", [](ModelSelection& s) { s.clear(); }, {{{0, 0}, false}}},
        {"swap with a short one",
         [](ModelSelection& s) {
             ModelSelection other(ModelIndex(Many + 3, 2));
             s.swap(other);
         },
         {{{0, 0}, false}, {{Many + 3, 2}, true}}},
        {"move assignment",
         [](ModelSelection& s) { s = ModelSelection(ModelIndex(Many + 3, 2)); },
         {{{0, 0}, false}, {{Many + 3, 2}, true}}},
        {"copy assignment of a long one",
         [](ModelSelection& s) {
             // Source and target are both long, and the source has had a removal. Lookups
             // afterwards must reflect the source: row 1 and column 1 are gone.
             ModelSelection other = manyCells(1);
             other.removeRow(1);
             s = other;
         },
         {{{1, 0}, false}, {{0, 1}, false}, {{2, 0}, true}}},
        {"setWholeColumns stopping at a node",
         [](ModelSelection& s) {
             // The entry with a node comes last, so the 600 cells before it have become whole
             // columns 0 and 1 when the exception leaves the call. Lookups must see that
             // half-finished state: row 350 is covered in column 0, but not in column 2.
             s.add(ModelIndex(Many, 2, new Node));
             EXPECT_THROW(s.setWholeColumns(), kelm::Exception);
         },
         {{{Many + 50, 0}, true}, {{Many + 50, 2}, false}, {{-1, 1}, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh selection per case, since both the change and the probes alter it.
        ModelSelection selection = manyCells(2);
        c.change(selection);
        for (const auto& [probe, covered] : c.probes) {
            SCOPED_TRACE(::testing::PrintToString(probe));
            EXPECT_EQ(selection.contains(probe), covered);
            const std::size_t size = selection.size();
            // add() must agree with contains(), so that a stale answer shows up in either of them,
            // and the size must grow by exactly the accepted probe.
            EXPECT_EQ(selection.add(probe), !covered);
            EXPECT_EQ(selection.size(), size + (covered ? 0 : 1));
            EXPECT_TRUE(selection.contains(probe));
        }
    }
}

TEST(ModelSelectionMany, DeselectRangeRemovesOneEqualEntryPerCell)
{
    const GridModel model(Many, 3);
    ModelSelection selection = manyCells(2);
    selection.toRows();
    const ModelSelection before = selection;
    // Cells are covered by the whole rows but equal to none of them.
    EXPECT_FALSE(selection.deselectRange(ModelIndex(0, 0), ModelIndex(Many - 1, 2), model));
    EXPECT_EQ(selection, before);

    // Ten whole rows are asked for and one entry is removed for each, so 600 becomes 590. Rows 0
    // to 9 keep positions 0 to 19, rows 10 to 19 now take 20 to 29 singly, and row 20 starts at
    // 30.
    EXPECT_TRUE(selection.deselectRange(ModelIndex(10, Whole), ModelIndex(19, Whole), model));
    ASSERT_EQ(selection.size(), static_cast<std::size_t>(Many) * 2 - 10);
    EXPECT_EQ(selection.at(19), ModelIndex(9, Whole));
    for (int row = 10; row < 20; ++row)
        EXPECT_EQ(selection.at(20 + row - 10), ModelIndex(row, Whole)) << "the second of each pair stays";
    EXPECT_EQ(selection.at(30), ModelIndex(20, Whole));
    // The corners are swapped, which makes no difference: the remaining ten entries go, and a
    // third call finds nothing.
    EXPECT_TRUE(selection.deselectRange(ModelIndex(19, Whole), ModelIndex(10, Whole), model));
    EXPECT_FALSE(selection.contains(ModelIndex(15, 1)));
    EXPECT_FALSE(selection.deselectRange(ModelIndex(10, Whole), ModelIndex(19, Whole), model));
    EXPECT_EQ(selection.anchor(), before.anchor());
    EXPECT_EQ(selection.current(), before.current());
}

TEST(ModelSelectionMany, CopiesAreIndependent)
{
    ModelSelection original = manyCells(1);
    ModelSelection copy = original;
    // The copy loses row 3 and gains row 300; the original must show neither change, in its
    // entries or in its lookups.
    copy.toggle(ModelIndex(3, 0));
    copy.add(ModelIndex(Many, 0));
    EXPECT_TRUE(original.contains(ModelIndex(3, 0)));
    EXPECT_FALSE(original.contains(ModelIndex(Many, 0)));
    EXPECT_FALSE(copy.contains(ModelIndex(3, 0)));
    EXPECT_FALSE(original == copy);
    ModelSelection moved = std::move(copy);
    EXPECT_TRUE(moved.contains(ModelIndex(Many, 0)));
    EXPECT_FALSE(copy.contains(ModelIndex(Many, 0)));
    // The moved-from selection can be used again: it must not remember row 300 as held, so adding
    // it succeeds.
    EXPECT_TRUE(copy.add(ModelIndex(Many, 0)));
}

TEST(ModelSelectionMany, LongToggleChurnKeepsOrderAndAnswers)
{
    // Every even row off, rows above on, then the even rows on again: removals in the middle
    // mixed with growth, as a long run of Ctrl+clicks makes.
    ModelSelection selection = manyCells(1);
    // Leaves the 150 odd rows. The next loops append rows 300 to 899 and then the 150 even rows,
    // so 900 entries remain, with the even rows at the end and not back in their old places.
    for (int row = 0; row < Many; row += 2)
        selection.toggle(ModelIndex(row, 0));
    for (int row = Many; row < 3 * Many; ++row)
        selection.toggle(ModelIndex(row, 0));
    for (int row = 0; row < Many; row += 2)
        selection.toggle(ModelIndex(row, 0));

    std::vector<ModelIndex> expected;
    for (int row = 1; row < Many; row += 2)
        expected.emplace_back(row, 0);
    for (int row = Many; row < 3 * Many; ++row)
        expected.emplace_back(row, 0);
    for (int row = 0; row < Many; row += 2)
        expected.emplace_back(row, 0);
    EXPECT_EQ(entries(selection), expected);
    // Runs one past the last held row, so row 900 checks that a row never added is reported as
    // absent.
    for (int row = 0; row <= 3 * Many; ++row) {
        ASSERT_EQ(selection.contains(ModelIndex(row, 0)), row < 3 * Many) << row;
        ASSERT_FALSE(selection.contains(ModelIndex(row, 1))) << row;
    }
    // A whole column is covered as soon as one cell of it is held, which is true of column 0 but
    // not of column 1.
    EXPECT_TRUE(selection.contains(ModelIndex(-1, 0)));
    EXPECT_FALSE(selection.contains(ModelIndex(-1, 1)));
}
