// The preferences dialog over the live user settings: Cancel returns to the state when the
// dialog was shown or last applied and tells every window once, Apply saves and takes a new
// state to return to, the frame's command keeps one dialog, and pages are selected by index or
// window.
#include "frame/mainframe_appmainframe.h"
#include "preferences/mainframe_preferencesdialog.h"
#include "support/mainframe_testframe.h"

#include "settings_usersettings.h"

#include "export/setup_autosavelockedsetup.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/properties/kelm_gui_wx_propertygrid.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"
#include "model/kelm_property.h"
#include "model/kelm_propertymodel.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <string>

using kelm::AutoSaveLockedSetup;

namespace {

// One store for the whole process: what a test writes outlasts its dialog and frame. The fixture
// therefore sets its starting values before each test and removes its keys afterwards.
UserSettings& settings()
{
    return UserSettings::instance();
}

// Counts the settings-changed events that reach it.
class CountingPanel : public wxPanel
{
public:
    // The parent deletes the panel, so tests make it with new and never delete it. Skip passes the
    // event on to other handlers, so counting does not change who receives it.
    explicit CountingPanel(wxWindow* parent) : wxPanel(parent)
    {
        Bind(kelm::gui::wx::settingsChangedEventType, [this](kelm::gui::wx::SettingsChangedEvent& event) {
            ++events;
            event.Skip();
        });
    }
    int events = 0;
};

class PreferencesDialogTest : public testing::Test
{
protected:
    // Sets a known mode and a key that belongs to no option, then runs the pending events so that
    // notices caused by these writes are delivered before the test starts counting or checks
    // Apply.
    PreferencesDialogTest()
    {
        settings().setAutoSaveLockedSetupOption(AutoSaveLockedSetup::Never);
        settings().setValue(L"test/kept", kelm::Variant(1));
        testsupport::runPendingEvents();
    }
    ~PreferencesDialogTest() override
    {
        // Null when the test has closed the dialog already. One left open is destroyed here, and
        // the events are run below while the frame still exists.
        if (PreferencesDialog* const dialog = m_frame->preferencesDialog())
            dialog->Destroy();
        settings().remove(L"test/kept");
        settings().remove(kelm::String::fromUtf8(AutoSaveLockedSetupService::ModeKey));
        testsupport::runPendingEvents();
    }

    // Goes through the frame's command, so the frame knows the dialog and the destructor can find
    // it. The reference is good only until the closed dialog is deleted by the event loop.
    PreferencesDialog& open()
    {
        m_frame->displayPreferences();
        PreferencesDialog* const dialog = m_frame->preferencesDialog();
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // Editing through the page's property takes the path of a user's edit in the grid, so the
    // tests also cover the way from the property to the store.
    static kelm::Property& property(PreferencesDialog& dialog, const wchar_t* name)
    {
        kelm::Property* const found = dialog.generalPage()->model().findProperty(name);
        EXPECT_NE(found, nullptr) << kelm::String(name).toUtf8();
        return *found;
    }
    // The event goes to the button's own handler and, being a command event, travels up to the
    // dialog if it is not handled there. Handlers have run when this returns.
    static void press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    mainframe::test::TestFrame m_frame;
};

TEST_F(PreferencesDialogTest, CancelPutsBackTheStoreAsShownAndTellsEveryWindowOnce)
{
    auto* const window = new CountingPanel(m_frame.get());
    PreferencesDialog& dialog = open();
    // Tells when the dialog is really deleted. Its reference may still be used right after Cancel,
    // because closing only queues the deletion, but not after the event loop has run.
    const wxWeakRef<PreferencesDialog> watched(&dialog);
    EXPECT_EQ(dialog.GetName(), "PreferencesDialog");
    EXPECT_TRUE(dialog.IsShown());
    property(dialog, L"auto_save_locked_setup").setValueText(L"On Save");
    // Written past the dialog, under a key that no edit here touches. Cancel must bring it back
    // from 2 to 1 as well, so the whole store is restored and not just the edited property.
    settings().setValue(L"test/kept", kelm::Variant(2));
    ASSERT_EQ(settings().autoSaveLockedSetupOption(), AutoSaveLockedSetup::OnSave);
    // The store's own flush tells the windows too; only the Cancel counts here.
    testsupport::runPendingEvents();
    window->events = 0;

    press(wxWindow::FindWindowById(wxID_CANCEL, &dialog));
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_TRUE(dialog.hasEnded());
    EXPECT_EQ(window->events, 1);
    EXPECT_EQ(settings().autoSaveLockedSetupOption(), AutoSaveLockedSetup::Never);
    EXPECT_EQ(settings().value(L"test/kept", kelm::Variant()).toInt32(), 1);
    EXPECT_EQ(m_frame->preferencesDialog(), nullptr);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return watched.get() == nullptr; })) << "closing destroys it";
}

