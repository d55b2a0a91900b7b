#include "gui/edits/kelm_gui_wx_slider.h"

#include "gui/edits/kelm_gui_choicelogic.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"

#include <cstdint>
#include <limits>

namespace kelm::gui::wx {

wxBEGIN_EVENT_TABLE(Slider, wxSlider)
    EVT_SCROLL_TOP(Slider::onScroll)
    EVT_SCROLL_BOTTOM(Slider::onScroll)
    EVT_SCROLL_LINEUP(Slider::onScroll)
    EVT_SCROLL_LINEDOWN(Slider::onScroll)
    EVT_SCROLL_PAGEUP(Slider::onScroll)
    EVT_SCROLL_PAGEDOWN(Slider::onScroll)
    EVT_SCROLL_THUMBTRACK(Slider::onScroll)
    EVT_SCROLL_THUMBRELEASE(Slider::onScroll)
    EVT_SCROLL_CHANGED(Slider::onScroll)
wxEND_EVENT_TABLE()

Slider::Slider(wxWindow* parent)
    : wxSlider(parent, wxID_ANY, 100, 0, 200, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator,
               L"slider")
{
}

double Slider::fraction() const
{
    return sliderFraction(m_value, GetMin(), GetMax());
}

void Slider::setValue(int value)
{
    if (value == GetValue())
        return;
    m_value = value;
    SetValue(value);
    m_value = GetValue();
    emitChanged();
}

void Slider::setValueFromFraction(double fraction)
{
    m_value = sliderValueFromFraction(GetMin(), GetMax(), fraction);
    SetValue(m_value);
}

void Slider::emitChanged()
{
    const GuardedPtr<Slider> self(this);
    valueChanged.emit(m_value);
    if (self.get() != nullptr && fractionChanged.implementation()->entryCount() > 0)
        fractionChanged.emit(fraction());
}

void Slider::onScroll(wxScrollEvent& event)
{
    if (event.GetPosition() == m_value)
        return;
    m_value = event.GetPosition();
    emitChanged();
}

void linkSliderAndEdit(Slider* slider, UIntEditWithHexOption* edit)
{
    slider->valueChanged.connect(edit, [edit](int value) {
        const auto wanted = static_cast<std::uint64_t>(value < 0 ? 0 : value);
        if (edit->number() != wanted)
            edit->setValue(wanted);
    });
    edit->valueChanged.connect(slider, [slider, edit](std::uint64_t number) {
        const int value = number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                              ? std::numeric_limits<int>::max()
                              : static_cast<int>(number);
        slider->setValue(value);
        // The slider clamps: the edit shows what the slider took.
        const auto taken = static_cast<std::uint64_t>(slider->value() < 0 ? 0 : slider->value());
        if (edit->number() != taken)
            edit->setValue(taken);
    });
}

} // namespace kelm::gui::wx
