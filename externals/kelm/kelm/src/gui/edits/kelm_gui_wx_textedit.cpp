#include "gui/edits/kelm_gui_wx_textedit.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_destroylater.h"
#include "core/kelm_postsignal.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_multiproperty.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>

#include <cwctype>

namespace kelm::gui::wx {

// --- Commit bookkeeping. ---

bool TextCommitState::programmaticSet(const String& text, const String& shown)
{
    if (text == shown)
        return false;
    m_committed = text;
    m_target = text;
    m_programmatic = true;
    return true;
}

void TextCommitState::programmaticClear()
{
    m_target.clear();
    m_programmatic = true;
}

EditSteps TextCommitState::textEvent(const String& text)
{
    if (m_programmatic && text != m_target)
        return {};
    m_current = text;
    EditSteps steps{EditStep::TextChanged};
    const bool changed = text != m_committed;
    if (!m_programmatic) {
        m_dirty = true;
        steps.push_back(EditStep::TextEdited);
        return steps;
    }
    m_programmatic = false;
    if (changed) {
        // Code changed the value: that is the new committed text, or a later edit back to
        // the old text would not count as a change.
        m_committed = text;
        steps.push_back(EditStep::ValueChanged);
    }
    return steps;
}

EditSteps TextCommitState::enter(const String& text)
{
    m_dirty = false;
    const bool changed = text != m_committed;
    m_committed = text;
    EditSteps steps{EditStep::FocusParent, EditStep::EnterPressed, EditStep::EditingFinished};
    if (changed)
        steps.push_back(EditStep::ValueChanged);
    return steps;
}

EditSteps TextCommitState::commit(const String& text)
{
    const bool changed = text != m_committed;
    m_committed = text;
    m_current = text;
    if (!m_dirty)
        return {};
    m_dirty = false;
    if (!changed)
        return {};
    return {EditStep::EditingFinished, EditStep::ValueChanged};
}

EditSteps TextCommitState::escape()
{
    m_dirty = false;
    return {EditStep::FocusParent, EditStep::EscapePressed};
}

int previousWordStart(const String& text, int caret)
{
    int at = std::clamp(caret, 0, static_cast<int>(text.length()));
    while (at > 0 && std::iswspace(static_cast<wint_t>(text[at - 1])))
        --at;
    while (at > 0 && !std::iswspace(static_cast<wint_t>(text[at - 1])))
        --at;
    return at;
}

int wheelLines(int& remainder, int rotation, int delta)
{
    if (delta <= 0)
        return 0;
    remainder += rotation;
    const int lines = remainder / delta;
    if (lines != 0)
        remainder %= delta;
    return lines;
}

wxRect editTextRect(const wxRect& proposed, const EditMargins& margins, int charHeight, int alignment)
{
    const int width = proposed.width;
    const int height = proposed.height;
    const bool leftFits = margins.left <= width;
    const int left = leftFits ? proposed.x + margins.left : proposed.x + width;
    int usableWidth = leftFits ? width - margins.left : 0;
    usableWidth = margins.right <= usableWidth ? usableWidth - margins.right : 0;
    const bool topFits = margins.top <= height;
    const int top = topFits ? proposed.y + margins.top : proposed.y + height;
    int usableHeight = topFits ? height - margins.top : 0;
    usableHeight = margins.bottom <= usableHeight ? usableHeight - margins.bottom : 0;
    int offset = 0;
    if (alignment == wxALIGN_CENTRE_VERTICAL)
        offset = (usableHeight - charHeight) / 2;
    else if (alignment == wxALIGN_BOTTOM)
        offset = usableHeight - charHeight - 1;
    return {left, top + offset, usableWidth, usableHeight - offset};
}

// --- TextEdit. ---

TextEdit::TextEdit(wxWindow* parent, const String& text, long style) : m_state(text)
{
    Create(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, darkModeBorderStyle(style) | wxTE_PROCESS_ENTER,
           wxDefaultValidator, L"text");
    SetInsertionPointEnd();
    Bind(wxEVT_TEXT, &TextEdit::onText, this);
    Bind(wxEVT_TEXT_ENTER, &TextEdit::onTextEnter, this);
    Bind(wxEVT_KILL_FOCUS, &TextEdit::onKillFocus, this);
    Bind(wxEVT_SET_FOCUS, &TextEdit::onSetFocus, this);
    for (const wxEventType type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
          wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW,
          wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(wxEventTypeTag<wxMouseEvent>(type), &TextEdit::onMouse, this);
    Bind(wxEVT_KEY_DOWN, &TextEdit::onKeyDown, this);
    Bind(wxEVT_CLOSE_WINDOW, &TextEdit::onClose, this);
    m_deferredSelectionCheck.connect(this, &TextEdit::checkSelection);
    m_deferredScrollReset.connect(this, &TextEdit::resetScroll);
    postSignal(m_deferredScrollReset);
    // The dark look of the entry itself comes from GTK's dark theme; the colours follow it.
    if (isDarkTheme()) {
        SetBackgroundColour(systemColour(wxSYS_COLOUR_WINDOW));
        SetForegroundColour(systemColour(wxSYS_COLOUR_WINDOWTEXT));
    }
}

TextEdit::~TextEdit() = default;

bool TextEdit::run(const EditSteps& steps, const String& text)
{
    const GuardedPtr<GuardedObject> self(this);
    for (const EditStep step : steps) {
        if (self.get() == nullptr)
            return false;
        switch (step) {
        case EditStep::FocusParent: focusParent(); break;
        case EditStep::EnterPressed: enterPressed.emit(text); break;
        case EditStep::EditingFinished: editingFinished.emit(text); break;
        case EditStep::ValueChanged: valueChanged.emit(text); break;
        case EditStep::TextChanged: textChanged.emit(text); break;
        case EditStep::TextEdited: textEdited.emit(text); break;
        case EditStep::EscapePressed: escapePressed.emit(); break;
        }
    }
    return self.get() != nullptr;
}

bool TextEdit::setShownText(const String& text)
{
    const GuardedPtr<GuardedObject> self(this);
    wxTextCtrl::SetValue(text);
    if (self.get() == nullptr)
        return false;
    // GTK raises no event for an unchanged text and may raise more than one for a replace;
    // the change counts once, here, when no event carried the final text.
    if (m_state.programmatic())
        return run(m_state.textEvent(String(GetValue())), String(GetValue()));
    return true;
}

void TextEdit::SetValue(const wxString& value)
{
    // Through any base, to the set-value of the most derived edit (the double edit keeps its
    // number in step there).
    setValue(String(value));
}

void TextEdit::setValue(const String& value)
{
    const String shown(GetValue());
    String text(value);
    if (text == shown)
        return;
    if (m_validator) {
        int caret = 0;
        if (m_validator->validate(text, caret) != Acceptable) {
            m_validator->fixup(text);
            if (m_validator->validate(text, caret) != Acceptable)
                text = m_state.committed();
        }
    }
    if (!m_state.programmaticSet(text, shown))
        return;
    setShownText(text);
}

void TextEdit::wideValue(std::wstring& out) const
{
    out = GetValue().ToStdWstring();
}

String TextEdit::value() const
{
    return String(GetValue());
}

void TextEdit::clearValue()
{
    m_state.programmaticClear();
    if (setShownText(String()))
        SetHint(wxString());
}

void TextEdit::showMultipleValues()
{
    m_state.programmaticClear();
    if (setShownText(String()))
        SetHint(multipleValuesVariant());
}

void TextEdit::focusParent()
{
    if (wxWindow* const parent = GetParent()) {
        parent->SetFocus();
        return;
    }
    if (wxTheApp != nullptr) {
        if (wxWindow* const top = wxTheApp->GetTopWindow())
            top->SetFocus();
    }
}

void TextEdit::setValidator(const RCPtr<Validator>& validator)
{
    if (validator.get() != m_validator.get())
        m_validator = validator;
    validate(true);
}

bool TextEdit::validate(bool strict)
{
    if (!m_validator)
        return false;
    String text(GetValue());
    int caret = static_cast<int>(GetInsertionPoint());
    ValidationState state = m_validator->validate(text, caret);
    if (strict) {
        if (state != Acceptable) {
            m_validator->fixup(text);
            state = m_validator->validate(text, caret);
            if (state != Acceptable)
                text = m_state.committed();
        }
    } else if (state == Invalid) {
        text = m_state.current();
    }
    if (text == String(GetValue()))
        return false;
    // The repair is no change of value: the committed text stays what it was, and the text
    // event that follows reports the repaired text as the user's.
    ChangeValue(text);
    SetInsertionPoint(std::clamp<long>(caret, 0, GetLastPosition()));
    if (!strict) {
        // While GTK reports an insertion the caret is still where the user typed; GTK moves
        // it past the inserted text afterwards, so it is put back once that is done.
        CallAfter([this, caret] { SetInsertionPoint(std::clamp<long>(caret, 0, GetLastPosition())); });
    }
    if (strict) {
        m_state.setCurrent(text);
        textChanged.emit(text);
    }
    return true;
}

void TextEdit::commit()
{
    const GuardedPtr<GuardedObject> self(this);
    validate(true);
    if (self.get() == nullptr)
        return;
    const String text(GetValue());
    run(m_state.commit(text), text);
}

void TextEdit::onText(wxCommandEvent& /*event*/)
{
    // GTK's text view reports an insertion while its iterators still point into the buffer:
    // a multi-line edit is validated once the insertion is over.
    if (m_validator && !m_state.programmatic() && HasFlag(wxTE_MULTILINE)) {
        CallAfter(&TextEdit::handleText);
        return;
    }
    handleText();
}

void TextEdit::handleText()
{
    // A refused keystroke is undone: the text is what it was, nothing to report.
    if (!m_state.programmatic() && validate(false))
        return;
    const String text(GetValue());
    run(m_state.textEvent(text), text);
}

void TextEdit::onTextEnter(wxCommandEvent& /*event*/)
{
    onEnter();
}

void TextEdit::onEnter()
{
    const GuardedPtr<GuardedObject> self(this);
    validate(true);
    if (self.get() == nullptr)
        return;
    const String text(GetValue());
    run(m_state.enter(text), text);
}

void TextEdit::onKillFocus(wxFocusEvent& event)
{
    event.Skip();
    const GuardedPtr<GuardedObject> self(this);
    commit();
    if (self.get() != nullptr)
        focusLost.emit();
}

void TextEdit::onSetFocus(wxFocusEvent& event)
{
    event.Skip();
    focusGained.emit();
}

void TextEdit::onClose(wxCloseEvent& event)
{
    event.Skip();
    const GuardedPtr<GuardedObject> self(this);
    commit();
    if (self.get() != nullptr)
        GuardedDestroyLaterClosure<TextEdit>(this).destroyLaterGuarded();
}

bool TextEdit::Destroy()
{
    const GuardedPtr<GuardedObject> self(this);
    commit();
    if (self.get() == nullptr)
        return true;
    return wxTextCtrl::Destroy();
}

bool TextEdit::TransferDataFromWindow()
{
    commit();
    return wxTextCtrl::TransferDataFromWindow();
}

void TextEdit::onMouse(wxMouseEvent& event)
{
    if (event.GetEventType() == wxEVT_MOUSEWHEEL && HasFlag(wxTE_MULTILINE)) {
        const int lines = wheelLines(m_wheelRemainder, event.GetWheelRotation(), event.GetWheelDelta());
        if (lines != 0)
            ScrollLines(-lines);
        return;
    }
    event.Skip();
    checkSelectionLater();
}

void TextEdit::onKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        event.Skip();
        const GuardedPtr<GuardedObject> self(this);
        setValue(m_state.committed());
        if (self.get() != nullptr)
            run(m_state.escape(), String(GetValue()));
        return;
    }
    // Removing the word by code would go past a read-only entry's own refusal of edits.
    if (key == WXK_BACK && event.GetModifiers() == wxMOD_CONTROL && IsEditable()) {
        // Consumed: the word goes as a user edit, so its text event reports textEdited.
        const long caret = GetInsertionPoint();
        long from = 0;
        long to = 0;
        GetSelection(&from, &to);
        if (from != to) {
            Remove(from, to);
        } else {
            const int start = previousWordStart(String(GetValue()), static_cast<int>(caret));
            if (start < caret)
                Remove(start, caret);
        }
        return;
    }
    event.Skip();
    if (key != WXK_RETURN)
        checkSelectionLater();
}

