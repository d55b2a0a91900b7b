// The gauge model over a page: building the tree from the items, what it logs for items it
// cannot load, its coalesced notifications and refreshes, its storage events, and the tree as
// an item model.
#include "gauges/setup_gaugemodel.h"

#include "gauges/test_gaugetree.h"

#include "gauges/setup_unknowngauge.h"

#include "storage_appmessages.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeTreeFixture;
using gaugetest::SwatchGauge;

GaugeRect rect(int x, int y, int w, int h)
{
    return {{x, y}, {w, h}};
}

// Errors and warnings of the application's message log while it lives.
class MessageLog
{
public:
    // The setters hand back the function installed before, which is kept for the destructor. The
    // two vectors are declared ahead of these members, so they already exist when the first
    // message can arrive.
    MessageLog()
        : m_error(setAppLogErrorFunction([this](const kelm::String& t) { errors.push_back(t.toUtf8()); })),
          m_warning(setAppLogWarningFunction([this](const kelm::String& t) { warnings.push_back(t.toUtf8()); }))
    {
    }
    // The installed functions capture this object's address, and a copy would put the earlier
    // functions back a second time.
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    ~MessageLog()
    {
        // After this the log no longer holds functions that point into the dying object.
        setAppLogErrorFunction(m_error);
        setAppLogWarningFunction(m_warning);
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;

private:
    AppLogErrorFunction m_error;
    AppLogWarningFunction m_warning;
};

using GaugeModelTree = GaugeTreeFixture;

// Five items give two rows. Codes 10 and 16 are passed over, code 99 gets an UnknownGauge that
// still answers its code and rectangle, and an item with no VID_GAUGE value is left out too.
TEST_F(GaugeModelTree, ReloadMakesRowsForGroupsAndUnknownCodesOnly)
{
    const auto group = addGroupItem("G");
    addItem(99, "Mystery", rect(10, 20, 30, 40));
    addItem(10, "Hidden");
    addItem(16, "Sixteen");
    const auto bare = addItem(SwatchGauge::Code, "Bare");
    bare->deleteValue(VID_GAUGE);
    makeModel();

    EXPECT_EQ(shape(), "G[] Mystery");
    EXPECT_EQ(m_gauges->rowCount(kelm::ModelIndex::invalid()), 2);
    const std::shared_ptr<Gauge> mystery = top(1);
    ASSERT_NE(dynamic_cast<UnknownGauge*>(mystery.get()), nullptr);
    EXPECT_EQ(mystery->typeCode(), 99);
    EXPECT_EQ(mystery->rectangle(), rect(10, 20, 30, 40));
    EXPECT_EQ(top(0)->asGroup()->uuid(), group->getUuid());
    EXPECT_TRUE(top(0)->groupFlag());
    EXPECT_TRUE(m_gauges->isNameUsed(kelm::String(L"Mystery")));
}

TEST_F(GaugeModelTree, MembersFindTheirGroupOrLandAtTheTopLevel)
{
    // Has to exist before makeModel, because the load is what would log.
    MessageLog log;
    const auto group = addGroupItem("G");
    const auto a = addItem(SwatchGauge::Code, "A");
    const auto b = addItem(SwatchGauge::Code, "B");
    join(a, group);
    join(b, group);
    // A group item of another page: its member is not lost.
    kelm::RCPtr<SetupItemImpl> otherPage = m_setup->setupItem()->appendChild(TID_SCREEN_PAGES);
    // Built by hand under a second page, with the type code and a fresh UUID, so that Stray refers
    // to a real group item which the page under test does not hold.
    kelm::RCPtr<SetupItemImpl> elsewhere = otherPage->appendChild(TID_GAUGE);
    elsewhere->insertValueT(VID_GAUGE, GaugeGroup::TypeCode);
    elsewhere->setUuid(kelm::Uuid(kelm::Uuid::Create));
    const auto stray = addItem(SwatchGauge::Code, "Stray");
    join(stray, elsewhere);
    // A second group with the first one's UUID replaces it for the members after it.
    const auto twin = addItem(GaugeGroup::TypeCode, "Twin");
    twin->setUuid(group->getUuid());
    const auto late = addItem(SwatchGauge::Code, "Late");
    join(late, group);
    makeModel();

    EXPECT_EQ(shape(), "G[A B] Stray Twin[Late]");
    // Rows inside a group are addressed with the group's own index as parent, so row 0 under G is
    // A.
    const kelm::ModelIndex g = m_gauges->index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(m_gauges->displayText(m_gauges->index(0, 0, g), kelm::ValueRole::DisplayText).toUtf8(), "A");
    EXPECT_TRUE(log.errors.empty());
}

// The load and the regrouping after a member's reference changes read the reference alike,
// where the first item of the group's UUID in the store is not the group the load chose: a
// copy of a group gauge held in an earlier gauge's items (as pasted data can carry), and a
// later twin group of the same UUID.
TEST_F(GaugeModelTree, AMemberWhoseReferenceIsWrittenAgainStaysInTheGroupItLoadedInto)
{
    // One UUID for two group items: the copy buried under Holder, which comes first in the store,
    // and G1, which is a gauge of the page.
    const kelm::Uuid held(kelm::Uuid::Create);
    const auto holder = addItem(SwatchGauge::Code, "Holder");
    const kelm::RCPtr<SetupItemImpl> copy = holder->appendChild(TID_GROUP)->appendChild(TID_GAUGE);
    copy->insertValueT(VID_GAUGE, GaugeGroup::TypeCode);
    copy->setUuid(held);
    const auto g1 = addItem(GaugeGroup::TypeCode, "G1");
    g1->setUuid(held);
    const auto m1 = addItem(SwatchGauge::Code, "M1");
    join(m1, g1);
    const auto g2 = addGroupItem("G2");
    join(addItem(SwatchGauge::Code, "A"), g2);
    const auto twin = addItem(GaugeGroup::TypeCode, "Twin");
    twin->setUuid(g2->getUuid());
    const auto late = addItem(SwatchGauge::Code, "Late");
    join(late, g2);
    makeModel();
    ASSERT_EQ(shape(), "Holder G1[M1] G2[A] Twin[Late]");

    // The same references are written once more, now with the model alive, so the regrouping
    // resolves them and not the load. M1 must not follow the UUID to the copy under Holder, and
    // Late must stay in Twin although G2 is the earlier group with that UUID.
    join(m1, g1);
    join(late, g2);
    EXPECT_EQ(shape(), "Holder G1[M1] G2[A] Twin[Late]");
}

TEST_F(GaugeModelTree, GroupReferencesThatLoopLoadAsATreeAndStayOne)
{
    MessageLog log;
    // G1 names G2 as its group, G2 names G1, and S names itself.
    const auto g1 = addGroupItem("G1");
    const auto g2 = addGroupItem("G2");
    // G1 is loaded first and finds no G2 yet, so it lands at the top level; G2 then finds G1 and
    // goes inside it. S likewise cannot find itself while it is being placed.
    join(g1, g2);
    join(g2, g1);
    const auto a = addItem(SwatchGauge::Code, "A");
    join(a, g1);
    const auto self = addGroupItem("S");
    join(self, self);
    const auto b = addItem(SwatchGauge::Code, "B");
    join(b, self);
    // A member whose group item failed to load.
    const auto bad = addItem(GaugeGroup::TypeCode, "Bad");
    // Text that does not parse as a UUID makes this group fail to load, which leaves Orphan with a
    // reference to a group that has no gauge.
    bad->setUtf8(VID_UUID_STR, "nonsense");
    const auto orphan = addItem(SwatchGauge::Code, "Orphan");
    join(orphan, bad);
    makeModel();

    // A group is placed before its members look for it, so a loop cannot close.
    EXPECT_EQ(shape(), "G1[G2[] A] S[B] Orphan");
    // The one error is Bad's. Neither the loops nor the orphaned member count as load errors.
    EXPECT_EQ(log.errors.size(), 1u);
    m_gauges->renumberDepthOrder(true);
    // Items follow the tree from the top down, each group ahead of its members. Bad has no gauge
    // in the tree and ends up behind the ones that do.
    EXPECT_EQ(itemOrder(), "G1 G2 A S B Orphan Bad");

    // Storage now says G1 belongs inside its own member G2: the tree stays a tree and keeps G1.
    g1->clearXrefReference(Gauge::GroupReference);
    join(g1, g2);
    EXPECT_EQ(shape(), "G1[G2[] A] S[B] Orphan");
    m_gauges->renumberDepthOrder(true);
    // G1, G2 and A take the numbers 0, 1 and 2, so the next free one after G1's whole subtree is
    // 3.
    EXPECT_EQ(top(0)->depthOrderNext(), 3);
}

// Both groups carry the same UUID, so a layout that looked its members up by UUID could mix them.
// Each has to fit the members it holds: G stays around A at 0,0 and Twin moves from 0,0 to Late's
// place at 50,40.
TEST_F(GaugeModelTree, AGroupFitsToTheMembersItHoldsAfterALaterTwinTookItsUuid)
{
    const auto group = addGroupItem("G");
    join(addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10)), group);
    const auto twin = addItem(GaugeGroup::TypeCode, "Twin", rect(0, 0, 10, 10));
    twin->setUuid(group->getUuid());
    join(addItem(SwatchGauge::Code, "Late", rect(50, 40, 10, 10)), group);
    makeModel();
    ASSERT_EQ(shape(), "G[A] Twin[Late]");
    top(0)->updateLayout();
    top(1)->updateLayout();
    EXPECT_EQ(top(0)->rectangle(), rect(0, 0, 10, 10));
    EXPECT_EQ(top(1)->rectangle(), rect(50, 40, 10, 10)) << "the twin takes its member's place";
}

