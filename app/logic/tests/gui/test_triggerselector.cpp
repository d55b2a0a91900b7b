// The trigger selector on the display: its two modes over a default display and display type
// 8, the clear button and the timer default, the "Select Trigger" dialog in both forms (rows
// set and read, channels added, OK's undo steps, a failed OK), and the channel event property
// editor of the menu gauge inside a property form; with the screenshots.
#include "triggers/logic_channeleventpropertyeditor.h"
#include "triggers/logic_triggerbuttonselectorui.h"
#include "triggers/logic_triggerselectordialog.h"
#include "triggers/logic_triggerselectorui.h"

#include "events/test_eventsfixture.h"
#include "support/actions_testresources.h"

#include "library/screens_screenslistgrid.h"
#include "settings_usersettings.h"

#include "channels/setup_channelmodel.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_modelicons.h"
#include "events/setup_triggersummary.h"
#include "events/setup_userevents.h"
#include "gauges/setup_gaugemenu.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "screens/setup_screenpage.h"

#include "base/kelm_miscexceptions.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_itemselectorstrip.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "model/kelm_propertymodel.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gmock/gmock.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace gui = kelm::gui::wx;
using eventstest::EventValues;
using ::testing::ElementsAre;

// The effect kind that the selector, the stopwatch's events and the summaries share. The tests
// compare one with the other, so all three have to ask for the same kind.
constexpr std::uint8_t Effect = 1;

std::string labelOf(const wxWindow* window)
{
    return window->GetLabel().ToStdString(wxConvUTF8);
}

std::string toolTipOf(const wxWindow* window)
{
    return window->GetToolTipText().ToStdString(wxConvUTF8);
}

// Keeps error boxes from appearing while it lives and clears the last error text first, so last()
// cannot return a message left by an earlier test.
struct Boxes
{
    Boxes()
    {
        ++gui::msgbox::messageBoxSuppression();
        gui::msgbox::setLastErrorText(kelm::String());
    }
    // The suppression is a count, not a flag: taking back one step leaves a suppression begun by
    // an outer scope in force.
    ~Boxes() { --gui::msgbox::messageBoxSuppression(); }
    // A copy would lower the count a second time on its way out, so copying is ruled out.
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    std::string last() const { return gui::msgbox::lastErrorText().toUtf8(); }
};

} // namespace

// Holds one frame with a panel, and on demand one selector on that panel. A test calls openWith
// first, as that opens the setup and makes m_watch, then show to put a channel into the selector.
// After a change to the setup, show has to be called again before the selector's texts are
// compared.
class TriggerSelectorTest : public EventsTest
{
protected:
    TriggerSelectorTest()
    {
        actions_test::loadShippedIcons();
        setNamedIconLookup([](const std::string& name) { return gui::iconToVariant(gui::findIcon(name)); });
        // Geometry, splitter and the unused-channels choice are kept in the user settings. They
        // are removed here so that a dialog opened by an earlier test or run does not shape the
        // next one.
        for (const wchar_t* key : {TriggerSelectorDialog::MultiGeometryKey, TriggerSelectorDialog::MultiSplitterKey,
                                   TriggerSelectorDialog::MultiShowUnusedKey, TriggerSelectorDialog::SingleGeometryKey})
            UserSettings::instance().remove(key);
        m_frame = new wxFrame(nullptr, wxID_ANY, L"Triggers", wxPoint(40, 40), wxSize(700, 200));
        m_panel = new wxPanel(m_frame);
    }
    // The selector goes first, while the panel its windows sit on still exists, and events already
    // queued run before the frame goes. Destroy only schedules a top-level window for deletion, so
    // the loop runs until the frame has left that list. The icon lookup is taken away last, when
    // no window is left that could ask for an icon.
    ~TriggerSelectorTest() override
    {
        m_selector.reset();
        testsupport::runPendingEvents();
        // The lambda below holds this copy and only compares the address; it never reaches through
        // it, so it may still run after the frame is deleted.
        wxFrame* const going = m_frame;
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
        setNamedIconLookup({});
    }

