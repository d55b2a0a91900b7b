// StatusBar: the main window's status bar with four fixed children, one per field: the status
// text, a hidden progress gauge, the attached-display indicator and the setup-check summary.
// Field 0 takes the rest of the width; the other three are equally wide, sixteen eights
// of the bar's font and a margin.
#pragma once

#include "statusbar/mainframe_statusbarlayout.h"

#include "core/kelm_guardedobject.h"

#include <wx/statusbr.h>

#include <array>

class AttachedDisplayPanel;
class SetupCheckStatusPanel;
class wxGauge;
class wxEraseEvent;
class wxPaintEvent;
class wxSizeEvent;

namespace kelm::gui::wx {
class Label;
}

class StatusBar : public wxStatusBar, public kelm::GuardedObject
{
public:
    // A double click on the setup-check summary runs the parent frame's Setup Check command.
    explicit StatusBar(wxWindow* parent);
    ~StatusBar() override;

    // The label follows field 0's text.
    void DoUpdateStatusText(int field) override;
    // Places the children in their fields.
    void onSize(wxSizeEvent& event);
    // The whole area in the bar's current background colour, nothing else: the fields show
    // their children, and a colour change shows over the whole bar at the next paint.
    void onPaint(wxPaintEvent& event);
    // Nothing: the paint clears the area itself.
    void onEraseBackground(wxEraseEvent& event);
    // The status label's picture is drawn anew in the new colour too: it keeps the bar's
    // colour in a buffer of its own.
    bool SetBackgroundColour(const wxColour& colour) override;
    void placeChildren();

    // The width of the sample in the bar's font, measured on the screen.
    int sampleWidth() const;
    std::array<wxRect, statusbar::FieldCount> fieldRects() const;

    kelm::gui::wx::Label* label() const noexcept { return m_label; }
    wxGauge* gauge() const noexcept { return m_gauge; }
    AttachedDisplayPanel* attachedDisplay() const noexcept { return m_attached; }
    SetupCheckStatusPanel* setupCheckPanel() const noexcept { return m_setupCheck; }

protected:
    // Every field shows its child; the bar's own drawing of field 0's text would peek out
    // beside the label, which sits a few pixels to the right.
    void DrawFieldText(wxDC& dc, const wxRect& rect, int field, int textHeight) override;

private:
    void applyColours();

    kelm::gui::wx::Label* m_label = nullptr;
    wxGauge* m_gauge = nullptr;
    AttachedDisplayPanel* m_attached = nullptr;
    SetupCheckStatusPanel* m_setupCheck = nullptr;
};
