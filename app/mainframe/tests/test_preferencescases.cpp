// The preferences window over the live user settings on a frame made as the program makes it:
// what a new dialog shows, page selection with indexes that name no page, Apply's state and
// snapshot, Cancel putting the shown state back and telling each window once, a fresh
// snapshot when shown again, and one dialog for the frame's command given twice.
#include "preferences/mainframe_preferencesdialog.h"

#include "frame/mainframe_appmainframe.h"
#include "support/mainframe_testframe.h"

#include "settings_usersettings.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/properties/kelm_gui_wx_propertygrid.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/tabs/kelm_gui_wx_tabcontrol.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <vector>

namespace {

using kelm::AutoSaveLockedSetup;

// The store is one object for the whole process, and the dialogs under test write to it directly,
// so a value left behind by one test is seen by the next. The fixture puts back only the auto-save
// mode; a test that changes another option has to reset it itself.
UserSettings& settings()
{
    return UserSettings::instance();
}

// The indexes of the selected list entries.
std::vector<long> selectedEntries(wxListView& list)
{
    std::vector<long> selected;
    // GetNextSelected gives -1 after the last selected entry and GetFirstSelected gives it when
    // nothing is selected, so an empty selection yields an empty vector. Comparing whole vectors
    // then catches a missing selection as well as an extra one.
    for (long i = list.GetFirstSelected(); i != -1; i = list.GetNextSelected(i))
        selected.push_back(i);
    return selected;
}

// Hands the click straight to the dialog and not to the button, so its handlers have run by the
// time this returns. A disabled button does not stop it, which lets a test press Apply while Apply
// is off.
void press(wxDialog& dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.ProcessWindowEvent(event);
}

class PreferencesCases : public testing::Test
{
protected:
    PreferencesCases()
    {
        m_frame.show();
        // Read before the baseline is written, since the destructor puts this value back.
        m_savedMode = settings().autoSaveLockedSetupOption();
        settings().setAutoSaveLockedSetupOption(AutoSaveLockedSetup::Never);
        // Skip lets the frame's other handlers for the event run too; without it the counting
        // would replace the behaviour under test.
        m_frame->Bind(kelm::gui::wx::settingsChangedEventType, [this](wxEvent& event) {
            ++m_frameEvents;
            event.Skip();
        });
        m_child = new wxPanel(m_frame.get());   // the frame's child
        m_child->Bind(kelm::gui::wx::settingsChangedEventType, [this](wxEvent& event) {
            ++m_childEvents;
            event.Skip();
        });
    }
    // The body runs before the members are destroyed, so the frame still exists while the mode is
    // put back. It also runs after a failed assertion.
    ~PreferencesCases() override { settings().setAutoSaveLockedSetupOption(m_savedMode); }

    // A dialog as the frame's command makes it, shown.
    PreferencesDialog* open()
    {
        auto* const dialog = new PreferencesDialog(m_frame.get(), L"Preferences");   // destroyed on close
        dialog->Show();
        return dialog;
    }

    // The user's edit: the grid changes the store and tells the windows.
    static void edit(AutoSaveLockedSetup mode)
    {
        // The broadcast is counted by the fixture as well, so a test that counts events sets the
        // counters to zero after its edits.
        settings().setAutoSaveLockedSetupOption(mode);
        kelm::gui::wx::SettingsChangedEvent::broadcast();
    }