    // Besides opening the setup this makes the stopwatch "Watch", whose trigger most tests edit.
    void openWith(std::uint16_t type)
    {
        open(type);
        m_watch = channel(TID_STOPWATCH, L"Watch");
    }

    // The guarded pointer does not keep the channel alive. It tests false when the setup has no
    // channel for the item or the channel has gone, which the search for a predefined channel
    // relies on.
    kelm::GuardedPtr<Channel> channelOf(const kelm::RCPtr<SetupItem>& item)
    {
        return kelm::GuardedPtr<Channel>(setup().unifiedChannelOfItem(item).get());
    }

    // The selector beside an owner label "Start", laid out in the shown frame.
    TriggerSelectorUI& selector()
    {
        // Built on the first call and returned unchanged afterwards, so a reference taken once in
        // a test stays good across later calls of show.
        if (!m_selector) {
            m_owner = new gui::Label(m_panel, kelm::String(L"Start"));
            m_selector = std::make_unique<TriggerSelectorUI>(m_panel, Effect, m_owner, kelm::String());
            auto* const row = new wxBoxSizer(wxHORIZONTAL);
            row->Add(m_owner, 0, wxALIGN_CENTER_VERTICAL | wxALL, 8);
            row->Add(m_selector->sizer(), 1, wxEXPAND | wxALL, 8);
            m_panel->SetSizer(row);
            m_frame->Show();
            // The panel is sized by hand and laid out at once, so positions and the screenshot do
            // not depend on when the frame's own size event arrives.
            m_panel->SetSize(m_frame->GetClientSize());
            m_panel->Layout();
            testsupport::runPendingEvents();
        }
        return *m_selector;
    }

    // The flush comes first: edits reach the channels through node events, and a trigger set
    // before they are delivered could show the state before the edit. Setting the same channel
    // again makes the selector read anew. The layout follows because link, label and clear button
    // come and go with the content.
    void show(const kelm::RCPtr<SetupItem>& item)
    {
        setup().flushNodeEvents();
        selector().setTrigger(channelOf(item));
        m_panel->Layout();
    }

    // Goes through the handler of the link, as a click would. The dialog is modeless, so the call
    // comes back while it is open and the test can work on its rows.
    TriggerSelectorDialog& openDialog()
    {
        selector().onConfigureLink();
        TriggerSelectorDialog* dialog = selector().dialog();
        EXPECT_NE(dialog, nullptr);
        testsupport::runPendingEvents();
        return *dialog;
    }

    // The row of the key.
    TriggerButtonSelectorUI& row(TriggerSelectorDialog& dialog, std::uint8_t key)
    {
        for (const auto& candidate : dialog.buttonRows())
            if (candidate->key() == key)
                return *candidate;
        // The method returns a reference and has no null to give back; the exception ends the test
        // with a failure at the wrong key.
        throw std::logic_error("no row");
    }

    // Names in row order, with "-" for a row whose channel has gone, so the number of entries
    // equals the number of rows.
    std::vector<std::string> listed(TriggerSelectorDialog& dialog)
    {
        std::vector<std::string> names;
        for (const kelm::GuardedPtr<Channel>& channel : dialog.channelModel().rows())
            names.push_back(channel ? channel->name().toUtf8() : std::string("-"));
        return names;
    }

    // Reads the trigger from the setup with a fresh summary and not from the selector, so it shows
    // what was really written. It is empty when nothing triggers the stopwatch.
    std::string summary() { return TriggerSummary(setup(), *m_watch, Effect).summaryText().toUtf8(); }

    // Until the dialogs that ended have gone (they destroy themselves at idle time).
    void endDialogs()
    {
        testsupport::runPendingEvents();
        // The wait also ends when the dialog is still open and has not ended, so calling this with
        // a live dialog returns instead of looping forever. Without a selector there is nothing to
        // wait for.
        if (m_selector)
            testsupport::runEventLoopUntil([this] { return m_selector->dialog() == nullptr || !m_selector->dialog()->hasEnded(); });
    }

