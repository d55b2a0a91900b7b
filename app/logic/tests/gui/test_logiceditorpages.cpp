// The logic editor's two pages over the logic tests' display and one without latchable
// alarms or alarm LEDs: which rows show, Add and Remove with the current row after them, the
// times as named steps that undo follows, the unsharing of a shared sensor inside the
// validation step, the LED boxes, the notification links put back in order, and a stored
// value of the wrong width that neither stops the page nor the event loop.
#include "test_logicwindowsfixture.h"

#include "editor/logic_logiceditor.h"
#include "editor/logic_logiceditorpagechannel.h"
#include "editor/logic_logiceditorpagenotification.h"
#include "lists/channeleditors_channelpicker.h"

#include "leds/setup_ledsetup.h"
#include "logic/setup_logicconditionmodel.h"
#include "logic/setup_notificationmessagemodel.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_modelselection.h"

#include <obsidia5/obsidia5.h>

namespace gui = kelm::gui::wx;

namespace {

// Exercises the channel page and the notification page by calling their add and remove methods and
// by emitting the edits' own signals, then reads the outcome from the setup items, the models' row
// counts and the names of the undo steps. One fixture supplies an editor already bound to the
// shared setup, and a second one derived from it adds a prepared notification. Binding a channel
// can record a validation step of its own, so the place where a test clears the history decides
// whether that step is counted. Selections are made and compared as row numbers.
kelm::ModelSelection rowsSelection(std::initializer_list<int> rows)
{
    kelm::ModelSelection selection;
    for (const int row : rows)
        selection.add(kelm::ModelIndex(row, kelm::ModelIndex::AllColumns));
    return selection;
}

// Returns the full list of rows, so comparing it also proves that no further row is selected.
std::vector<int> selectedRows(gui::GenericModelEditor& editor)
{
    return editor.grid()->selection().rows();
}

} // namespace

class LogicPagesTest : public LogicWindowsTest
{
protected:
    // Binds the setup at once but no LED setup. A test that needs the LED boxes to work has to
    // call setLedSetup itself.
    LogicEditor* makeEditor()
    {
        LogicEditor* editor = inFrame(new LogicEditor(frame.get()));
        editor->setSetup(sharedSetup());
        return editor;
    }
    // The cast to a reference throws if the model's LED setup is of another type, so a test fails
    // at once and never works on a wrong object.
    LEDSetup& leds() { return dynamic_cast<LEDSetup&>(model().ledSetup()); }
    int rows(LogicEditorPageChannel& page) { return page.conditionModel().rowCount(kelm::ModelIndex()); }
};

TEST_F(LogicPagesTest, TheDisplayDecidesWhetherTheLatchingAndLedRowsShow)
{
    ASSERT_TRUE(model().displayDefinition().hasLatchableAlarms);
    LogicEditor* const editor = makeEditor();
    LogicEditorPageChannel& page = *editor->channelPage();
    // Right after construction the LED rows are hidden.
    EXPECT_FALSE(page.ledDivider()->IsShown());
    EXPECT_FALSE(page.leftLedBox()->IsShown());
    EXPECT_FALSE(page.rightLedBox()->IsShown());

    std::vector<kelm::RCPtr<SetupItem>> inputs;
    const kelm::RCPtr<SetupItem> item = logicWithRows("L1", 3, inputs);
    editor->setLedSetup(&leds());
    editor->setChannel(channel(item));
    for (wxWindow* shown : std::initializer_list<wxWindow*>{page.latchingDivider(), page.latchBox(), page.latchResetLabel(),
                                                           page.latchResetPicker(), page.ledDivider(), page.leftLedBox(),
                                                           page.rightLedBox()})
        EXPECT_TRUE(shown->IsShown()) << shown->GetName().ToStdString();
    EXPECT_EQ(rows(page), 3);
    // Pending events run first, so that layout and painting are done before the picture is taken.
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "logiceditor-channel");

    // A display with neither.
    useSetup(newSetupModel(DisplayType));
    ASSERT_FALSE(model().displayDefinition().hasLatchableAlarms);
    const auto& definitionLeds = model().displayDefinition().leds;
    ASSERT_FALSE(definitionLeds && definitionLeds->has_alarm_leds);
    // The LED setup given above belongs to the former model, so it is withdrawn before the new
    // setup is bound.
    editor->setLedSetup(nullptr);
    editor->setSetup(sharedSetup());
    editor->setChannel(channel(output("Plain", 8)));
    // The page has to be in use. Otherwise the rows below could be hidden for want of a channel
    // and would say nothing about the display.
    ASSERT_EQ(editor->currentPage(), &page);
    for (wxWindow* hidden : std::initializer_list<wxWindow*>{page.latchingDivider(), page.latchBox(), page.latchResetLabel(),
                                                            page.latchResetPicker(), page.ledDivider(), page.leftLedBox(),
                                                            page.rightLedBox()})
        EXPECT_FALSE(hidden->IsShown()) << hidden->GetName().ToStdString();
}

