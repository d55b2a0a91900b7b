// The conditions grid: its columns (titles, ids, texts of every code and number), the cell
// editors' properties with their steps, the Logic editor only where a row joins the next,
// the input choice that changes nothing, and the rows it follows.
#include "logic/setup_logicconditionmodel.h"
#include "logic/test_logicfixture.h"

#include "model/kelm_modelselection.h"
#include "model/kelm_policyproperty.h"
#include "model/kelm_valuepolicies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ItemPtr = kelm::RCPtr<SetupItem>;
using Traits = LogicConditionTraits;

// Tests the conditions grid from three sides: the texts of its cells, the properties that its
// traits make for the cell editors, and the way it follows and removes rows. The fixture gives L1
// two rows: row 0 reads Oil and joins row 1, while row 1 has no input and joins nothing. Most
// edits go through a property or setInput() and are then compared with the stored value, the cell
// text and the undo position. Stored codes that no editor offers are written directly with put().
class LogicConditionModelTest : public LogicTest
{
protected:
    LogicConditionModelTest()
    {
        item = logic("L1");
        input = output("Oil");
        // add() comes first and sets the operator of row 0 to 1, which is why that row shows AND
        // in the tests below.
        edit([&] {
            AlarmConditionList rows = conditions(item);
            rows.add();
            rows.setInput(0, channel(input));
        });
        bind();
        m_history.clearUndo();
    }

    // The channel info of the grid and the two pointers in its traits are set separately, so a
    // change of channel has to set all three.
    void bind()
    {
        grid.setChannelInfo(LogicChannelInfo(channel(item)));
        grid.traits().channel = channel(item);
        grid.traits().logicChannel = kelm::GuardedPtr<Channel>(model().channelOf(item).get());
    }

    std::string text(int row, int column, int role = kelm::ValueRole::DisplayText)
    {
        return grid.displayText(kelm::ModelIndex(row, column), role).toUtf8();
    }
    template <class T>
    void put(int r, std::uint16_t vid, T value)
    {
        // The type of the value decides the stored width, so callers write std::uint8_t{5} for a
        // code and a double for a number. The history is cleared so that this write is not
        // counted.
        edit([&] { row(item, r)->insertValueT(vid, value); });
        m_history.clearUndo();
    }

    ItemPtr item;
    ItemPtr input;
    LogicConditionModel grid;
};

} // namespace

TEST_F(LogicConditionModelTest, TheColumnsInTheirOrderWithTheirIds)
{
    ASSERT_EQ(grid.columnCount(kelm::ModelIndex::invalid()), 5);
    const char* titles[] = {"Input", "Condition", "Limit", "Tolerance", "Logic"};
    // The id is not the column's position: Tolerance is shown fourth with id 4 and Logic last with
    // id 3.
    const int ids[] = {0, 1, 2, 4, 3};
    const char* keys[] = {"LogicConditionModel/Input", "LogicConditionModel/Condition", "LogicConditionModel/Limit",
                          "LogicConditionModel/Tolerance", "LogicConditionModel/Logic"};
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(grid.columnTitle(column, kelm::ModelIndex::invalid()).toUtf8(), titles[column]);
        EXPECT_EQ(grid.data(kelm::ModelIndex(0, column), kelm::ValueRole::Attribute).toInt32(), ids[column]);
        EXPECT_STREQ(grid.traits().columnInfo(column).key, keys[column]);
        EXPECT_FALSE(grid.traits().columnInfo(column).sample.empty());
    }
    EXPECT_EQ(grid.traits().columnInfo(Traits::InputColumn).sample, L"Long-ish Channel Name");
    EXPECT_EQ(grid.traits().columnInfo(Traits::LimitColumn).sample, L"999999.999");
    EXPECT_EQ(grid.traits().columnInfo(Traits::ConditionColumn).sample, L"Condition");
}