    wxFrame* m_frame = nullptr;
    // Child of m_frame, which deletes it. The property form test deletes it early and sets it to
    // null; selector() must not be called after that.
    wxPanel* m_panel = nullptr;
    gui::Label* m_owner = nullptr;
    // Owned here and not by the panel, hence the explicit reset in the destructor before the frame
    // goes.
    std::unique_ptr<TriggerSelectorUI> m_selector;
    kelm::RCPtr<SetupItem> m_watch;
};

TEST_F(TriggerSelectorTest, LinkModeShowsTheSummaryAndTheClearButtonClearsIt)
{
    openWith(eventstest::Ordinary);
    show(m_watch);
    TriggerSelectorUI& control = selector();
    EXPECT_EQ(control.name().toUtf8(), "Start");
    // With no trigger the link carries the invitation text and no tooltip, and there is nothing to
    // clear, so the clear button is hidden.
    EXPECT_EQ(labelOf(control.link()), "configure...");
    EXPECT_EQ(toolTipOf(control.link()), "");
    EXPECT_TRUE(control.isEmpty());
    EXPECT_TRUE(control.link()->IsShown());
    EXPECT_FALSE(control.clearButton()->IsShown());
    EXPECT_FALSE(control.summaryLabel()->IsShown());
    EXPECT_TRUE(control.isShown());
    EXPECT_EQ(control.setup(), &setup());
    EXPECT_EQ(control.mainChannelItem(), m_watch);

    // The values are key, effect and click kind, as the texts below show: key 1 with kind 0 reads
    // "Reset Button [Click]", key 4 with kind 1 reads "Down Button [Long Click]". The first
    // argument is the page, where 0 stands for all screens.
    keypadEvent(0, EventValues(1, Effect, 0), m_watch.get());
    keypadEvent(2, EventValues(4, Effect, 1), m_watch.get());
    show(m_watch);
    // Two pages with different buttons do not fit one line, so the link says only that they are
    // mixed and the tooltip lists each page under its name.
    EXPECT_EQ(labelOf(control.link()), "Multiple Screens: { Mixed Configurations }");
    EXPECT_EQ(toolTipOf(control.link()),
              "All Screens:\nReset Button [Click]\n\n" + setup().pageDisplayName(*page(2)).toUtf8() + ":\nDown Button [Long Click]");
    EXPECT_FALSE(control.isEmpty());
    EXPECT_TRUE(control.clearButton()->IsShown());
    EXPECT_FALSE(control.summaryLabel()->IsShown());
    EXPECT_TRUE(control.summaryLabel()->GetFont().GetStyle() == wxFONTSTYLE_ITALIC);
    // The link opens a dialog and not a page, so it must not change colour once clicked; only
    // hovering may.
    EXPECT_EQ(control.link()->GetVisitedColour(), control.link()->GetNormalColour());
    EXPECT_NE(control.link()->GetHoverColour(), control.link()->GetNormalColour());

    // The clear button: screen 2's button stays, page 0's goes.
    control.onClearButton();
    show(m_watch);
    EXPECT_EQ(labelOf(control.link()), setup().pageDisplayName(*page(2)).toUtf8() + ": Down Button [Long Click]");
    // Removes what the clear button left, so the next step starts from an empty trigger.
    clearPage(2);
    show(m_watch);
    EXPECT_EQ(labelOf(control.link()), "configure...");
    EXPECT_TRUE(control.isEmpty());
    EXPECT_EQ(toolTipOf(control.link()), "");

    // The default for a timer is the reset button on all screens with all three click kinds at
    // once.
    control.setTimerTriggerKey();
    show(m_watch);
    EXPECT_EQ(labelOf(control.link()), "All Screens: Reset Button [Click, Long Click, Hold]");
    testsupport::saveScreenshot(m_frame, "triggerselector");

    // A channel that is gone: the empty state, and the commands do nothing.
    selector().setTrigger(kelm::GuardedPtr<Channel>());
    EXPECT_TRUE(control.isEmpty());
    EXPECT_EQ(control.setup(), nullptr);
    // Taken after the channel is gone. An unchanged row count shows that the three commands added
    // nothing to the undo history.
    const int rows = m_history.rowCount();
    control.onClearButton();
    control.setTimerTriggerKey();
    control.onConfigureLink();
    EXPECT_EQ(m_history.rowCount(), rows);
    EXPECT_EQ(control.dialog(), nullptr);
}

