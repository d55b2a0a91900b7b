/*
 * Builds menus whose items carry a function and runs it when wx reports the item chosen. The
 * append calls fill in a MenuItem and hand it to appendItem, which passes ownership to the menu.
 * The resulting wxEVT_MENU comes back to onMenu, which looks the item up by id, but only after
 * ActionHandler has had the chance to leave a key command to the focused window.
 */
#include "gui/commands/kelm_gui_wx_menu.h"

#include "gui/commands/kelm_gui_wx_actionhandler.h"

#include <utility>

namespace kelm::gui::wx {

namespace {

// Restores the earlier value instead of false, so that in nested use, such as append calling
// appendItem, the flag stays raised until the outermost scope ends.
class AddingScope
{
public:
    explicit AddingScope(bool& adding) : m_adding(adding), m_old(adding) { m_adding = true; }
    ~AddingScope() { m_adding = m_old; }
    AddingScope(const AddingScope&) = delete;
    AddingScope& operator=(const AddingScope&) = delete;

private:
    bool& m_adding;
    bool m_old;
};

} // namespace

MenuItem::MenuItem(wxMenu* parent, int id, const String& label, const String& help)
    : wxMenuItem(parent, id, label, help, wxITEM_NORMAL, nullptr)
{
}

void MenuItem::setIcon(const Icon& newIcon)
{
    icon = newIcon;
    disabledIcon = newIcon.disabledVersion();
    if (GetKind() == wxITEM_NORMAL && !IsSeparator())
        SetBitmap(icon.isEmpty() ? wxBitmapBundle() : icon.toBitmapBundle());
}

void MenuItem::setCheckedIcon(const Icon& newIcon)
{
    checkedIcon = newIcon;
    disabledCheckedIcon = newIcon.disabledVersion();
}

MenuPopup::MenuPopup(const String& title) : wxMenu(title)
{
    // Before the first item: a stock id's item would otherwise get GTK's key for it.
    clearStockAccelerators();
    Bind(wxEVT_MENU, &MenuPopup::onMenu, this);
}

MenuItem* MenuPopup::append(int id, const String& label, const String& help, std::function<void()> handler)
{
    AddingScope scope(adding);
    auto item = std::make_unique<MenuItem>(this, id, label, help);
    item->handler = std::move(handler);
    // Until release the unique_ptr frees the item if setting it up throws; from then on appendItem
    // is responsible for it.
    return appendItem(item.release());
}

MenuItem* MenuPopup::append(const String& label, std::function<void()> handler)
{
    return append(wxID_ANY, label, String(), std::move(handler));
}

MenuItem* MenuPopup::append(const String& label, const String& help, const Icon& icon, std::function<void()> handler)
{
    AddingScope scope(adding);
    auto item = std::make_unique<MenuItem>(this, wxID_ANY, label, help);
    if (!icon.isEmpty())
        item->setIcon(icon);
    item->handler = std::move(handler);
    return appendItem(item.release());
}

MenuItem* MenuPopup::append(const String& label, const Icon& icon, std::function<void()> handler)
{
    return append(label, String(), icon, std::move(handler));
}

MenuPopup* MenuPopup::appendSubMenu(const String& label, const Icon& icon, MenuItem** place)
{
    AddingScope scope(adding);
    auto item = std::make_unique<MenuItem>(this, wxID_ANY, label, String());
    if (!icon.isEmpty())
        item->setIcon(icon);
    auto* const subMenu = new MenuPopup();   // owned by the item
    item->SetSubMenu(subMenu);
    MenuItem* const added = appendItem(item.release());
    if (place != nullptr)
        *place = added;
    return subMenu;
}

MenuItem* MenuPopup::appendSeparator()
{
    AddingScope scope(adding);
    return appendItem(new MenuItem(this, wxID_SEPARATOR, String(), String()));
}

MenuItem* MenuPopup::appendItem(MenuItem* item)
{
    // The menu owns the item from here, also when appending fails.
    AddingScope scope(adding);
    // On failure the item is deleted here, so a caller that gets null must not use a pointer it
    // kept.
    if (Append(item) == nullptr) {
        delete item;
        return nullptr;
    }
    return item;
}

void MenuPopup::setTitle(const String& title)
{
    if (titleItem != nullptr) {
        if (!title.empty()) {
            titleItem->SetItemLabel(title);
            return;
        }
        // Removing position 0 twice takes the title and then the separator that has moved up into
        // its place. The count check ends the loop early if the menu runs empty.
        for (int i = 0; i < 2 && GetMenuItemCount() > 0; ++i)
            Destroy(FindItemByPosition(0));
        titleItem = nullptr;
        return;
    }
    if (title.empty())
        return;
    AddingScope scope(adding);
    // The separator goes in first and the title is then inserted above it, which leaves the title
    // at 0, the separator at 1 and the first former item at 2.
    auto* const separator = new MenuItem(this, wxID_SEPARATOR, String(), String());
    if (GetMenuItemCount() > 0)
        Insert(0, separator);
    else
        Append(separator);
    titleItem = new MenuItem(this, wxID_ANY, title, title);
    Insert(0, titleItem);
}

void MenuPopup::onMenu(wxCommandEvent& event)
{
    // Recorded before any decision, so it also holds ids of events that are skipped below.
    lastSelectedId = event.GetId();
    // An accelerator's command the action handler leaves to the focused window.
    if (ActionHandler::instance().leavesKeyCommand(event.GetId())) {
        event.Skip();
        return;
    }
    // The cast gives null for a plain wxMenuItem as well as for an unknown id; both are skipped.
    auto* const item = dynamic_cast<MenuItem*>(FindItem(event.GetId()));
    if (item != nullptr && item->handler) {
        item->handler();
        return;
    }
    event.Skip();
}

void MenuBar::onMenu(wxCommandEvent& event)
{
    auto* const item = dynamic_cast<MenuItem*>(FindItem(event.GetId()));
    // Unlike in MenuPopup::onMenu, an item without a handler is not skipped, so no later handler
    // sees its event.
    if (item == nullptr || ActionHandler::instance().leavesKeyCommand(event.GetId())) {
        event.Skip();
        return;
    }
    if (item->handler)
        item->handler();
}

} // namespace kelm::gui::wx
