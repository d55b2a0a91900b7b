// Accelerators and a focused text edit, with keys through GTK's own dispatch: the edit keeps
// Ctrl+A (select all) and the text-entry keys, while other accelerators still run.
#include "gui/edits/kelm_gui_wx_textedit.h"

#include "test_gui_buttonsupport.h"
#include "test_gui_actions.h"
#include "test_gui_app.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/commands/kelm_gui_wx_menu.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

using namespace kelm::gui::wx;
using testgui::Owned;
using testgui::pressKey;
using testgui::ScopedAction;

namespace {


TEST(TextEditKeysTest, SelectAllStaysWithTheEditOtherAcceleratorsRun)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"keys", wxPoint(50, 50), wxSize(400, 200)));
    auto* const edit = new TextEdit(frame.get(), L"some text");
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(edit, 0, wxEXPAND);
    frame->SetSizer(column);
    auto* const bar = new MenuBar();
    auto* const menu = new MenuPopup();
    bar->Append(menu, L"&Edit");
    frame->SetMenuBar(bar);
    addHandler(frame.get());
    frame->Bind(wxEVT_MENU, &MenuBar::onMenu, bar);

    ScopedAction selectAll;
    ScopedAction save;
    // A count for each action, not a flag, so that an accelerator that fires twice for one key
    // press would fail the test as well.
    int selectAllFired = 0;
    int saveFired = 0;
    // The tuples hold pointers, so the loop sets up the actions and counters declared above, and
    // each lambda copies its own counter pointer.
    for (auto [action, label, fired] : {std::tuple{&selectAll, L"Select &all\tCtrl+A", &selectAllFired},
                                        std::tuple{&save, L"&Save\tCtrl+S", &saveFired}}) {
        setupAction(**action, frame.get(), label, L"", {});
        appendBoundActionToMenu(**action, *menu);
        (*action)->triggered.connect([fired](bool, ActionEventArgs&) { ++*fired; });
    }
    update();
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    edit->SetFocus();
    ASSERT_TRUE(testsupport::runEventLoopUntil([edit] { return wxWindow::FindFocus() == edit; }));
    // Collapses the selection to a caret at the end, so a selection from 0 to the last position
    // afterwards can only come from Ctrl+A.
    edit->SetInsertionPointEnd();

    // The key goes to the frame, not straight to the edit: the top-level window has to choose
    // between the menu accelerator and the focused child.
    pressKey(frame.get(), GDK_KEY_a, GDK_CONTROL_MASK);
    EXPECT_EQ(selectAllFired, 0);
    long from = 0;
    long to = 0;
    edit->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, edit->GetLastPosition());

    // The counterpart to the zero above: it shows that the accelerators are live, so Ctrl+A was
    // really withheld and not just unbound.
    pressKey(frame.get(), GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_EQ(saveFired, 1);

    // The menu and the frame are unregistered while both still exist; the frame goes only when its
    // owner leaves the scope.
    ActionHandler::instance().forgetMenu(menu);
    removeHandler(frame.get());
}

} // namespace