TEST_F(LogicPagesTest, AddAndRemoveMoveTheCurrentRowAndRemoveIsOneStep)
{
    std::vector<kelm::RCPtr<SetupItem>> inputs;
    const kelm::RCPtr<SetupItem> item = logicWithRows("L1", 2, inputs);
    LogicEditor* const editor = makeEditor();
    editor->setChannel(channel(item));
    LogicEditorPageChannel& page = *editor->channelPage();
    gui::GenericModelEditor& grid = page.conditionEditor();
    m_history.clearUndo();

    grid.grid()->clearSelection();
    EXPECT_FALSE(grid.button(gui::RemoveSlot)->IsEnabled()) << "nothing selected";

    page.addCondition();
    EXPECT_EQ(rows(page), 3);
    // The sensor had rows 0 and 1, so the new condition is appended as row 2 and becomes the only
    // selected one.
    EXPECT_EQ(selectedRows(grid), (std::vector<int>{2}));
    EXPECT_EQ(lastStep(), "Add alarm condition (L1)");

    // Two rows with a gap between them: once row 0 is gone, the old row 2 stands at 1. A removal
    // that went by the old numbers in ascending order would miss it.
    grid.grid()->setSelection(rowsSelection({0, 2}));
    EXPECT_TRUE(grid.button(gui::RemoveSlot)->IsEnabled());
    const std::size_t before = m_history.undoPosition();
    page.removeConditions();
    EXPECT_EQ(rows(page), 1);
    EXPECT_EQ(m_history.undoPosition(), before + 1) << "both rows in one step";
    EXPECT_EQ(selectedRows(grid), (std::vector<int>{0}));
    // The remaining row is the old row 1: its input is In2, now input 1.
    const kelm::GuardedPtr<Channel> left = page.conditionModel().traits().input(row(item, 0));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->name(), L"L1In2");

    // The grid's own delete command goes the same way.
    m_history.undo();
    // A single undo brings both rows back, and the page follows without being bound again.
    ASSERT_EQ(rows(page), 3);
    grid.grid()->setSelection(rowsSelection({0, 2}));
    EXPECT_TRUE(grid.grid()->deleteSelection());
    EXPECT_EQ(rows(page), 1);
    // The undo had put the position back to its value before the removal, so the second removal
    // lands on the same number.
    EXPECT_EQ(m_history.undoPosition(), before + 1);
}

TEST_F(LogicPagesTest, TheTimesAreNamedStepsAndUndoShowsTheOldValue)
{
    const kelm::RCPtr<SetupItem> item = logic("L1");
    m_history.clearUndo();
    LogicEditor* const editor = makeEditor();
    editor->setChannel(channel(item));
    LogicEditorPageChannel& page = *editor->channelPage();

    // The edit's signal carries seconds, while the item keeps whole milliseconds in 32 bits: 1.5
    // becomes 1500. The value sits on condition row 0, not on the channel's own item.
    page.retriggerEdit()->valueChanged.emit(1.5);
    EXPECT_EQ(lastStep(), "Set logic channel retrigger time (L1)");
    EXPECT_EQ(row(item, 0)->storedValueTP<std::uint32_t>(VID_LONG).value_or(0), 1500u);
    m_history.undo();
    EXPECT_EQ(page.retriggerEdit()->GetValue(), L"0.000");

    // The pre-delay's edit holds a typed value to its 16 bits of milliseconds.
    EXPECT_DOUBLE_EQ(page.preDelayEdit()->maximum(), 65.535);
    page.preDelayEdit()->valueChanged.emit(2.25);
    // Here the milliseconds have only 16 bits, whose largest value 65535 gives the maximum of
    // 65.535 seconds. 2.25 is stored as 2250 and shown with three decimals.
    EXPECT_EQ(row(item, 0)->storedValueTP<std::uint16_t>(VID_TIME_DELAY_MS).value_or(0), 2250u);
    EXPECT_EQ(page.preDelayEdit()->GetValue(), L"2.250");

    page.latchBox()->toggled.emit(true);
    EXPECT_EQ(byte(item, VID_LATCH), 1);
}

