#include "gui/code/kelm_gui_wx_codeeditor.h"

#include "gui/app/kelm_gui_wx_editframe.h"

#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"
#include "model/kelm_modeleditorfactory.h"

#include <wx/fontenum.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdint>

namespace kelm::gui::wx {

namespace {

constexpr int FoldMarkerMask = static_cast<int>(0xFE000000U);
// A line below and a line above contracted folds.
constexpr int FoldFlags = wxSTC_FOLDFLAG_LINEAFTER_CONTRACTED | wxSTC_FOLDFLAG_LINEBEFORE_CONTRACTED;
constexpr int LastLexerStyle = 31;
constexpr int CallTipBorder = 10;   // device-independent pixels around the text
constexpr int CallTipFrame = 1;
const wchar_t* const PreferredFace = L"Consolas";

struct FoldMarker
{
    int number;
    int symbol;
    const wchar_t* foreground;
    const wchar_t* background;
};

constexpr FoldMarker FoldMarkers[] = {
    {wxSTC_MARKNUM_FOLDER, wxSTC_MARK_DOTDOTDOT, L"BLACK", L"BLACK"},
    {wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_ARROWDOWN, L"BLACK", L"BLACK"},
    {wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_EMPTY, L"BLACK", L"BLACK"},
    {wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_DOTDOTDOT, L"BLACK", L"WHITE"},
    {wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_ARROWDOWN, L"BLACK", L"WHITE"},
    {wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_EMPTY, L"BLACK", L"BLACK"},
    {wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_EMPTY, L"BLACK", L"BLACK"},
};

wxColour entry(const CodeEditorPalette& palette, std::size_t index)
{
    return rgbaToColour(palette[index].colour());
}

// The popup of a dismissed call tip goes after the current event: its dismissal may come from
// its own event handling.
void destroyDismissedTip(void* popup)
{
    destroyLater(static_cast<wxWindow*>(popup));
}

} // namespace

// --- CallTipPanel ---

CallTipPanel::CallTipPanel(wxWindow* parent, const String& text) : Panel(parent, 0L)
{
    const CallTipColours colours = callTipColours(isDarkTheme());
    setBackgroundColour(SmartColour(colours.frame));
    m_innerPanel = new Panel(this, 0L);
    m_innerPanel->setBackgroundColour(SmartColour(colours.tip));
    m_label = new Label(m_innerPanel, text, 0);
    m_label->SetBackgroundColour(colours.tip);
    m_label->SetForegroundColour(colours.text);
    m_label->Wrap(dpiScale(this, CodeEditor::CallTipWrapWidth));

    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(m_label, 1, wxEXPAND | wxALL, dpiScale(this, CallTipBorder));
    m_innerPanel->SetSizer(inner);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_innerPanel, 1, wxEXPAND | wxALL, dpiScale(this, CallTipFrame));
    SetSizerAndFit(outer);
}

CallTipPanel::~CallTipPanel() = default;

// --- CodeEditor ---

wxFont codeEditorFont(const wxWindow* window, bool consolasKnown)
{
    if (consolasKnown) {
        const wxFont font(dpiScaleSize(window, wxSize(7, 12)), wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                          wxFONTWEIGHT_NORMAL, false, PreferredFace, wxFONTENCODING_DEFAULT);
        if (font.IsOk())
            return font;
    }
    return wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxString(),
                  wxFONTENCODING_DEFAULT);
}

CodeEditor::CodeEditor(wxWindow* parent)
    : wxStyledTextCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       darkModeThemedBorderStyle(wxBORDER_THEME) | wxWANTS_CHARS, WindowName),
      m_keptKeys(codeEditorKeyFilter())
{
    fillCodeEditorPalette(m_lightPalette, lightCodeEditorPaletteTexts());
    fillCodeEditorPalette(m_darkPalette, darkCodeEditorPaletteTexts());
    followCodeEditorPalette(m_currentPalette, isDarkTheme() ? m_darkPalette : m_lightPalette);
    themeNativeBorder(this);

    Bind(wxEVT_KEY_DOWN, &CodeEditor::onKeyDown, this);
    Bind(wxEVT_STC_MARGINCLICK, &CodeEditor::onMarginClick, this);
    Bind(wxEVT_UPDATE_UI, &CodeEditor::onUpdateUi, this);
    Bind(wxEVT_STC_CHANGE, &CodeEditor::onChange, this);
    Bind(wxEVT_STC_MODIFIED, &CodeEditor::onModified, this);
    Bind(wxEVT_KILL_FOCUS, &CodeEditor::onKillFocus, this);

    m_completion = std::make_unique<AutoCompleteHandler>(this, this);
    m_completion->setFilterMode(AutoCompleteHandler::FilterShowAll);

    SetUseHorizontalScrollBar(true);
    SetWrapMode(wxSTC_WRAP_NONE);
    StyleClearAll();

    const wxFont font = codeEditorFont(this, wxFontEnumerator::IsValidFacename(PreferredFace));
    for (int style = 0; style <= LastLexerStyle; ++style)
        StyleSetFont(style, font);
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetFont(wxSTC_STYLE_CALLTIP, font);

    applyColours();

    SetMarginType(FoldMargin, wxSTC_MARGIN_SYMBOL);
    SetMarginMask(FoldMargin, FoldMarkerMask);
    SetMarginWidth(FoldMargin, FoldMarginWidth);
    SetMarginSensitive(FoldMargin, true);

    SetProperty(L"fold", L"0");
    SetFoldFlags(FoldFlags);

    SetTabWidth(TabColumns);
    SetUseTabs(false);
    SetTabIndents(true);
    SetBackSpaceUnIndents(true);
    SetIndent(TabColumns);

    SetMarginLeft(0);
    SetMarginRight(0);
    SetMarginWidth(0, 0);
    SetMarginWidth(1, 0);

    for (const FoldMarker& marker : FoldMarkers)
        MarkerDefine(marker.number, marker.symbol, wxColour(marker.foreground), wxColour(marker.background));

    SetMouseDwellTime(DwellMilliseconds);

    // Only changes of the text are reported: by default the control also reports the
    // announcement before each change and changes of fold levels and markers (which a lexer
    // makes while styling), and each would count as a change of the text.
    SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
}

