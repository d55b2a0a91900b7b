// Screenshots for people: a frame with a menu bar and an AUI tool bar of actions (enabled,
// disabled, checked, drop-down), in the light and the dark theme. Nothing compares pixels.
#include "test_gui_actions.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/buttons/kelm_gui_wx_auitoolbar.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/commands/kelm_gui_wx_actionhandler.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/commands/kelm_gui_wx_menu.h"

#include <wx/aui/auibar.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <array>
#include <string>

using namespace kelm::gui::wx;
using testgui::Owned;
using testgui::ScopedAction;

namespace {

void shoot(bool dark)
{
    // The desktop's colours of the theme, as the other screenshots take them: the tool bar's
    // art is drawn from them.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme theme(dark ? 1 : 0);
    Owned<Frame> frame(new Frame(nullptr, L"ScreenMill", wxSize(560, 300), wxDEFAULT_FRAME_STYLE));
    frame->SetPosition(wxPoint(60, 60));
    // The toolkit's tool bar, as the designer's frame makes it: a bare one keeps GTK's light art.
    auto* const toolBar = new AuiToolBar(frame.get(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_TEXT | wxAUI_TB_HORZ_TEXT);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(toolBar, 0, wxEXPAND);
    column->Add(new wxTextCtrl(frame.get(), wxID_ANY, L"text", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE), 1,
                wxEXPAND);
    frame->SetSizer(column);

    std::array<ScopedAction, 5> actions;
    const struct
    {
        const wchar_t* label;
        wxColour colour;
    } looks[] = {
        {L"&New\tCtrl+N", *wxBLUE},          {L"&Save\tCtrl+S", wxColour(0, 150, 0)},
        {L"&Upload\tF5", wxColour(200, 0, 0)}, {L"&Grid\tCtrl+G", wxColour(200, 120, 0)},
        {L"&Layouts", wxColour(120, 0, 160)},
    };
    auto* const bar = new MenuBar();
    auto* const file = new MenuPopup();
    auto* const view = new MenuPopup();
    for (std::size_t i = 0; i < actions.size(); ++i)
        setupAction(*actions[i], frame.get(), looks[i].label, L"", testgui::squareIcon(looks[i].colour));
    setActionEnabled(*actions[2], false);
    setActionCheckable(*actions[3]);
    setActionChecked(*actions[3], true);
    actions[4]->flags |= Action::DropDown;
    for (std::size_t i = 0; i < 3; ++i)
        appendBoundActionToMenu(*actions[i], *file);
    file->appendSeparator();
    file->append(L"E&xit", [] {});
    for (std::size_t i = 3; i < actions.size(); ++i)
        appendBoundActionToMenu(*actions[i], *view);
    bar->Append(file, L"&File");
    bar->Append(view, L"&View");
    frame->SetMenuBar(bar);
    for (ScopedAction& action : actions)
        addActionToToolBar(*action, *toolBar);
    addHandler(frame.get());
    frame->Layout();
    frame->Show();
    ActionHandler::instance().update();

    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("actions_menubar_toolbar_") +
                                                              (dark ? "dark" : "light")).empty());

    // A context menu of the same actions with a title, open over the frame: GTK draws it
    // natively in the theme. The menu's own loop runs until the shot is taken and it closes.
    MenuPopup context;
    context.append(L"Cu&t", testgui::squareIcon(wxColour(0, 120, 200)), [] {});
    for (ScopedAction& action : actions)
        appendActionToMenu(*action, context);
    context.appendSubMenu(L"&More", {})->append(L"Inner", [] {});
    context.setTitle(L"Setup");
    // The tests share one display: while another test holds the pointer grab the menu cannot
    // open and PopupMenu returns at once, so the popup is tried again a few times.
    bool shot = false;
    bool opened = false;
    for (int attempt = 0; attempt < 10 && !opened; ++attempt) {
        frame->CallAfter([&] {
            // Run by the menu's own loop when it opened, else later by the wait below.
            testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(300));
            opened = gtk_widget_get_mapped(GTK_WIDGET(context.m_menu));
            if (opened)
                shot = !testsupport::saveScreenshot(frame.get(), std::string("actions_menu_") + (dark ? "dark" : "light")).empty();
            gtk_menu_popdown(GTK_MENU(context.m_menu));
        });
        frame->PopupMenu(&context, wxPoint(20, 10));
        if (!opened)
            testsupport::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(shot);

    removeHandler(frame.get());
    unbind(toolBar);
    for (wxMenu* menu : {static_cast<wxMenu*>(file), static_cast<wxMenu*>(view)})
        ActionHandler::instance().forgetMenu(menu);
}

TEST(Screenshots, ActionsInMenuBarAndToolBarLight)
{
    shoot(false);
}

TEST(Screenshots, ActionsInMenuBarAndToolBarDark)
{
    shoot(true);
}

} // namespace