TEST_F(TriggerSelectorTest, LabelModeShowsAPredefinedChannelsTriggerReadOnlyAndHidesWhenEmpty)
{
    openWith(eventstest::Type8);
    // A channel the display provides, among the new setup's own.
    kelm::RCPtr<SetupItem> menu;
    kelm::GuardedPtr<Channel> predefined;
    const kelm::RCPtr<SetupItemImpl> channels = setup().setupItem();
    // Takes the first output channel whose main channel carries the Predefined flag. The second
    // condition of the loop stops it there, so menu and predefined belong together.
    for (std::int32_t i = 0; i < channels->childCount(TID_OUTPUT) && !predefined; ++i) {
        const kelm::RCPtr<SetupItem> item = channels->childAt(TID_OUTPUT, i);
        const kelm::GuardedPtr<Channel> candidate = channelOf(item);
        if (candidate && candidate->mainChannel() &&
            candidate->mainChannel()->kindFlags().has(ChannelFilterFlag::Predefined)) {
            menu = item;
            predefined = candidate;
        }
    }
    ASSERT_TRUE(predefined) << "no predefined channel on display type 8";
    TriggerSelectorUI& control = selector();
    control.setTrigger(predefined);
    // A predefined channel cannot be edited here, so without a trigger there is nothing to show
    // and the owner label is hidden along with the selector.
    EXPECT_FALSE(control.isShown());
    EXPECT_FALSE(m_owner->IsShown());
    EXPECT_FALSE(control.link()->IsShown());
    EXPECT_FALSE(control.clearButton()->IsShown());

    // Key 1 with click kind 2 is the reset button held. The event is written straight to the
    // setup, since the selector offers no link for this channel.
    keypadEvent(0, EventValues(1, Effect, 2), menu.get());
    setup().flushNodeEvents();
    control.setTrigger(predefined);
    // The text moves from the link to the plain label, and the clear button stays hidden although
    // the trigger is not empty.
    EXPECT_EQ(labelOf(control.summaryLabel()), "All Screens: Reset Button [Hold]");
    EXPECT_TRUE(control.summaryLabel()->IsShown());
    EXPECT_FALSE(control.link()->IsShown());
    EXPECT_FALSE(control.clearButton()->IsShown());

    // The user's own channel on the same display is edited through the link.
    show(m_watch);
    // The same control has to leave label mode again when it gets an ordinary channel, even one
    // with an empty trigger.
    EXPECT_TRUE(control.link()->IsShown());
    EXPECT_EQ(labelOf(control.link()), "configure...");
}