// The dialog is shown with Never, then WhenProgramming is set and applied. Cancel must leave
// WhenProgramming, since Apply has made it the state to return to.
TEST_F(PreferencesDialogTest, ApplyIsOffUntilAChangeAndCancelAfterApplyKeepsTheAppliedValue)
{
    PreferencesDialog& dialog = open();
    kelm::gui::wx::Button* const apply = dialog.applyButton();
    EXPECT_EQ(apply->GetId(), wxID_APPLY);
    EXPECT_FALSE(apply->IsEnabled());

    property(dialog, L"auto_save_locked_setup").setValueText(L"When Programming");
    // The dialog learns of the change through an event, so Apply is enabled only after the pending
    // events have run.
    testsupport::runPendingEvents();
    EXPECT_TRUE(apply->IsEnabled()) << "the store's change reached the dialog";
    press(apply);
    EXPECT_FALSE(apply->IsEnabled());
    // A second press finds it off: nothing changed since.
    testsupport::runPendingEvents();
    EXPECT_FALSE(apply->IsEnabled());
    EXPECT_FALSE(settings().isModified()) << "Apply saved the store";

    press(wxWindow::FindWindowById(wxID_CANCEL, &dialog));
    EXPECT_EQ(settings().autoSaveLockedSetupOption(), AutoSaveLockedSetup::WhenProgramming);
}

// The states differ on purpose: Never when first shown, OnSave while hidden, Never again by the
// edit. Only a snapshot taken at the second Show gives OnSave on Cancel; an old snapshot or no
// restoring at all would both leave Never.
TEST_F(PreferencesDialogTest, ShowingAHiddenDialogTakesAFreshStateToReturnTo)
{
    PreferencesDialog& dialog = open();
    dialog.Hide();
    settings().setAutoSaveLockedSetupOption(AutoSaveLockedSetup::OnSave);
    dialog.Show();
    property(dialog, L"auto_save_locked_setup").setValueText(L"Never");
    press(wxWindow::FindWindowById(wxID_CANCEL, &dialog));
    EXPECT_EQ(settings().autoSaveLockedSetupOption(), AutoSaveLockedSetup::OnSave);
}

TEST_F(PreferencesDialogTest, TheCommandTwiceShowsTheOneDialogWithItsPageStillShown)
{
    PreferencesDialog& dialog = open();
    wxListView* const list = dialog.pageList();
    EXPECT_EQ(list->GetName(), "listCtrl");
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0), "General");
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    EXPECT_EQ(dialog.pages()->currentPage(), dialog.generalPage());

    m_frame->displayPreferences();
    EXPECT_EQ(m_frame->preferencesDialog(), &dialog);
    int dialogs = 0;
    // The cast is null for children of other types, so the sum is the number of preferences
    // dialogs under the frame, whichever one the frame reports.
    for (wxWindow* const child : m_frame->GetChildren())
        dialogs += dynamic_cast<PreferencesDialog*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    // The command selects no page: one entry stays selected with its page shown.
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    EXPECT_EQ(dialog.pages()->currentPage(), dialog.generalPage());
}

TEST_F(PreferencesDialogTest, PagesAreSelectedByIndexOrWindowAndOthersChangeNothing)
{
    PreferencesDialog& dialog = open();
    auto* const second = new wxPanel(dialog.pages());
    dialog.addPage(second, L"Second");
    ASSERT_EQ(dialog.pageList()->GetItemCount(), 2);

    dialog.selectPageWindow(second);
    EXPECT_EQ(dialog.pages()->currentPage(), second);
    EXPECT_TRUE(dialog.pageList()->IsSelected(1));
    // With two pages, -1 lies before the first, 2 is one past the last and 7 is far outside. Each
    // must leave the second page shown and exactly one entry selected.
    for (const int index : {-1, 2, 7}) {
        dialog.selectPage(index);
        EXPECT_EQ(dialog.pages()->currentPage(), second) << index;
        EXPECT_EQ(dialog.pageList()->GetSelectedItemCount(), 1) << index;
    }
    // A child of the dialog itself and not of the page container, so it is a real window that
    // names no page. The dialog deletes it.
    auto* const stranger = new wxPanel(&dialog);
    dialog.selectPageWindow(stranger);
    EXPECT_EQ(dialog.pages()->currentPage(), second);
    dialog.selectPage(0);
    EXPECT_EQ(dialog.pages()->currentPage(), dialog.generalPage());
    EXPECT_TRUE(dialog.pageList()->IsSelected(0));
}

// Every label is shown whole: the name column is as wide as its longest label needs where it
// is drawn ("Tooltip Dwell Ti…" was cut).
TEST_F(PreferencesDialogTest, TheLabelsAreShownWhole)
{
    m_frame.show();
    PreferencesDialog& dialog = open();
    kelm::gui::wx::PropertyGrid& grid = *dialog.generalPage()->grid();
    // Rows inside closed groups would be left out of the count, and their labels, which may be the
    // longest, would go unchecked.
    grid.setAllExpanded(true);
    // Text is measured on the window that draws the cells and with the grid's font; another window
    // or font could give widths that do not match what is shown.
    wxClientDC dc(grid.viewport());
    dc.SetFont(grid.GetFont());
    int checked = 0;
    for (int row = 0; row < grid.rowAxis().count(); ++row) {
        const kelm::String label = grid.cellText(row, 0);
        if (label.empty())
            continue;
        EXPECT_GE(grid.cellGeometry(row).content.width, dc.GetTextExtent(label).x) << label.toUtf8();
        ++checked;
    }
    // Without a minimum, a grid with no rows or only empty labels would pass, as the loop would
    // have compared nothing.
    EXPECT_GE(checked, 6);
}

// Nothing is compared with a stored picture: apart from the minimum width, the test only writes
// the image for a person to look at.
TEST_F(PreferencesDialogTest, Screenshot)
{
    m_frame.show();
    PreferencesDialog& dialog = open();
    dialog.generalPage()->grid()->setAllExpanded(true);
    EXPECT_GE(dialog.GetSize().x, 640);
    testsupport::saveScreenshot(&dialog, "preferencesdialog");
}

} // namespace
