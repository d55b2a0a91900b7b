// Long random runs of every selection operation against a plain list scanned from the front,
// the behaviour a selection must keep however it speeds up its lookups: the same entries
// (the very same nodes) in the same order, the same ends and the same answers.

#include "model/kelm_modelselection.h"

#include "base/kelm_exception.h"
#include "model/kelm_model.h"
#include "test_keyednode.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

using kelm::Model;
using kelm::ModelIndex;
using kelm::ModelSelection;
using testsupport::KeyedNode;

namespace {

constexpr int Whole = ModelIndex::AllColumns;
constexpr int Columns = 3;

// Equal only to itself.
class Node : public kelm::ModelPrivate
{
};

// Rows that can shrink and lock, and three ways of making indexes: plain, with a keyed node
// per row (as a tree model's rows, renewed now and then), or folding rows past the end onto the last row, so
// two cells of a range walk come back as the same cell.
class ChangingModel : public Model
{
public:
    enum class Make { Plain, Noded, Folding };

    int rows = 60;
    std::set<int> locked;
    Make make = Make::Plain;

    using Model::rowCount;
    int rowCount(const ModelIndex& /*parent*/) const override { return rows; }
    int columnCount(const ModelIndex& /*parent*/) const override { return Columns; }
    int flags(const ModelIndex& index) const override
    {
        return locked.count(index.row()) != 0 ? 6 : kelm::ModelFlag::Default;
    }
    ModelIndex index(int row, int column, const ModelIndex& /*parent*/) const override
    {
        switch (make) {
        case Make::Plain:
            return ModelIndex(row, column);
        case Make::Noded: {
            if (row < 0)
                return ModelIndex(row, column);
            auto found = m_nodes.find(row);
            if (found == m_nodes.end())
                found = m_nodes.emplace(row, ModelIndex(row, 0, new KeyedNode(row))).first;
            return ModelIndex(row, column, found->second.node());
        }
        case Make::Folding:
            return ModelIndex(std::min(row, rows - 1), column);
        }
        return ModelIndex(row, column);
    }
    // Later indexes carry new nodes, equivalent to the old ones.
    void renewNodes() { m_nodes.clear(); }

private:
    mutable std::map<int, ModelIndex> m_nodes;
};

// The selection as a vector scanned from the front at every step.
struct Reference
{
    std::vector<ModelIndex> entries;
    ModelIndex anchor;
    ModelIndex current;