TEST_F(LogicPagesTest, ASharedSensorIsUnsharedInsideOneValidationStep)
{
    const kelm::RCPtr<SetupItem> item = logic("L1");
    const kelm::RCPtr<SetupItem> other = logic("L2");
    const kelm::RCPtr<SetupItem> shared = sensorOf(other);
    edit([&] {
        shared->insertValueT(VID_AUTO, std::uint8_t{0});
        // L1 now refers to L2's sensor, so an edit through either channel would change both.
        item->setReference(SensorReference, VID_NAME, *shared);
    });
    m_history.clearUndo();

    LogicEditor* const editor = makeEditor();
    editor->setChannel(channel(item));
    // The whole history is compared: exactly one step follows the original state, so the copy is
    // made within the validation and not as a step beside it.
    EXPECT_EQ(history(), (std::vector<std::string>{"Original State", "Validate alarm setup (L1)"}));
    EXPECT_NE(sensorOf(item).get(), shared.get());
    // The channel being bound receives the copy. The other one keeps the original item and isn't
    // touched by the binding.
    EXPECT_EQ(sensorOf(other).get(), shared.get());
    EXPECT_EQ(editor->channelPage()->sensorItem().get(), sensorOf(item).get()) << "the page shows the copy";
}

TEST_F(LogicPagesTest, TheLedBoxesFollowTheLedSetupAndDoNothingWithoutOne)
{
    const kelm::GuardedPtr<Channel> l1 = channel(logic("L1"));
    m_history.clearUndo();
    LogicEditor* const editor = makeEditor();
    editor->setChannel(l1);
    LogicEditorPageChannel& page = *editor->channelPage();

    page.leftLedBox()->SetValue(true);
    // SetValue only moves the tick, so the signal is emitted by hand afterwards. This is the order
    // of a real click: the box has already changed when the page hears of it.
    page.leftLedBox()->toggled.emit(true);
    EXPECT_FALSE(page.leftLedBox()->GetValue()) << "no LED setup: set back";
    EXPECT_EQ(m_history.undoPosition(), 0u);

    // The LED setup arrives while the channel is already bound, and the page has to take it up
    // without another setChannel.
    editor->setLedSetup(&leds());
    page.rightLedBox()->SetValue(true);
    page.rightLedBox()->toggled.emit(true);
    // The test itself ticked the box, so the box alone proves little. The LED setup is asked
    // whether the channel really became an input.
    EXPECT_TRUE(leds().isAlarmLedInput(LEDSetup::AlarmLedRight, l1));
    EXPECT_TRUE(page.rightLedBox()->GetValue());
    EXPECT_FALSE(page.leftLedBox()->GetValue());
    EXPECT_EQ(lastStep(), "Edit LED Triggers");
}

TEST_F(LogicPagesTest, AConditionValueOfTheWrongWidthNeitherStopsThePageNorItsEdits)
{
    const kelm::RCPtr<SetupItem> item = logic("L1");
    // Written past the typed setters, which refuse another width.
    const std::uint32_t wide = 2;
    // The result is asserted because a refused write would leave an ordinary value, and the test
    // would then pass without having tried the wrong width.
    ASSERT_EQ(OB5_setValue(row(item, 0)->storageItem(), VID_COMPARATOR, &wide, sizeof wide), OB5_OK);
    m_history.clearUndo();
    LogicEditor* const editor = makeEditor();
    // A message box is modal and would hold up the run, so it is in place before the channel is
    // bound.
    SuppressedBoxes boxes;
    editor->setChannel(channel(item));
    LogicEditorPageChannel& page = *editor->channelPage();
    EXPECT_EQ(editor->currentPage(), &page);
    // Drawing the grid reads every cell.
    page.conditionEditor().grid()->cellText(0, LogicConditionTraits::ConditionColumn);
    // Painting reads the cells from inside event handlers, where an exception would leave through
    // the event loop and not through the call above.
    testsupport::runPendingEvents();
    page.addCondition();
    EXPECT_EQ(rows(page), 2);
}

