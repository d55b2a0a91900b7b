#include "windowcontrol/automationserver_popupmenu.h"

#include "gui/app/kelm_gui_wx_app.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/module.h>
#include <wx/weakref.h>

#include <gtk/gtk.h>

namespace automation {

namespace {

// A menu can be deleted while it is shown (its owner goes); the weak reference forgets it.
wxWeakRef<wxMenu>& shownPopup()
{
    static wxWeakRef<wxMenu> menu;
    return menu;
}

int watchMenus(void* /*context*/, wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type != wxEVT_MENU_OPEN && type != wxEVT_MENU_CLOSE)
        return -1;
    auto& menuEvent = static_cast<wxMenuEvent&>(event);
    wxMenu* const menu = menuEvent.GetMenu();
    // Submenus open and close inside their pop-up menu and are not pop-ups themselves; a menu
    // bar's menus are no pop-ups either.
    if (type == wxEVT_MENU_OPEN && menuEvent.IsPopup() && menu != nullptr)
        shownPopup() = menu;
    else if (type == wxEVT_MENU_CLOSE && menu != nullptr && menu == shownPopup().get())
        shownPopup() = nullptr;
    return -1;
}

// The watch starts with the toolkit, before any window exists, so a menu opened before the
// first call of a script is known too.
class PopupMenuWatch : public wxModule
{
public:
    bool OnInit() override
    {
        if (auto* const app = dynamic_cast<kelm::gui::wx::App*>(wxApp::GetInstance()))
            app->addEventHook(this, &watchMenus);
        return true;
    }
    void OnExit() override
    {
        if (auto* const app = dynamic_cast<kelm::gui::wx::App*>(wxApp::GetInstance()))
            app->removeEventHook(this, &watchMenus);
        shownPopup() = nullptr;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(PopupMenuWatch);
};

wxIMPLEMENT_DYNAMIC_CLASS(PopupMenuWatch, wxModule);

GtkWidget* shownMenuWidget()
{
    wxMenu* const menu = openPopupMenu();
    return menu != nullptr && menu->m_menu != nullptr ? menu->m_menu : nullptr;
}

} // namespace

wxMenu* openPopupMenu()
{
    wxMenu* const menu = shownPopup().get();
    return menu != nullptr && menu->m_popupShown ? menu : nullptr;
}

bool dismissPopupMenu()
{
    GtkWidget* const widget = shownMenuWidget();
    if (widget == nullptr)
        return false;
    // Deactivating the menu shell ends the whole menu chain and its pointer grab; the toolkit's
    // pop-up loop then sees the menu hidden and returns.
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(widget));
    return true;
}

std::optional<wxRect> popupMenuScreenRect()
{
    GtkWidget* const widget = shownMenuWidget();
    GtkWidget* const top = widget != nullptr ? gtk_widget_get_toplevel(widget) : nullptr;
    GdkWindow* const window = top != nullptr ? gtk_widget_get_window(top) : nullptr;
    if (window == nullptr || !gdk_window_is_visible(window))
        return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    return wxRect(x, y, gdk_window_get_width(window), gdk_window_get_height(window));
}

} // namespace automation
