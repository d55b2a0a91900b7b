// The logic editor over the logic tests' display: which page shows which channel, the name
// row, renaming, a predefined channel shown read-only, following undo and deletion, and the
// copy and paste of a sensor through the clipboard with the refusals' texts.
#include "test_logicwindowsfixture.h"

#include "editor/logic_logiceditor.h"
#include "editor/logic_logiceditorpagechannel.h"
#include "editor/logic_logiceditorpagenotification.h"

#include "logic/setup_logicconditionmodel.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

namespace gui = kelm::gui::wx;

// Drives a LogicEditor inside the fixture's shown frame through its public calls, then compares
// the widgets, the setup items and the undo history. A test makes its channels in the shared
// setup, hands one to setChannel and reads the outcome back through the editor's accessors. Tests
// that count undo steps clear the history once their data is ready, so a position of 0 means that
// the editor recorded nothing. The clipboard is shared with the whole desktop, so a test that
// pastes puts its own text there first.
class LogicEditorTest : public LogicWindowsTest
{
protected:
    // The frame is the editor's parent and destroys it, so no test deletes it. No setup is bound
    // here: the editor has to take one from its first channel or be given one by setSetup.
    LogicEditor* makeEditor() { return inFrame(new LogicEditor(frame.get())); }
};

TEST_F(LogicEditorTest, EachKindOfChannelShowsItsPageAndTheOtherPageIsBoundToNothing)
{
    const kelm::GuardedPtr<Channel> l1 = channel(logic("L1"));
    const kelm::GuardedPtr<Channel> n1 = channel(notification("N1"));
    const kelm::GuardedPtr<Channel> speed = scalar("Speed");
    LogicEditor* const editor = makeEditor();

    // Nothing bound: only the bold label.
    EXPECT_TRUE(editor->noChannelLabel()->IsShown());
    EXPECT_EQ(editor->noChannelLabel()->GetFont().GetNumericWeight(), 700);
    EXPECT_FALSE(editor->nameLabel()->IsShown());
    EXPECT_FALSE(editor->nameEdit()->IsShown());
    EXPECT_FALSE(editor->pages()->IsShown());
    EXPECT_FALSE(editor->setup()) << "no channel, no setup";

    editor->setChannel(n1);
    EXPECT_EQ(editor->setup(), sharedSetup()) << "the first live channel's setup is taken";
    EXPECT_FALSE(editor->noChannelLabel()->IsShown());
    EXPECT_TRUE(editor->nameEdit()->IsShown());
    EXPECT_EQ(editor->nameEdit()->GetValue(), L"N1");
    EXPECT_TRUE(editor->nameEdit()->IsEnabled());
    EXPECT_EQ(editor->currentPage(), editor->notificationPage());
    EXPECT_TRUE(editor->notificationPage()->IsShown());
    EXPECT_EQ(editor->notificationPage()->channel().get(), n1.get());
    EXPECT_FALSE(editor->channelPage()->channel());

    editor->setChannel(l1);
    EXPECT_EQ(editor->currentPage(), editor->channelPage());
    EXPECT_EQ(editor->channelPage()->channel().get(), l1.get());
    // The page that goes out of view must let go of its channel, or it would stay tied to N1 while
    // the editor shows L1.
    EXPECT_FALSE(editor->notificationPage()->channel());

    // A scalar channel: its name, no page.
    editor->setChannel(speed);
    EXPECT_EQ(editor->nameEdit()->GetValue(), L"Speed");
    EXPECT_EQ(editor->currentPage(), nullptr);
    EXPECT_FALSE(editor->channelPage()->channel());
    EXPECT_FALSE(editor->notificationPage()->channel());
    EXPECT_FALSE(editor->channelPage()->IsShown());
    EXPECT_FALSE(editor->notificationPage()->IsShown());

    editor->setChannel(kelm::GuardedPtr<Channel>());
    EXPECT_TRUE(editor->noChannelLabel()->IsShown());
    EXPECT_FALSE(editor->nameEdit()->IsShown());
    // The name is emptied as well as hidden, so no old name is left in the edit for the next
    // channel.
    EXPECT_TRUE(editor->nameEdit()->GetValue().empty());
}

TEST_F(LogicEditorTest, ACommittedNameRenamesOnlyWhenItDiffersExactly)
{
    const kelm::GuardedPtr<Channel> l1 = channel(logic("L1"));
    LogicEditor* const editor = makeEditor();
    editor->setChannel(l1);
    // Cleared after setChannel, so neither creating the channel nor binding it counts. The rename
    // to l1 then moves the position from 0 to exactly 1.
    m_history.clearUndo();

    editor->onNameCommitted(kelm::String(L"L1"));
    EXPECT_EQ(m_history.undoPosition(), 0u) << "the unchanged name is no step";
    editor->onNameCommitted(kelm::String(L"l1"));
    EXPECT_EQ(l1->name(), L"l1") << "case counts";
    EXPECT_EQ(editor->nameEdit()->GetValue(), L"l1");
    EXPECT_EQ(m_history.undoPosition(), 1u);

    // An update elsewhere (the undo) shows the name again.
    m_history.undo();
    EXPECT_EQ(l1->name(), L"L1");
    EXPECT_EQ(editor->nameEdit()->GetValue(), L"L1");
}

