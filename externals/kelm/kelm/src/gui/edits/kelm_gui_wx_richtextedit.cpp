#include "gui/edits/kelm_gui_wx_richtextedit.h"

#include "core/kelm_destroylater.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_multiproperty.h"
#include "system/kelm_shell.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

namespace kelm::gui::wx {

namespace {

constexpr int WindowColour = 5;
constexpr int WindowTextColour = 8;

// Restores the flag on every way out.
class ProgrammaticChange
{
public:
    explicit ProgrammaticChange(bool& flag) : m_flag(flag), m_previous(flag) { flag = true; }
    ~ProgrammaticChange() { m_flag = m_previous; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

Hyperlink::Opener& currentOpener()
{
    static Hyperlink::Opener opener;
    return opener;
}

} // namespace

// ---- RichTextEdit

RichTextEdit::RichTextEdit(wxWindow* parent, const String& text, long style)
{
    Create(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, darkModeBorderStyle(style), wxDefaultValidator,
           L"text");
    Bind(wxEVT_TEXT, &RichTextEdit::onText, this);
    Bind(wxEVT_SET_FOCUS, &RichTextEdit::onSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &RichTextEdit::onKillFocus, this);
    Bind(wxEVT_CLOSE_WINDOW, &RichTextEdit::onClose, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &RichTextEdit::onSystemColours, this);
    applyTheme();
}

RichTextEdit::~RichTextEdit() = default;

void RichTextEdit::applyTheme()
{
    if (isDarkTheme())
    {
        Freeze();
        const wxColour window = systemColour(WindowColour);
        const wxColour text = systemColour(WindowTextColour);
        SetBackgroundColour(window);
        SetForegroundColour(text);
        wxRichTextAttr defaultStyle = GetDefaultStyleEx();
        defaultStyle.SetTextColour(text);
        SetDefaultStyle(defaultStyle);
        wxRichTextAttr basic = GetBasicStyle();
        basic.SetTextColour(text);
        basic.SetBackgroundColour(window);
        SetBasicStyle(basic);
        Thaw();
        Refresh();
    }
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    SetMinSize(wxSize(-1, 6 * dc.GetCharHeight()));
}

void RichTextEdit::setValue(const String& text)
{
    const ProgrammaticChange change(m_programmaticChange);
    wxRichTextCtrl::SetValue(text);
}

void RichTextEdit::showMultipleValues()
{
    {
        const ProgrammaticChange change(m_programmaticChange);
        wxRichTextCtrl::SetValue(wxString());
    }
    SetHint(multipleValuesVariant());
}

bool RichTextEdit::isEndVisible()
{
    return IsPositionVisible(GetLastPosition());
}

void RichTextEdit::scrollToEnd()
{
    ShowPosition(GetLastPosition());
}

void RichTextEdit::Clear()
{
    {
        const ProgrammaticChange change(m_programmaticChange);
        wxRichTextCtrl::Clear();
    }
    applyTheme();
}

bool RichTextEdit::SetHint(const wxString& hint)
{
    m_hint = hint;
    Refresh();
    return true;
}

// Text is measured for layout in a memory DC, which has the screen's resolution and metrics.
// A window's DC asks the X server where the window is (for its monitor's resolution) at every
// conversion of a paragraph's margins: round trips that made 2000 lines take 0.7 s to lay out.
void RichTextEdit::DoLayoutBuffer(wxRichTextBuffer& buffer, wxDC& dc, wxRichTextDrawingContext& context,
                                  const wxRect& rect, const wxRect& parentRect, int flags)
{
    wxBitmap target(1, 1);
    wxMemoryDC measure(target);
    measure.SetFont(dc.GetFont());
    double x = 1, y = 1;
    dc.GetUserScale(&x, &y);
    measure.SetUserScale(x, y);
    wxRichTextCtrl::DoLayoutBuffer(buffer, measure, context, rect, parentRect, flags);
}

void RichTextEdit::PaintAboveContent(wxDC& dc)
{
    if (m_hint.empty() || GetLastPosition() > 0)
        return;
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    // Where the first line's text starts.
    dc.DrawText(m_hint, wxPoint(GetBuffer().GetLeftMargin(), GetBuffer().GetTopMargin()));
}

bool RichTextEdit::AcceptsFocusFromKeyboard() const
{
    return m_acceptsFocus && wxRichTextCtrl::AcceptsFocusFromKeyboard();
}

void RichTextEdit::commit()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    editingFinished.emit(text());
}

bool RichTextEdit::Destroy()
{
    const GuardedPtr<GuardedObject> self(this);
    commit();
    if (self.get() == nullptr)
        return true;
    return wxRichTextCtrl::Destroy();
}

bool RichTextEdit::TransferDataFromWindow()
{
    const GuardedPtr<GuardedObject> self(this);
    commit();
    if (self.get() == nullptr)
        return true;
    return wxRichTextCtrl::TransferDataFromWindow();
}

bool RichTextEdit::keepsKey(const wxKeyEvent& key) const
{
    return isTextEntryKey(keyRecordOf(key));
}

void RichTextEdit::onText(wxCommandEvent& event)
{
    event.Skip();
    if (m_programmaticChange)
        return;
    m_dirty = true;
    textEdited.emit(text());
}

void RichTextEdit::onSetFocus(wxFocusEvent& event)
{
    event.Skip();
    focusGained.emit();
}

void RichTextEdit::onKillFocus(wxFocusEvent& event)
{
    event.Skip();
    const GuardedPtr<GuardedObject> self(this);
    commit();
    if (self.get() != nullptr)
        focusLost.emit();
}

void RichTextEdit::onClose(wxCloseEvent& event)
{
    event.Skip();
    const GuardedPtr<GuardedObject> self(this);
    commit();
    if (self.get() != nullptr)
        GuardedDestroyLaterClosure<RichTextEdit>(this).destroyLaterGuarded();
}

void RichTextEdit::onSystemColours(wxSysColourChangedEvent& event)
{
    event.Skip();
    wxRichTextAttr defaultStyle = GetDefaultStyleEx();
    defaultStyle.SetTextColour(systemColour(WindowTextColour));
    defaultStyle.SetBackgroundColour(systemColour(WindowColour));
    SetDefaultStyle(defaultStyle);
    Refresh();
}

// ---- Hyperlink

Hyperlink::Hyperlink(wxWindow* parent, const String& label)
    : wxGenericHyperlinkCtrl(parent, wxID_ANY, label, wxString(), wxDefaultPosition, wxDefaultSize, LinkStyle,
                             L"hyperlink")
{
    applyColours();
    Bind(wxEVT_HYPERLINK, &Hyperlink::onLink, this);
}

void Hyperlink::applyColours()
{
    const bool dark = isDarkTheme();
    const wxColour link = dark ? wxColour(122, 192, 255) : wxColour(0, 74, 255);
    const wxColour visited = dark ? wxColour(241, 241, 241) : wxColour(170, 0, 0);
    SetNormalColour(link);
    SetHoverColour(link);
    SetVisitedColour(visited);
}

Hyperlink::Opener Hyperlink::setOpener(Opener opener)
{
    Opener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

void Hyperlink::onLink(wxHyperlinkEvent& event)
{
    if (hasSlots(clicked))
    {
        clicked.emit();
        return;
    }
    // The desktop's opener (xdg-open, detached) rather than the toolkit's browser launcher.
    const String url = event.GetURL();
    const Opener& opener = currentOpener();
    if (opener ? opener(url) : OpenWithShell(url))
        SetVisited(true);
}

} // namespace kelm::gui::wx