void TextEdit::onEraseBackground(wxEraseEvent& /*event*/) {}

void TextEdit::checkSelectionLater()
{
    postSignal(m_deferredSelectionCheck);
}

void TextEdit::checkSelection()
{
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    if (from == to)
        from = to = -1;
    if (from != m_selectionFrom || to != m_selectionTo) {
        m_selectionFrom = static_cast<int>(from);
        m_selectionTo = static_cast<int>(to);
        selectionChanged.emit();
    }
    const long last = GetLastPosition();
    if (last != m_lastPosition) {
        const long old = m_lastPosition;
        m_lastPosition = last;
        lengthChanged.emit(static_cast<int>(old), static_cast<int>(last));
    }
}

void TextEdit::resetScroll()
{
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    const long caret = GetInsertionPoint();
    SetInsertionPoint(0);
    SetInsertionPoint(caret);
    if (from != to)
        SetSelection(from, to);
}

bool TextEdit::keepsKey(const wxKeyEvent& key) const
{
    static const KeyFilter kept{{'A', KeyControl}};
    return kept.keeps(key);
}

void TextEdit::showPassword(bool asPassword)
{
    static wchar_t mask = L'\u25CF';
    static bool ownMaskRead = false;
    if (!ownMaskRead && HasFlag(wxTE_PASSWORD)) {
        ownMaskRead = true;
        if (const wchar_t own = entryMask(this); own != 0)
            mask = own;
    }
    setEntryMask(this, asPassword ? mask : 0);
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(asPassword ? (style | wxTE_PASSWORD) : (style & ~long(wxTE_PASSWORD)));
    Refresh();
}

