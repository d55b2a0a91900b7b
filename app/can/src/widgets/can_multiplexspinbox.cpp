/*
 * Maps a signal's multiplexing to one number, so that typing and stepping work as in a plain spin
 * box. The delegate holds and clamps the number, while the box holds the matching CanMultiplexor.
 * A change of the number reaches onValueChanged(), which emits only when the result differs from
 * m_current.
 */
#include "widgets/can_multiplexspinbox.h"

#include "base/kelm_stringarg.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "text/kelm_stringconvert.h"

#include <wx/sizer.h>

#include <algorithm>
#include <utility>

using kelm::String;
using kelm::Variant;

namespace {

constexpr int MenuIndices = 16;

// Shared by every box; while it is empty, the menu pops up in the ordinary way.
CanMultiplexSpinBox::MenuPresenter& presenter()
{
    static CanMultiplexSpinBox::MenuPresenter current;
    return current;
}

CanMultiplexor multiplexorOfNumber(std::int64_t value)
{
    if (value == CanMultiplexSpinDelegate::Off)
        return {0, 0};
    if (value == CanMultiplexSpinDelegate::Multiplexor)
        return {1, 0};
    // The cast loses nothing, as the delegate keeps the number at or below 4294967295, the largest
    // 32-bit value.
    return {2, static_cast<std::uint32_t>(value)};
}

// The inverse of multiplexorOfNumber(): {0, 0} gives -1, {1, 0} gives -2 and {2, 7} gives 7. The
// value counts only for an index.
std::int64_t numberOfMultiplexor(const CanMultiplexor& multiplexor)
{
    switch (multiplexor.mode) {
    case 0:
        return CanMultiplexSpinDelegate::Off;
    case 1:
        return CanMultiplexSpinDelegate::Multiplexor;
    default:
        return multiplexor.value;
    }
}

} // namespace

// ---- delegate ----

String CanMultiplexSpinDelegate::text()
{
    if (m_value == Off)
        return kelm::translate(L"Off");
    if (m_value == Multiplexor)
        return kelm::translate(L"Multiplexor");
    return String::number(static_cast<long long>(m_value));
}

bool CanMultiplexSpinDelegate::setText(const String& text)
{
    if (text.empty() || text.CmpNoCase(kelm::translate(L"Off")) == 0) {
        setNumber(Off);
        return true;
    }
    if (text.CmpNoCase(kelm::translate(L"Multiplexor")) == 0) {
        setNumber(Multiplexor);
        return true;
    }
    bool ok = false;
    const std::int64_t number = kelm::StringToInt64(text, &ok, -1);
    if (!ok)
        return false;
    // The result is ignored: text that names the present value is still accepted, though
    // setNumber() reports no change.
    setNumber(number);
    return true;
}

bool CanMultiplexSpinDelegate::step(int direction)
{
    // Stepping up from -2 passes Multiplexor, Off, 0, 1. At either end the clamp leaves the number
    // alone and the step returns false.
    return setNumber(m_value + direction);
}

Variant CanMultiplexSpinDelegate::value()
{
    return Variant(m_value);
}

bool CanMultiplexSpinDelegate::setValue(const Variant& value)
{
    return setNumber(value.toInt64());
}

bool CanMultiplexSpinDelegate::setNumber(std::int64_t value)
{
    // -7 becomes -2 (Multiplexor) and 5000000000 becomes 4294967295.
    const std::int64_t clamped = std::clamp(value, Multiplexor, LargestIndex);
    if (clamped == m_value)
        return false;
    m_value = clamped;
    return true;
}

// ---- spin box ----

CanMultiplexSpinBox::MenuPresenter CanMultiplexSpinBox::setMenuPresenter(MenuPresenter replacement)
{
    return std::exchange(presenter(), std::move(replacement));
}

CanMultiplexSpinBox::CanMultiplexSpinBox(wxWindow* parent, long style)
    : SpinBoxGeneric(parent, std::make_unique<CanMultiplexSpinDelegate>(), style)
{
    m_dropButton = new kelm::gui::wx::Button(this, kelm::gui::wx::findIcon("drop-down.png"), String());
    GetSizer()->Add(m_dropButton, 0, wxEXPAND);
    valueChanged.connect(this, &CanMultiplexSpinBox::onValueChanged);
    m_dropButton->clicked.connect(this, &CanMultiplexSpinBox::onDropButton);
}

void CanMultiplexSpinBox::setMultiplexor(const CanMultiplexor& multiplexor)
{
    // Must precede setValue(): onValueChanged() then finds its value equal to m_current and stays
    // silent.
    m_current = multiplexor;
    setValue(Variant(numberOfMultiplexor(multiplexor)));
}

void CanMultiplexSpinBox::showMultipleValues()
{
    textEdit()->ChangeValue(L"{Multiple}");
}

void CanMultiplexSpinBox::onValueChanged(const Variant& value)
{
    const CanMultiplexor chosen = multiplexorOfNumber(value.toInt64());
    if (chosen == m_current)
        return;
    m_current = chosen;
    multiplexorChanged.emit(m_current);
}

void CanMultiplexSpinBox::onDropButton()
{
    kelm::gui::wx::MenuPopup menu;
    menu.append(kelm::translate(L"Off"), [this] { setMultiplexor({0, 0}); });
    menu.append(kelm::translate(L"Multiplexor"), [this] { setMultiplexor({1, 0}); });
    // The index is captured by value, because the entry runs after the loop has moved on.
    for (std::uint32_t index = 0; index < MenuIndices; ++index)
        menu.append(String(L"m=%0").arg(String::number(index)), [this, index] { setMultiplexor({2, index}); });
    const CanMultiplexor before = m_current;
    const wxPoint at(0, GetSize().GetHeight() - 1);
    // The box may be destroyed while the menu is open, so it is checked before m_current is read
    // again.
    const kelm::GuardedPtr<kelm::GuardedObject> self(this);
    if (const MenuPresenter& chosen = presenter())
        chosen(*this, menu, at);
    else
        PopupMenu(&menu, at);
    // The entries go through setMultiplexor(), which emits nothing, so a choice from the menu is
    // announced here.
    if (self.get() != nullptr && m_current != before)
        multiplexorChanged.emit(m_current);
}
