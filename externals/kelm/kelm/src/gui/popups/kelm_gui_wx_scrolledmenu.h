// A drop-down menu for lists too long for a native menu: a transient frame holding one
// owner-drawn, vertically scrolling panel whose rows show an optional bitmap in a left gutter
// and a text, and run an action when chosen. The menu never takes the activation or the
// focus: it reads the keyboard and the mouse through the transient frame's application hook,
// so the window that opened it keeps its focus.
#pragma once

#include "base/kelm_string.h"
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"

#include <wx/bitmap.h>

#include <functional>
#include <vector>

namespace kelm::gui::wx {

class ScrolledMenu;

struct ScrolledMenuItem
{
    String text;
    wxBitmap bitmap;                // may be invalid
    std::function<void()> action;   // may be empty
};

class ScrolledMenuPanel : public ScrolledWindow
{
public:
    static constexpr int ItemHeight = 24;          // at 96 dpi
    static constexpr int GutterWidth = 30;
    static constexpr int TextGap = 8;
    static constexpr int MinimumWidth = 268;
    static constexpr int WidthPadding = 42;

    explicit ScrolledMenuPanel(ScrolledMenu* menu);

    void addItem(ScrolledMenuItem item);
    const std::vector<ScrolledMenuItem>& items() const noexcept { return m_items; }
    int itemHeight() const noexcept { return m_itemHeight; }
    int currentItem() const noexcept { return m_currentItem; }
    int hoverItem() const noexcept { return m_hoverItem; }
    int highlightedItem() const noexcept { return m_highlightedItem; }
    int pressedItem() const noexcept { return m_pressedItem; }

    // Runs the item's action and then closes the menu, while the menu still exists; nothing
    // for an index out of range or an item without action.
    void activate(int index);
    int preferredWidth() const;
    void updateVirtualSize();
    int hitTest(const wxPoint& point) const;
    void setHover(int row);

    // The menu's hook hands these over; true when the event was used.
    bool handleMouse(wxMouseEvent& event);
    bool handleKeyDown(wxKeyEvent& event);

    void paint(wxDC& dc);

    void onPaint(wxPaintEvent& event);
    void onPanelSize(wxSizeEvent& event);

private:
    void moveTo(int row);
    void scrollIntoView(int row);
    int page() const;
    void prepareHighlight(int width);

    ScrolledMenu* m_menu;
    std::vector<ScrolledMenuItem> m_items;
    int m_itemHeight;
    int m_currentItem = -1;
    int m_hoverItem = -1;
    int m_highlightedItem = -1;
    int m_pressedItem = -1;
    wxBitmap m_highlight;
    bool m_highlightDark = false;
};

class ScrolledMenu : public TransientFrame
{
public:
    static constexpr long Style = wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT;

    explicit ScrolledMenu(wxWindow* parent);

    void addItem(const String& text, const wxBitmap& bitmap, std::function<void()> action);
    // Sizes the frame for at most maxRows rows and places it by the anchor (screen
    // coordinates); the caller shows it.
    void popup(const wxRect& anchor, int maxRows);
    ScrolledMenuPanel* panel() const noexcept { return m_panel; }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

protected:
    int onHookMouse(wxMouseEvent& event) override;
    int onHookKeyDown(wxKeyEvent& event) override;
    int onHookKeyUp(wxKeyEvent& event) override;

private:
    ScrolledMenuPanel* m_panel;
};

} // namespace kelm::gui::wx