TEST_F(GaugeModelTree, AGroupItemWithoutUuidGetsOneWithoutAnUndoStep)
{
    // Made with addItem and not addGroupItem, so the item starts with no UUID, as the assertion
    // below confirms.
    const auto group = addItem(GaugeGroup::TypeCode, "G");
    ASSERT_FALSE(group->hasValue(VID_UUID_STR));
    // Taken after the items are built, so that steps the set-up itself may have recorded do not
    // count against the load.
    const std::uint32_t steps = m_history.undoPosition();
    makeModel();
    EXPECT_FALSE(group->getUuid().isNull());
    EXPECT_EQ(top(0)->asGroup()->uuid(), group->getUuid());
    EXPECT_EQ(m_history.undoPosition(), steps);
}

TEST_F(GaugeModelTree, AnItemThatFailsToLoadIsLoggedAndTheOthersLoad)
{
    MessageLog log;
    addItem(SwatchGauge::Code, "First");
    const auto broken = addItem(SwatchGauge::Code, "Broken");
    // This value is what makes the swatch's load fail with the text "broken swatch" expected
    // below.
    broken->insertValueT(VID_BOOL, std::uint8_t{1});
    const auto badGroup = addItem(GaugeGroup::TypeCode, "BadGroup");
    badGroup->setUtf8(VID_UUID_STR, "nonsense");
    addItem(SwatchGauge::Code, "Last");
    makeModel();

    EXPECT_EQ(shape(), "First Last");
    // The number in the message is the item's place on the page counted from 0, failed items
    // included: Broken is second and reads 1, BadGroup is third and reads 2.
    EXPECT_EQ(log.errors, (std::vector<std::string>{
                              "Failed to load Gauge 1 on page 3 due to error: broken swatch",
                              "Failed to load Gauge 2 on page 3 due to error: Invalid Group UUID",
                          }));
}