void TextEdit::replaceStyle(long mask, long bits)
{
    const long old = GetWindowStyleFlag();
    const long style = (old & ~mask) | bits;
    SetWindowStyleFlag(style);
    if ((old ^ style) & wxTE_READONLY)
        SetEditable((style & wxTE_READONLY) == 0);
    if ((old ^ style) & wxTE_PASSWORD)
        showPassword((style & wxTE_PASSWORD) != 0);
}

void TextEdit::setMargins(int left, int top, int right, int bottom)
{
    m_margins = {left, top, right, bottom};
    // GTK honours the left margin, and the top one of a multi-line view.
    if (HasFlag(wxTE_MULTILINE))
        SetMargins(std::max(left, 0), std::max(top, 0));
    else
        SetMargins(std::max(left, 0));
    recomputeTextRect();
    Refresh();
}

void TextEdit::setVerticalAlignment(int alignment)
{
    m_verticalAlignment = alignment;
    recomputeTextRect();
    Refresh();
}

void TextEdit::useBorderlessMargins()
{
    if ((GetWindowStyleFlag() & wxBORDER_MASK) == wxBORDER_NONE)
        setMargins(-3, 2, 0, 0);
    else
        setMargins(0, 0, 0, 0);
}

void TextEdit::recomputeTextRect()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    m_textRect = editTextRect(wxRect(GetClientSize()), m_margins, dc.GetCharHeight(), m_verticalAlignment);
}