TEST_F(TriggerSelectorTest, TheDialogEditsOnePageAndOkWritesItInOneStep)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    const kelm::RCPtr<SetupItem> cold = alarm(L"Cold");
    // A long click of key 2 exists before the dialog opens, so the rows can be checked for what
    // they read from the setup as well as for what the test sets.
    keypadEvent(0, EventValues(2, Effect, 1), m_watch.get());
    show(m_watch);
    TriggerSelectorDialog& dialog = openDialog();
    EXPECT_EQ(dialog.GetTitle().ToStdString(), "Select Start Trigger");
    EXPECT_TRUE(dialog.isMultiScreen());
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_THAT(dialog.selectedPages(), ElementsAre(0));
    ASSERT_EQ(dialog.buttonRows().size(), 4U);
    EXPECT_EQ(labelOf(row(dialog, 1).label()), "Reset Button");
    EXPECT_EQ(row(dialog, 1).strip()->count(), 3);
    EXPECT_EQ(row(dialog, 1).strip()->item(1)->label.toUtf8(), "Long Click");
    EXPECT_THAT(row(dialog, 2).selectedClickKinds(), ElementsAre(1));
    EXPECT_TRUE(row(dialog, 1).selectedClickKinds().empty());

    // Kinds 0 and 2 of one row add up: the summary later reads "Reset Button [Click, Hold]" with
    // the long click between them left out.
    row(dialog, 1).select(0);
    row(dialog, 1).select(2);
    // Hot is given twice in one call and once more in the next, yet is listed once. Duplicates are
    // dropped within a call and against the rows already there.
    dialog.addTriggerChannels({channelOf(hot), channelOf(hot)});
    dialog.addTriggerChannels({channelOf(hot), channelOf(cold)});
    EXPECT_THAT(listed(dialog), ElementsAre("Hot", "Cold"));
    // Row 1 is Cold, so Hot alone remains to be written.
    dialog.channelModel().removeRow(1);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&dialog, "triggerselectordialog");

    // Setting up the channels and events may have begun steps of its own; after the clear the list
    // holds just what accept begins.
    m_history.begun.clear();
    dialog.accept();
    EXPECT_THAT(m_history.begun, ElementsAre("Set Trigger", ">Set Trigger Channels on Watch"));
    // Only the beginning is compared, because the text after "Hot: " describes the alarm and not
    // the trigger under test.
    EXPECT_THAT(summary(), ::testing::StartsWith("All Screens: Reset Button [Click, Hold], Select Button [Long Click] Hot: "));
    endDialogs();
    EXPECT_EQ(selector().dialog(), nullptr) << "ended and destroyed";
    // The multi-screen form kept its settings.
    EXPECT_FALSE(UserSettings::instance().value(TriggerSelectorDialog::MultiSplitterKey, kelm::Variant()).toString().empty());
    // The fallback 7 differs from the expected 0, so a 0 proves that the dialog stored the
    // setting. The constructor had removed the key.
    EXPECT_EQ(UserSettings::instance().value(TriggerSelectorDialog::MultiShowUnusedKey, kelm::Variant(7)).toInt32(), 0);
}

TEST_F(TriggerSelectorTest, ScreensAreReadWhenFirstShownAndKeptWhileTheDialogIsOpen)
{
    openWith(eventstest::Ordinary);
    page(1);
    keypadEvent(1, EventValues(5, Effect, 0), m_watch.get());
    show(m_watch);
    TriggerSelectorDialog& dialog = openDialog();
    // The long click so far exists only in the row; nothing has been written to the setup.
    row(dialog, 1).select(1);
    // Screen 1 is read when the list selects it; page 0 keeps what the dialog showed.
    dialog.setSelectedPages({0});
    // The same rows serve one page after another. Their state is stored while page 0 is selected;
    // then the selection changes and reload fills them from screen 1, which is why row 1 is empty
    // again below.
    dialog.storeShownState();
    dialog.setSelectedPages({1});
    dialog.reload();
    EXPECT_THAT(row(dialog, 5).selectedClickKinds(), ElementsAre(0));
    EXPECT_TRUE(row(dialog, 1).selectedClickKinds().empty());
    // The trigger changes elsewhere: screen 1, read already, is not read again.
    keypadEvent(1, EventValues(4, Effect, 0), m_watch.get());
    show(m_watch);
    // The setup now has the down button on screen 1, but row 4 stays empty: what the dialog read
    // first wins until it closes.
    EXPECT_TRUE(row(dialog, 4).selectedClickKinds().empty());
    EXPECT_EQ(selector().dialog(), &dialog);

    dialog.setSelectedPages({1, 2});
    // A try block in place of EXPECT_THROW, because the message is compared as well as the type.
    try {
        dialog.reload();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "multselect not implemented");
    }
    // Back to a single page before OK, as reload refuses two.
    dialog.setSelectedPages({1});
    dialog.reload();

    // OK writes both pages: page 0's long click joins, screen 1 is written as read.
    dialog.accept();
    endDialogs();
    EXPECT_EQ(TriggerSummary(setup(), *m_watch, Effect).pageSummary(0).toUtf8(), "Reset Button [Long Click]");
    // Screen 1 as the dialog read it: the down button added meanwhile goes again.
    EXPECT_EQ(TriggerSummary(setup(), *m_watch, Effect).pageSummary(1).toUtf8(), "Up Button [Click]");
}

