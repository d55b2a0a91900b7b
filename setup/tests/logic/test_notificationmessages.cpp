// The messages of a notification channel: a new channel's message and link, adding and
// removing with the link items numbered again, the three times, the validation over link
// layouts, and the message grid's input cells and their refusals.
#include "logic/setup_notificationmessagemodel.h"
#include "logic/setup_notificationmessages.h"
#include "logic/test_logicfixture.h"

#include "testsupport_kelm.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using testsupport::thrownMessage;

namespace {

using ItemPtr = kelm::RCPtr<SetupItem>;
// Stands for a link item without VID_IDNUM, both in the lists the tests write and in those they
// read back. Being the largest 16-bit number, it also puts such items last when sorting.
constexpr std::uint16_t NoId = 0xFFFF;

// Works on one notification channel, N1, whose data lies in two places: the messages are group
// children of its sensor, the link items group children of the channel item itself. A link belongs
// to the message whose index equals its VID_IDNUM, and the tests check that both lists stay in
// step.
class NotificationMessagesTest : public LogicTest
{
protected:
    NotificationMessagesTest()
    {
        item = notification("N1");
        m_history.clearUndo();
    }

    NotificationMessages messages() { return NotificationMessages::forChannel(channel(item)); }
    std::vector<std::uint16_t> linkIds()
    {
        // Ids are listed in stored order, so one comparison with 0, 1, 2 checks the numbering and
        // the order together.
        std::vector<std::uint16_t> ids;
        for (std::int32_t i = 0; i < item->childCount(TID_GROUP); ++i)
            ids.push_back(item->childAt(TID_GROUP, i)->storedValueTP<std::uint16_t>(VID_IDNUM).value_or(NoId));
        return ids;
    }
    // Link items with the ids (NoId: none), each marked by VID_NAME "link<id>".
    void storeLinks(const std::vector<std::uint16_t>& ids)
    {
        // Empties the group first and appends each link, so the stored order is exactly that of
        // ids. The name keeps the old id, which lets a test tell a kept link from a new one after
        // renumbering.
        edit([&] {
            item->childGroup(TID_GROUP, true)->removeAll();
            for (const std::uint16_t id : ids) {
                const ItemPtr link = item->insertChild(TID_GROUP, -1);
                if (id != NoId)
                    link->insertValueT(VID_IDNUM, id);
                link->setString(VID_NAME, kelm::String::fromUtf8(("link" + std::to_string(id)).c_str()));
            }
        });
    }
    void storeMessages(int count)
    {
        // Changes just the sensor's messages, at the end of the group. Call it before storeLinks,
        // which then replaces whatever links there are.
        edit([&] {
            const kelm::RCPtr<SetupGroup> group = sensorOf(item)->childGroup(TID_GROUP, true);
            while (group->size() < count)
                group->insertAt(-1);
            while (group->size() > count)
                group->removeAt(group->size() - 1);
        });
    }
    std::vector<std::string> linkNames()
    {
        // An empty name marks a link item made after storeLinks, as that is where the names are
        // given.
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < item->childCount(TID_GROUP); ++i)
            names.push_back(nameOf(item->childAt(TID_GROUP, i)));
        return names;
    }

    ItemPtr item;
};

} // namespace

TEST_F(NotificationMessagesTest, ANewChannelHasOneEmptyMessageAndItsLink)
{
    const ItemPtr sensor = sensorOf(item);
    ASSERT_EQ(sensor->typeId(), TID_ERROR_STRING);
    ASSERT_EQ(sensor->childCount(TID_GROUP), 1);
    const ItemPtr message = sensor->childAt(TID_GROUP, 0);
    // Both texts must really be stored, not merely read as empty.
    EXPECT_TRUE(message->hasValue(VID_VARSTR));
    EXPECT_TRUE(message->hasValue(VID_FORMAT));
    EXPECT_EQ(message->getString(VID_VARSTR), L"");
    EXPECT_EQ(message->getString(VID_FORMAT), L"");
    EXPECT_EQ(linkIds(), (std::vector<std::uint16_t>{0}));
}