TEST_F(GaugeModelTree, AnUnknownGaugeKeepsItsItemThroughEditsAndAReopen)
{
    const auto item = addItem(99, "Mystery", rect(10, 20, 30, 40));
    item->insertValueT(VID_COUNT, std::uint16_t{1234});
    item->setString(VID_VARSTR, kelm::String(L"kept"));
    // Pairs of value id and hash in the item's own order, so a value that is added, dropped or
    // altered by the save shows up as a difference.
    std::vector<std::pair<std::uint16_t, std::uint64_t>> before;
    for (const std::uint16_t vid : item->valueIdList())
        before.emplace_back(vid, item->valueHash(vid));
    addItem(SwatchGauge::Code, "Other");
    makeModel();
    // A structural edit renumbers and saves every gauge of the page.
    m_gauges->deleteGauge(top(1));

    std::vector<std::pair<std::uint16_t, std::uint64_t>> after;
    for (const std::uint16_t vid : item->valueIdList())
        after.emplace_back(vid, item->valueHash(vid));
    EXPECT_EQ(after, before);

    // A second model on the same page reads the tree afresh from storage, which shows that the
    // item still loads as an unknown gauge after the save.
    GaugeModel reopened(*m_page);
    reopened.reload();
    ASSERT_EQ(reopened.root().childCount(), 1);
    EXPECT_EQ(reopened.root().childAt(0)->typeCode(), 99);
    // An unknown gauge can be loaded and kept, but it refuses to be added as a new one.
    EXPECT_THROW(reopened.root().childAt(0)->addToSetup(rect(0, 0, 5, 5)), std::domain_error);
}