TEST_F(TriggerSelectorTest, TheDialogClosesWithAnotherChannelOrWhenHiddenAndCancelWritesNothing)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> other = channel(TID_STOPWATCH, L"Other");
    show(m_watch);
    // The dialog belongs to the channel it was opened for, so giving the selector another channel
    // ends it.
    openDialog();
    show(other);
    endDialogs();
    EXPECT_EQ(selector().dialog(), nullptr);

    show(m_watch);
    TriggerSelectorDialog& dialog = openDialog();
    // A choice is made in the row before the selector is hidden. The empty summary afterwards
    // shows that closing this way drops it.
    row(dialog, 1).select(0);
    selector().setShown(false);
    endDialogs();
    EXPECT_EQ(selector().dialog(), nullptr);
    EXPECT_FALSE(m_owner->IsShown());
    selector().setShown(true);
    EXPECT_TRUE(selector().isShown());
    EXPECT_EQ(summary(), "");

    // Opening twice keeps one dialog.
    TriggerSelectorDialog& once = openDialog();
    selector().onConfigureLink();
    EXPECT_EQ(selector().dialog(), &once);
    // The dialog reached by the first opening is still the live one, so rejecting it leaves none
    // behind.
    once.reject();
    endDialogs();
    EXPECT_EQ(summary(), "");
}

TEST_F(TriggerSelectorTest, RunningOutOfSlotsIsShownAndKeepsTheDialogOpen)
{
    openWith(eventstest::Ordinary);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    // Puts a gauge on each user key of page 0. A trigger channel needs a free one of these keys,
    // so adding Hot cannot succeed.
    edit([&] {
        const kelm::RCPtr<SetupItem> allScreens = page(0);
        for (int key = FirstUserKey; key <= LastUserKey; ++key)
            allScreens->insertChild(TID_GAUGE, -1)->insertValueT<std::uint8_t>(VID_KEY_ID, static_cast<std::uint8_t>(key));
    });
    show(m_watch);
    TriggerSelectorDialog& dialog = openDialog();
    dialog.addTriggerChannels({channelOf(hot)});
    // Has to stand before accept, which reports the failure in a message box; shown for real, the
    // box would wait for a click.
    Boxes boxes;
    dialog.accept();
    EXPECT_EQ(boxes.last(), "No more event slots available");
    EXPECT_FALSE(dialog.hasEnded());
    EXPECT_TRUE(dialog.IsShown());
    // The failed OK must still close its undo step, or later edits would be gathered into it.
    EXPECT_FALSE(m_history.isInUndoMacro());
    // The dialog stays open after the failure and has to be ended here; endDialogs only waits for
    // dialogs that have already ended.
    dialog.reject();
    endDialogs();
}

TEST_F(TriggerSelectorTest, OnDisplayTypeEightTheDialogEditsAllScreensAlone)
{
    openWith(eventstest::Type8);
    const kelm::RCPtr<SetupItem> hot = alarm(L"Hot");
    show(m_watch);
    TriggerSelectorDialog& dialog = openDialog();
    EXPECT_FALSE(dialog.isMultiScreen());
    EXPECT_EQ(dialog.screensList(), nullptr);
    // This display type has a single button, so one row is expected where the ordinary display has
    // four.
    ASSERT_EQ(dialog.buttonRows().size(), 1U);
    EXPECT_EQ(dialog.buttonRows().front()->key(), 1);
    // The number of click kinds comes from the display definition, so the check follows the
    // definition if it changes.
    EXPECT_EQ(dialog.buttonRows().front()->strip()->count(),
              static_cast<int>(setup().displayDefinition().eventPressKinds.size()));
    row(dialog, 1).select(0);
    dialog.addTriggerChannels({channelOf(hot)});
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&dialog, "triggerselectordialog-single");
    dialog.accept();
    endDialogs();
    EXPECT_THAT(summary(), ::testing::StartsWith("All Screens: Reset Button [Click] Hot: "));
    // The trigger channel takes up a user key of its own, here the first in the range of display
    // type 8.
    EXPECT_TRUE(hasEventGauge(setup(), FirstUserKeyOfType8));
}

// ---- the menu gauge's event properties ----