    bool contains(const ModelIndex& index) const
    {
        return std::any_of(entries.begin(), entries.end(),
                           [&index](const ModelIndex& entry) { return ModelSelection::covers(entry, index); });
    }
    bool add(const ModelIndex& index)
    {
        if (index.isInvalid() || contains(index))
            return false;
        entries.push_back(index);
        return true;
    }
    bool select(const ModelIndex& index)
    {
        anchor = index;
        current = index;
        return add(index);
    }
    void toggle(const ModelIndex& index)
    {
        if (contains(index))
            remove(index);
        else
            entries.push_back(index);
    }
    bool remove(const ModelIndex& index)
    {
        const auto found = std::find(entries.begin(), entries.end(), index);
        if (found == entries.end())
            return false;
        entries.erase(found);
        return true;
    }
    template <class Predicate>
    bool removeIf(Predicate predicate)
    {
        const auto kept = std::remove_if(entries.begin(), entries.end(), predicate);
        const bool removed = kept != entries.end();
        entries.erase(kept, entries.end());
        return removed;
    }
    void removeRow(int row)
    {
        removeIf([row](const ModelIndex& entry) { return entry.row() == row; });
    }
    void addAll(const Reference& other)
    {
        const std::vector<ModelIndex> copy = other.entries;
        for (const ModelIndex& entry : copy)
            select(entry);
    }
    template <class Candidate, class Visit>
    static bool walk(const ModelIndex& from, const ModelIndex& to, Candidate candidate, Visit visit)
    {
        const int firstRow = std::min(from.row(), to.row());
        const int lastRow = std::max(from.row(), to.row());
        const int firstColumn = std::min(from.column(), to.column());
        const int lastColumn = std::max(from.column(), to.column());
        bool any = false;
        if (firstRow < 0) {
            if (firstColumn < 0)
                return false;
            for (int column = firstColumn; column <= lastColumn; ++column)
                any = visit(candidate(-1, column)) || any;
            return any;
        }
        for (int row = firstRow; row <= lastRow; ++row) {
            if (firstColumn < 0) {
                any = visit(candidate(row, Whole)) || any;
                continue;
            }
            for (int column = firstColumn; column <= lastColumn; ++column)
                any = visit(candidate(row, column)) || any;
        }
        return any;
    }
    bool addRange(const ModelIndex& from, const ModelIndex& to)
    {
        const bool any = walk(
            from, to, [](int row, int column) { return ModelIndex(row, column); },
            [this](const ModelIndex& index) { return add(index); });
        anchor = from;
        current = to;
        return any;
    }
    bool selectRange(const ModelIndex& from, const ModelIndex& to, const Model& model)
    {
        const bool any = walk(
            from, to, [&model](int row, int column) { return model.index(row, column, ModelIndex::invalid()); },
            [this](const ModelIndex& index) { return add(index); });
        anchor = from;
        current = to;
        return any;
    }
    bool deselectRange(const ModelIndex& from, const ModelIndex& to, const Model& model)
    {
        return walk(
            from, to, [&model](int row, int column) { return model.index(row, column, ModelIndex::invalid()); },
            [this](const ModelIndex& index) { return remove(index); });
    }
    void setWholeRows()
    {
        anchor = ModelIndex(anchor.row(), Whole, anchor.node());
        current = ModelIndex(current.row(), Whole, current.node());
        for (ModelIndex& entry : entries)
            entry = ModelIndex(entry.row(), Whole, entry.node());
    }
    void setWholeColumns()
    {
        anchor = ModelIndex(-1, anchor.column(), anchor.node());
        current = ModelIndex(-1, current.column(), current.node());
        for (ModelIndex& entry : entries)
            entry.setRow(-1, nullptr);
    }
    void removeWholeRows()
    {
        removeIf([](const ModelIndex& entry) { return entry.isWholeRow(); });
    }
    bool removeUnselectable(const Model& model)
    {
        return removeIf([&model](const ModelIndex& entry) {
            return entry.row() >= model.rowCount(model.parent(entry)) ||
                   (model.flags(entry) & kelm::ModelFlag::Selectable) == 0;
        });
    }
    bool offset(const Model& model, int columnDelta, int rowDelta)
    {
        Reference moved;
        for (const ModelIndex& entry : entries) {
            const std::optional<ModelIndex> target = model.offsetIndex(entry, columnDelta, rowDelta);
            if (!target)
                return false;
            moved.select(*target);
        }
        if (const auto a = model.offsetIndex(anchor, columnDelta, rowDelta))
            anchor = *a;
        if (const auto c = model.offsetIndex(current, columnDelta, rowDelta))
            current = *c;
        entries = moved.entries;
        return true;
    }
};

// Equal, and the same node rather than an equivalent one: a lookup that removed an
// equivalent entry other than the first would pass operator==.
bool identical(const ModelIndex& a, const ModelIndex& b)
{
    return a.row() == b.row() && a.column() == b.column() && a.node() == b.node();
}

::testing::AssertionResult sameAs(const ModelSelection& selection, const Reference& reference)
{
    if (selection.size() != reference.entries.size())
        return ::testing::AssertionFailure() << "size " << selection.size() << ", reference " << reference.entries.size();
    for (std::size_t i = 0; i < reference.entries.size(); ++i) {
        const ModelIndex entry = selection.at(static_cast<std::ptrdiff_t>(i));
        if (!identical(entry, reference.entries[i]))
            return ::testing::AssertionFailure() << "entry " << i << " is " << ::testing::PrintToString(entry)
                                                 << ", reference " << ::testing::PrintToString(reference.entries[i]);
    }
    if (!identical(selection.anchor(), reference.anchor) || !identical(selection.current(), reference.current))
        return ::testing::AssertionFailure() << "anchor or current differ";
    return ::testing::AssertionSuccess();
}

class RandomRun
{
public:
    explicit RandomRun(unsigned seed) : m_random(seed)
    {
        for (int i = 0; i < 4; ++i)
            m_shared.emplace_back(0, 0, new Node);
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // Mostly plain cells and whole rows; some whole columns, rows past the model, the
    // invalid index, and nodes of both kinds.
    ModelIndex anyIndex()
    {
        const int row = chance(8) ? -1 : pick(0, m_model.rows + 4);
        const int column = chance(20) ? Whole : pick(0, Columns - 1);
        if (row == -1 && column == Whole)
            return chance(50) ? ModelIndex::invalid() : ModelIndex(-1, 0);
        const int kind = pick(0, 9);
        if (kind == 0)
            return ModelIndex(row, column, new KeyedNode(row));
        if (kind == 1)
            return ModelIndex(row, column, m_shared[static_cast<std::size_t>(pick(0, 3))].node());
        return ModelIndex(row, column);
    }

    // A short rectangle, now and then a long run of whole rows or a column range.
    std::pair<ModelIndex, ModelIndex> anyRange()
    {
        if (chance(15)) {
            const int a = pick(0, m_model.rows - 1);
            const int b = pick(0, m_model.rows + 2);
            return {ModelIndex(a, Whole), ModelIndex(b, chance(50) ? Whole : pick(0, Columns - 1))};
        }
        if (chance(5))
            return {ModelIndex(-1, pick(0, Columns - 1)), ModelIndex(pick(-1, 3), pick(0, Columns - 1))};
        const int row = pick(0, m_model.rows + 1);
        return {ModelIndex(row, pick(0, Columns - 1)),
                ModelIndex(row + pick(-6, 6) < 0 ? 0 : row + pick(-6, 6), pick(0, Columns - 1))};
    }

    // An index equal to a present entry, so removals and toggles hit as often as they miss.
    ModelIndex presentOrAny()
    {
        if (m_reference.entries.empty() || chance(40))
            return anyIndex();
        const ModelIndex& entry = m_reference.entries[static_cast<std::size_t>(
            pick(0, static_cast<int>(m_reference.entries.size()) - 1))];
        if (dynamic_cast<KeyedNode*>(entry.node()) != nullptr && chance(50))
            return ModelIndex(entry.row(), entry.column(), new KeyedNode(entry.row()));   // equivalent, not the same
        return entry;
    }

    void step(int operation)
    {
        const std::size_t size = m_reference.entries.size();
        // Long selections shrink more often, so runs go over and under the indexed length.
        if (size > 120 && chance(30))
            operation = 100;
        switch (operation) {
        case 0: {
            const ModelIndex index = anyIndex();
            EXPECT_EQ(m_selection.add(index), m_reference.add(index));
            break;
        }
        case 1: {
            const ModelIndex index = anyIndex();
            EXPECT_EQ(m_selection.select(index), m_reference.select(index));
            break;
        }
        case 2: {
            const ModelIndex index = presentOrAny();
            m_selection.toggle(index);
            m_reference.toggle(index);
            break;
        }
        case 3: {
            const ModelIndex index = presentOrAny();
            EXPECT_EQ(m_selection.remove(index), m_reference.remove(index));
            break;
        }
        case 4: {
            const int row = chance(20) ? -1 : presentOrAny().row();
            m_selection.removeRow(row);
            m_reference.removeRow(row);
            break;
        }
        case 5: {
            const auto [from, to] = anyRange();
            EXPECT_EQ(m_selection.addRange(from, to), m_reference.addRange(from, to));
            break;
        }
        case 6: {
            const auto [from, to] = anyRange();
            EXPECT_EQ(m_selection.selectRange(from, to, m_model), m_reference.selectRange(from, to, m_model));
            break;
        }
        case 7: {
            const auto [from, to] = anyRange();
            EXPECT_EQ(m_selection.deselectRange(from, to, m_model), m_reference.deselectRange(from, to, m_model));
            break;
        }
        case 8:
            EXPECT_EQ(m_selection.removeUnselectable(m_model), m_reference.removeUnselectable(m_model));
            break;
        case 9:
            m_selection.removeWholeRows();
            m_reference.removeWholeRows();
            break;
        case 10:
            m_selection.setWholeRows();
            m_reference.setWholeRows();
            break;
        case 11:
            m_selection.toRows();
            m_reference.removeRow(-1);
            m_reference.setWholeRows();
            break;
        case 12:
        case 13: {
            bool threw = false;
            bool referenceThrew = false;
            try {
                operation == 12 ? m_selection.setWholeColumns() : m_selection.toColumns();
            } catch (const kelm::Exception&) {
                threw = true;
            }
            try {
                if (operation == 13)
                    m_reference.removeWholeRows();
                m_reference.setWholeColumns();
            } catch (const kelm::Exception&) {
                referenceThrew = true;
            }
            EXPECT_EQ(threw, referenceThrew);
            break;
        }
        case 14: {
            const int columns = pick(-1, 1);
            const int rows = pick(-2, 2);
            EXPECT_EQ(m_selection.offset(m_model, columns, rows), m_reference.offset(m_model, columns, rows));
            break;
        }
        case 15: {
            // A copy goes on alone; the original must not see its changes. The run then goes on
            // with the copy, copied or moved in, so its lookups serve the next steps.
            ModelSelection copy = m_selection;
            Reference copied = m_reference;
            const ModelIndex index = presentOrAny();
            copy.toggle(index);
            copied.toggle(index);
            EXPECT_TRUE(sameAs(m_selection, m_reference));
            EXPECT_TRUE(sameAs(copy, copied));
            if (chance(50))
                m_selection = copy;
            else
                m_selection = std::move(copy);
            m_reference = copied;
            break;
        }
        case 16: {
            // Through an emptied moved-from value and a swap back.
            ModelSelection moved = std::move(m_selection);
            EXPECT_TRUE(m_selection.isEmpty());
            m_selection.add(ModelIndex(0, 0));
            ModelSelection other;
            other.swap(moved);
            m_selection.swap(other);
            break;
        }
        case 17: {
            Reference other;
            ModelSelection otherSelection;
            for (int i = pick(0, 40); i > 0; --i) {
                const ModelIndex index = anyIndex();
                otherSelection.add(index);
                other.add(index);
            }
            m_selection.addAll(otherSelection);
            m_reference.addAll(other);
            break;
        }
        case 18:
            // The model shrinks or grows, locks a row, or changes how it makes indexes.
            m_model.rows = std::clamp(m_model.rows + pick(-8, 8), 10, 90);
            if (chance(30))
                m_model.locked.insert(pick(0, 60));
            if (chance(10))
                m_model.locked.clear();
            m_model.make = static_cast<ChangingModel::Make>(pick(0, 2));
            if (chance(50))
                m_model.renewNodes();
            break;
        case 19:
            if (chance(10)) {
                m_selection.clear();
                m_reference = Reference();
            }
            break;
        case 20: {
            // Kept: rows the model still has and, now and then, only those of one parity.
            const int rows = m_model.rows;
            const int parity = pick(-1, 1);
            const auto keep = [rows, parity](const ModelIndex& index) {
                return index.row() < rows && (parity < 0 || (index.row() & 1) == parity);
            };
            EXPECT_EQ(m_selection.keepIf(keep), m_reference.removeIf([&keep](const ModelIndex& e) { return !keep(e); }));
            break;
        }
        default: {
            const auto from = ModelIndex(pick(0, m_model.rows / 2), Whole);
            const auto to = ModelIndex(pick(m_model.rows / 2, m_model.rows), Whole);
            EXPECT_EQ(m_selection.deselectRange(from, to, m_model), m_reference.deselectRange(from, to, m_model));
            break;
        }
        }
    }

    void check()
    {
        ASSERT_TRUE(sameAs(m_selection, m_reference));
        for (int i = 0; i < 6; ++i) {
            const ModelIndex probe = i < 3 ? presentOrAny() : anyIndex();
            ASSERT_EQ(m_selection.contains(probe), m_reference.contains(probe)) << ::testing::PrintToString(probe);
        }
        ModelSelection copy;
        for (const ModelIndex& entry : m_reference.entries)
            copy.toggle(entry);
        EXPECT_EQ(m_selection == copy, std::equal(m_reference.entries.begin(), m_reference.entries.end(),
                                                  copy.begin(), copy.end()));
    }

    void go(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            const int operation = pick(0, 20);
            SCOPED_TRACE(::testing::Message() << "step " << i << ", operation " << operation);
            step(operation);
            check();
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
                return;
            m_longest = std::max(m_longest, m_reference.entries.size());
            m_crossings += (m_reference.entries.size() >= 32) != m_wasLong ? 1 : 0;
            m_wasLong = m_reference.entries.size() >= 32;
        }
    }