TEST_F(GaugeModelTree, ChangesInsideOneSetupBracketAreAnnouncedOnceAtItsEnd)
{
    addItem(SwatchGauge::Code, "A");
    addItem(SwatchGauge::Code, "B");
    makeModel();
    std::vector<std::size_t> announcements;
    m_gauges->changed.connect([&](const kelm::ModelSelection& rows, const kelm::Model*) { announcements.push_back(rows.size()); });
    m_setup->beginInsert();
    top(0)->setLeft(50);
    top(1)->setLeft(60);
    top(0)->setTop(70);
    EXPECT_TRUE(announcements.empty());
    m_setup->endInsert();
    // Guards the call to back(), which is undefined on an empty vector. Just the last signal is
    // examined here; the next test demands that there is exactly one.
    ASSERT_FALSE(announcements.empty());
    EXPECT_EQ(announcements.back(), 2u) << "one signal naming both rows";
    EXPECT_EQ(m_gauges->updateDepth(), 0);
}

TEST_F(GaugeModelTree, ASetupBracketIsAnnouncedInOneChangedSignal)
{
    addItem(SwatchGauge::Code, "A");
    addItem(SwatchGauge::Code, "B");
    addItem(SwatchGauge::Code, "C");
    makeModel();
    std::vector<std::size_t> announcements;
    m_gauges->changed.connect([&](const kelm::ModelSelection& rows, const kelm::Model*) { announcements.push_back(rows.size()); });
    std::vector<std::string> reported;
    m_gauges->gaugeChanged.connect([&](Gauge* g) { reported.push_back(g->name().toUtf8()); });
    // Three edits on two gauges: A changes twice, B once and C not at all. The selection must
    // therefore name two rows, and A must be reported a single time.
    m_setup->beginInsert();
    top(0)->setLeft(50);
    top(1)->setLeft(60);
    top(0)->setTop(70);
    m_setup->endInsert();
    EXPECT_EQ(announcements, std::vector<std::size_t>{2}) << "one signal naming both rows";
    EXPECT_EQ(reported, (std::vector<std::string>{"A", "B"})) << "each changed gauge reported once";

    // Outside every bracket a change is announced at once.
    announcements.clear();
    // With no bracket open this one edit brings its own signal, naming one row.
    top(2)->setLeft(5);
    EXPECT_EQ(announcements, std::vector<std::size_t>{1});
    EXPECT_EQ(m_gauges->updateDepth(), 0);
}

