// The toolkit's editor for short program texts over wxWidgets' styled text control: one
// monospaced font for every style, light and dark palettes of seventeen colours for the
// user's lexer styles, a fold-symbol margin, soft tabs of four, the editing keys it keeps
// from the frame's accelerators, a completion list and call tips. It selects no lexer.
// GTK draws the editor's frame and scroll bars from its theme.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "gui/code/kelm_gui_codeeditorrules.h"
#include "gui/commands/kelm_gui_wx_keyfilter.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "model/kelm_model.h"

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/stc/stc.h>
#include <wx/weakref.h>

#include <memory>

class wxFocusEvent;
class wxKeyEvent;
class wxUpdateUIEvent;

namespace kelm::gui::wx {

class AutoCompleteHandler;
class Label;
class TransientWindow;

// The framed, wrapped text of a call tip; its colours follow the theme when it is made.
class CallTipPanel : public Panel
{
public:
    CallTipPanel(wxWindow* parent, const String& text);
    ~CallTipPanel() override;

    Panel* innerPanel() const noexcept { return m_innerPanel; }
    Label* label() const noexcept { return m_label; }

private:
    Panel* m_innerPanel = nullptr;
    Label* m_label = nullptr;
};

// The editor's font: 7 × 12 pixels (scaled) of the face "Consolas" when the system knows that
// face, else the 10-point teletype font of the system's monospaced face.
wxFont codeEditorFont(const wxWindow* window, bool consolasKnown);

class CodeEditor : public wxStyledTextCtrl, public GuardedObject, public KeptKeys
{
public:
    static constexpr const wchar_t* WindowName = L"stcwindow";
    static constexpr int FoldMargin = 2;
    static constexpr int FoldMarginWidth = 16;
    static constexpr int TabColumns = 4;
    static constexpr int DwellMilliseconds = 500;
    static constexpr int CallTipWrapWidth = 400;   // device-independent pixels

    explicit CodeEditor(wxWindow* parent);
    // Destroys a call-tip popup that still exists.
    ~CodeEditor() override;
    CodeEditor(const CodeEditor&) = delete;
    CodeEditor& operator=(const CodeEditor&) = delete;

    // Applies the current palette; users colour their lexer styles after it.
    void applyColours();
    const CodeEditorPalette& currentPalette() const noexcept { return m_currentPalette; }

    // Replaces the selection (or inserts at the caret) and puts the caret after the text.
    void insertAtCaret(const String& text);
    void setCaretPosition(int position);
    int caretPosition() const;

    // ---- completion
    // Begins (or restarts) a completion whose typed text starts at start; closes a call tip.
    void startCompletion(int start);
    // While the list is shown: closes it when the caret went before the start, else passes
    // the typed text on (the list stays where it was placed). Text changes call it after the
    // event that made them.
    void updateCompletion();
    // Emits completionClosed when the list was shown.
    void hideCompletion();
    // Chooses the highlighted item, if any, and hides the list.
    void acceptCompletion();
    // Puts text in place of the typed text; the caret ends after it.
    void insertCompletion(const String& text);
    wxRect completionAnchorRect(int position);
    int completionStart() const noexcept { return m_completionStart; }
    bool isCompletionShown() const;
    void setCompletionModel(Model* model);
    Model* completionModel() const { return m_completionModel.get(); }
    // The source index of the chosen item.
    Signal<const ModelIndex&>& completionChosen();
    AutoCompleteHandler& completion() const noexcept { return *m_completion; }

    // ---- call tips
    // Shows text below the line of position (atPosition) or of the caret, at position's x.
    // A tip already shown is hidden first; a hidden tip's window goes after the current event.
    void showCallTip(const String& text, int position, bool atPosition);
    void hideCallTip();
    bool isCallTipShown() const;
    // Keeps the tip below the caret's line, at its x and size.
    void repositionCallTip();
    TransientWindow* callTipWindow() const { return m_callTipWindow.get(); }
    CallTipPanel* callTipPanel() const { return m_callTipWindow ? m_callTipPanel : nullptr; }

    // KeptKeys: the editing combinations and the text-entry keys stay with the editor.
    bool keepsKey(const wxKeyEvent& key) const override { return m_keptKeys.keeps(key); }

    Signal<> textChanged;
    Signal<> focusLost;
    Signal<> completionClosed;
    // Focus left after the text had changed.
    Signal<> editingFinished;

    // ---- handlers (public for the tests that drive them)
    void onKeyDown(wxKeyEvent& event);
    void onMarginClick(wxStyledTextEvent& event);
    void onUpdateUi(wxUpdateUIEvent& event);
    void onChange(wxStyledTextEvent& event);
    void onModified(wxStyledTextEvent& event);
    void onKillFocus(wxFocusEvent& event);

private:
    // The bottom of line in client coordinates, where a call tip's top goes.
    int lineBottom(int line);
    // The completion's start, within the text as it is now.
    int startInText() const;
    String typedText();
    // The control reports a change while it makes it, before the caret moves past typed
    // text: the list learns the typed text after the current event.
    void updateCompletionLater();

    bool m_inModifiedHandler = false;
    KeyFilter m_keptKeys;
    wxWeakRef<TransientWindow> m_callTipWindow;
    CallTipPanel* m_callTipPanel = nullptr;   // owned by the popup
    CodeEditorPalette m_lightPalette;
    CodeEditorPalette m_darkPalette;
    CodeEditorPalette m_currentPalette;
    int m_lastCaretOnModify = -1;
    int m_lastCaretOnUpdateUi = -1;
    std::unique_ptr<AutoCompleteHandler> m_completion;
    GuardedPtr<Model> m_completionModel;
    int m_completionStart = 0;
    wxRect m_completionAnchor;
    bool m_changedSinceFocus = false;
    bool m_completionUpdatePosted = false;
};

} // namespace kelm::gui::wx
