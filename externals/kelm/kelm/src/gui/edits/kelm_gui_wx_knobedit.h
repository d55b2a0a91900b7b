// A text field and a knob editing one real value together (with a spin button in the spin
// form). Committing text turns the knob, turning the knob rewrites the text, and both announce
// the value through valueChanged. A target (a real property's editor value) decides the
// range, precision and text; without one the knob's range applies and the text is the plain
// number.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/edits/kelm_gui_wx_knob.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/edits/kelm_gui_wx_realpropertyeditortarget.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/textentry.h>

#include <optional>

namespace kelm::gui::wx {

class SpinButton;

// The default number text: six significant digits, as a wide stream writes it.
String knobEditNumberText(double value);
// A committed text's number: empty text or garbage fail; "-inf" and "+inf" are numbers.
std::optional<double> knobEditParse(const String& text);

// The inner edit's native entry (null for anything but a single-line text control).
GtkEditable* nativeEditableOf(const wxTextCtrl* control);
GtkEntry* nativeEntryOf(const wxTextCtrl* control);

// A text field to its callers: the wxTextEntry operations act on the inner edit, and text set
// through them is programmatic text (the knob follows).
class AbstractKnobEdit : public Panel, public wxTextEntry, public Buddyable
{
public:
    ~AbstractKnobEdit() override;

    Signal<double> valueChanged;

    void setTarget(const RCPtr<EditValue>& target);
    const RCPtr<EditValue>& target() const noexcept { return m_target; }
    void setValidator(const RCPtr<Validator>& validator);
    // Programmatic text and value: shown, the knob follows; no valueChanged of their own.
    void setText(const String& text);
    void setValue(double value);
    double value() const;
    void setMinimum(double minimum) { m_knob->setMinimum(minimum); }
    void setSpan(double span) { m_knob->setSpan(span); }

    void SetFocus() override;
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetFont(const wxFont& font) override;

    double buddyValue() const override { return value(); }
    void setBuddyValue(double value) override;
    BuddyRange buddyRange() const override;

    TextEdit* edit() const noexcept { return m_edit; }
    Knob* knob() const noexcept { return m_knob; }
    SpinButton* spinButton() const noexcept { return m_spinButton; }

    void onKnobChanged(double value);
    void onEditCommitted(const String& text);
    void onSpin(int direction);

protected:
    AbstractKnobEdit(wxWindow* parent, long style);

    SpinButton* m_spinButton = nullptr;

    // wxTextEntry: the native entry, the text and setting it are the inner edit's.
    wxString DoGetValue() const override;
    void DoSetValue(const wxString& value, int flags) override;
    wxWindow* GetEditableWindow() override;

private:
    GtkEditable* GetEditable() const override;
    GtkEntry* GetEntry() const override;

    void moveKnobBlocked(double position);
    void onChildKey(wxKeyEvent& event);
    void onSize(wxSizeEvent& event);

    TextEdit* m_edit = nullptr;
    Knob* m_knob = nullptr;
    RCPtr<EditValue> m_target;
};

class KnobEdit : public AbstractKnobEdit
{
public:
    explicit KnobEdit(wxWindow* parent, wxWindowID id = wxID_ANY);
};

class SpinKnobEdit : public AbstractKnobEdit
{
public:
    explicit SpinKnobEdit(wxWindow* parent, wxWindowID id = wxID_ANY, long style = 0);
};

} // namespace kelm::gui::wx
