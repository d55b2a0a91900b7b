// The frame panel of a docked window: the window that holds its caption, active window and tab
// strip, painted in its background colour so that a 1-pixel frame shows around the content.
// With the border hidden the frame is clipped away by the window's shape.
#pragma once

#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"


class wxContextMenuEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxMoveEvent;
class wxPaintEvent;
class wxSizeEvent;
class wxEraseEvent;
class wxSizer;

namespace docking {

class DockedWindow;

class DockedWindowPanel : public kelm::gui::wx::Panel
{
public:
    DockedWindowPanel(wxWindow* parent, DockedWindow* owner);
    // Tells the owner, which forgets the panel.
    ~DockedWindowPanel() override;

    // The first item of the sizer gets border 0, the sizer lays out, and the background
    // becomes the button shadow colour.
    void refreshBackground();
    // Hidden: the window's shape is the client rectangle less 1 pixel on each side, kept on
    // every size change; shown: no shape. The background is refreshed either way.
    void setBorderShown(bool on);
    bool borderShown() const noexcept { return m_borderShown; }
    // The shape while the border is hidden, empty otherwise (for tests: the toolkit keeps no
    // readable copy of a window's shape).
    const wxRect& shapeRect() const noexcept { return m_shapeRect; }

    // The owner is going: the panel no longer refers to it.
    void clearOwner() noexcept { m_owner = nullptr; }
    DockedWindow* owner() const noexcept { return m_owner; }

    // The sizer that holds caption, window and tab strip.
    void setContentSizer(wxSizer* sizer) noexcept { m_contentSizer = sizer; }
    wxSizer* contentSizer() const noexcept { return m_contentSizer; }

    // The colour the whole client area is painted in (the panel's own background colour).
    void setBackground(const kelm::gui::wx::SmartColour& colour);

protected:
    void onPaint(wxPaintEvent& event) override;
    void onEraseBackground(wxEraseEvent& event) override;

private:
    void applyShape();
    void onSize(wxSizeEvent& event);
    void onMove(wxMoveEvent& event);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onContextMenu(wxContextMenuEvent& event);

    DockedWindow* m_owner;
    bool m_borderShown = true;
    bool m_forwarding = false;
    wxSizer* m_contentSizer = nullptr;
    wxRect m_shapeRect;
};

} // namespace docking