TEST_F(LogicConditionModelTest, TheCellsShowTheStoredCodesAndNumbers)
{
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(text(0, Traits::InputColumn), "Oil");
    EXPECT_EQ(text(1, Traits::InputColumn), "");
    EXPECT_EQ(text(0, Traits::ConditionColumn), "<");
    EXPECT_EQ(text(0, Traits::LimitColumn), "0");
    // A missing tolerance shows as empty text, while the limit of the same new row shows "0".
    EXPECT_EQ(text(0, Traits::ToleranceColumn), "");
    // A cell has a short display text and a longer edit text for the same code; the cases below
    // check both.
    EXPECT_EQ(text(0, Traits::LogicColumn), "AND");
    EXPECT_EQ(text(0, Traits::LogicColumn, kelm::ValueRole::EditText), "True if inputs A AND B are true");
    // The last row has operator 0, which has no text.
    EXPECT_EQ(text(1, Traits::LogicColumn), "");

    struct Case
    {
        int column;
        std::function<void()> store;
        const char* display;
        const char* edit;
    };
    // Numbers are shown with six significant digits, so 1234567 becomes 1.23457e+06. Codes without
    // a meaning, such as comparator 7 and operator 9, give empty texts and no error.
    const Case cases[] = {
        {Traits::ConditionColumn, [&] { put(0, VID_COMPARATOR, std::uint8_t{5}); }, "<=", "Less than or equal to"},
        {Traits::ConditionColumn, [&] { put(0, VID_COMPARATOR, std::uint8_t{4}); }, "<>", "Not equal to"},
        {Traits::ConditionColumn, [&] { put(0, VID_COMPARATOR, std::uint8_t{7}); }, "", ""},
        {Traits::LimitColumn, [&] { put(0, VID_DOUBLE, 1234567.0); }, "1.23457e+06", "1.23457e+06"},
        {Traits::LimitColumn, [&] { put(0, VID_DOUBLE, 0.5); }, "0.5", "0.5"},
        {Traits::LimitColumn, [&] { put(0, VID_DOUBLE, -12.25); }, "-12.25", "-12.25"},
        {Traits::ToleranceColumn, [&] { put(0, VID_TOLERANCE, 0.5); }, "0.5", "0.5"},
        {Traits::LogicColumn, [&] { put(0, VID_LOGIC, std::uint8_t{5}); }, "NOT", "True if input is false"},
        {Traits::LogicColumn, [&] { put(0, VID_LOGIC, std::uint8_t{9}); }, "", ""},
    };
    for (const Case& c : cases) {
        c.store();
        SCOPED_TRACE(c.display);
        EXPECT_EQ(text(0, c.column), c.display);
        EXPECT_EQ(text(0, c.column, kelm::ValueRole::EditText), c.edit);
    }
}

TEST_F(LogicConditionModelTest, EachEditorSetsItsValueAsOneStep)
{
    Traits& traits = grid.traits();
    const ItemPtr first = row(item, 0);

    const kelm::RCPtr<kelm::Property> condition = traits.makeProperty(Traits::ConditionColumn, first);
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->valueText(), L"<");
    // The editor takes the text shown in the cell and stores its code: ">=" becomes 6.
    condition->setValueText(L">=");
    EXPECT_EQ(byte(first, VID_COMPARATOR), 6);
    EXPECT_EQ(text(0, Traits::ConditionColumn), ">=");
    EXPECT_EQ(m_history.undoPosition(), 1u);

    const kelm::RCPtr<kelm::Property> tolerance = traits.makeProperty(Traits::ToleranceColumn, first);
    tolerance->setValueText(L"0.5");
    EXPECT_EQ(first->storedValueTP<double>(VID_TOLERANCE), 0.5);
    EXPECT_EQ(text(0, Traits::ToleranceColumn), "0.5");
    // Empty text removes the tolerance from the item; it does not store 0. This is a step of its
    // own, the third.
    tolerance->setValueText(L"");
    EXPECT_FALSE(first->hasValue(VID_TOLERANCE));
    EXPECT_EQ(text(0, Traits::ToleranceColumn), "");
    EXPECT_EQ(m_history.undoPosition(), 3u);

    const kelm::RCPtr<kelm::Property> limit = traits.makeProperty(Traits::LimitColumn, first);
    limit->setValueText(L"42.5");
    EXPECT_EQ(first->storedValueTP<double>(VID_DOUBLE), 42.5);
    // The limit must keep a number, so empty text leaves 42.5 in place and adds no step: the
    // position rises from 3 to 4 for the two calls.
    limit->setValueText(L"");
    EXPECT_EQ(first->storedValueTP<double>(VID_DOUBLE), 42.5) << "an empty limit is refused";
    EXPECT_EQ(m_history.undoPosition(), 4u);

    const kelm::RCPtr<kelm::Property> logic = traits.makeProperty(Traits::LogicColumn, first);
    ASSERT_TRUE(logic);
    logic->setValueText(L"OR");
    EXPECT_EQ(byte(first, VID_LOGIC), 2);
    EXPECT_EQ(m_history.undoPosition(), 5u);
    // The undo returns the operator to the 1 that add() gave the row, not to an empty value.
    m_history.undo();
    EXPECT_EQ(byte(first, VID_LOGIC), 1);

    // The last row joins nothing: no Logic editor at all.
    EXPECT_FALSE(traits.makeProperty(Traits::LogicColumn, row(item, 1)));
    // The missing Logic editor is a matter of that column alone: the last row can still choose its
    // input.
    EXPECT_TRUE(traits.makeProperty(Traits::InputColumn, row(item, 1)));
}