TEST_F(NotificationMessagesTest, AddingAndRemovingKeepTheLinksNumbered)
{
    // The new channel has one message already, so three additions make four.
    NotificationMessages list = messages();
    list.addMessage();
    list.addMessage();
    EXPECT_EQ(lastStep(), "Add notification message (N1)");
    list.addMessage();
    ASSERT_EQ(list.messageCount(), 4);
    const ItemPtr fourth = sensorOf(item)->childAt(TID_GROUP, 3);
    EXPECT_EQ(fourth->getString(VID_VARSTR), L"");
    EXPECT_EQ(linkIds(), (std::vector<std::uint16_t>{0, 1, 2, 3}));
    m_history.clearUndo();

    struct Case
    {
        std::vector<int> rows;
        int current;
        int left;
    };
    // Four messages each time; the row made current by the rule d = last - count + 1.
    const Case cases[] = {
        {{1, 2}, 1, 2}, {{3}, 2, 3}, {{0}, 0, 3}, {{0, 3}, 1, 2}, {{0, 1, 2, 3}, -1, 0}, {{}, -1, 4}, {{7}, -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rows));
        const std::uint32_t before = m_history.undoPosition();
        EXPECT_EQ(list.removeMessages(c.rows), c.current);
        EXPECT_EQ(list.messageCount(), c.left);
        std::vector<std::uint16_t> numbered;
        for (int i = 0; i < c.left; ++i)
            numbered.push_back(static_cast<std::uint16_t>(i));
        EXPECT_EQ(linkIds(), numbered);
        // Nothing was removed, so there must be no new step and there is none to undo.
        if (c.left == 4) {
            EXPECT_EQ(m_history.undoPosition(), before);
            continue;
        }
        EXPECT_EQ(lastStep(), "Remove logic condition(s) (N1)");
        // Brings the four messages back for the next case.
        m_history.undo();
        EXPECT_EQ(list.messageCount(), 4);
    }
}

// The methods take and give seconds, while the sensor stores milliseconds as doubles.
TEST_F(NotificationMessagesTest, TheTimesAreWholeMillisecondsInEightByteReals)
{
    NotificationMessages list = messages();
    list.setOnTime(2.5);
    EXPECT_EQ(lastStep(), "Set notification message 'on time' (N1)");
    EXPECT_EQ(sensorOf(item)->storedValueTP<double>(VID_ON_TIME), 2500.0);
    // 0.0015 s is 1.5 ms and is stored as 1.0: the fraction is cut off, not rounded.
    list.setOffTime(0.0015);
    EXPECT_EQ(lastStep(), "Set notification message 'off time' (N1)");
    EXPECT_EQ(sensorOf(item)->storedValueTP<double>(VID_OFF_TIME), 1.0);
    // Too long a time is held at 4294967295 ms, the largest 32-bit unsigned number, instead of
    // wrapping round.
    list.setMinOnTime(1e10);
    EXPECT_EQ(lastStep(), "Set notification message 'min on time' (N1)");
    EXPECT_EQ(sensorOf(item)->storedValueTP<double>(VID_MIN), 4294967295.0);
    // A negative time becomes 0.
    list.setOnTime(-1.0);
    EXPECT_EQ(sensorOf(item)->storedValueTP<double>(VID_ON_TIME), 0.0);

    edit([&] { sensorOf(item)->insertValueT(VID_ON_TIME, 1500.0); });
    EXPECT_DOUBLE_EQ(list.onTime(), 1.5);
    // Without a sensor there is nothing to read, and the time is 0.
    EXPECT_DOUBLE_EQ(NotificationMessages(item, nullptr, kelm::String()).offTime(), 0.0);
}