TEST_F(LogicEditorTest, APredefinedLogicChannelIsShownReadOnlyWithoutAValidationStep)
{
    const kelm::RCPtr<SetupItem> item = logic("P1");
    // The byte is set before the channel is fetched, and the assertions below check that the flag
    // arrived. Without it the rest would be testing an ordinary, editable channel.
    setByte(item, VID_PREDEFINED, 1);
    const kelm::GuardedPtr<Channel> p1 = channel(item);
    ASSERT_TRUE(p1);
    ASSERT_TRUE(p1->kindFlags().has(ChannelFilterFlag::Predefined));
    // Its sensor shared: an editable channel would be given its own copy.
    const kelm::RCPtr<SetupItem> other = logic("Other");
    edit([&] { other->setReference(SensorReference, VID_NAME, *sensorOf(item)); });
    m_history.clearUndo();

    LogicEditor* const editor = makeEditor();
    editor->setChannel(p1);
    EXPECT_EQ(editor->nameEdit()->GetValue(), L"P1");
    EXPECT_FALSE(editor->nameEdit()->IsEnabled());
    EXPECT_FALSE(editor->canEditChannel());
    EXPECT_EQ(editor->currentPage(), editor->channelPage());
    // IsThisEnabled reads the page's own state. IsEnabled would also be false if only a parent
    // were disabled.
    EXPECT_FALSE(editor->channelPage()->IsThisEnabled());
    EXPECT_EQ(m_history.undoPosition(), 0u) << "no validation of a predefined channel";
    // Both items still refer to one sensor, so showing the read-only channel made no private copy.
    EXPECT_EQ(sensorOf(other).get(), sensorOf(item).get());

    // Paste is refused silently.
    putOnClipboard(kelm::String(L"<x"));
    SuppressedBoxes boxes;
    // On an editable channel this same text brings up a message, as the last test shows. Silence
    // here means the channel is refused before the text is judged.
    editor->pasteSensor();
    EXPECT_TRUE(boxes.last().empty());
}

TEST_F(LogicEditorTest, AChannelDeletedWhileShownLeavesNoChannelSelected)
{
    LogicEditor* const editor = makeEditor();
    editor->setSetup(sharedSetup());
    const kelm::GuardedPtr<Channel> l1 = channel(logic("L1"));
    editor->setChannel(l1);
    ASSERT_EQ(editor->currentPage(), editor->channelPage());

    // Undo of its creation.
    while (m_history.canUndo() && l1)
        m_history.undo();
    // The loop ends when the guarded pointer turns null, which is how the deletion shows. If the
    // steps ran out first, the channel would still live and the checks below would prove nothing.
    ASSERT_FALSE(l1);
    EXPECT_TRUE(editor->noChannelLabel()->IsShown());
    EXPECT_FALSE(editor->nameEdit()->IsShown());
    EXPECT_EQ(editor->currentPage(), nullptr);
    EXPECT_FALSE(editor->channelPage()->channel());
}

TEST_F(LogicEditorTest, CopyAndPasteASensorBetweenTwoLogicChannelsThroughTheClipboard)
{
    std::vector<kelm::RCPtr<SetupItem>> inputs;
    const kelm::RCPtr<SetupItem> first = logicWithRows("L1", 3, inputs);
    const kelm::RCPtr<SetupItem> second = logic("L2");
    m_history.clearUndo();
    LogicEditor* const editor = makeEditor();
    editor->setChannel(channel(first));
    // Known text goes in first: if copySensor wrote nothing, this text would come back and fail
    // the check for a leading "<".
    putOnClipboard(kelm::String(L"something else"));
    editor->copySensor();
    const std::optional<kelm::String> copied = clipboardText();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->startsWith(kelm::String(L"<"))) << copied->ToStdString();

    editor->setChannel(channel(second));
    ASSERT_TRUE(editor->canEditChannel());
    editor->pasteSensor();
    EXPECT_EQ(sensorOf(second)->childCount(TID_GROUP), 3);
    // The paste must give L2 a sensor of its own. A reference to L1's sensor would also count 3
    // rows, but later edits would then reach both channels.
    EXPECT_NE(sensorOf(second).get(), sensorOf(first).get());
    EXPECT_EQ(lastStep(), "Paste sensor on channel L2");
    EXPECT_EQ(editor->channelPage()->conditionModel().rowCount(kelm::ModelIndex()), 3)
        << "the page follows the pasted sensor";
}

TEST_F(LogicEditorTest, ClipboardTextThatIsNoSensorIsRefusedWithItsTextAndChangesNothing)
{
    const kelm::RCPtr<SetupItem> item = logic("L1");
    m_history.clearUndo();
    LogicEditor* const editor = makeEditor();
    editor->setChannel(channel(item));
    // Kept for comparing identity after each refusal, so even a replacement with equal content
    // would be noticed.
    const kelm::RCPtr<SetupItem> sensor = sensorOf(item);

    struct Case
    {
        const wchar_t* text;
        const wchar_t* shown;
    };
    // The leading "<" decides between the two: text without it is ignored, text with it is taken
    // for a sensor and reported when it can't be read.
    const Case cases[] = {
        // Not the storage's text at all: nothing to say.
        {L"plain words", L""},
        {L"<x", L"Clipboard does not appear to contain valid sensor data."},
    };
    for (const Case& c : cases) {
        putOnClipboard(kelm::String(c.text));
        // Made anew in each pass, because its constructor empties the last error text. A message
        // from one case can't be mistaken for the next one's.
        SuppressedBoxes boxes;
        editor->pasteSensor();
        EXPECT_EQ(boxes.last(), c.shown) << kelm::String(c.text).ToStdString();
        EXPECT_EQ(sensorOf(item).get(), sensor.get());
        EXPECT_EQ(m_history.undoPosition(), 0u);
    }
}
