#include "gui/edits/kelm_gui_wx_spinbox.h"

#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_validator.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"

#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <cmath>

namespace kelm::gui::wx {

int spinClamp(int value, int minimum, int maximum)
{
    return value > maximum ? maximum : std::max(value, minimum);
}

double spinClampDouble(double value, double minimum, double maximum)
{
    if (std::isnan(value))
        return value;
    return value > maximum ? maximum : std::max(minimum, value);
}

double logarithmicStep(double value, int direction)
{
    if (value == 0)
        return 1;
    if (value < 0)
        return -std::pow(10.0, std::trunc(std::log10(-value)) - direction);
    return std::pow(10.0, std::trunc(std::log10(value)) + direction);
}

// --- SpinButton. ---

namespace {

// The space a framed entry keeps between its frame and its text.
constexpr int SpinTextIndent = 7;

// In the theme in force when the arrows are made: a theme chosen later (the dark one is set
// after the first windows) must not keep the colour of the first spin box.
Icon arrowIcon(bool up)
{
    return pathIcon(up ? "M 8,4 H 2 L 5,1 Z" : "M 2,1 H 8 L 5,4 Z", 0, 0, 10, 5, systemColour(wxSYS_COLOUR_BTNTEXT));
}

} // namespace

SpinButton::SpinButton(wxWindow* parent, long style) : Panel(parent, style)
{
    m_up = new Button(this, arrowIcon(true), String());
    m_down = new Button(this, arrowIcon(false), String());
    for (Button* const button : {m_up, m_down})
        button->SetMinSize(dpiScaleSize(this, wxSize(16, 5)));
    // Guarded on the spin button: a held click signal cannot reach it once it is gone.
    m_up->clicked.connect(this, &SpinButton::onUp);
    m_down->clicked.connect(this, &SpinButton::onDown);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_up, 1, wxEXPAND);
    column->Add(m_down, 1, wxEXPAND);
    SetSizer(column);
}

void SpinButton::setFocusOverride(int mode)
{
    if (mode == -1)
        mode = 0;
    for (Button* const button : {m_up, m_down}) {
        button->Button::focusable = mode == 0;
        button->ButtonBase::focusable = mode == 0;
    }
    Panel::setFocusOverride(mode);
}

// --- SpinBoxBase. ---

SpinBoxBase::SpinBoxBase(wxWindow* parent, long style) : Panel(parent, style & wxBORDER_MASK)
{
    setBackgroundColour(SmartColour(wxSYS_COLOUR_WINDOW));
    setForegroundColour(SmartColour(wxSYS_COLOUR_WINDOWTEXT));
    enableThemedBorder(true);
    setFocusWithin(true);
}

void SpinBoxBase::place(TextEdit* edit)
{
    m_textEdit = edit;
    m_button = new SpinButton(this);
    m_button->setFocusMode(1);
    m_button->spun.connect(this, &SpinBoxBase::step);
    auto* const row = new wxBoxSizer(wxHORIZONTAL);
    // The edit has no frame of its own, and so none of the inner space a framed entry keeps:
    // the text starts where the other edits' text does.
    row->AddSpacer(dpiScale(this, SpinTextIndent));
    row->Add(edit, 1, wxEXPAND | wxTOP, 2);
    row->Add(m_button, 0, wxEXPAND);
    SetSizer(row);
    for (wxWindow* const window : {static_cast<wxWindow*>(edit), static_cast<wxWindow*>(m_button),
                                   static_cast<wxWindow*>(this)})
        window->Bind(wxEVT_CHAR, &SpinBoxBase::onChar, this);
}

void SpinBoxBase::onChar(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_UP: step(1); return;
    case WXK_DOWN: step(-1); return;
    default: event.Skip(); return;
    }
}

void SpinBoxBase::DoSetToolTip(wxToolTip* tip)
{
    const wxString text = tip != nullptr ? tip->GetTip() : wxString();
    Panel::DoSetToolTip(tip);
    if (m_textEdit == nullptr)
        return;
    if (text.empty())
        m_textEdit->UnsetToolTip();
    else
        m_textEdit->SetToolTip(text);
}

// --- SpinBox. ---

SpinBox::SpinBox(wxWindow* parent, int minimum, int maximum, int value, long style)
    : SpinBoxBase(parent, style), m_value(value), m_minimum(minimum), m_maximum(maximum)
{
    m_edit = new IntEdit(this, value, 10, (style & 0xF00) | wxBORDER_NONE | wxWANTS_CHARS);
    // The box reads any base by its prefix ("0x1F"); its own commit puts back what it
    // cannot read.
    m_edit->setValidator(nullptr);
    place(m_edit);
    m_edit->editingFinished.connect(this, &SpinBox::applyText);
    m_edit->enterPressed.connect(this, &SpinBox::onEnter);
    SetMinSize(wxSize(80, -1));
}

void SpinBox::setValue(int value)
{
    const int v = spinClamp(value, m_minimum, m_maximum);
    if (v == m_value)
        return;
    m_value = v;
    m_edit->setValue(std::int64_t{v});
    valueChanged.emit(v);
}

void SpinBox::step(int direction)
{
    const GuardedPtr<GuardedObject> self(this);
    const long long next = static_cast<long long>(m_value) + direction;
    setValue(static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX)));
    if (self.get() != nullptr)
        spun.emit(direction);
}

bool SpinBox::commitText()
{
    // The base comes from the prefix; digits followed by anything else are no number, though
    // the conversion would read the digits.
    const String text(m_edit->GetValue());
    int base = 0;
    const String digits = DetectRadix(text, base);
    bool ok = false;
    const std::int32_t parsed =
        base != 0 && pattern::wholeNumber(digits, base, base == 10, false) ? StringToInt32(text, &ok, -1) : 0;
    if (!ok)
        return false;
    setValue(parsed);
    return true;
}