    std::size_t longest() const { return m_longest; }
    int crossings() const { return m_crossings; }

private:
    std::mt19937 m_random;
    ChangingModel m_model;
    ModelSelection m_selection;
    Reference m_reference;
    std::vector<ModelIndex> m_shared;
    std::size_t m_longest = 0;
    int m_crossings = 0;
    bool m_wasLong = false;
};

} // namespace

TEST(ModelSelectionReference, RandomRunsMatchAPlainScannedList)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        RandomRun run(seed);
        run.go(1500);
        if (HasFailure())
            return;
        // The run must have used both forms many times, or it proves little.
        EXPECT_GT(run.longest(), 50u);
        EXPECT_GT(run.crossings(), 4);
    }
}

// What a grid keeps of its selection when the model shrinks: the same as taking the entries it
// lost out one by one, in one pass, with the kept ones in their order.
TEST(ModelSelectionReference, KeepIfMatchesRemovingTheRestOneByOne)
{
    struct Case
    {
        const char* name;
        int rows;   // entries on rows from this one on go
    };
    const Case cases[] = {{"nearly all go", 10}, {"half go", 150}, {"none go", 1000}, {"all go", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelSelection selection;
        for (int row = 299; row >= 0; --row)
            selection.add(ModelIndex(row, row % 3 == 0 ? Whole : row % 2, row % 5 == 0 ? new KeyedNode(row) : nullptr));
        selection.toRows();   // whole rows, each from two entries of one row where there were
        selection.add(ModelIndex(-1, 1));
        selection.setAnchorAndCurrent(ModelIndex(5, 1), ModelIndex(250, 0));
        const auto keep = [&c](const ModelIndex& index) { return index.row() < c.rows; };

        ModelSelection expected = selection;
        for (const ModelIndex& index : selection)
            if (!keep(index))
                expected.remove(index);
        ModelSelection kept = selection;
        EXPECT_EQ(kept.keepIf(keep), expected.size() != selection.size());
        Reference reference;
        reference.entries.assign(expected.begin(), expected.end());
        reference.anchor = selection.anchor();
        reference.current = selection.current();
        EXPECT_TRUE(sameAs(kept, reference));
    }
}

TEST(ModelSelectionReference, KeepIfKeepsAnAcceptedEntryEqualToARejectedOne)
{
    // Two equal entries (equivalent nodes) of which only the second is rejected: removing it
    // by equality would take the first.
    ModelSelection selection;
    auto* first = new KeyedNode(4);
    auto* second = new KeyedNode(4);
    selection.toggle(ModelIndex(4, 0, first));
    selection.toggle(ModelIndex(9, 0));
    selection.toggle(ModelIndex(4, 1, second));   // not covered: another column
    selection.setWholeRows();
    ASSERT_EQ(selection.size(), 3u);
    EXPECT_TRUE(selection.keepIf([first](const ModelIndex& index) { return index.node() == first; }));
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection.at(0).node(), first);
}

