// The type-id tree over a stored tree of groups, rules and conditions: rows, indexes and
// parents level by level, child groups made on demand, items inside and outside the tree,
// and the signals setup edits turn into.
#include "document/setup_tidtreemodel.h"

#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

// Setup item > groups G0 (rules R0 > condition C0, R1) and G1 (no rules); beside them a
// gauge that is no part of the tree.
class TidTreeModelTest : public ::testing::Test
{
protected:
    TidTreeModelTest()
    {
        m_setup = setuptest::modelOverStore(
            [](OB5_Item, OB5_Item setup) {
                const OB5_Item g0 = named(setuptest::addChild(setup, TID_LED_GROUP), "G0");
                named(setuptest::addChild(setup, TID_LED_GROUP), "G1");
                const OB5_Item r0 = named(setuptest::addChild(g0, TID_LED_RULE), "R0");
                named(setuptest::addChild(g0, TID_LED_RULE), "R1");
                named(setuptest::addChild(r0, TID_CONDITION), "C0");
                named(setuptest::addChild(setup, TID_GAUGE), "Gauge");
            },
            m_history);
        // The list names the child type for each level below the root's own items: rules under a
        // group, conditions under a rule, nothing under a condition. The signals are connected
        // after this, so m_heard starts empty.
        m_model.setRoot(groups(), {TID_LED_RULE, TID_CONDITION});
        // An empty selection is recorded as a reset; otherwise the number of selected rows is
        // noted, and the selection itself is stored for closer checks. Structure signals enter
        // m_heard alone, so the two lists need not have equal lengths.
        m_model.changed.connect([this](const kelm::ModelSelection& selection, const kelm::Model*) {
            m_heard.push_back(selection.isEmpty() ? "reset" : "rows " + std::to_string(selection.size()));
            m_selections.push_back(selection);
        });
        m_model.structureChanged.connect([this] { m_heard.push_back("structure"); });
    }

    // The setup is shared while m_history belongs to the fixture, so the undo handler is detached
    // before the members are destroyed.
    ~TidTreeModelTest() override { m_setup->setUndoHandler(nullptr); }

    static OB5_Item named(OB5_Item item, const char* name)
    {
        OB5_setUtf8(item, VID_NAME, name);
        return item;
    }

    SetupItemImpl& setupItem() { return *m_setup->setupItem(); }
    // The true argument makes the group when there is none; false only looks, which the tests use
    // to see whether a group exists yet.
    kelm::RCPtr<SetupGroup> groups() { return setupItem().childGroup(TID_LED_GROUP, true); }
    // Looks the item up afresh on each call, so the same position can give another item after an
    // edit.
    kelm::RCPtr<SetupItem> group(int i) { return setupItem().childAt(TID_LED_GROUP, i); }
    kelm::RCPtr<SetupItem> rule(int g, int r) { return group(g)->childAt(TID_LED_RULE, r); }
    kelm::RCPtr<SetupItem> condition() { return rule(0, 0)->childAt(TID_CONDITION, 0); }

    std::string name(const kelm::ModelIndex& index)
    {
        return m_model.displayText(index, kelm::ValueRole::DisplayText).toUtf8();
    }
    kelm::ModelIndex top(int row) { return m_model.index(row, 0, kelm::ModelIndex::invalid()); }

    template <class Edit>
    void edit(Edit&& change)
    {
        // The scope closes as this function returns, so what a test checks afterwards is the state
        // once the whole edit is over.
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"edit"));
        change();
    }

    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
    TidTreeModel m_model;
    std::vector<std::string> m_heard;
    std::vector<kelm::ModelSelection> m_selections;
};

TEST(TidTreeModelWithoutRoot, HasNoRowsAndIsNoTree)
{
    const TidTreeModel model;
    EXPECT_EQ(model.rowCount(kelm::ModelIndex::invalid()), 0);
    EXPECT_EQ(model.columnCount(kelm::ModelIndex::invalid()), 1);
    EXPECT_TRUE(model.index(0, 0, kelm::ModelIndex::invalid()).isInvalid());
    EXPECT_FALSE(model.itemAt(kelm::ModelIndex::invalid()));
}

TEST_F(TidTreeModelTest, AnEmptyRootHasNoRowsButMayHaveSome)
{
    TidTreeModel empty;
    // The root group is made here and holds no item. hasChildren answers for rows that are there,
    // mayHaveChildren for whether the level can hold rows, so they differ on this group.
    empty.setRoot(setupItem().childGroup(TID_LED_RULE, true), {TID_CONDITION});
    EXPECT_EQ(empty.rowCount(kelm::ModelIndex::invalid()), 0);
    EXPECT_FALSE(empty.hasChildren(kelm::ModelIndex::invalid()));
    EXPECT_TRUE(empty.mayHaveChildren(kelm::ModelIndex::invalid()));
    EXPECT_TRUE(empty.canExpand(kelm::ModelIndex::invalid()));
}