TEST_F(LogicConditionModelTest, TheChoicesOfferTheirCodesInOrder)
{
    const kelm::RCPtr<kelm::Property> condition = grid.traits().makeProperty(Traits::ConditionColumn, row(item, 0));
    const kelm::RCPtr<kelm::Property> logic = grid.traits().makeProperty(Traits::LogicColumn, row(item, 0));
    // The choices are part of the concrete property type, so the test casts down to reach them; a
    // property of another type gives null and stops the test at the assertions.
    const auto* conditionChoices =
        dynamic_cast<const kelm::PolicyProperty<unsigned char, kelm::ChoicePolicy<unsigned char>>*>(condition.get());
    const auto* logicChoices =
        dynamic_cast<const kelm::PolicyProperty<unsigned char, kelm::ChoicePolicy<unsigned char>>*>(logic.get());
    ASSERT_TRUE(conditionChoices);
    ASSERT_TRUE(logicChoices);
    std::vector<int> codes;
    for (const auto& entry : conditionChoices->editorPolicy().entries)
        codes.push_back(entry.second);
    // The order is that of the list, not of the codes: not equal, equal, less, less or equal,
    // greater, greater or equal.
    EXPECT_EQ(codes, (std::vector<int>{4, 3, 1, 5, 2, 6}));
    codes.clear();
    for (const auto& entry : logicChoices->editorPolicy().entries)
        codes.push_back(entry.second);
    // Three operators are offered, although a stored 5 is also shown, as NOT. A code can thus be
    // displayed without being among the choices.
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3}));
}

TEST_F(LogicConditionModelTest, TheInputEditorSetsTheReferenceAndRefusesTheLogicChannelItself)
{
    const ItemPtr water = output("Water");
    m_history.clearUndo();
    Traits& traits = grid.traits();
    traits.setInput(row(item, 1), channel(water));
    // Row 1 has its input in reference 2, since the references count from 1.
    EXPECT_EQ(item->getReference(2), water);
    EXPECT_EQ(text(1, Traits::InputColumn), "Water");
    EXPECT_EQ(m_history.undoPosition(), 1u);

    traits.setInput(row(item, 1), channel(item));
    traits.setInput(row(item, 1), kelm::GuardedPtr<Channel>());
    // The logic channel itself and a null channel are both ignored: no step, and Water stays as
    // the input.
    EXPECT_EQ(m_history.undoPosition(), 1u);
    EXPECT_EQ(item->getReference(2), water);

    const kelm::RCPtr<kelm::Property> picker = traits.makeProperty(Traits::InputColumn, row(item, 0));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->valueText(), L"Oil");
    // The picker works with channel names: the text "Water" is resolved to the channel and its
    // item is stored in reference 1.
    picker->setValueText(L"Water");
    EXPECT_EQ(item->getReference(1), water);
    EXPECT_EQ(m_history.undoPosition(), 2u);
}

TEST_F(LogicConditionModelTest, TheEditorFactoryKeepsTheOpenPropertyAndRowsFollowTheGroup)
{
    const kelm::gui::wx::ModelEditorStyle style;
    // Without the toolkit no window is made; the property is kept all the same.
    grid.createEditor(nullptr, grid, kelm::ModelIndex(0, Traits::LimitColumn), style, nullptr);
    ASSERT_TRUE(grid.traits().openEditorProperty);
    EXPECT_EQ(grid.traits().openEditorProperty->valueText(), L"0");

    // The row is added through another list object and without a new bind(), so the grid has to
    // notice the change in the store by itself.
    edit([&] { conditions(item).add(); });
    EXPECT_EQ(grid.rowCount(), 3);

    // Without a handler the grid refuses to remove rows. With one it passes the selection on and
    // returns true, so the cell (1, 0) arrives as row 1 and the removal is up to the handler.
    EXPECT_FALSE(grid.removeRows(kelm::ModelSelection(kelm::ModelIndex(0, 0))));
    std::vector<int> asked;
    grid.traits().removeRowsHandler = [&](const kelm::ModelSelection& selection) { asked = selection.rows(); };
    EXPECT_TRUE(grid.removeRows(kelm::ModelSelection(kelm::ModelIndex(1, 0))));
    EXPECT_EQ(asked, (std::vector<int>{1}));

    // An info without a channel empties the grid; conditionRows() is then null, so callers must
    // check it before use.
    grid.setChannelInfo(LogicChannelInfo());
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.conditionRows(), nullptr);
}