class ChannelEventPropertyTest : public TriggerSelectorTest
{
protected:
    // Registers the property editor before a form can ask for one, then puts two menu gauges on
    // screen 1. The items are complete before the gauge model reloads and builds its gauges from
    // them.
    ChannelEventPropertyTest()
    {
        installChannelEventPropertyEditor();
        openWith(eventstest::Ordinary);
        page(1);
        m_pageItem = setup().page(1);
        edit([&] {
            for (const char* name : {"Menu A", "Menu B"}) {
                kelm::RCPtr<SetupItemImpl> item = m_pageItem->appendChild(TID_GAUGE);
                item->insertValueT(VID_GAUGE, MenuGauge::TypeCode);
                item->setString(VID_NAME, kelm::String::fromUtf8(name));
            }
        });
        m_screenPage = std::make_unique<ScreenPage>(setup(), m_pageItem);
        m_gauges = std::make_unique<GaugeModel>(*m_screenPage);
        m_screenPage->setGaugeModel(m_gauges.get());
        m_gauges->reload();
    }
    // The form is a child of the frame and outlives this destructor, so it lets go of the model
    // before the properties go. The gauge model is built on the screen page and therefore goes
    // before it. The base class then destroys the frame with the form.
    ~ChannelEventPropertyTest() override
    {
        if (m_form != nullptr)
            m_form->setModel(nullptr);
        m_properties.clear();
        m_gauges.reset();
        m_screenPage.reset();
    }

    std::shared_ptr<MenuGauge> menu(int row)
    {
        // Counts menu gauges only: row is lowered just when the cast succeeds. For menu(1) the
        // first menu sees 1 and lowers it to 0, the second sees 0 and is returned. Past the last
        // menu the result is null.
        for (int i = 0; i < m_gauges->root().childCount(); ++i)
            if (auto found = std::dynamic_pointer_cast<MenuGauge>(m_gauges->root().childAt(i)); found && row-- == 0)
                return found;
        return nullptr;
    }

    // The gauge's properties of the names, from one build of its set (each build detaches
    // the properties of the one before).
    static std::vector<kelm::RCPtr<kelm::Property>> propertiesOf(MenuGauge& gauge, const std::vector<std::string>& names)
    {
        // The result follows the order of the names, not of the list, and keeps null where no
        // property matched; the callers check for that.
        std::vector<kelm::RCPtr<kelm::Property>> found(names.size());
        kelm::FlatPropertyModel& list = gauge.properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            for (std::size_t i = 0; i < names.size(); ++i)
                if (list.rowAt(row)->property->name().toUtf8() == names[i])
                    found[i] = kelm::RCPtr<kelm::Property>(list.rowAt(row)->property.get());
        return found;
    }

    kelm::RCPtr<SetupItemImpl> m_pageItem;
    std::unique_ptr<ScreenPage> m_screenPage;
    std::unique_ptr<GaugeModel> m_gauges;
    kelm::PropertyModel m_properties;
    // Owned by m_frame. It stays null in a test that shows no form, which the destructor checks.
    gui::PropertyForm* m_form = nullptr;
};