    mainframe::test::TestFrame m_frame;
    wxPanel* m_child = nullptr;
    int m_frameEvents = 0;
    int m_childEvents = 0;
    AutoSaveLockedSetup m_savedMode = AutoSaveLockedSetup::Never;
};

TEST_F(PreferencesCases, ANewDialogShowsTheGeneralPageWithApplyDisabled)
{
    wxWeakRef<PreferencesDialog> dialog = open();
    EXPECT_EQ(dialog->GetName(), "PreferencesDialog");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(dialog->destroyOnClose());
    // The expected size is scaled for the dialog's display, so the check holds at other scalings
    // than 100 percent.
    EXPECT_EQ(dialog->GetSize(), wxSize(kelm::gui::wx::dpiScale(dialog, PreferencesDialog::Width),
                                        kelm::gui::wx::dpiScale(dialog, PreferencesDialog::Height)));

    wxListView& list = *dialog->pageList();
    EXPECT_EQ(list.GetName(), "listCtrl");
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0), "General");
    EXPECT_EQ(selectedEntries(list), std::vector<long>{0});
    EXPECT_EQ(dialog->pages()->currentPage(), dialog->generalPage());
    EXPECT_FALSE(dialog->applyButton()->IsEnabled());
    // The page lists what the settings add.
    EXPECT_GT(dialog->generalPage()->model().rowCount(kelm::ModelIndex()), 0);
    dialog->Destroy();
}

// The steps share one dialog and each starts from the selection the last one left. Entry 1 is
// chosen first; -1, 2 (one past the two pages), a window that is no page and a null window must
// all leave it at 1. The General page then moves it to 0, where -1 must leave it.
TEST_F(PreferencesCases, AnIndexThatNamesNoPageKeepsTheShownOne)
{
    PreferencesDialog* const dialog = open();
    auto* const second = new wxPanel(dialog->pages());   // the container's child
    dialog->addPage(second, L"Second");
    // A child of the dialog but not of the page container. It lives on the stack, so it has to
    // leave scope, and with that its parent, before the dialog is deleted and takes its children
    // along.
    wxPanel stranger(dialog);

    struct Step
    {
        // -1 is itself an index under test, so the marker for the other call has to be a different
        // value.
        int index;            // for selectPage; -2: selectPageWindow with window
        wxWindow* window;
        long entry;           // the one selected entry after the step
    };
    const Step steps[] = {
        {1, nullptr, 1},
        {-1, nullptr, 1},
        {2, nullptr, 1},
        {-2, &stranger, 1},
        {-2, nullptr, 1},
        {-2, dialog->generalPage(), 0},
        {-1, nullptr, 0},
        {0, nullptr, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "index " << step.index << " then entry " << step.entry);
        if (step.index == -2)
            dialog->selectPageWindow(step.window);
        else
            dialog->selectPage(step.index);
        EXPECT_EQ(selectedEntries(*dialog->pageList()), std::vector<long>{step.entry});
        // The cast gives both branches of the conditional one pointer type.
        EXPECT_EQ(dialog->pages()->currentPage(), step.entry == 0 ? static_cast<wxWindow*>(dialog->generalPage()) : second);
    }
    // Destroy only queues the deletion of a top-level window. No events are run here, because
    // stranger is still in scope.
    dialog->Destroy();
}

// The snapshot moves from Never to OnSave with the first Apply. The later edit to WhenProgramming
// is not applied, so Cancel must give OnSave: Never would mean that Apply took no snapshot,
// WhenProgramming that Cancel restored nothing.
TEST_F(PreferencesCases, ApplyIsDisabledAfterEachApplyAndItsSnapshotIsWhatCancelReturnsTo)
{
    PreferencesDialog* const dialog = open();
    edit(AutoSaveLockedSetup::OnSave);
    EXPECT_TRUE(dialog->applyButton()->IsEnabled());

    m_frameEvents = 0;
    press(*dialog, wxID_APPLY);
    EXPECT_FALSE(dialog->applyButton()->IsEnabled());
    EXPECT_EQ(m_frameEvents, 1);
    // Nothing has changed since the first press; running Apply again must not switch the button
    // back on.
    press(*dialog, wxID_APPLY);
    EXPECT_FALSE(dialog->applyButton()->IsEnabled());

    edit(AutoSaveLockedSetup::WhenProgramming);
    EXPECT_TRUE(dialog->applyButton()->IsEnabled());
    press(*dialog, wxID_CANCEL);
    EXPECT_EQ(settings().autoSaveLockedSetupOption(), AutoSaveLockedSetup::OnSave);
    dialog->Destroy();
    testsupport::runPendingEvents();
}