TEST_F(NotificationMessagesTest, ValidationRestoresOneLinkPerMessageInOrder)
{
    struct Case
    {
        const char* what;
        int messages;
        std::vector<std::uint16_t> stored;
        std::vector<std::string> names;   // "" for a new link item
    };
    // With three messages and links 0, 2 and 5, link 5 has no message and goes, link 1 is missing
    // and is made new, and links 0 and 2 stay. Of two links numbered 1, one stays and message 0
    // gets a new one. A link without a number is replaced, not adopted.
    const Case cases[] = {
        {"gaps and a surplus", 3, {0, 2, 5}, {"link0", "", "link2"}},
        {"no number", 1, {NoId}, {""}},
        {"shuffled", 3, {2, 0, 1}, {"link0", "link1", "link2"}},
        {"too few", 3, {0}, {"link0", "", ""}},
        {"none", 2, {}, {"", ""}},
        {"ordered", 2, {0, 1}, {"link0", "link1"}},
        {"repeated", 2, {1, 1}, {"", "link1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The links are stored last, so the layout under test doesn't depend on what the new
        // message count did to them.
        storeMessages(c.messages);
        storeLinks(c.stored);
        ASSERT_EQ(messages().messageCount(), c.messages);
        edit([&] { messages().validateMessages(); });
        std::vector<std::uint16_t> numbered;
        for (int i = 0; i < c.messages; ++i)
            numbered.push_back(static_cast<std::uint16_t>(i));
        EXPECT_EQ(linkIds(), numbered);
        std::vector<std::string> names = linkNames();
        if (c.what == std::string("repeated"))
            names[1] = "link1";   // either of the two stays
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(NotificationMessagesTest, ValidationWantsAnOpenStepAndDropsTheLinksWithoutASensor)
{
    // Called outside edit(), so no step is open and the validation must throw before it changes
    // anything.
    EXPECT_EQ(thrownMessage([&] { messages().validateMessages(); }), L"Active undo scope expected.");
    storeLinks({0, 1, 2});
    // A null sensor counts as no messages, so all three links are surplus.
    edit([&] { NotificationMessages(item, nullptr, kelm::String(L"N1")).validateMessages(); });
    EXPECT_EQ(item->childCount(TID_GROUP), 0);
}

TEST_F(NotificationMessagesTest, TrimAndSortByIdAsTheValidationUsesThem)
{
    storeLinks({0, 3, 1, 2, NoId});
    // Keeps the ids below 2. The item without an id goes too, and the rest keep their order.
    edit([&] { trimById(*item->childGroup(TID_GROUP, true), 2); });
    EXPECT_EQ(linkIds(), (std::vector<std::uint16_t>{0, 1}));

    storeLinks({2, 0, 1});
    // The second argument is the id taken for an item that has none; with NoId such an item ends
    // up last, as the next layout shows.
    edit([&] { sortById(*item->childGroup(TID_GROUP, true), NoId); });
    EXPECT_EQ(linkIds(), (std::vector<std::uint16_t>{0, 1, 2}));
    storeLinks({0, 2, 1, NoId});
    edit([&] { sortById(*item->childGroup(TID_GROUP, true), NoId); });
    EXPECT_EQ(linkIds(), (std::vector<std::uint16_t>{0, 1, 2, NoId}));
    // An ordered group moves nothing: no step at all.
    storeLinks({0, 1, 2});
    const std::int64_t revision = model().revision();
    sortById(*item->childGroup(TID_GROUP, true), NoId);
    EXPECT_EQ(model().revision(), revision);
}

namespace {

// Puts the message grid over the sensor of N1 and adds an output with a unit as the input to pick.
// The grid has three rows, the first message and two added ones, which the tests address as 0 to
// 2.
class MessageModelTest : public NotificationMessagesTest
{
protected:
    MessageModelTest()
    {
        oil = output("Oil Temp");
        edit([&] {
            model().channelOf(oil)->setUnits(kelm::units::UnitID(L"temperature:C"));
            NotificationMessages list = messages();
            list.addMessage();
            list.addMessage();
        });
        // The rows come from the sensor. The two traits are filled by different lookups:
        // pageChannel with the listed unified channel, editedChannel with what channelOf gives for
        // the item.
        grid.setSensorItem(sensorOf(item));
        grid.traits().pageChannel = channel(item);
        grid.traits().editedChannel = kelm::GuardedPtr<Channel>(model().channelOf(item).get());
        m_history.clearUndo();
    }

    std::string cell(int row, int column)
    {
        return grid.displayText(kelm::ModelIndex(row, column), kelm::ValueRole::DisplayText).toUtf8();
    }
    ItemPtr message(int index) { return sensorOf(item)->childAt(TID_GROUP, index); }

    ItemPtr oil;
    WarningMsgModelProxy grid;
};

} // namespace

// Walks through the columns and then fills cells in two ways: an input through setInput, which
// writes to the link item, and texts through properties, which write to the message.
TEST_F(MessageModelTest, TheColumnsAndTheInputCellsWithUnits)
{
    using T = NotificationMessageTraits;
    ASSERT_EQ(grid.columnCount(kelm::ModelIndex::invalid()), 4);
    const char* titles[] = {"Input", "Label", "Label Input", "Label Input Format"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(grid.columnTitle(column, kelm::ModelIndex::invalid()).toUtf8(), titles[column]);
        EXPECT_EQ(grid.flags(kelm::ModelIndex(0, column)), 7);
    }
    EXPECT_STREQ(grid.traits().columnKey(T::LabelInputColumn), "NotificationMessageModel/LabelInput");
    EXPECT_EQ(grid.traits().columnSample(T::LabelColumn), L"A relatively long warning text");
    ASSERT_EQ(grid.rowCount(), 3);

    // The pick for message 1 is stored as a reference on the link item at index 1, not on the
    // message itself.
    grid.traits().setInput(message(1), channel(oil), T::InputReference);
    EXPECT_EQ(lastStep(), "Set condition input channel");
    EXPECT_EQ(item->childAt(TID_GROUP, 1)->getReference(T::InputReference), oil);
    const std::string shown = cell(1, T::InputColumn);
    // The two bytes are the degree sign in UTF-8. The literal is split because the C after it
    // would otherwise be read as another hex digit.
    EXPECT_EQ(shown, "Oil Temp [\xC2\xB0""C]");
    // The label input is a reference of its own, so picking the input leaves it empty.
    EXPECT_EQ(cell(1, T::LabelInputColumn), "");
    EXPECT_EQ(cell(0, T::InputColumn), "");

    const kelm::RCPtr<kelm::Property> label = grid.traits().makeProperty(T::LabelColumn, message(2));
    label->setValueText(L"Oil hot");
    EXPECT_EQ(message(2)->getString(VID_VARSTR), L"Oil hot");
    EXPECT_EQ(cell(2, T::LabelColumn), "Oil hot");
    const kelm::RCPtr<kelm::Property> format = grid.traits().makeProperty(T::LabelInputFormatColumn, message(2));
    format->setValueText(L"###.#");
    EXPECT_EQ(cell(2, T::LabelInputFormatColumn), "###.#");
    // One step each for the input, the label and the format.
    EXPECT_EQ(m_history.undoPosition(), 3u);
}

TEST_F(MessageModelTest, SetInputRefusesTheChannelItselfAndChangesNothingWithoutALink)
{
    using T = NotificationMessageTraits;
    // Neither the notification channel itself nor a null channel is taken as input, and neither
    // leaves a step behind.
    grid.traits().setInput(message(0), channel(item), T::InputReference);
    grid.traits().setInput(message(0), kelm::GuardedPtr<Channel>(), T::InputReference);
    EXPECT_EQ(m_history.undoPosition(), 0u);

    // Message 2 loses its link item: its cells are empty and a pick changes nothing.
    edit([&] { item->removeChild(TID_GROUP, 2); });
    m_history.clearUndo();
    const std::int64_t revision = model().revision();
    EXPECT_EQ(cell(2, T::InputColumn), "");
    grid.traits().setInput(message(2), channel(oil), T::InputReference);
    EXPECT_EQ(model().revision(), revision);
    // Giving up for want of a link must not leave an undo macro open, or later edits would fall
    // into it.
    EXPECT_FALSE(model().undoHandler()->isInUndoMacro());

    // Removing rows is left to removeRowsHandler: without one the grid answers false, with one it
    // passes the selection on and answers true.
    EXPECT_FALSE(grid.removeRows(kelm::ModelSelection(kelm::ModelIndex(0, 0))));
    bool asked = false;
    grid.traits().removeRowsHandler = [&](const kelm::ModelSelection&) { asked = true; };
    EXPECT_TRUE(grid.removeRows(kelm::ModelSelection(kelm::ModelIndex(0, 0))));
    EXPECT_TRUE(asked);
}
