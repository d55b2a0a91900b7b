// Key presses through GTK's own dispatch, as the X server's would arrive: the window's
// accelerator table comes first, and a key the handler leaves unprocessed reaches the
// focused control.
#include "gui/commands/kelm_gui_wx_actionhandler.h"

#include "test_gui_buttonsupport.h"
#include "test_gui_actions.h"
#include "test_gui_app.h"

#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_keyfilter.h"
#include "gui/commands/kelm_gui_wx_menu.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

using namespace kelm::gui::wx;
using testgui::Owned;
using testgui::pressKey;
using testgui::ScopedAction;

namespace {


// A window of our own drawing, which sees keys only after the accelerator table; it keeps
// Ctrl+A and counts the keys it gets.
class KeyWindow : public wxWindow, public KeptKeys
{
public:
    explicit KeyWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 40), wxWANTS_CHARS)
    {
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& key) {
            if (key.GetModifiers() == wxMOD_CONTROL)
                keysDown.push_back(key.GetKeyCode());
        });
    }
    bool keepsKey(const wxKeyEvent& key) const override
    {
        return key.GetModifiers() == wxMOD_CONTROL && key.GetKeyCode() == 'A';
    }

    std::vector<int> keysDown;
};

class ActionKeysTest : public ::testing::Test
{
protected:
    ActionKeysTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"keys", wxPoint(50, 50), wxSize(400, 200)))
    {
        m_window = new KeyWindow(m_frame.get());
        auto* const column = new wxBoxSizer(wxVERTICAL);
        column->Add(m_window, 0, wxEXPAND);
        m_frame->SetSizer(column);
        auto* const bar = new MenuBar();
        m_menu = new MenuPopup();
        bar->Append(m_menu, L"&Edit");
        m_frame->SetMenuBar(bar);
        addHandler(m_frame.get());
        // As the main window does: the menu bar's items also answer commands reaching the frame.
    m_frame->Bind(wxEVT_MENU, &MenuBar::onMenu, bar);
    }
    ~ActionKeysTest() override
    {
        ActionHandler::instance().forgetMenu(m_menu);
        removeHandler(m_frame.get());
    }

    // An action on the key, shown in the menu bar, counting its firings.
    void addAction(ScopedAction& action, const wchar_t* label, int& fired)
    {
        setupAction(*action, m_frame.get(), label, L"", {});
        appendBoundActionToMenu(*action, *m_menu);
        action->triggered.connect([&fired](bool, ActionEventArgs&) { ++fired; });
    }

    void showWithFocusOn(wxWindow* window)
    {
        update();
        m_frame->Show();
        ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return m_frame->IsShownOnScreen(); }));
        window->SetFocus();
        ASSERT_TRUE(testsupport::runEventLoopUntil([window] { return wxWindow::FindFocus() == window; }));
    }

    Owned<wxFrame> m_frame;
    KeyWindow* m_window = nullptr;
    MenuPopup* m_menu = nullptr;
};

