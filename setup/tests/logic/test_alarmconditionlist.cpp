// The condition rows of a logic channel by row: a new channel's one row, appending and
// removing with the inputs (references 1 to 64) kept with their rows and references 65 and
// 67 untouched, the 64-row bound, the joins of an open step, and the rows as the display
// evaluates them.
#include "logic/setup_alarmconditionlist.h"
#include "logic/test_logicfixture.h"

#include "testsupport_kelm.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

using testsupport::thrownMessage;

namespace {

using ItemPtr = kelm::RCPtr<SetupItem>;

// Checks the row view that AlarmConditionList gives of a logic channel against the other places
// where the same data shows: the numbered references of the item, the VID_LOGIC byte stored in
// each row and the undo history. Row n has its input in reference n + 1, so adding or removing
// rows has to keep two numberings in step. The tests first build a channel, then edit through the
// list and compare items, references and step names. The last part builds whole conditions and
// runs them through a small evaluator defined here, which combines the rows from first to last.
class AlarmConditionListTest : public LogicTest
{
protected:
    // The input item of each row, read back through the list.
    std::vector<ItemPtr> inputItems(const AlarmConditionList& rows)
    {
        std::vector<ItemPtr> found;
        for (int n = 0; n < rows.count(); ++n) {
            const kelm::GuardedPtr<SetupChannel> input = rows.input(n);
            // A row without an input adds a null item, so position n of the result is still row n.
            found.push_back(input ? input->item() : nullptr);
        }
        return found;
    }
    std::vector<int> operators(const AlarmConditionList& rows)
    {
        // The code in row r joins it with row r + 1, so three rows made by add() read {1, 1, 0}:
        // the last one has nothing to join.
        std::vector<int> found;
        for (int n = 0; n < rows.count(); ++n)
            found.push_back(byte(rows.conditionItem(n), VID_LOGIC));
        return found;
    }
};

} // namespace

TEST_F(AlarmConditionListTest, ANewLogicChannelHasOneRowAndAddJoinsThePreviousLastRow)
{
    const ItemPtr item = logic("L1");
    m_history.clearUndo();
    AlarmConditionList rows = conditions(item);
    ASSERT_EQ(rows.count(), 1);
    EXPECT_FALSE(rows.input(0));
    EXPECT_EQ(rows.comparator(0), 1);
    EXPECT_DOUBLE_EQ(rows.limit(0), 0.0);
    // The tolerance is absent in a new row, not stored as 0.
    EXPECT_FALSE(rows.conditionItem(0)->hasValue(VID_TOLERANCE));
    EXPECT_EQ(byte(rows.conditionItem(0), VID_LOGIC), 0);

    // add() changes two rows: the new one gets operator 0 and the one that was last goes from 0 to
    // 1. After the second pass the codes are {1, 1, 0}.
    for (int added = 1; added <= 3; ++added) {
        SCOPED_TRACE(added);
        const ItemPtr made = rows.add();
        ASSERT_EQ(rows.count(), added + 1);
        EXPECT_EQ(made, rows.conditionItem(added));
        std::vector<int> expected(static_cast<std::size_t>(added), 1);
        expected.push_back(0);
        EXPECT_EQ(operators(rows), expected);
        EXPECT_EQ(lastStep(), "Add alarm condition (L1)");
    }
    // One undo takes back the new row together with the operator of the row before it. Otherwise
    // {1, 1, 1, 0} would become {1, 1, 1}, with a last row that joins nothing.
    m_history.undo();
    EXPECT_EQ(rows.count(), 3);
    EXPECT_EQ(operators(rows), (std::vector<int>{1, 1, 0}));
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(operators(rows), (std::vector<int>{0}));
}

