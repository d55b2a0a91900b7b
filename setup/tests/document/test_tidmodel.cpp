/*
 * Checks a one-column list model that shows the items of one setup group: reads follow the group's
 * present content, writes go through to the group, and group events come back as the model's
 * changed signal. The fixture counts those signals in m_resets, so a test can tell a silent
 * operation from one that notifies. Edits are made both through the model and straight on the
 * group, to show that both reach the listener. Changing or dropping the group, or destroying the
 * model, must end the listening.
 */
#include "support/test_setupfixture.h"

#include "document/setup_tidmodel.h"

#include "base/kelm_exception.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// The display texts of every row, read through the model.
std::vector<std::string> tidModelRows(const TidModel& model)
{
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(kelm::ModelIndex::invalid()); ++row)
        rows.push_back(model.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8());
    return rows;
}

// Gives the message of the InternalException thrown. Unrelated exceptions pass through and fail
// the test, and the closing text matches no expected message, so a call that doesn't throw fails
// the comparison.
std::string tidModelErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const kelm::InternalException& e) {
        return e.message().toUtf8();
    }
    return "nothing thrown";
}

} // namespace

// Channel A's three TID_GROUP children, named "g0" .. "g2", are the rows; channel B's group is
// a second, empty group.
class TidModelTest : public SetupModelTest
{
protected:
    TidModelTest()
    {
        m_group = groupsOf(*channel(0));
        for (int i = 0; i < 3; ++i)
            m_group->itemAt(i)->setString(VID_NAME, kelm::String(L"g") + kelm::String::number(i));
        // The names are set before the model listens and the counter connects, so each test starts
        // with m_resets at 0.
        m_model.setGroup(m_group);
        m_model.changed.connect([this] { ++m_resets; });
    }

    kelm::RCPtr<SetupGroup> m_group;
    TidModel m_model;
    int m_resets = 0;
};

TEST(TidModelWithoutGroup, HasNoRowsOneColumnAndRefusesWrites)
{
    TidModel model;
    EXPECT_EQ(model.rowCount(kelm::ModelIndex::invalid()), 0);
    EXPECT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_FALSE(model.itemAtRow(0));
    EXPECT_EQ(model.rowOf(nullptr), -1);
    EXPECT_EQ(tidModelErrorOf([&] { model.appendItem(); }), "TidModel::appendItem group not set");
    EXPECT_EQ(tidModelErrorOf([&] { model.eraseRow(0); }), "TidModel::eraseRow group not set");
}

TEST_F(TidModelTest, RowsAreTheGroupsItemsInOrder)
{
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex::invalid()), 3);
    EXPECT_EQ(m_model.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex(0, 0)), 0) << "a flat list has no child rows";
    EXPECT_THAT(tidModelRows(m_model), ElementsAre("g0", "g1", "g2"));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m_model.itemAtRow(row), m_group->itemAt(row));
        EXPECT_EQ(m_model.rowOf(m_group->itemAt(row).get()), row);
    }
    for (int row : {3, -1, 1000})
        EXPECT_FALSE(m_model.itemAtRow(row)) << row;
    EXPECT_EQ(m_model.rowOf(channel(1).get()), -1) << "an item of another group";
    EXPECT_EQ(m_model.displayText(kelm::ModelIndex(3, 0), kelm::ValueRole::DisplayText), kelm::String());
}

TEST_F(TidModelTest, OnlyTheDisplayRoleShowsTheName)
{
    for (int role : {kelm::ValueRole::EditText, kelm::ValueRole::Value, kelm::ValueRole::IdText, 0})
        EXPECT_EQ(m_model.displayText(kelm::ModelIndex(1, 0), role), kelm::String()) << role;
}

TEST_F(TidModelTest, EveryGroupEventResetsOnceAndRowsFollowTheGroup)
{
    const kelm::RCPtr<SetupItem> appended = m_model.appendItem();
    EXPECT_EQ(m_resets, 1);
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex::invalid()), 4);
    EXPECT_EQ(m_model.rowOf(appended.get()), 3) << "the new item is the last row";

    m_group->insertAt(-1);
    EXPECT_EQ(m_resets, 2) << "an insertion straight into the group";

    m_group->itemAt(0)->setString(VID_NAME, kelm::String(L"renamed"));
    EXPECT_EQ(m_resets, 3) << "a value change of a row";
    EXPECT_EQ(tidModelRows(m_model).front(), "renamed");

    m_model.eraseRow(0);
    EXPECT_EQ(m_resets, 4);
    // Two unnamed items joined at the end, one by appendItem and one by insertAt(-1); with the
    // renamed first row gone, four of five rows remain.
    EXPECT_THAT(tidModelRows(m_model), ElementsAre("g1", "g2", "", ""));
}

TEST_F(TidModelTest, SetGroupMovesTheRegistrationAndEmitsNothing)
{
    const kelm::RCPtr<SetupGroup> other = groupsOf(*channel(1));
    m_model.setGroup(other);
    EXPECT_EQ(m_resets, 0);
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex::invalid()), 0);

    m_group->insertAt(-1);
    EXPECT_EQ(m_resets, 0) << "the old group is no longer heard";
    other->insertAt(-1);
    EXPECT_EQ(m_resets, 1);

    // Dropping the group also ends the listening: the count stays at 1 after the next insertion.
    m_model.setGroup({});
    other->insertAt(-1);
    EXPECT_EQ(m_resets, 1);
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex::invalid()), 0);
}

TEST_F(TidModelTest, DestroyedModelIsNoLongerCalled)
{
    {
        TidModel shortLived(m_group);
    }
    m_group->insertAt(-1);   // a dangling listener would be called here (sanitizer build)
    // The one reset comes from m_model, which still listens to the same group.
    EXPECT_EQ(m_resets, 1);
}

TEST_F(TidModelTest, ErasingARowOutsideTheGroupChangesNothing)
{
    for (int row : {3, -1, 1000}) {
        EXPECT_NO_THROW(m_model.eraseRow(row)) << row;
        EXPECT_THAT(tidModelRows(m_model), ElementsAre("g0", "g1", "g2")) << row;
    }
    EXPECT_EQ(m_resets, 0);
    m_model.eraseRow(2);
    EXPECT_THAT(tidModelRows(m_model), ElementsAre("g0", "g1"));
    EXPECT_EQ(m_model.itemAtRow(2), nullptr);
}

TEST_F(TidModelTest, AListenerThatGrowsTheGroupOnEveryResetStops)
{
    // Each reset appends an item, whose event resets again: the nesting is bounded.
    int nested = 0;
    // The cap ends the nesting even if the model sets no bound, so such a failure shows as nested
    // reaching 1000 and not as endless recursion.
    kelm::SignalConnection growing = m_model.changed.connect([&] {
        if (++nested < 1000)
            m_model.appendItem();
    });
    EXPECT_NO_THROW(m_model.appendItem());
    EXPECT_LT(nested, 1000);
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex::invalid()), m_group->size());
    // Three items and the outer append make 4, so more than 4 proves that at least one nested
    // append went through.
    EXPECT_GT(m_group->size(), 4);
    // The lambda refers to the local counter, so it is disconnected before that goes out of scope.
    growing.disconnect();
}