// A model answering two cells of a walk with one cell: each of them takes out one equal
// entry, as the walk does, so a row held twice loses both entries.
TEST(ModelSelectionReference, DeselectRangeOverCellsTheModelFoldsTogether)
{
    ChangingModel model;
    model.rows = 40;
    model.make = ChangingModel::Make::Folding;
    struct Case
    {
        const char* name;
        int from;
        int to;
        std::size_t removed;
    };
    // Rows 0 to 39 twice each, as whole rows.
    const Case cases[] = {
        {"through the end", 37, 42, 4},   // 37, 38, then 39 for 39..42: both of it
        {"past the end only", 40, 44, 2},
        {"before the end", 10, 12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelSelection selection;
        Reference reference;
        for (int row = 0; row < model.rows; ++row) {
            for (int column = 0; column < 2; ++column) {
                selection.add(ModelIndex(row, column));
                reference.add(ModelIndex(row, column));
            }
        }
        selection.toRows();
        reference.removeRow(-1);
        reference.setWholeRows();
        const ModelIndex from(c.from, Whole);
        const ModelIndex to(c.to, Whole);
        EXPECT_TRUE(selection.deselectRange(from, to, model));
        EXPECT_TRUE(reference.deselectRange(from, to, model));
        EXPECT_TRUE(sameAs(selection, reference));
        EXPECT_EQ(selection.size(), 80u - c.removed);
    }
}

// A model that fails part-way through the entries must not leave them half moved: the nodes
// of the entries after the failure are still theirs, and the selection is as it was.
TEST(ModelSelectionReference, ThrowingModelLeavesTheEntriesAsTheyWere)
{
    class FailingModel : public ChangingModel
    {
    public:
        mutable int callsLeft = 0;
        int flags(const ModelIndex& index) const override
        {
            if (--callsLeft < 0)
                throw kelm::Exception("flags failed");
            return index.row() % 2 == 0 ? 6 : kelm::ModelFlag::Default;
        }
    };
    for (const int length : {10, 100}) {
        for (const int callsBeforeFailing : {0, 3, length / 2, length - 1}) {
            SCOPED_TRACE(::testing::Message() << length << " entries, failing after " << callsBeforeFailing);
            FailingModel model;
            model.rows = 1000;
            ModelSelection selection;
            for (int row = 0; row < length; ++row)
                selection.add(ModelIndex(row, 0, new KeyedNode(row)));
            Reference before;
            before.entries.assign(selection.begin(), selection.end());

            model.callsLeft = callsBeforeFailing;
            EXPECT_THROW(selection.removeUnselectable(model), kelm::Exception);
            EXPECT_TRUE(sameAs(selection, before));
            model.callsLeft = callsBeforeFailing;
            EXPECT_THROW(selection.keepIf([&model](const ModelIndex& index) { return model.flags(index) != 6; }),
                         kelm::Exception);
            EXPECT_TRUE(sameAs(selection, before));
            EXPECT_TRUE(selection.contains(ModelIndex(length - 1, 0, new KeyedNode(length - 1))));
        }
    }
}