TEST_F(AlarmConditionListTest, RemovingKeepsEveryRowWithItsOwnInputAndTheOtherReferences)
{
    struct Case
    {
        int count;
        std::vector<int> removed;
        const char* step;
    };
    // The lists cover the first, middle and last rows, a list out of order with a duplicate ({2,
    // 0, 2}), and the removal of the one row there is, which leaves an empty list.
    const Case cases[] = {
        {3, {2}, "Remove alarm condition (L)"},
        {3, {0}, "Remove alarm condition (L)"},
        {4, {0, 2}, "Remove alarm conditions (L)"},
        {4, {2, 0, 2}, "Remove alarm conditions (L)"},
        {1, {0}, "Remove alarm condition (L)"},
        {64, {0, 31, 32, 63}, "Remove alarm conditions (L)"},
        {64, {63}, "Remove alarm condition (L)"},
    };
    std::vector<ItemPtr> inputs;
    const ItemPtr reset = logic("Reset");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " rows");
        const std::string name = "L";
        const ItemPtr item = logicWithRows(name.c_str(), c.count, inputs);
        // The latch reset is set before the removal so that reference 67 is occupied, as the
        // sensor's reference is, and a shift of the inputs that went too far would show.
        edit([&] { LogicChannelInfo(channel(item)).setLatchResetChannel(channel(reset)); });
        const ItemPtr sensor = sensorOf(item);
        m_history.clearUndo();
        AlarmConditionList rows = conditions(item);
        std::vector<ItemPtr> expected = inputItems(rows);
        // The inputs vector is shared by the cases and may hold more items than this one uses, so
        // its first c.count entries are compared.
        ASSERT_EQ(expected, std::vector<ItemPtr>(inputs.begin(), inputs.begin() + c.count));
        std::vector<ItemPtr> rowItems;
        for (int n = 0; n < rows.count(); ++n)
            rowItems.push_back(rows.conditionItem(n));
        // The expected rows are worked out by erasing from the highest index down, so that an
        // erase does not move the rows still to go. {2, 0, 2} becomes {2, 0}, and of four rows the
        // old rows 1 and 3 stay.
        std::vector<int> order = c.removed;
        std::sort(order.begin(), order.end(), std::greater<>());
        order.erase(std::unique(order.begin(), order.end()), order.end());
        for (const int gone : order) {
            expected.erase(expected.begin() + gone);
            rowItems.erase(rowItems.begin() + gone);
        }

        // A single index goes through remove(), while longer lists go through removeRows(), which
        // therefore gets the duplicate and the unsorted order as they are.
        if (c.removed.size() == 1)
            rows.remove(c.removed.front());
        else
            rows.removeRows(c.removed);

        // However many rows go, the removal is one undo step.
        EXPECT_EQ(m_history.undoPosition(), 1u);
        EXPECT_EQ(lastStep(), c.step);
        ASSERT_EQ(rows.count(), static_cast<int>(rowItems.size()));
        for (int n = 0; n < rows.count(); ++n)
            EXPECT_EQ(rows.conditionItem(n), rowItems[static_cast<std::size_t>(n)]) << "row " << n;
        EXPECT_EQ(inputItems(rows), expected);
        // The inputs have moved down, so the reference after the last row must be empty. With 4 of
        // 64 rows gone, that is reference 61.
        EXPECT_FALSE(item->getReference(static_cast<std::uint16_t>(rows.count() + 1)));
        // With no rows left, count() - 1 would be -1, which as a std::size_t asks for an enormous
        // vector.
        if (rows.count() > 0) {
            // If the last row was removed, the row that is now last must have lost its operator,
            // since nothing follows it.
            std::vector<int> joins(static_cast<std::size_t>(rows.count() - 1), 1);
            joins.push_back(0);
            EXPECT_EQ(operators(rows), joins);
        }
        EXPECT_EQ(item->getReference(SensorReference), sensor);
        EXPECT_EQ(item->getReference(LatchResetReference), reset);

        m_history.undo();
        EXPECT_EQ(rows.count(), c.count);
        // The channel is removed before the next case builds its own "L"; the Reset channel stays
        // for all cases.
        edit([&] { LogicChannelInfo(channel(item)).channel()->remove(); });
    }
}

TEST_F(AlarmConditionListTest, ThreeRowsLoseTheirLastOrTheirFirst)
{
    std::vector<ItemPtr> inputs;
    const ItemPtr item = logicWithRows("L", 3, inputs);
    AlarmConditionList rows = conditions(item);
    rows.remove(2);
    // The middle row became the last one, so {1, 1, 0} turns into {1, 0} and not {1, 1}.
    EXPECT_EQ(operators(rows), (std::vector<int>{1, 0}));
    // The undo brings back three rows, so the second removal starts from the same state as the
    // first.
    m_history.undo();
    rows.remove(0);
    ASSERT_EQ(rows.count(), 2);
    // References 2 and 3 became 1 and 2.
    EXPECT_EQ(item->getReference(1), inputs[1]);
    EXPECT_EQ(item->getReference(2), inputs[2]);
    EXPECT_FALSE(item->getReference(3));
}