// The rows of one announcement come in the tree's order, whatever order the gauges changed in
// and wherever they live in memory.
TEST_F(GaugeModelTree, TheRowsOfABracketAreAnnouncedInTheTreesOrder)
{
    constexpr int Count = 24;
    for (int at = 0; at < Count; ++at)
        addItem(SwatchGauge::Code, ("G" + std::to_string(at)).c_str());
    makeModel();
    // Half the rows moved from the front to the back: the tree's order is no longer the order
    // the gauges were made in.
    for (int moved = 0; moved < Count / 2; ++moved) {
        // Holding the gauge lets the checks below tell whether row 0 really changed hands.
        const std::shared_ptr<Gauge> first = top(0);
        // One of the two moves leaves a gauge at row 0 where it is, and the other sends it to the
        // far end. Trying the second when the first had no effect keeps the test independent of
        // which end counts as the bottom.
        m_gauges->lowerSelectionToBottom(kelm::ModelSelection(m_gauges->index(0, 0, kelm::ModelIndex::invalid())));
        if (top(0) == first)
            m_gauges->raiseSelectionToTop(kelm::ModelSelection(m_gauges->index(0, 0, kelm::ModelIndex::invalid())));
        ASSERT_NE(top(0), first);
    }
    std::vector<std::vector<int>> announced;
    m_gauges->changed.connect([&](const kelm::ModelSelection& rows, const kelm::Model*) {
        std::vector<int> list;
        for (const kelm::ModelIndex& index : rows)
            list.push_back(index.row());
        announced.push_back(std::move(list));
    });
    std::vector<int> order(Count);
    for (int at = 0; at < Count; ++at)
        order[static_cast<std::size_t>(at)] = (at * 7 + 5) % Count;   // a permutation: 7 and 24 are coprime
    m_setup->beginInsert();
    // Rows are edited in the order 5, 12, 19, 2 and so on, so an announcement in order of change
    // would not come out sorted.
    for (const int row : order)
        top(row)->setLeft(100 + row);
    m_setup->endInsert();
    std::vector<int> expected(Count);
    for (int at = 0; at < Count; ++at)
        expected[static_cast<std::size_t>(at)] = at;
    // A single signal must carry all 24 rows, numbered 0 to 23 in ascending order.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front(), expected);
}

TEST_F(GaugeModelTree, AModelMadeInsideASetupBracketSurvivesItsEnd)
{
    addItem(SwatchGauge::Code, "A");
    m_setup->beginInsert();
    m_setup->beginInsert();
    // The model is born two brackets deep and has not seen either of them begin.
    makeModel();
    m_setup->endInsert();
    // The model must not count an end whose begin it missed: endUpdate throws when no update is
    // open, and a depth below zero would upset later announcements.
    EXPECT_NO_THROW(m_setup->endInsert());
    EXPECT_EQ(m_gauges->updateDepth(), 0);
    std::vector<std::size_t> announcements;
    m_gauges->changed.connect([&](const kelm::ModelSelection& rows, const kelm::Model*) { announcements.push_back(rows.size()); });
    // An edit is announced at once, so the model does not believe that a bracket is still open.
    top(0)->setLeft(5);
    EXPECT_EQ(announcements, std::vector<std::size_t>{1});

    // Brackets opened after it are counted as before.
    m_setup->beginInsert();
    EXPECT_EQ(m_gauges->updateDepth(), 1);
    m_setup->endInsert();
    EXPECT_EQ(m_gauges->updateDepth(), 0);
}