class NotificationPageTest : public LogicPagesTest
{
protected:
    // Prepares a notification whose links don't match their positions, so that binding it gives
    // the page something to put in order.
    NotificationPageTest()
    {
        item = notification("N1");
        // Three messages, their links stored out of order.
        edit([&] {
            const kelm::RCPtr<SetupGroup> messages = sensorOf(item)->childGroup(TID_GROUP, true);
            // The new notification may already hold messages, so the group is filled up to three
            // and not given three more.
            while (messages->size() < 3)
                messages->insertAt(-1);
            for (int n = 0; n < 3; ++n)
                messages->itemAt(n)->setString(VID_VARSTR, kelm::String::fromUtf8(("Message " + std::to_string(n)).c_str()));
            const kelm::RCPtr<SetupGroup> links = item->childGroup(TID_GROUP, true);
            // Links that came with the item are dropped, leaving only those with the ids 2, 0 and
            // 1.
            links->removeAll();
            for (const std::uint16_t id : {2, 0, 1}) {
                const kelm::RCPtr<SetupItem> link = item->insertChild(TID_GROUP, -1);
                link->insertValueT(VID_IDNUM, id);
            }
            // The sensor's times are doubles in milliseconds: 1500.0 appears in the edit as 1.500
            // seconds.
            sensorOf(item)->insertValueT(VID_ON_TIME, 1500.0);
        });
        m_history.clearUndo();
    }
    std::vector<std::uint16_t> linkIds()
    {
        std::vector<std::uint16_t> ids;
        // A link without a readable id yields 0xFFFF, since 0 would look like a valid link to the
        // first message.
        for (std::int32_t i = 0; i < item->childCount(TID_GROUP); ++i)
            ids.push_back(item->childAt(TID_GROUP, i)->storedValueTP<std::uint16_t>(VID_IDNUM).value_or(0xFFFF));
        return ids;
    }
    int rows(LogicEditorPageNotification& page) { return page.messagesModel().rowCount(kelm::ModelIndex()); }

    kelm::RCPtr<SetupItem> item;
};

TEST_F(NotificationPageTest, TheUpdateNumbersTheLinksInOneStepAndShowsTheTimes)
{
    LogicEditor* const editor = makeEditor();
    editor->setChannel(channel(item));
    LogicEditorPageNotification& page = *editor->notificationPage();
    // The stored 2, 0, 1 already reads 0, 1, 2 when setChannel returns, with no event loop run in
    // between.
    EXPECT_EQ(linkIds(), (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(history(), (std::vector<std::string>{"Original State", "Validate warning message setup (N1)"}));
    EXPECT_EQ(rows(page), 3);
    EXPECT_EQ(page.onTimeEdit()->GetValue(), L"1.500");
    EXPECT_EQ(page.offTimeEdit()->GetValue(), L"0.000");
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "logiceditor-notification");

    page.addMessage();
    EXPECT_EQ(rows(page), 4);
    EXPECT_EQ(selectedRows(page.messageEditor()), (std::vector<int>{3}));
    EXPECT_EQ(lastStep(), "Add notification message (N1)");

    // Of rows 0 to 3 the middle two go. The two links left must be numbered 0 and 1 without a gap,
    // and the selection settles on row 1, where the first removed row stood.
    page.messageEditor().grid()->setSelection(rowsSelection({1, 2}));
    page.removeMessages();
    EXPECT_EQ(rows(page), 2);
    EXPECT_EQ(linkIds(), (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(selectedRows(page.messageEditor()), (std::vector<int>{1}));

    page.offTimeEdit()->valueChanged.emit(2.5);
    EXPECT_EQ(lastStep(), "Set notification message 'off time' (N1)");
    // Unlike the 16 and 32 bit times of a condition, this one is kept as a double on the sensor:
    // 2.5 seconds become 2500.0.
    EXPECT_EQ(sensorOf(item)->storedValueTP<double>(VID_OFF_TIME).value_or(0.0), 2500.0);
    m_history.undo();
    EXPECT_EQ(page.offTimeEdit()->GetValue(), L"0.000");
}
