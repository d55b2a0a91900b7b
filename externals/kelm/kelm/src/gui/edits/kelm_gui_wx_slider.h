// The toolkit's horizontal slider: reports its position through signals, as an integer and
// as a fraction of its range, and can be driven from a fraction. linkSliderAndEdit keeps a
// slider and a number edit on one value.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"

#include <wx/slider.h>

namespace kelm::gui::wx {

class UIntEditWithHexOption;

class Slider : public wxSlider, public GuardedObject
{
public:
    // Name "slider", 0 ... 200 starting at 100.
    explicit Slider(wxWindow* parent);

    Signal<int> valueChanged;
    Signal<double> fractionChanged;   // computed only while someone listens

    int range() const { return GetMax() - GetMin(); }
    double fraction() const;
    // Clamped by the control; reported when the shown value changes.
    void setValue(int value);
    // No signal; the stored value is not read back.
    void setValueFromFraction(double fraction);
    int value() const noexcept { return m_value; }

    // All nine scroll events: each new position is reported once.
    void onScroll(wxScrollEvent& event);

private:
    void emitChanged();

    int m_value = 100;

    wxDECLARE_EVENT_TABLE();
};

// Either control's change moves the other; neither echoes back.
void linkSliderAndEdit(Slider* slider, UIntEditWithHexOption* edit);

} // namespace kelm::gui::wx
