// The designer's tool-tip window: a borderless frame with an HTML view that sizes itself to
// its text, goes beside the control it describes inside the work area, lets the pointer
// through and never takes the focus. The tool-tip service decides when it shows.
#pragma once

#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"

namespace kelm::gui::wx {

class HtmlView;

// The page around one tip's body, in the system colours read when the page is made.
class TipPage
{
public:
    TipPage();

    SmartColour background;
    SmartColour textColour;
    SmartColour linkColour;
    String body;

    String html(const String& body) const;
    String html() const { return html(body); }
};

class ToolTip : public TransientFrame
{
public:
    static constexpr long FrameStyle = wxBORDER_SIMPLE | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT;
    // Of 255; the tip shows a little of what lies under it.
    static constexpr unsigned char Alpha = 238;

    explicit ToolTip(wxWindow* parent);
    ~ToolTip() override;

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusRecursively() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    HtmlView* htmlView() const noexcept { return m_htmlView; }
    const String& text() const noexcept { return m_text; }

    // A text beginning with the HTML marker is HTML; any other is shown as plain text.
    void setText(const String& text);
    void setHtmlText(const String& html);
    // Takes the parent's current tip text when it changed; true then.
    bool refreshText();
    // Moves the tip to window (as its parent) with window's text, places it and shows it
    // without activating it.
    void showFor(wxWindow* window, const wxPoint& mouse);
    void place(wxWindow* window, const wxPoint& mouse);
    // Of the first width the text fits in at most 400 scaled pixels high; kept until the
    // text changes.
    wxSize bestSize();
    wxSize layoutFor(int width);

private:
    void moveTo(wxWindow* window);

    HtmlView* m_htmlView = nullptr;
    String m_text;
    wxSize m_bestSize{0, 0};
};

} // namespace kelm::gui::wx
