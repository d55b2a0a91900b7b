// The base of composite controls, panels and tabs: background and foreground colours that
// follow colour sources (button face and button text unless told otherwise), colour
// inheritance from the parent, a focus override, an optional paint handler that draws on a
// background already chosen, and an optional themed border that follows the focus.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/containr.h>
#include <wx/panel.h>

namespace kelm::gui::wx {

// Whether a focus change redraws the themed border: only with one, and only when the focus
// state it shows changes.
bool focusChangeRedraws(bool themedBorder, bool focusShown, bool hasFocus);

class Panel : public wxNavigationEnabled<wxPanel>, public GuardedObject, public IColourObserver
{
public:
    // Draws the panel's content; the device context's background brush is the panel's
    // background colour, and the area is not cleared first.
    using PaintFunction = void (*)(void* context, wxDC& dc);

    static constexpr long DefaultStyle = wxTAB_TRAVERSAL | wxNO_BORDER;

    // Each creates the window with any id, default position and size; the style passes
    // through darkModeThemedBorderStyle first.
    explicit Panel(wxWindow* parent, long style = DefaultStyle);       // name "panel"
    Panel(wxWindow* parent, const String& name, long style = DefaultStyle);
    // The id, position and size are accepted and ignored.
    Panel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style = DefaultStyle,
          const String& name = wxPanelNameStr);
    ~Panel() override;

    // The parent's background colour while inheriting, else the background's current value.
    virtual wxColour backgroundColour() const;
    // -1: the navigation container decides whether the panel takes the focus; 0: it always
    // takes it; anything else: never.
    virtual void setFocusOverride(int focusOverride) { m_focusOverride = focusOverride; }
    int focusOverride() const noexcept { return m_focusOverride; }

    // Follow colour (its source and value), apply it and redraw.
    void setBackgroundColour(const SmartColour& colour);
    void setForegroundColour(const SmartColour& colour);
    const SmartColour& background() const noexcept { return m_background; }
    const SmartColour& foreground() const noexcept { return m_foreground; }
    // A fixed colour; redraws even when the colour stays.
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;

    void setInheritColours(bool inherit) noexcept { m_inheritColours = inherit; }
    bool inheritsColours() const noexcept { return m_inheritColours; }
    bool ShouldInheritColours() const override { return m_inheritColours; }

    void setPaintHandler(void* context, PaintFunction function);

    // The themed border: redrawn whenever the focus state it shows changes. Its painting
    // belongs to the edit-frame painter, which hooks into the paint handler.
    void enableThemedBorder(bool enable) noexcept { m_themedBorder = enable; }
    bool hasThemedBorder() const noexcept { return m_themedBorder; }
    // HasFocus also counts the focus on any descendant.
    void setFocusWithin(bool within) noexcept { m_focusWithin = within; }
    bool focusWithin() const noexcept { return m_focusWithin; }
    // The focus state the border shows.
    bool focusShown() const noexcept { return m_focusShown; }

    bool HasFocus() const override;
    bool AcceptsFocus() const override;
    bool AcceptsFocusFromKeyboard() const override;

    // IColourObserver: a colour member changed.
    void colourChanged(IColourSource* source) override;

protected:
    // Connected to App::focusChanged; the two windows are not used.
    virtual void onFocusChanged(wxWindow* lost, wxWindow* gained);
    virtual void onEraseBackground(wxEraseEvent& event);
    virtual void onPaint(wxPaintEvent& event);
    // Redraws the window frame for the themed border.
    virtual void refreshFrame();

    void DoEnable(bool enable) override;

private:
    void initialise();
    void applyColours();

    void* m_paintContext = nullptr;
    PaintFunction m_paintFunction = nullptr;
    bool m_inheritColours = false;
    SmartColour m_background;
    SmartColour m_foreground;
    int m_focusOverride = -1;
    bool m_themedBorder = false;
    bool m_focusShown = false;
    bool m_focusWithin = false;
    SignalConnection m_focusConnection;
};

} // namespace kelm::gui::wx