TEST_F(AlarmConditionListTest, ASixtyFifthRowIsRefusedWithNothingRecorded)
{
    std::vector<ItemPtr> inputs;
    const ItemPtr item = logicWithRows("Full", 64, inputs);
    AlarmConditionList rows = conditions(item);
    // The revision shows writes that an undo position alone might not, so both are compared after
    // the refusal.
    const std::int64_t revision = model().revision();
    EXPECT_EQ(thrownMessage([&] { rows.add(); }), L"A logic channel can have at most 64 conditions");
    EXPECT_EQ(rows.count(), 64);
    EXPECT_EQ(m_history.undoPosition(), 0u);
    EXPECT_EQ(model().revision(), revision);
    // Row 63 uses reference 64. One more row would need reference 65, which holds the sensor.
    EXPECT_EQ(item->getReference(64), inputs[63]);
}

TEST_F(AlarmConditionListTest, TheSettersNameTheirStepsAndJoinAnOpenOne)
{
    const ItemPtr item = logic("L1");
    const ItemPtr input = output("Oil");
    m_history.clearUndo();
    AlarmConditionList rows = conditions(item);
    rows.setLimit(0, 12.5);
    EXPECT_EQ(lastStep(), "Set condition limit value");
    rows.setInput(0, channel(input));
    EXPECT_EQ(lastStep(), "Set condition input channel");
    EXPECT_EQ(rows.input(0)->item(), input);
    rows.setLimitUnits(0, kelm::units::UnitID(L"Temperature:C"));
    EXPECT_EQ(lastStep(), "Set alarm limit units");
    EXPECT_EQ(rows.limitUnits(0), kelm::units::UnitID(L"Temperature:C"));
    ASSERT_EQ(m_history.undoPosition(), 3u);

    // The logic channel itself and a dead channel are no inputs.
    rows.setInput(0, channel(item));
    rows.setInput(0, kelm::GuardedPtr<Channel>());
    // Both calls are ignored without an exception or a step, unlike add() on a full list, which
    // throws.
    EXPECT_EQ(m_history.undoPosition(), 3u);
    EXPECT_EQ(rows.input(0)->item(), input);

    // A setup-check step: the edits go into it.
    const ItemPtr other = output("Water");
    m_history.clearUndo();
    {
        // The scope ends with the block, so the undo position and step name are read after the
        // outer step has closed.
        const kelm::SetupUndoScope step(model(), kelm::String(L"Check step"));
        rows.setLimit(0, 3.0);
        rows.setInput(0, channel(other));
    }
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(lastStep(), "Check step");
    EXPECT_DOUBLE_EQ(rows.limit(0), 3.0);
    EXPECT_EQ(rows.input(0)->item(), other);
}

TEST_F(AlarmConditionListTest, MissingValuesRowsAndItemsReadTheirDefaults)
{
    const ItemPtr item = logic("L1");
    AlarmConditionList rows = conditions(item);
    edit([&] { rows.conditionItem(0)->deleteValue(VID_COMPARATOR); });
    // A missing comparator reads as 1 (less than), the same code a new row has.
    EXPECT_EQ(rows.comparator(0), 1);
    EXPECT_DOUBLE_EQ(rows.limit(0), 0.0);
    // A row index past the end gives null results and does not throw.
    EXPECT_FALSE(rows.conditionItem(1));
    EXPECT_FALSE(rows.input(1));
    EXPECT_EQ(AlarmConditionList(nullptr, nullptr, kelm::String()).count(), 0);
}

