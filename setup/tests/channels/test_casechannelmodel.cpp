// The case channel's condition list: appended rows with their references and values, the
// row limit, removal with the renumbering of the references above, moves of conditions and
// values together with their refusals, and the value writes that write only changes.
#include "channels/setup_casechannelmodel.h"

#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "model/kelm_modelselection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Puts each row number into the selection as an index in column 0. The numbers are not checked
// against a model, which lets tests select rows that do not exist, such as row 7 of a four-row
// list.
kelm::ModelSelection rowsSelected(std::initializer_list<int> rows)
{
    kelm::ModelSelection selection;
    for (const int row : rows)
        selection.add(kelm::ModelIndex(row, 0));
    return selection;
}

} // namespace

class CaseChannelModelTest : public SetupChannelTest
{
protected:
    CaseChannelModelTest()
    {
        // The case item and its four possible inputs are made before the undo history is cleared,
        // so a test starts with an empty condition list and no undo steps from this preparation.
        caseItem = output("Mode");
        for (const char* name : {"A", "B", "C", "D"})
            inputs.push_back(output(name));
        model_.setChannel(kelm::GuardedPtr<SetupChannel>(&bind(caseItem)));
        m_history.clearUndo();
    }

    void appendAll(std::size_t count)
    {
        // The appends share one edit, and input i lands in row i while the list starts empty. The
        // index is unchecked, so count must not exceed the four inputs made in the constructor.
        edit([&] {
            for (std::size_t i = 0; i < count; ++i)
                model_.appendInput(inputs[i]);
        });
    }

    // Each row as "<input name>=<value>", "-" for a row without an input.
    std::vector<std::string> rows()
    {
        // Reads back through the model's own row count, input lookup and column 1 text, so one
        // comparison covers the order, the inputs and the values. After two appends it gives
        // "A=0", "B=1".
        std::vector<std::string> out;
        for (int row = 0; row < model_.rowCount(kelm::ModelIndex()); ++row) {
            const kelm::RCPtr<SetupItem> input = model_.inputItem(row);
            out.push_back((input ? nameOf(input) : std::string("-")) + "=" +
                          model_.displayText(kelm::ModelIndex(row, 1), 0).toUtf8());
        }
        return out;
    }

    kelm::RCPtr<SetupItem> caseItem;
    std::vector<kelm::RCPtr<SetupItem>> inputs;
    CaseChannelModel model_;
};

TEST_F(CaseChannelModelTest, AppendedRowsTakeTheNextReferenceAndTheRowNumberAsValue)
{
    EXPECT_EQ(model_.columnCount(kelm::ModelIndex()), 2);
    EXPECT_EQ(model_.columnTitle(0, kelm::ModelIndex()), kelm::String(L"Condition"));
    EXPECT_EQ(model_.columnTitle(1, kelm::ModelIndex()), kelm::String(L"Output Value"));
    appendAll(3);
    EXPECT_EQ(rows(), (std::vector<std::string>{"A=0", "B=1", "C=2"}));
    // Rows count from 0 but references from 1, so row 0 is checked at reference 1 and row 2 at
    // reference 3.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(caseItem->getReference(static_cast<std::uint16_t>(row + 1)).get(), inputs[row].get());
    edit([&] { model_.appendInput(nullptr); });
    EXPECT_EQ(rows().back(), "-=3");
    // Row 9 lies past the four rows present, and its text is empty rather than an error.
    EXPECT_EQ(model_.displayText(kelm::ModelIndex(9, 1), 0), kelm::String());
}

TEST_F(CaseChannelModelTest, AddingStopsAt63Rows)
{
    // The same input is appended 70 times: a repeated input still takes a row of its own, and the
    // last seven appends change nothing.
    edit([&] {
        for (int i = 0; i < 70; ++i)
            model_.appendInput(inputs[0]);
    });
    EXPECT_EQ(model_.rowCount(kelm::ModelIndex()), 63);
    EXPECT_FALSE(caseItem->getReference(64));
}