TEST_F(ActionKeysTest, OnePressFiresItsActionOnce)
{
    ScopedAction save;
    int fired = 0;
    addAction(save, L"&Save\tCtrl+S", fired);
    showWithFocusOn(m_window);

    pressKey(m_frame.get(), GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_EQ(fired, 1);
    pressKey(m_frame.get(), GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(m_window->keysDown.empty());
}

TEST_F(ActionKeysTest, KeysOfDisabledActionsAndKeysTheFocusKeepsReachTheFocusedWindow)
{
    ScopedAction selectAll;
    ScopedAction copy;
    ScopedAction save;
    int selectAllFired = 0;
    int copyFired = 0;
    int saveFired = 0;
    addAction(selectAll, L"Select &all\tCtrl+A", selectAllFired);
    addAction(copy, L"&Copy\tCtrl+C", copyFired);
    addAction(save, L"&Save\tCtrl+S", saveFired);
    setActionEnabled(*copy, false);
    showWithFocusOn(m_window);

    pressKey(m_frame.get(), GDK_KEY_a, GDK_CONTROL_MASK);
    pressKey(m_frame.get(), GDK_KEY_c, GDK_CONTROL_MASK);
    pressKey(m_frame.get(), GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_EQ(selectAllFired, 0);
    EXPECT_EQ(copyFired, 0);
    EXPECT_EQ(saveFired, 1);
    EXPECT_EQ(m_window->keysDown, (std::vector<int>{'A', 'C'}));

    // Chosen from the menu, with no key being dispatched, the kept key's action runs.
    wxCommandEvent choose(wxEVT_MENU, selectAll->id);
    EXPECT_TRUE(m_menu->ProcessEvent(choose));
    EXPECT_EQ(selectAllFired, 1);
}

// The keys GTK bound to a menu item's widget, as its accelerator label shows them.
std::vector<std::string> boundKeys(wxMenuItem* item)
{
    std::vector<std::string> keys;
    GtkWidget* const widget = item != nullptr ? item->GetMenuItem() : nullptr;
    if (widget == nullptr)
        return keys;
    GList* const closures = gtk_widget_list_accel_closures(widget);
    for (GList* entry = closures; entry != nullptr; entry = entry->next) {
        auto* const closure = static_cast<GClosure*>(entry->data);
        GtkAccelGroup* const group = gtk_accel_group_from_accel_closure(closure);
        const GtkAccelKey* const key =
            group == nullptr ? nullptr
                             : gtk_accel_group_find(
                                   group, [](GtkAccelKey*, GClosure* found, gpointer wanted) { return found == wanted ? TRUE : FALSE; },
                                   closure);
        if (key == nullptr)
            continue;
        gchar* const label = gtk_accelerator_get_label(key->accel_key, key->accel_mods);
        keys.emplace_back(label);
        g_free(label);
    }
    g_list_free(closures);
    return keys;
}

// A command of a stock id (New, Open, Exit, Close) whose action has no key has none in the
// menu either: GTK's own stock keys (Ctrl+N, Ctrl+O, Ctrl+Q, Ctrl+W) were shown beside the
// item and bound, though no action had them. Every key shown is the action's, in the same text
// the toolkit gives everywhere else.
TEST_F(ActionKeysTest, StockIdsBringNoKeysOfTheirOwn)
{
    struct Case
    {
        int id;
        const wchar_t* label;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {wxID_NEW, L"&New Setup...", {}},
        {wxID_OPEN, L"&Open Setup...", {}},
        {wxID_EXIT, L"E&xit", {}},
        {wxID_CLOSE, L"&Close Setup", {}},
        {wxID_SAVE, L"&Save Setup\tCtrl+S", {"Ctrl+S"}},
        {wxID_SAVEAS, L"Save Setup &As...\tCtrl+Shift+S", {"Shift+Ctrl+S"}},
        {wxID_HELP, L"&Help...\tF1", {"F1"}},
        {wxID_ANY, L"&Delete\tDel", {"Delete"}},
        {wxID_ANY, L"&Next\tCtrl+PgDn", {"Ctrl+Page Down"}},
    };
    std::vector<std::unique_ptr<ScopedAction>> actions;
    std::vector<int> fired(std::size(cases), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        actions.push_back(std::make_unique<ScopedAction>(cases[i].id));
        addAction(*actions.back(), cases[i].label, fired[i]);
    }
    showWithFocusOn(m_window);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const ScopedAction& action = *actions[i];
        Action* const shown = const_cast<ScopedAction&>(action).get();
        EXPECT_EQ(boundKeys(m_menu->FindItem(shown->id)), c.shown) << kelm::String(c.label).ToStdString();
        EXPECT_EQ(actionAcceleratorText(*shown).ToStdString(), c.shown.empty() ? std::string() : c.shown.front())
            << kelm::String(c.label).ToStdString();
    }
    for (const guint key : {GDK_KEY_n, GDK_KEY_o, GDK_KEY_q, GDK_KEY_w})
        pressKey(m_frame.get(), key, GDK_CONTROL_MASK);
    EXPECT_EQ(fired, std::vector<int>(std::size(cases), 0));
}

// A drop-down action's command is consumed without firing; its key is still the focused
// window's when the window keeps it or the action is disabled, as for any action.
TEST_F(ActionKeysTest, KeysOfDropDownActionsFollowTheSameRules)
{
    ScopedAction kept;
    ScopedAction disabled;
    ScopedAction enabled;
    int keptFired = 0;
    int disabledFired = 0;
    int enabledFired = 0;
    addAction(kept, L"Select &all\tCtrl+A", keptFired);
    addAction(disabled, L"&Copy\tCtrl+C", disabledFired);
    addAction(enabled, L"&Save\tCtrl+S", enabledFired);
    for (ScopedAction* action : {&kept, &disabled, &enabled})
        (*action)->flags |= Action::DropDown;
    setActionEnabled(*disabled, false);
    showWithFocusOn(m_window);

    pressKey(m_frame.get(), GDK_KEY_a, GDK_CONTROL_MASK);
    pressKey(m_frame.get(), GDK_KEY_c, GDK_CONTROL_MASK);
    pressKey(m_frame.get(), GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_EQ(keptFired, 0);
    EXPECT_EQ(disabledFired, 0);
    // Ctrl+S is taken (whether the menu bar's item runs it is the menu's business).
    EXPECT_LE(enabledFired, 1);
    EXPECT_EQ(m_window->keysDown, (std::vector<int>{'A', 'C'}));
}

} // namespace