TEST_F(GaugeModelTree, RefreshesMergePerGaugeAndRebuildBeforeNotifying)
{
    addItem(SwatchGauge::Code, "A");
    makeModel();
    auto& gauge = dynamic_cast<SwatchGauge&>(*top(0));
    // Builds the properties once up front, so that the first definition is part of the starting
    // count and only a rebuild raises it.
    gauge.properties();
    const int before = gauge.defines;
    std::vector<int> rebuildsSeen;
    // Records how many rebuilds had happened by the time of the signal, which tests the order as
    // well as the number.
    m_gauges->gaugeChanged.connect([&](Gauge*) { rebuildsSeen.push_back(gauge.defines - before); });
    m_gauges->beginUpdate();
    m_gauges->queueRefresh(gauge, GaugeModel::NotifyChanged);
    m_gauges->queueRefresh(gauge, GaugeModel::RebuildProperties);
    // Notify, rebuild and notify for one gauge merge into one run. The single signal sees a count
    // of 1; had the notification gone first it would have seen 0.
    m_gauges->queueRefresh(gauge, GaugeModel::NotifyChanged);
    EXPECT_TRUE(rebuildsSeen.empty());
    m_gauges->endUpdate();
    EXPECT_EQ(rebuildsSeen, std::vector<int>{1}) << "one run, the rebuild first";
}

TEST_F(GaugeModelTree, UpdateScopesRefuseToCloseOrChangeWhenNoneIsOpen)
{
    makeModel();
    try {
        // Reaching the line after this call is the failure. The throw is expected, and its text is
        // compared so that another InternalException does not pass for it.
        m_gauges->endUpdate();
        FAIL() << "no throw";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message().toUtf8(), "GaugeModel: Invalid update state");
    }
    try {
        m_gauges->markStructureChanged();
        FAIL() << "no throw";
    } catch (const kelm::InternalException& e) {
        EXPECT_EQ(e.message().toUtf8(), "GaugeModel: Invalid update state on structure change notification");
    }
    // The refused endUpdate must leave the depth at 0 and not take it to -1.
    EXPECT_EQ(m_gauges->updateDepth(), 0);
}

TEST_F(GaugeModelTree, StorageEventsKeepTheTreeInStep)
{
    const auto group = addGroupItem("G");
    addItem(SwatchGauge::Code, "A");
    makeModel();
    std::vector<std::string> removed;
    // The name is read inside the handler, while the pointer passed in still refers to a live
    // gauge.
    m_gauges->gaugeRemoved.connect([&](Gauge* g) { removed.push_back(g->name().toUtf8()); });

    // An item that arrives is loaded and placed by its group reference.
    m_setup->beginInsert();
    const auto late = addItem(SwatchGauge::Code, "Late");
    join(late, group);
    m_setup->endInsert();
    EXPECT_EQ(shape(), "G[Late] A");

    // An item that leaves takes its gauge out of the tree.
    late->removeFromParent();
    // The group stays as an empty row when its last member goes, and A keeps its place.
    EXPECT_EQ(shape(), "G[] A");
    EXPECT_EQ(removed, std::vector<std::string>{"Late"});
}

// Gauges someone still holds after their page's model went, in groups too, no longer reach
// the model (their item's events went through it).
TEST_F(GaugeModelTree, GaugesHeldPastTheirModelForgetIt)
{
    const kelm::RCPtr<SetupItemImpl> group = addGroupItem("Group");
    const kelm::RCPtr<SetupItemImpl> member = addItem(SwatchGauge::Code, "Member");
    join(member, group);
    makeModel();
    // These two shared pointers keep the gauges alive beyond the model, the member separately from
    // its group.
    const std::shared_ptr<Gauge> keptGroup = top(0);
    const std::shared_ptr<Gauge> keptMember = keptGroup->childAt(0);
    ASSERT_TRUE(keptMember);
    ASSERT_EQ(keptMember->model(), m_gauges.get());
    // The page gives up its link to the model before the model is destroyed.
    m_page->setGaugeModel(nullptr);
    m_gauges.reset();
    EXPECT_EQ(keptGroup->model(), nullptr);
    EXPECT_EQ(keptMember->model(), nullptr);
    // No expectation follows: the write is the check. A gauge that still passed its item's events
    // on would reach into the destroyed model here.
    member->setString(VID_NAME, kelm::String(L"Renamed"));
}