TEST_F(TidTreeModelTest, RowsAreTheItemsOfEachLevelsChildGroup)
{
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex::invalid()), 2);
    EXPECT_EQ(name(top(0)), "G0");
    EXPECT_EQ(name(top(1)), "G1");
    EXPECT_EQ(m_model.itemAt(top(1)).get(), group(1).get());

    const kelm::ModelIndex g0 = top(0);
    ASSERT_EQ(m_model.rowCount(g0), 2);
    EXPECT_EQ(name(m_model.index(0, 0, g0)), "R0");
    EXPECT_EQ(name(m_model.index(1, 0, g0)), "R1");
    const kelm::ModelIndex r0 = m_model.index(0, 0, g0);
    ASSERT_EQ(m_model.rowCount(r0), 1);
    const kelm::ModelIndex c0 = m_model.index(0, 0, r0);
    EXPECT_EQ(name(c0), "C0");
    EXPECT_EQ(m_model.itemAt(c0).get(), condition().get());
    // Other roles show nothing.
    EXPECT_EQ(m_model.displayText(c0, kelm::ValueRole::EditText).toUtf8(), "");

    // Which nodes may hold rows: every level but the last.
    EXPECT_TRUE(m_model.mayHaveChildren(g0));
    EXPECT_TRUE(m_model.mayHaveChildren(r0));
    EXPECT_FALSE(m_model.mayHaveChildren(c0));
    EXPECT_EQ(m_model.rowCount(c0), 0);
    EXPECT_FALSE(m_model.hasChildren(c0));
    EXPECT_TRUE(m_model.index(0, 0, c0).isInvalid());
    // An index built by hand does not come from this model, so it must read as outside the tree
    // even though its row and column are plausible.
    EXPECT_FALSE(m_model.mayHaveChildren(kelm::ModelIndex(0, 0)));
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex(0, 0)), 0);
    // The rule R1 has no conditions.
    EXPECT_FALSE(m_model.hasChildren(m_model.index(1, 0, g0)));
    EXPECT_TRUE(m_model.hasChildren(r0));
    // Every node opens.
    for (const kelm::ModelIndex& index : {kelm::ModelIndex::invalid(), g0, r0, c0}) {
        EXPECT_TRUE(m_model.isInitiallyExpanded(index));
        EXPECT_TRUE(m_model.isExpanded(index));
    }
}

TEST_F(TidTreeModelTest, AskingForTheRowsOfAnItemMakesItsChildGroup)
{
    ASSERT_FALSE(group(1)->childGroup(TID_LED_RULE, false));
    EXPECT_EQ(m_model.rowCount(top(1)), 0);
    EXPECT_TRUE(group(1)->childGroup(TID_LED_RULE, false));
    // index, too, without looking at the row.
    ASSERT_FALSE(rule(0, 1)->childGroup(TID_CONDITION, false));
    // The parent is R1, which has no conditions. Row 7 is not checked against the count: the index
    // comes back with row 7, and only itemAt, isValidIndex and displayText find nothing there. A
    // returned index is therefore no proof that the row exists.
    const kelm::ModelIndex beyond = m_model.index(7, 0, m_model.index(1, 0, top(0)));
    EXPECT_EQ(beyond.row(), 7);
    EXPECT_TRUE(rule(0, 1)->childGroup(TID_CONDITION, false));
    EXPECT_FALSE(m_model.itemAt(beyond));
    EXPECT_FALSE(m_model.isValidIndex(beyond));
    EXPECT_EQ(name(beyond), "");
}

TEST_F(TidTreeModelTest, ParentsAreTheOwnersWholeRows)
{
    EXPECT_TRUE(m_model.parent(top(0)).isInvalid());
    const kelm::ModelIndex g0 = top(0);
    const kelm::ModelIndex r1 = m_model.index(1, 0, g0);
    // The parent of a rule is its group's index with AllColumns in place of a column, so the
    // comparison below asks indexOf for AllColumns too.
    const kelm::ModelIndex owner = m_model.parent(r1);
    EXPECT_EQ(owner.row(), 0);
    EXPECT_EQ(owner.column(), kelm::ModelIndex::AllColumns);
    EXPECT_TRUE(owner.isWholeRow());
    EXPECT_EQ(m_model.itemAt(owner).get(), group(0).get());
    EXPECT_EQ(owner, m_model.indexOf(*group(0), kelm::ModelIndex::AllColumns));

    const kelm::ModelIndex c0 = m_model.index(0, 0, m_model.index(0, 0, g0));
    EXPECT_EQ(m_model.itemAt(m_model.parent(c0)).get(), rule(0, 0).get());
    EXPECT_TRUE(m_model.parent(kelm::ModelIndex(0, 0)).isInvalid());
}