CodeEditor::~CodeEditor()
{
    m_completion.reset();
    if (TransientWindow* popup = m_callTipWindow.get()) {
        m_callTipWindow = nullptr;
        popup->Destroy();
    }
}

void CodeEditor::applyColours()
{
    namespace E = codeeditorpalette;
    const wxColour background = entry(m_currentPalette, E::Background);
    const wxColour text = entry(m_currentPalette, E::Text);
    const wxColour margin = entry(m_currentPalette, E::FoldMargin);
    const wxColour guide = entry(m_currentPalette, E::Guide);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, background);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, text);
    StyleSetBackground(wxSTC_STYLE_LINENUMBER, background);
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, text);
    SetCaretForeground(text);
    SetFoldMarginColour(true, margin);
    SetFoldMarginHiColour(true, margin);
    SetBackgroundColour(background);
    StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, guide);
    StyleSetForeground(wxSTC_STYLE_FOLDDISPLAYTEXT, guide);
    for (int style = 0; style <= LastLexerStyle; ++style) {
        StyleSetForeground(style, text);
        StyleSetBackground(style, background);
    }
    IndicatorSetForeground(0, entry(m_currentPalette, E::Error));
}

void CodeEditor::insertAtCaret(const String& text)
{
    ReplaceSelection(text);
    setCaretPosition(GetCurrentPos());
}

void CodeEditor::setCaretPosition(int position)
{
    // Caret and anchor at once: moving the caret alone would select up to the old anchor for
    // a moment, and GTK's primary selection would take that text.
    SetEmptySelection(position);
}

int CodeEditor::caretPosition() const
{
    return GetCurrentPos();
}

// --- completion ---

int CodeEditor::startInText() const
{
    // The text may have changed since the completion began, and a caller's start may lie
    // outside it.
    return std::clamp(m_completionStart, 0, GetLength());
}

String CodeEditor::typedText()
{
    const int caret = GetCurrentPos();
    const int start = startInText();
    return caret > start ? String(GetTextRange(start, caret)) : String();
}

wxRect CodeEditor::completionAnchorRect(int position)
{
    const wxPoint screen = ClientToScreen(PointFromPosition(position));
    return wx::completionAnchorRect(screen, TextHeight(LineFromPosition(GetCurrentPos())));
}

void CodeEditor::startCompletion(int start)
{
    m_completionStart = start;
    m_completionAnchor = completionAnchorRect(GetCurrentPos());
    const String text = typedText();
    if (m_completion->popup() != nullptr) {
        if (ModelGrid* grid = m_completion->listGrid()) {
            grid->closeEditor(CloseEditorAction::Cancel);
            grid->clearSelection();
        }
    }
    const GuardedPtr<CodeEditor> self(this);
    m_completion->update(text, m_completionAnchor, reinterpret_cast<std::intptr_t>(this));
    if (self)
        hideCallTip();
}

void CodeEditor::updateCompletion()
{
    if (!isCompletionShown())
        return;
    if (GetCurrentPos() < m_completionStart) {
        hideCompletion();
        return;
    }
    m_completion->update(typedText(), m_completionAnchor, reinterpret_cast<std::intptr_t>(this));
}

void CodeEditor::hideCompletion()
{
    if (!isCompletionShown())
        return;
    m_completion->hidePopup();
    completionClosed.emit();
}