TEST_F(GaugeModelTree, TheTreeAnswersAsAnItemModel)
{
    const auto group = addGroupItem("G");
    const auto a = addItem(SwatchGauge::Code, "A", rect(0, 0, 10, 10));
    const auto b = addItem(SwatchGauge::Code, "B", rect(5, 5, 10, 10));
    join(a, group);
    join(b, group);
    addItem(SwatchGauge::Code, "C", rect(100, 100, 10, 10));
    makeModel();
    GaugeModel& m = *m_gauges;
    const kelm::ModelIndex none = kelm::ModelIndex::invalid();
    EXPECT_EQ(m.columnCount(none), 1);
    EXPECT_EQ(m.columnTitle(0, none).toUtf8(), "Gauge Structure");
    const kelm::ModelIndex g = m.index(0, 0, none);
    const kelm::ModelIndex ia = m.index(0, 0, g);
    const kelm::ModelIndex ib = m.index(1, 0, g);
    EXPECT_EQ(m.flags(ia), 7);
    EXPECT_TRUE(m.hasChildren(g));
    EXPECT_FALSE(m.hasChildren(ia));
    EXPECT_TRUE(m.canExpand(g));
    EXPECT_FALSE(m.canExpand(ia));
    EXPECT_TRUE(m.isExpanded(g));
    m.setExpanded(g, false);
    EXPECT_FALSE(m.isExpanded(g));
    EXPECT_EQ(m.parent(ia), g);
    EXPECT_TRUE(m.parent(g).isInvalid());
    // A round trip from index to gauge and back must give an equal index, for a nested row too.
    EXPECT_EQ(m.indexOf(*m.sharedGaugeAt(ib)), ib);
    // G has rows 0 and 1, so row 2 answers with the invalid index.
    EXPECT_EQ(m.index(2, 0, g), none);

    std::shared_ptr<Gauge> gaugeA = m.sharedGaugeAt(ia);
    EXPECT_EQ(m.nextRowGauge(*gaugeA)->name().toUtf8(), "B");
    EXPECT_EQ(m.previousRowGauge(*gaugeA), nullptr);
    // The point 7,7 lies in both A, which spans 0 to 10, and B, which spans 5 to 15. B is the
    // later row and wins.
    EXPECT_EQ(m.gaugeAtPoint({7, 7}, g)->name().toUtf8(), "B") << "the top-most row wins";
    EXPECT_EQ(m.gaugeAtPoint({7, 7}, none)->name().toUtf8(), "G") << "rows nested deeper are not searched";
    EXPECT_EQ(m.gaugeAtPoint({300, 200}, none), nullptr);

    // Writing the display text fills VID_DISPLAY_NAME and leaves the gauge's name alone, which is
    // why the edit text still reads A.
    EXPECT_TRUE(m.setData(ia, kelm::ValueRole::DisplayText, kelm::Variant(kelm::String(L"Boost"))));
    EXPECT_EQ(m.displayText(ia, kelm::ValueRole::DisplayText).toUtf8(), "Boost");
    EXPECT_EQ(m.displayText(ia, kelm::ValueRole::EditText).toUtf8(), "A");
    EXPECT_EQ(a->getString(VID_DISPLAY_NAME).toUtf8(), "Boost");

    // A gone gauge's index answers nothing; two such indexes are the same row.
    const kelm::ModelIndex kept = ib;
    // The copied index outlives B, and asking it for text must give an empty string and not touch
    // the deleted gauge.
    m.deleteGauge(m.sharedGaugeAt(ib));
    EXPECT_EQ(m.displayText(kept, kelm::ValueRole::DisplayText).toUtf8(), "");

    kelm::ModelSelection selection;
    // C is added ahead of A on purpose, so the order of the result has to come from the tree and
    // not from the selection.
    selection.add(m.index(1, 0, none));
    selection.add(ia);
    const auto byDepth = m.gaugesByDepth(selection);
    ASSERT_EQ(byDepth.size(), 2u);
    EXPECT_EQ(byDepth[0]->name().toUtf8(), "A");
    // A sits inside G and C at the top level, so they are not siblings and just one of the two
    // remains.
    EXPECT_EQ(m.siblingsByDepth(selection).size(), 1u);
}

} // namespace
