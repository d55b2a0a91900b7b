// The toolkit's text entry: typing is committed on Enter, focus loss, close or destruction;
// a validator refuses impossible keystrokes and repairs or reverts the text on commit;
// Escape reverts. Signals report every stage. Also the selectable read-only label.
//
// The bookkeeping of the three texts (shown, current, committed) and which signals a step
// fires lives in TextCommitState, so it can be checked without a window.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/commands/kelm_gui_wx_keyfilter.h"
#include "gui/edits/kelm_gui_wx_validator.h"

#include <wx/textctrl.h>

#include <string>
#include <vector>

class wxContextMenuEvent;

namespace kelm::gui::wx {

// What a step of the commit model asks the control to do, in order.
enum class EditStep : unsigned char
{
    FocusParent,
    EnterPressed,
    EditingFinished,
    ValueChanged,
    TextChanged,
    TextEdited,
    EscapePressed
};
using EditSteps = std::vector<EditStep>;

class TextCommitState
{
public:
    explicit TextCommitState(const String& text) : m_current(text), m_committed(text) {}

    // A programmatic set of text while shown is in the control: false when nothing is to
    // change; else the committed text becomes text and the control's next text event
    // carrying it is the programmatic one.
    bool programmaticSet(const String& text, const String& shown);
    // Emptying by code (clear, multiple values): the committed text stays until the event.
    void programmaticClear();
    // A text event carrying text. While a programmatic change is under way, events with
    // another text (the delete half of a replace) do nothing.
    EditSteps textEvent(const String& text);
    // Enter with text already strictly validated.
    EditSteps enter(const String& text);
    // A commit with text already strictly validated.
    EditSteps commit(const String& text);
    // Escape, after the committed text was put back.
    EditSteps escape();

    void forgetCommitted() { m_committed.clear(); }
    void setCurrent(const String& text) { m_current = text; }

    bool programmatic() const noexcept { return m_programmatic; }
    bool dirty() const noexcept { return m_dirty; }
    const String& current() const noexcept { return m_current; }
    const String& committed() const noexcept { return m_committed; }

private:
    String m_current;
    String m_committed;
    String m_target;
    bool m_programmatic = false;
    bool m_dirty = false;
};

struct EditMargins
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where Ctrl+Backspace starts deleting: back over white space, then over the word before it.
int previousWordStart(const String& text, int caret);

// Turns wheel rotation into whole lines, one per delta; remainder keeps the rest.
int wheelLines(int& remainder, int rotation, int delta);

class TextEdit : public wxTextCtrl, public GuardedObject, public KeptKeys
{
public:
    // Name "text"; wxTE_PROCESS_ENTER is always added; the border follows the dark theme.
    TextEdit(wxWindow* parent, const String& text, long style = 0);
    ~TextEdit() override;

    Signal<int, int> lengthChanged;      // (old, new)
    Signal<const String&> editingFinished;
    Signal<const String&> enterPressed;
    Signal<> selectionChanged;
    Signal<const String&> textChanged;
    Signal<const String&> valueChanged;
    Signal<const String&> textEdited;
    Signal<> escapePressed;
    Signal<> focusGained;
    Signal<> focusLost;

    bool acceptsFocus = true;

    // Programmatic set: textChanged only.
    virtual void setValue(const String& text);
    virtual void wideValue(std::wstring& out) const;
    virtual String value() const;
    virtual void clearValue();
    virtual void focusParent();
    // Empty text with the "{Multiple}" hint.
    virtual void showMultipleValues();

    void setValidator(const RCPtr<Validator>& validator);
    const RCPtr<Validator>& validator() const noexcept { return m_validator; }

    void showPassword(bool asPassword);
    // Style becomes (style & ~mask) | bits; read-only and password change through their own
    // calls, which GTK honours on a live entry.
    void replaceStyle(long mask, long bits);
    void forgetCommittedValue() { m_state.forgetCommitted(); }
    void checkSelectionLater();
    void commit();

    void setMargins(int left, int top, int right, int bottom);
    void setVerticalAlignment(int alignment);
    void useBorderlessMargins();
    const wxRect& textRect() const noexcept { return m_textRect; }
    int verticalAlignment() const noexcept { return m_verticalAlignment; }
    const EditMargins& margins() const noexcept { return m_margins; }

    bool themedFrame = false;

    bool dirty() const noexcept { return m_state.dirty(); }
    const String& currentText() const noexcept { return m_state.current(); }
    const String& committedText() const noexcept { return m_state.committed(); }
    int wheelRemainder() const noexcept { return m_wheelRemainder; }

    // wxTextCtrl.
    void SetValue(const wxString& text) override;
    bool Destroy() override;
    bool AcceptsFocus() const override { return acceptsFocus; }
    bool AcceptsFocusFromKeyboard() const override { return acceptsFocus && wxTextCtrl::AcceptsFocusFromKeyboard(); }
    bool TransferDataFromWindow() override;

    // KeptKeys: Ctrl+A and the text-entry keys stay with the edit.
    bool keepsKey(const wxKeyEvent& key) const override;

    // Handlers, public so tests and owners can drive them with made events.
    virtual void onClose(wxCloseEvent& event);
    virtual void onText(wxCommandEvent& event);
    virtual void onTextEnter(wxCommandEvent& event);
    virtual void onKillFocus(wxFocusEvent& event);
    virtual void onSetFocus(wxFocusEvent& event);
    virtual void onMouse(wxMouseEvent& event);
    virtual void onKeyDown(wxKeyEvent& event);
    virtual void onEraseBackground(wxEraseEvent& event);
    virtual void checkSelection();
    virtual void onEnter();

protected:
    // Runs the validator on the shown text; strict repairs or reverts it, lenient undoes an
    // Invalid text. True when the shown text was replaced.
    bool validate(bool strict);
    void resetScroll();
    // Emits the steps in order; stops once a slot destroyed the control. False then.
    bool run(const EditSteps& steps, const String& text);

private:
    // False when a slot of the change destroyed the edit.
    bool setShownText(const String& text);
    void handleText();
    void recomputeTextRect();

    TextCommitState m_state;
    RCPtr<Validator> m_validator;
    int m_selectionFrom = -1;
    int m_selectionTo = -1;
    long m_lastPosition = -1;
    int m_wheelRemainder = 0;
    int m_verticalAlignment = 0;
    wxRect m_textRect;
    EditMargins m_margins;
    Signal<> m_deferredSelectionCheck;
    Signal<> m_deferredScrollReset;
};

// A read-only, borderless text on the parent's background whose text can be copied.
class LabelSelectable : public TextEdit
{
public:
    LabelSelectable(wxWindow* parent, const String& text);

    // The context menu's two items.
    void copySelection();
    void copyAll();

protected:
    void onContextMenu(wxContextMenuEvent& event);
};

void copyTextToClipboard(const String& text);

// The text rectangle that margins and a vertical alignment carve out of a proposed client
// rectangle (window coordinates) for a font of charHeight. The height is that of the text
// area below the alignment offset.
wxRect editTextRect(const wxRect& proposed, const EditMargins& margins, int charHeight, int alignment);

// GTK's entry: the mask character (0 shows the text).
void setEntryMask(wxTextCtrl* control, wchar_t mask);
// The entry's own mask character, 0 when it has none.
wchar_t entryMask(const wxTextCtrl* control);

} // namespace kelm::gui::wx