void SpinBox::applyText(const String& /*text*/)
{
    const GuardedPtr<GuardedObject> self(this);
    if (!commitText() && self.get() != nullptr)
        m_edit->setValue(std::int64_t{m_value});
}

void SpinBox::onEnter(const String& text)
{
    const GuardedPtr<GuardedObject> self(this);
    applyText(text);
    if (self.get() != nullptr)
        entered.emit(m_value);
}

bool SpinBox::setText(const String& text)
{
    m_edit->SetValue(text);
    const bool accepted = commitText();
    if (!accepted)
        m_edit->setValue(std::int64_t{m_value});
    return accepted;
}

void SpinBox::selectAll()
{
    m_edit->SelectAll();
}

void SpinBox::setBuddyValue(double value)
{
    // A NaN is no number: converting it to int is undefined, so the value stays.
    const GuardedPtr<GuardedObject> self(this);
    const int old = m_value;
    if (!std::isnan(value))
        setValue(static_cast<int>(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))));
    if (self.get() == nullptr)
        return;
    Update();
    // Announced once: setValue already did for a change.
    if (m_value == old)
        valueChanged.emit(m_value);
}

// --- SpinBoxDouble. ---

SpinBoxDouble::SpinBoxDouble(wxWindow* parent, double minimum, double maximum, double value, double increment)
    : SpinBoxBase(parent, wxBORDER_THEME), m_value(value), m_minimum(minimum), m_maximum(maximum),
      m_increment(increment)
{
    m_edit = new DoubleEdit(this, value, wxBORDER_NONE | wxWANTS_CHARS | wxTE_RIGHT);
    place(m_edit);
    m_edit->editingFinished.connect(this, &SpinBoxDouble::applyText);
    m_edit->enterPressed.connect(this, &SpinBoxDouble::onEnter);
    SetInitialSize(dpiScaleSize(this, wxSize(60, -1)));
}

void SpinBoxDouble::setValue(double value)
{
    const double v = spinClampDouble(value, m_minimum, m_maximum);
    if (v == m_value && !std::isnan(v))
        return;
    m_value = v;
    m_edit->setValue(doubleToString(v));
    valueChanged.emit(v);
}

void SpinBoxDouble::step(int direction)
{
    const GuardedPtr<GuardedObject> self(this);
    setValue(logarithmic ? logarithmicStep(m_value, direction) : m_value + direction * m_increment);
    if (self.get() != nullptr)
        spun.emit(direction);
}

bool SpinBoxDouble::commitText()
{
    bool ok = false;
    const double parsed = StringToDouble(String(m_edit->GetValue()), &ok);
    if (!ok)
        return false;
    setValue(parsed);
    return true;
}

void SpinBoxDouble::applyText(const String& /*text*/)
{
    const GuardedPtr<GuardedObject> self(this);
    if (!commitText() && self.get() != nullptr)
        m_edit->setValue(doubleToString(m_value));
}

void SpinBoxDouble::onEnter(const String& text)
{
    const GuardedPtr<GuardedObject> self(this);
    applyText(text);
    if (self.get() != nullptr)
        entered.emit(m_value);
}

void SpinBoxDouble::setBuddyValue(double value)
{
    const GuardedPtr<GuardedObject> self(this);
    const double old = m_value;
    setValue(value);
    if (self.get() == nullptr)
        return;
    Update();
    // Announced once: setValue already did for a change (NaN counts as one).
    if (m_value == old)
        valueChanged.emit(m_value);
}

// --- SpinBoxGeneric. ---

SpinBoxGeneric::SpinBoxGeneric(wxWindow* parent, std::unique_ptr<SpinBoxDelegate> delegate, long style)
    : SpinBoxBase(parent, style), m_delegate(std::move(delegate))
{
    m_edit = new TextEdit(this, m_delegate->text(), (style & 0xF00) | wxBORDER_NONE | wxWANTS_CHARS);
    place(m_edit);
    m_edit->editingFinished.connect(this, &SpinBoxGeneric::applyText);
    m_edit->enterPressed.connect(this, &SpinBoxGeneric::onEnter);
    SetMinSize(wxSize(80, -1));
}

SpinBoxGeneric::~SpinBoxGeneric() = default;

void SpinBoxGeneric::showDelegateText()
{
    m_edit->setValue(m_delegate->text());
}

bool SpinBoxGeneric::commitText()
{
    if (!m_delegate->setText(String(m_edit->GetValue())))
        return false;
    valueChanged.emit(m_delegate->value());
    return true;
}

void SpinBoxGeneric::applyText(const String& /*text*/)
{
    const GuardedPtr<GuardedObject> self(this);
    if (!commitText() && self.get() != nullptr)
        showDelegateText();
}

void SpinBoxGeneric::onEnter(const String& /*text*/)
{
    const GuardedPtr<GuardedObject> self(this);
    if (!commitText() && self.get() != nullptr)
        showDelegateText();
    if (self.get() != nullptr)
        entered.emit(m_delegate->value());
}

void SpinBoxGeneric::step(int direction)
{
    const GuardedPtr<GuardedObject> self(this);
    if (m_delegate->step(direction) && self.get() != nullptr) {
        showDelegateText();
        valueChanged.emit(m_delegate->value());
    }
}

void SpinBoxGeneric::setValue(const Variant& value)
{
    if (!m_delegate->setValue(value))
        return;
    showDelegateText();
    valueChanged.emit(m_delegate->value());
}

bool SpinBoxGeneric::setText(const String& text)
{
    m_edit->SetValue(text);
    const bool accepted = commitText();
    if (!accepted)
        showDelegateText();
    return accepted;
}

} // namespace kelm::gui::wx
