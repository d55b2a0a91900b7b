// The title bar of a docked window and of the frame that follows the pointer while one is
// dragged: an optional icon, the title shortened to fit, and a row of image buttons at the
// right end. It paints in the focused or the unfocused colours by whether the focus is inside
// its parent, starts the owner's drag when pressed outside the buttons, and runs a button's
// action when the button is pressed and released over it.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "layout/docking_captionlayout.h"
#include "windows/docking_dockbutton.h"

#include <wx/bitmap.h>
#include <wx/window.h>

#include <vector>

class wxDC;
class wxMouseEvent;
class wxMouseCaptureLostEvent;
class wxPaintEvent;

namespace docking {

class DockedWindow;

class DockCaption : public wxWindow, public kelm::GuardedObject
{
public:
    // owner: the docked window served, or null for a drag frame's caption.
    DockCaption(wxWindow* parent, const kelm::String& title, DockedWindow* owner);
    ~DockCaption() override;

    DockButton* addButton(const kelm::gui::wx::Icon& image, DockButton::ClickFunction onClick,
                          const kelm::String& tooltip);
    DockButton* addToggleButton(const kelm::gui::wx::Icon& image, const kelm::gui::wx::Icon& toggledImage,
                                DockButton::ToggleFunction onToggle, const kelm::String& tooltip);
    // The active window's extra buttons, after the fixed ones.
    void setWindowButtons(const std::vector<kelm::RCPtr<DockButton>>& buttons);
    // Rebuilds the row of shown buttons and repaints.
    void updateButtons();

    void setTitle(const kelm::String& title);
    void setIcon(const kelm::gui::wx::Icon& icon);
    // Widens the minimum to the title's width + 4 when that is wider.
    void fitWidthToTitle();
    // The height follows the new font.
    bool SetFont(const wxFont& font) override;

    const kelm::String& title() const noexcept { return m_title; }
    const kelm::gui::wx::Icon& icon() const noexcept { return m_icon; }
    bool isActive() const noexcept { return m_active; }
    DockedWindow* owner() const noexcept { return m_owner; }
    const std::vector<DockButton*>& shownButtons() const noexcept { return m_shownButtons; }
    DockButton* currentButton() const noexcept { return m_current; }
    // The title as the last paint drew it, empty when no room was left (for tests).
    const kelm::String& drawnTitle() const noexcept { return m_drawnTitle; }
    // Stores each shown button's rect for the present client size, as a paint lays them out.
    void layoutButtons();
    // Where the title goes for the present client size, font, icon and shown buttons, and the
    // room it has (no text when it is not positive).
    CaptionTextPlace textPlace() const;
    // Draws the whole caption into dc as a paint does (buttons' rects and drawnTitle included).
    void paintTo(wxDC& dc);

    // The process-wide colours, bound to their theme colours with the first caption.
    static wxColour activeTextColour();
    static wxColour inactiveTextColour();
    // The fill colours: the start of the focused and the unfocused background gradients.
    static wxColour activeFillColour();
    static wxColour inactiveFillColour();

private:
    void rebuildShownButtons();
    void connectButton(DockButton* button);
    // current loses hovered (and pressed when asked) and becomes null; a capture held goes too.
    void dropCurrent(bool clearPressed);
    void recomputeHeight();
    wxSize buttonSize() const;
    // The x where the title's room ends: the leftmost shown button's, the client width without one.
    int buttonRowLeft(const std::vector<wxRect>& rects) const;
    void onFocusChanged(wxWindow* lost, wxWindow* gained);
    void updateActive(wxWindow* focused);
    DockButton* buttonAt(const wxPoint& point) const;
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void setTooltipText(const kelm::String& text);

    kelm::String m_title;
    bool m_active = false;
    kelm::gui::wx::Icon m_icon;
    DockedWindow* m_owner;
    std::vector<kelm::RCPtr<DockButton>> m_fixedButtons;
    std::vector<kelm::RCPtr<DockButton>> m_windowButtons;
    std::vector<DockButton*> m_shownButtons;
    DockButton* m_current = nullptr;
    kelm::String m_drawnTitle;
    kelm::String m_tooltip;
    wxBitmap m_buffer;   // the buffered paint's picture, kept from one paint to the next
};

} // namespace docking