TEST_F(TidTreeModelTest, IndexesOfOneGroupShareTheirNodeAndCompareEqual)
{
    const kelm::ModelIndex g0 = top(0);
    // The node stands for the group and the row picks the item in it: R0 and R1 share one node,
    // while G0 lies in another group and has a different one.
    EXPECT_EQ(m_model.index(0, 0, g0).node(), m_model.index(1, 0, g0).node());
    EXPECT_NE(m_model.index(0, 0, g0).node(), g0.node());
    EXPECT_EQ(m_model.index(1, 0, g0), m_model.indexOf(*rule(0, 1), 0));
    EXPECT_EQ(top(1), m_model.indexOf(*group(1), 0));
    EXPECT_EQ(m_model.indexOf(*condition(), 0), m_model.index(0, 0, m_model.index(0, 0, g0)));

    // A node of the same group in another model's table counts as the same row too.
    TidTreeModel other;
    // The second model has a shorter list of levels, yet its row 1 over the same group is equal to
    // this model's: what counts is the group and the row, not which model made the index.
    other.setRoot(groups(), {TID_LED_RULE});
    EXPECT_EQ(other.index(1, 0, kelm::ModelIndex::invalid()), top(1));
}

TEST_F(TidTreeModelTest, ItemsOutsideTheTreeHaveNoIndex)
{
    EXPECT_TRUE(m_model.indexOf(*setupItem().childAt(TID_GAUGE, 0), 0).isInvalid());
    EXPECT_TRUE(m_model.indexOf(setupItem(), 0).isInvalid());
    // Holds a counted reference, because the item must still be alive to be asked about after it
    // leaves its group.
    const kelm::RCPtr<SetupItem> gone = rule(0, 1);
    edit([&] { gone->removeFromParent(); });
    EXPECT_TRUE(m_model.indexOf(*gone, 0).isInvalid());
}

TEST_F(TidTreeModelTest, ARemovedItemReadsAsNothing)
{
    // Taken before the removal. Afterwards G0 holds R0 alone, so this index points at row 1 of a
    // group of one.
    const kelm::ModelIndex r1 = m_model.index(1, 0, top(0));
    edit([&] { rule(0, 1)->removeFromParent(); });
    EXPECT_FALSE(m_model.itemAt(r1));
    EXPECT_FALSE(m_model.isValidIndex(r1));
    EXPECT_EQ(name(r1), "");
    EXPECT_EQ(m_model.rowCount(r1), 0);
}

TEST_F(TidTreeModelTest, AValueChangeIsItsRowAndAnythingElseAReset)
{
    edit([&] { condition()->setString(VID_NAME, L"C0 renamed"); });
    ASSERT_THAT(m_heard, ElementsAre("rows 1"));
    const kelm::ModelIndex changed = m_selections.back().at(0);
    EXPECT_EQ(changed, m_model.indexOf(*condition(), kelm::ModelIndex::AllColumns));
    EXPECT_EQ(m_model.itemAt(changed).get(), condition().get());

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in turn on one setup, so their order matters. The first gives R1 a condition
    // and the third moves R1 to the front; rule(0, 0) is then R1, so the last case removes the
    // condition the first inserted, not C0. Without that insertion there would be nothing for it
    // to remove.
    const Case cases[] = {
        {"insert two levels down", [&] { rule(0, 1)->insertChild(TID_CONDITION, -1); }},
        {"insert at the top", [&] { setupItem().insertChild(TID_LED_GROUP, -1); }},
        {"move", [&] { rule(0, 1)->moveToIndex(0); }},
        {"remove", [&] { condition()->removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_heard.clear();
        edit(c.change);
        EXPECT_THAT(m_heard, ElementsAre("structure", "reset"));
    }

    // Outside the tree, nothing is heard.
    m_heard.clear();
    edit([&] { setupItem().childAt(TID_GAUGE, 0)->setString(VID_NAME, L"Other"); });
    EXPECT_TRUE(m_heard.empty());
}

TEST_F(TidTreeModelTest, ANewRootTakesTheListenerWithItAndEmitsNothing)
{
    m_model.setRoot(group(0)->childGroup(TID_LED_RULE, true), {TID_CONDITION});
    EXPECT_TRUE(m_heard.empty());
    EXPECT_EQ(m_model.rowCount(kelm::ModelIndex::invalid()), 2);
    EXPECT_EQ(name(top(0)), "R0");
    // G1 belonged to the old tree but lies outside the new root, so silence here shows that the
    // old listener is gone; the rule edit below shows that the new one works.
    edit([&] { group(1)->setString(VID_NAME, L"G1 renamed"); });
    EXPECT_TRUE(m_heard.empty());
    edit([&] { rule(0, 1)->setString(VID_NAME, L"R1 renamed"); });
    EXPECT_THAT(m_heard, ElementsAre("rows 1"));
}

} // namespace