TEST_F(CaseChannelModelTest, RemovalRenumbersTheReferencesAboveAndKeepsValuesWithTheirRows)
{
    appendAll(4);
    // Rows 0 and 2 (A and C) go, and the missing row 7 does not stop them. B moves from reference
    // 2 to 1 and D from 4 to 2, which leaves reference 3 empty, while the values 1 and 3 stay with
    // B and D.
    EXPECT_TRUE(edit([&] { return model_.removeRows(rowsSelected({0, 2, 7})); }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"B=1", "D=3"}));
    EXPECT_FALSE(caseItem->getReference(3));
    // A selection holding nothing but missing rows removes nothing and reports false.
    EXPECT_FALSE(edit([&] { return model_.removeRows(rowsSelected({5})); }));
    EXPECT_TRUE(edit([&] { return model_.removeRow(0); }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"D=3"}));
}

TEST_F(CaseChannelModelTest, MovesTakeConditionsAndValuesTogetherOrNothing)
{
    appendAll(4);
    // B and C each move up one row, so A drops from row 0 to row 2 and takes its value 0 along.
    EXPECT_TRUE(edit([&] { return model_.moveRows(rowsSelected({1, 2}), -1); }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"B=1", "C=2", "A=0", "D=3"}));
    EXPECT_FALSE(edit([&] { return model_.moveRows(rowsSelected({0, 1}), -1); }));
    // Row 3 is the last and cannot move down, so row 1 stays put too, although it has room. The
    // unchanged list below confirms that none of the three refused moves was half applied.
    EXPECT_FALSE(edit([&] { return model_.moveRows(rowsSelected({1, 3}), 1); }));
    EXPECT_FALSE(edit([&] { return model_.moveRows(kelm::ModelSelection(), 1); }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"B=1", "C=2", "A=0", "D=3"}));
    EXPECT_TRUE(edit([&] { return model_.moveRows(rowsSelected({0}), 1); }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"C=2", "B=1", "A=0", "D=3"}));
}

TEST_F(CaseChannelModelTest, AValueIsWrittenOnlyWhenItChangesAndNaNAlways)
{
    appendAll(1);
    const std::int64_t before = model().revision();
    // The appended row 0 already holds 0, its row number, so writing 0.0 must leave the model's
    // revision alone.
    edit([&] { model_.setValue(0, 0.0); });
    EXPECT_EQ(model().revision(), before);
    edit([&] { model_.setValue(0, std::numeric_limits<double>::quiet_NaN()); });
    EXPECT_NE(model().revision(), before);
    // NaN compares unequal even to itself, so an equality check could not confirm the stored
    // value.
    EXPECT_TRUE(std::isnan(model_.value(0)));
    edit([&] { model_.setValue(0, 2.5); });
    EXPECT_EQ(model_.displayText(kelm::ModelIndex(0, 1), 0), kelm::String(L"2.5"));
    // Outside the rows nothing is written.
    edit([&] { model_.setValue(3, 1.0); });
    edit([&] { model_.setInputItem(3, inputs[1]); });
    EXPECT_FALSE(caseItem->getReference(4));
}

TEST_F(CaseChannelModelTest, EventsOfTheItemRecountTheRows)
{
    appendAll(2);
    // The child is removed on the item itself, not through the model, yet the model's row count
    // must follow from 2 to 1.
    edit([&] { caseItem->removeChild(TID_GROUP, 1); });
    EXPECT_EQ(model_.rowCount(kelm::ModelIndex()), 1);
    model_.setChannel(nullptr);
    EXPECT_EQ(model_.rowCount(kelm::ModelIndex()), 0);
    // With no channel set the append has nowhere to write, so the item keeps the single group left
    // by the removal above.
    model_.appendInput(inputs[0]);
    EXPECT_EQ(caseItem->childCount(TID_GROUP), 1);
}
