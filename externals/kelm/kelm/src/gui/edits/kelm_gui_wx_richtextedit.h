// The multi-line styled text control, with the single-line edit's commit model reduced:
// typing marks it dirty and reports the text, and one commit (focus loss, close, data
// transfer, destruction) reports the edit once. Also the text link, which opens its URL
// unless a slot takes its clicks.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/commands/kelm_gui_wx_keyfilter.h"

#include <wx/hyperlink.h>
#include <wx/richtext/richtextctrl.h>

#include <functional>

namespace kelm::gui::wx {

class RichTextEdit : public wxRichTextCtrl, public GuardedObject, public KeptKeys
{
public:
    // Window name "text"; the border follows the dark theme.
    explicit RichTextEdit(wxWindow* parent, const String& text = String(), long style = wxRE_MULTILINE);
    ~RichTextEdit() override;

    String text() const { return GetValue(); }
    // Never marks the control dirty.
    void setValue(const String& text);
    void SetValue(const wxString& value) override { setValue(value); }
    // Empty, with the "{Multiple}" hint.
    void showMultipleValues();
    bool dirty() const noexcept { return m_dirty; }

    bool isEndVisible();
    void scrollToEnd();

    // Clearing drops the styles: the theme is applied again. A clear by code is no edit.
    void Clear() override;

    // The hint is drawn over the empty control, never put into its text.
    bool SetHint(const wxString& hint) override;
    wxString GetHint() const override { return m_hint; }

    void setAcceptsFocus(bool accepts) noexcept { m_acceptsFocus = accepts; }
    bool AcceptsFocus() const override { return m_acceptsFocus; }
    bool AcceptsFocusFromKeyboard() const override;

    bool Destroy() override;
    bool TransferDataFromWindow() override;

    // KeptKeys: the text-entry keys stay with the control rather than menu accelerators.
    bool keepsKey(const wxKeyEvent& key) const override;

    Signal<const String&> textEdited;
    Signal<const String&> editingFinished;
    Signal<> focusGained;
    Signal<> focusLost;

protected:
    void PaintAboveContent(wxDC& dc) override;
    void DoLayoutBuffer(wxRichTextBuffer& buffer, wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect,
                        const wxRect& parentRect, int flags) override;

private:
    void applyTheme();
    void commit();
    void onText(wxCommandEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onClose(wxCloseEvent& event);
    void onSystemColours(wxSysColourChangedEvent& event);

    bool m_acceptsFocus = true;
    bool m_programmaticChange = false;
    bool m_dirty = false;
    wxString m_hint;
};

class Hyperlink : public wxGenericHyperlinkCtrl, public GuardedObject
{
public:
    // Opens a URL; returns whether the opener started. The default goes through the desktop.
    using Opener = std::function<bool(const String& url)>;

    static constexpr long LinkStyle = wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxBORDER_NONE;

    Hyperlink(wxWindow* parent, const String& label);

    // With a slot connected the link only emits this; without one it opens its URL.
    Signal<> clicked;

    // Replaces the process-wide opener (tests see the URL without starting anything);
    // returns the previous one. An empty opener restores the desktop's.
    static Opener setOpener(Opener opener);

private:
    void applyColours();
    void onLink(wxHyperlinkEvent& event);
};

} // namespace kelm::gui::wx
