/*
 * Keeps a text field, a knob and an optional target on the same value. Knob turns arrive in
 * onKnobChanged, committed text in onEditCommitted, spin steps in onSpin, and programmatic changes
 * in setText and setValue. With a target, each path writes to it first and then reads its text and
 * position back, so field and knob show what the target accepted. Without one the knob holds the
 * value and does the clamping. Signal slots may destroy the edit, which is why several methods
 * hold a GuardedPtr to it.
 */
#include "gui/edits/kelm_gui_wx_knobedit.h"

#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "text/kelm_stringconvert.h"

#include <wx/sizer.h>

#include <locale>
#include <sstream>

namespace kelm::gui::wx {

String knobEditNumberText(double value)
{
    std::wostringstream stream;
    // The classic locale fixes the decimal point to '.' whatever the global locale is. The
    // stream's default precision turns 0.1234567 into "0.123457".
    stream.imbue(std::locale::classic());
    stream << value;
    return String(stream.str());
}

std::optional<double> knobEditParse(const String& text)
{
    bool ok = false;
    const double number = StringToDouble(text, &ok);
    // A NaN is refused although it may parse: it equals nothing, itself included, so the change
    // checks in this class would not work with it.
    if (!ok || text.empty() || std::isnan(number))
        return std::nullopt;
    return number;
}

AbstractKnobEdit::AbstractKnobEdit(wxWindow* parent, long style)
    : Panel(parent, L"kelmpanel", style & ~wxBORDER_MASK)
{
    // The border bits of style go to the text field and the rest to the panel, so the frame is
    // drawn around the text and not around the knob.
    m_edit = new TextEdit(this, String(), (style & wxBORDER_MASK) | wxWANTS_CHARS);
    m_edit->SetName("AbstractKnobEdit::edit_");
    m_knob = new Knob(this);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_edit, 1, wxEXPAND);
    // The ratio keeps the knob square when the sizer lays it out.
    sizer->Add(m_knob, 0, wxEXPAND)->SetRatio(1.0f);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
    m_edit->editingFinished.connect(this, [this](const String& text) { onEditCommitted(text); });
    m_knob->valueChanged.connect(this, [this](double value) { onKnobChanged(value); });
    for (wxWindow* child : {static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_knob)}) {
        child->Bind(wxEVT_KEY_DOWN, &AbstractKnobEdit::onChildKey, this);
        child->Bind(wxEVT_KEY_UP, &AbstractKnobEdit::onChildKey, this);
    }
    Bind(wxEVT_SIZE, &AbstractKnobEdit::onSize, this);
    SetInitialSize(m_edit->GetBestSize());
    Layout();
}

AbstractKnobEdit::~AbstractKnobEdit() = default;

void AbstractKnobEdit::onChildKey(wxKeyEvent& event)
{
    // The panel sees its children's keys first; what it leaves goes on to the child.
    wxKeyEvent copy(event);
    copy.SetEventObject(this);
    if (!GetEventHandler()->ProcessEvent(copy))
        event.Skip();
}

void AbstractKnobEdit::onSize(wxSizeEvent& event)
{
    const int h = event.GetSize().y;
    if (h > 0) {
        // The knob's width follows the panel's height, so the cached best size no longer holds.
        // The event is skipped below so that the normal layout still runs.
        m_knob->SetMinSize(wxSize(h, h));
        m_knob->SetSize(wxSize(h, h));
        InvalidateBestSize();
    }
    event.Skip();
}

wxString AbstractKnobEdit::DoGetValue() const { return m_edit->GetValue(); }

void AbstractKnobEdit::DoSetValue(const wxString& value, int flags)
{
    const GuardedPtr<AbstractKnobEdit> self(this);
    setText(String(value));
    if (self && (flags & SetValue_SendEvent) != 0)
        SendTextUpdatedEventIfAllowed();
}

wxWindow* AbstractKnobEdit::GetEditableWindow() { return m_edit; }

GtkEditable* AbstractKnobEdit::GetEditable() const { return nativeEditableOf(m_edit); }

GtkEntry* AbstractKnobEdit::GetEntry() const { return nativeEntryOf(m_edit); }

void AbstractKnobEdit::SetFocus() { m_edit->SetFocus(); }

bool AbstractKnobEdit::SetBackgroundColour(const wxColour& colour)
{
    const bool changed = Panel::SetBackgroundColour(colour);
    if (m_knob != nullptr) {
        m_knob->SetBackgroundColour(colour);
        // The knob draws into a cached bitmap, which still has the old background.
        m_knob->canvas().invalidateAll();
    }
    return changed;
}

bool AbstractKnobEdit::SetFont(const wxFont& font)
{
    const bool changed = Panel::SetFont(font);
    if (m_edit != nullptr)
        m_edit->SetFont(font);
    return changed;
}

void AbstractKnobEdit::setTarget(const RCPtr<EditValue>& target)
{
    m_target = target;
    // A new target brings its own text into the field and the knob. A null target leaves both as
    // they are, and the knob then supplies the value.
    if (m_target)
        setText(m_target->text());
}