void CodeEditor::acceptCompletion()
{
    const GuardedPtr<CodeEditor> self(this);
    if (isCompletionShown()) {
        const ModelIndex index = m_completion->currentIndex();
        if (index.isValid())
            m_completion->accepted.emit(index);
    }
    if (self)
        hideCompletion();
}

void CodeEditor::insertCompletion(const String& text)
{
    const auto utf8 = text.utf8_str();
    const CompletionInsertion where =
        completionInsertion(startInText(), GetCurrentPos(), static_cast<int>(utf8.length()));
    SetTargetRange(where.from, where.to);
    const GuardedPtr<CodeEditor> self(this);
    ReplaceTarget(text);
    if (self)
        setCaretPosition(where.caret);
}

bool CodeEditor::isCompletionShown() const
{
    return m_completion->isPopupShown();
}

void CodeEditor::setCompletionModel(Model* model)
{
    m_completion->setModel(model);
    m_completionModel = model;
}

Signal<const ModelIndex&>& CodeEditor::completionChosen()
{
    return m_completion->accepted;
}

// --- call tips ---

int CodeEditor::lineBottom(int line)
{
    return PointFromPosition(GetLineEndPosition(line)).y + TextHeight(line);
}

void CodeEditor::showCallTip(const String& text, int position, bool atPosition)
{
    hideCallTip();
    auto* popup = new TransientWindow(this, wxBORDER_NONE);
    popup->setOnDismiss(popup, &destroyDismissedTip);
    m_callTipWindow = popup;
    m_callTipPanel = new CallTipPanel(popup, text);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_callTipPanel, 1, wxEXPAND);
    popup->SetSizerAndFit(sizer);

    const int x = PointFromPosition(position).x;
    const int line = LineFromPosition(atPosition ? position : GetCurrentPos());
    popup->Move(ClientToScreen(wxPoint(x, lineBottom(line))));
    popup->popup();
}

void CodeEditor::hideCallTip()
{
    TransientWindow* popup = m_callTipWindow.get();
    if (popup == nullptr)
        return;
    m_callTipWindow = nullptr;
    m_callTipPanel = nullptr;
    popup->dismiss();
}

bool CodeEditor::isCallTipShown() const
{
    const TransientWindow* popup = m_callTipWindow.get();
    return popup != nullptr && popup->IsShown();
}

void CodeEditor::repositionCallTip()
{
    if (!isCallTipShown())
        return;
    TransientWindow* popup = m_callTipWindow.get();
    const int y = ClientToScreen(wxPoint(0, lineBottom(LineFromPosition(GetCurrentPos())))).y;
    popup->Move(popup->GetScreenPosition().x, y);
}

// --- handlers ---

void CodeEditor::onKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        const GuardedPtr<CodeEditor> self(this);
        hideCompletion();
        if (self)
            hideCallTip();
        return;
    }
    if (isCompletionShown()) {
        m_completion->onKeyDown(event);
        return;
    }
    if (isCallTipShown() && key == WXK_CANCEL) {
        hideCallTip();
        return;
    }
    event.Skip();
}

void CodeEditor::onMarginClick(wxStyledTextEvent& event)
{
    if (event.GetMargin() != FoldMargin)
        return;
    const int line = LineFromPosition(event.GetPosition());
    if ((GetFoldLevel(line) & wxSTC_FOLDLEVELHEADERFLAG) != 0)
        ToggleFold(line);
}

void CodeEditor::onUpdateUi(wxUpdateUIEvent& event)
{
    event.Skip();
    const int caret = GetCurrentPos();
    if (caret == m_lastCaretOnUpdateUi)
        return;
    m_lastCaretOnUpdateUi = caret;
    repositionCallTip();
}

void CodeEditor::onChange(wxStyledTextEvent& event)
{
    event.Skip();
    const GuardedPtr<CodeEditor> self(this);
    textChanged.emit();
    if (!self)
        return;
    updateCompletionLater();
    m_changedSinceFocus = true;
}

void CodeEditor::onModified(wxStyledTextEvent& event)
{
    event.Skip();
    if (m_inModifiedHandler)
        return;
    m_inModifiedHandler = true;
    const int caret = GetCurrentPos();
    if (caret != m_lastCaretOnModify) {
        m_lastCaretOnModify = caret;
        updateCompletionLater();
    }
    m_inModifiedHandler = false;
}

void CodeEditor::updateCompletionLater()
{
    if (m_completionUpdatePosted || !isCompletionShown())
        return;
    m_completionUpdatePosted = true;
    // Pending calls of a destroyed window are dropped with it.
    CallAfter([this] {
        m_completionUpdatePosted = false;
        updateCompletion();
    });
}

void CodeEditor::onKillFocus(wxFocusEvent& event)
{
    const GuardedPtr<CodeEditor> self(this);
    focusLost.emit();
    event.Skip();
    if (!self || !m_changedSinceFocus)
        return;
    m_changedSinceFocus = false;
    editingFinished.emit();
}

} // namespace kelm::gui::wx