// --- LabelSelectable. ---

LabelSelectable::LabelSelectable(wxWindow* parent, const String& text)
    : TextEdit(parent, text, wxBORDER_NONE | wxTE_READONLY)
{
    if (parent != nullptr)
        SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_CONTEXT_MENU, &LabelSelectable::onContextMenu, this);
}

void LabelSelectable::copySelection()
{
    const wxString selected = GetStringSelection();
    copyTextToClipboard(String(selected.empty() ? GetValue() : selected));
}

void LabelSelectable::copyAll()
{
    copyTextToClipboard(String(GetValue()));
}

void LabelSelectable::onContextMenu(wxContextMenuEvent& /*event*/)
{
    const GuardedPtr<LabelSelectable> self(this);
    MenuPopup menu;
    menu.append(wxID_COPY, translate(L"Copy\tCtrl-C"), translate(L"Copy selected text"), [self] {
        if (LabelSelectable* const label = self.get())
            label->copySelection();
    });
    menu.append(wxID_ANY, translate(L"Copy All"), translate(L"Copy all text"), [self] {
        if (LabelSelectable* const label = self.get())
            label->copyAll();
    });
    PopupMenu(&menu);
}

void copyTextToClipboard(const String& text)
{
    if (!wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

} // namespace kelm::gui::wx