TEST_F(PreferencesCases, CancelPutsBackTheShownStateAndTellsEveryWindowOnce)
{
    wxWeakRef<PreferencesDialog> dialog = open();
    edit(AutoSaveLockedSetup::WhenProgramming);
    // A second option, written without a broadcast, shows that Cancel returns more than the value
    // that was announced. The check below expects AlwaysAsk, so the store must hold that when the
    // dialog is shown.
    settings().setAutoSaveLockedSetupOverwriteOption(kelm::OverwriteAutoSave::Never);

    m_frameEvents = 0;
    m_childEvents = 0;
    press(*dialog, wxID_CANCEL);
    EXPECT_EQ(settings().autoSaveLockedSetupOption(), AutoSaveLockedSetup::Never);
    EXPECT_EQ(settings().autoSaveLockedSetupOverwriteOption(), kelm::OverwriteAutoSave::AlwaysAsk);
    EXPECT_EQ(m_frameEvents, 1);
    EXPECT_EQ(m_childEvents, 1);
    // Closing deletes the dialog in a later pass of the event loop, so the test waits for the weak
    // reference to turn null.
    EXPECT_TRUE(testsupport::runEventLoopUntil([&dialog] { return dialog.get() == nullptr; }));
    settings().setAutoSaveLockedSetupOverwriteOption(kelm::OverwriteAutoSave::AlwaysAsk);
}

TEST_F(PreferencesCases, OkKeepsTheEditTellsEveryWindowOnceAndCloses)
{
    wxWeakRef<PreferencesDialog> dialog = open();
    edit(AutoSaveLockedSetup::WhenProgramming);
    m_frameEvents = 0;
    m_childEvents = 0;
    press(*dialog, wxID_OK);
    EXPECT_EQ(settings().autoSaveLockedSetupOption(), AutoSaveLockedSetup::WhenProgramming);
    EXPECT_EQ(m_frameEvents, 1);
    EXPECT_EQ(m_childEvents, 1);
    EXPECT_TRUE(testsupport::runEventLoopUntil([&dialog] { return dialog.get() == nullptr; }));
}

TEST_F(PreferencesCases, ShownAgainAfterBeingHiddenItTakesAFreshSnapshot)
{
    PreferencesDialog* const dialog = open();
    // Hidden, not closed: a dialog that destroys itself on close would go with the hiding.
    dialog->setDestroyOnClose(false);
    // The store changes while the dialog is hidden, so the next Show has to replace the snapshot
    // of Never with OnSave.
    dialog->Show(false);
    settings().setAutoSaveLockedSetupOption(AutoSaveLockedSetup::OnSave);
    // Shown while shown: the snapshot stays.
    dialog->Show();
    dialog->Show();
    edit(AutoSaveLockedSetup::WhenProgramming);
    // This call comes after the edit: if it took a snapshot, Cancel would return to
    // WhenProgramming and not to OnSave.
    dialog->Show();
    press(*dialog, wxID_CANCEL);
    EXPECT_EQ(settings().autoSaveLockedSetupOption(), AutoSaveLockedSetup::OnSave);
    dialog->Destroy();
    testsupport::runPendingEvents();
}

TEST_F(PreferencesCases, TheCommandTwiceShowsOneDialogWithItsPageKept)
{
    m_frame->displayPreferences();
    PreferencesDialog* const first = m_frame->preferencesDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    first->selectPage(0);

    m_frame->displayPreferences();
    EXPECT_EQ(m_frame->preferencesDialog(), first);
    EXPECT_TRUE(first->IsShown());
    int dialogs = 0;
    // Counting the frame's children finds a second dialog even if the frame still reports the
    // first; the cast is null for other windows.
    for (wxWindow* const child : m_frame->GetChildren())
        dialogs += dynamic_cast<PreferencesDialog*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(selectedEntries(*first->pageList()), std::vector<long>{0});
    EXPECT_EQ(first->pages()->currentPage(), first->generalPage());
    first->Destroy();
    testsupport::runPendingEvents();
}

} // namespace