void AbstractKnobEdit::setValidator(const RCPtr<Validator>& validator)
{
    m_edit->setValidator(validator);
    // Sends the field's text through setText again, so that target and knob follow it under the
    // new validator.
    setText(m_edit->value());
}

double AbstractKnobEdit::value() const { return m_target ? m_target->value() : m_knob->value(); }

void AbstractKnobEdit::moveKnobBlocked(double position)
{
    // Unblocked, the knob's valueChanged would come back through onKnobChanged, which writes the
    // target and the text again and announces a value the user did not turn to.
    m_knob->blockSignals(true);
    m_knob->setPosition(position);
    m_knob->blockSignals(false);
}

void AbstractKnobEdit::onKnobChanged(double value)
{
    const GuardedPtr<AbstractKnobEdit> self(this);
    if (m_target) {
        m_target->setPosition(m_knob->position());
        // The text is read back from the target, which decides precision and format, rather than
        // made from the knob's value.
        m_edit->setValue(m_target->text());
    } else {
        m_edit->setValue(knobEditNumberText(value));
    }
    if (self)
        valueChanged.emit(this->value());
}

void AbstractKnobEdit::onEditCommitted(const String& text)
{
    const GuardedPtr<AbstractKnobEdit> self(this);
    // Taken before anything changes, so that a target which ends at its old value after the commit
    // causes no valueChanged here.
    const double old = value();
    if (m_target) {
        m_target->setText(text);
        m_edit->setValue(m_target->text());
        moveKnobBlocked(m_target->position());
    } else if (const std::optional<double> number = knobEditParse(m_edit->value())) {
        // With minimum 10 and span 40, a committed 30 gives position 0.5, and 70 gives 1.5, which
        // the knob clamps to 1. Text that does not parse leaves the knob where it is.
        m_knob->setPosition((*number - m_knob->minimum()) / m_knob->span());
    }
    if (!self)
        return;
    const double now = value();
    if (now != old)
        valueChanged.emit(now);
}

void AbstractKnobEdit::setText(const String& text)
{
    m_edit->setValue(text);
    if (m_target) {
        // When the text is the target's own, as from setTarget, it is not parsed back, so digits
        // that the text does not show are not lost from the value.
        if (m_target->text() != text) {
            m_target->setText(m_edit->value());
            m_edit->setValue(m_target->text());
        }
        moveKnobBlocked(m_target->position());
    } else if (const std::optional<double> number = knobEditParse(text)) {
        m_knob->setPosition((*number - m_knob->minimum()) / m_knob->span());
    }
}

void AbstractKnobEdit::setValue(double x)
{
    if (m_target) {
        if (m_target->value() != x)
            m_target->setValue(x);
        // Text and position are read after the target took x, so a value it adjusted shows in its
        // adjusted form. Each part is written only when it differs.
        const String text = m_target->text();
        const double position = m_target->position();
        if (m_edit->value() != text)
            m_edit->setValue(text);
        if (m_knob->position() != position)
            moveKnobBlocked(position);
        return;
    }
    if (m_knob->value() != x)
        m_knob->setPosition((x - m_knob->minimum()) / m_knob->span());
    // The knob clamps: the edit shows what it holds.
    const String text = knobEditNumberText(m_knob->value());
    if (m_edit->value() != text)
        m_edit->setValue(text);
}

void AbstractKnobEdit::setBuddyValue(double x)
{
    const GuardedPtr<AbstractKnobEdit> self(this);
    setValue(x);
    if (!self)
        return;
    // Paints the new state before the listeners run.
    Update();
    valueChanged.emit(value());
}

BuddyRange AbstractKnobEdit::buddyRange() const
{
    if (m_target)
        return m_target->range();
    return {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(), 0.1};
}

void AbstractKnobEdit::onSpin(int direction)
{
    const GuardedPtr<AbstractKnobEdit> self(this);
    if (m_target) {
        m_target->stepBy(direction);
        // The target already holds this value, so setValue only brings the text and the knob up to
        // it.
        setValue(m_target->value());
    } else {
        // One step is the knob's step fraction of its span: at 1/256, a span of 256 moves by 1.
        // setValue then rewrites the text from the clamped result.
        m_knob->step(direction);
        if (self)
            setValue(m_knob->value());
    }
    if (self)
        valueChanged.emit(value());
}

KnobEdit::KnobEdit(wxWindow* parent, wxWindowID) : AbstractKnobEdit(parent, wxBORDER_NONE) {}

SpinKnobEdit::SpinKnobEdit(wxWindow* parent, wxWindowID, long style) : AbstractKnobEdit(parent, style)
{
    m_spinButton = new SpinButton(this, wxTAB_TRAVERSAL);
    GetSizer()->Add(m_spinButton, 0, wxEXPAND);
    // The spin button takes the field's height and keeps its own width. It joins the sizer after
    // the base constructor has set the size hints, so these are worked out again below.
    m_spinButton->SetMinSize(wxSize(-1, edit()->GetSize().y));
    InvalidateBestSize();
    GetSizer()->SetSizeHints(this);
    m_spinButton->spun.connect(this, [this](int direction) { onSpin(direction); });
}

} // namespace kelm::gui::wx