TEST_F(ChannelEventPropertyTest, EachEventPropertyShowsTheMenuChannelAndEditsItsTrigger)
{
    const std::shared_ptr<MenuGauge> gauge = menu(0);
    ASSERT_NE(gauge, nullptr);
    const kelm::GuardedPtr<SetupChannel> control = setup().menuChannel();
    ASSERT_TRUE(control);
    for (const kelm::RCPtr<kelm::Property>& event :
         propertiesOf(*gauge, {"gauge/Menu/eventUp", "gauge/Menu/eventDown", "gauge/Menu/eventSelect"})) {
        ASSERT_TRUE(event);
        EXPECT_EQ(event->valueText(), control->name()) << event->name().toUtf8();
        m_properties.addProperty(event);
    }
    // The form is to fill the frame alone, so the panel of the base class is removed. No selector
    // has been made on it in this test.
    delete m_panel;
    m_panel = nullptr;
    m_form = new gui::PropertyForm(m_frame);
    testsupport::showAloneInFrame(*m_frame, *m_form, wxSize(420, 220), true);
    m_form->setModel(&m_properties);
    testsupport::runPendingEvents();
    std::vector<ChannelEventPropertyEditor*> editors;
    // Collects the editors in the order of the form's rows; the kinds compared below rely on up,
    // down and select following each other.
    for (const auto& category : m_form->categories())
        for (const auto& formRow : category->rows)
            if (auto* editor = dynamic_cast<ChannelEventPropertyEditor*>(formRow->editor.get()))
                editors.push_back(editor);
    ASSERT_EQ(editors.size(), 3U);
    std::vector<int> kinds;
    for (ChannelEventPropertyEditor* editor : editors) {
        kinds.push_back(editor->selector().effectKind());
        EXPECT_EQ(editor->selector().channel().get(), static_cast<Channel*>(control.get()));
        EXPECT_EQ(labelOf(editor->selector().link()), "configure...");
    }
    EXPECT_THAT(kinds, ElementsAre(MenuGauge::UpEvent, MenuGauge::DownEvent, MenuGauge::SelectEvent));

    // A burst of node events: the selector follows at once, one refresh is queued.
    ChannelEventPropertyEditor& up = *editors.front();
    keypadEvent(0, EventValues(5, MenuGauge::UpEvent, 0), setup().menuChannelItem().get());
    keypadEvent(0, EventValues(5, MenuGauge::UpEvent, 1), setup().menuChannelItem().get());
    // Sets the name to the value it already has, so this edit changes none of the texts compared
    // below.
    edit([&] { setup().menuChannelItem()->setString(VID_NAME, setup().menuChannelItem()->getString(VID_NAME)); });
    setup().flushNodeEvents();
    EXPECT_TRUE(up.isRefreshPending());
    testsupport::runPendingEvents();
    EXPECT_FALSE(up.isRefreshPending());
    EXPECT_EQ(labelOf(up.selector().link()), "All Screens: Up Button [Click, Long Click]");
    // The events carry the up effect, so the editor for down on the same channel still shows an
    // empty trigger.
    EXPECT_EQ(labelOf(editors[1]->selector().link()), "configure...");
    testsupport::saveScreenshot(m_frame, "channeleventproperty");

    // Opening a selector's dialog from the property.
    up.selector().onConfigureLink();
    ASSERT_NE(up.selector().dialog(), nullptr);
    // Closed before the test ends, with the events run, so that the dialog is not left open when
    // the form and its selectors are destroyed.
    up.selector().closeDialog();
    testsupport::runPendingEvents();
}

TEST_F(ChannelEventPropertyTest, TwoMenusOnOneChannelCompareEqualAndCombine)
{
    std::shared_ptr<MenuGauge> a = menu(0);
    std::shared_ptr<MenuGauge> b = menu(1);
    ASSERT_TRUE(a && b);
    const kelm::RCPtr<kelm::Property> pa = propertiesOf(*a, {"gauge/Menu/eventUp"}).front();
    // Both names are asked for in one call, since a second build of the gauge's set would detach
    // the property found first.
    const std::vector<kelm::RCPtr<kelm::Property>> ofB = propertiesOf(*b, {"gauge/Menu/eventUp", "gauge/Menu/lineSpacing"});
    const kelm::RCPtr<kelm::Property> pb = ofB[0];
    const kelm::RCPtr<kelm::Property> other = ofB[1];
    ASSERT_TRUE(pa && pb && other);
    EXPECT_TRUE(pa->hasSameValue(pb.get()));
    // Line spacing belongs to the same gauge as pb but is another kind of property, so it must not
    // compare equal.
    EXPECT_FALSE(pa->hasSameValue(other.get()));
    kelm::Property* const both[] = {pa.get(), pb.get()};
    const kelm::RCPtr<kelm::Property> combined = pa->makeMultiProperty(both);
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->valueText(), pa->valueText());

    // The owner gone: reading the value throws.
    auto* const typed = dynamic_cast<ChannelEventProperty*>(pa.get());
    ASSERT_NE(typed, nullptr);
    // The gauge is shared between this pointer and the gauge model, so both have to let go before
    // it is destroyed. The property survives through pa, and typed stays valid with it.
    a.reset();
    b.reset();
    m_gauges.reset();
    EXPECT_THROW(static_cast<void>(typed->value()), kelm::ObjectExpiredException);
}