// The display's rule: each row compares its input with its limit; the rows combine from the
// first to the last without precedence, the operator of row r - 1 joining the running result
// with row r.
namespace {

// Codes 3 and 4 compare exactly; the tolerance of a row plays no part here. A code outside 1 to 6
// never holds.
bool compares(int comparator, double value, double limit)
{
    switch (comparator) {
    case 1: return value < limit;
    case 2: return value > limit;
    case 3: return value == limit;
    case 4: return value != limit;
    case 5: return value <= limit;
    case 6: return value >= limit;
    default: return false;
    }
}

bool evaluate(const AlarmConditionList& rows, const std::map<const SetupItem*, double>& values)
{
    bool result = false;
    for (int n = 0; n < rows.count(); ++n) {
        const kelm::GuardedPtr<SetupChannel> input = rows.input(n);
        // An input that is missing or has no entry in the map leads to values.end(), and the row
        // then counts as false without its value being read.
        const auto value = input ? values.find(input->item().get()) : values.end();
        const bool holds = value != values.end() && compares(rows.comparator(n), value->second, rows.limit(n));
        // The first row has no row before it, so it starts the running result.
        if (n == 0) {
            result = holds;
            continue;
        }
        // The operator is read from the row before. A code of 0 or an unknown one leaves the
        // result as it was, so row n then has no effect.
        switch (rows.conditionItem(n - 1)->storedValueTP<std::uint8_t>(VID_LOGIC).value_or(0)) {
        case 1: result = result && holds; break;
        case 2: result = result || holds; break;
        // Code 3 negates the whole result so far together with the new row: false and false give
        // true.
        case 3: result = !(result || holds); break;
        case 4: result = result != holds; break;
        case 5: result = result && !holds; break;
        default: break;
        }
    }
    return result;
}

} // namespace

TEST_F(AlarmConditionListTest, RowsBuiltHereEvaluateAsTheDisplayCombinesThem)
{
    struct Row
    {
        int comparator;
        double limit;
        double value;
        int join;   // the operator to the next row
    };
    struct Case
    {
        const char* what;
        std::vector<Row> rows;
        bool expected;
    };
    // In the first case 5 < 10 is true, "or" with 1 > 0 stays true, and "and" with 5 == 4 gives
    // false. If "and" bound tighter than "or", the result would be true.
    const Case cases[] = {
        {"(true or true) and false: no precedence", {{1, 10, 5, 2}, {2, 0, 1, 1}, {3, 4, 5, 0}}, false},
        {"true or (true and false) would be true", {{1, 10, 5, 1}, {2, 0, -1, 2}, {5, 2, 2, 0}}, true},
        {"not (false or false)", {{6, 10, 5, 3}, {4, 1, 1, 0}}, true},
        {"true xor true", {{5, 1, 1, 4}, {6, 1, 1, 0}}, false},
        {"true and not false", {{2, 1, 2, 5}, {1, 0, 3, 0}}, true},
        {"one row", {{3, 2.5, 2.5, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ItemPtr item = logic("Eval");
        AlarmConditionList rows = conditions(item);
        // The keys are raw pointers; the inputs vector below holds the items, so the pointers
        // remain valid until the channels are removed at the end of the case.
        std::map<const SetupItem*, double> values;
        std::vector<ItemPtr> inputs;
        for (std::size_t n = 0; n < c.rows.size(); ++n) {
            inputs.push_back(output(("EvalIn" + std::to_string(n)).c_str()));
            values[inputs.back().get()] = c.rows[n].value;
        }
        edit([&] {
            for (std::size_t n = 0; n < c.rows.size(); ++n) {
                // A new channel already has row 0, so n rows need n - 1 calls of add().
                if (n > 0)
                    rows.add();
                const int r = static_cast<int>(n);
                rows.setInput(r, channel(inputs[n]));
                rows.setLimit(r, c.rows[n].limit);
                rows.conditionItem(r)->insertValueT(VID_COMPARATOR, static_cast<std::uint8_t>(c.rows[n].comparator));
            }
            // The operators are written after all rows exist, because add() sets the operator of
            // the previous last row to 1 and would overwrite an earlier one. The last row is left
            // at 0.
            for (std::size_t n = 0; n + 1 < c.rows.size(); ++n)
                rows.conditionItem(static_cast<int>(n))->insertValueT(VID_LOGIC, static_cast<std::uint8_t>(c.rows[n].join));
        });
        EXPECT_EQ(evaluate(rows, values), c.expected);
        edit([&] {
            for (const auto& [input, value] : values)
                model().channelOf(ItemPtr(const_cast<SetupItem*>(input)))->remove();
            channel(item)->remove();
        });
    }
}
