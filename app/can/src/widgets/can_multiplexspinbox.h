// The editor of a CAN signal's multiplexing: a spin box whose value runs from "Multiplexor"
// through "Off" to the multiplex indices 0, 1, 2 and on, with a drop-down button that offers
// the common choices. The receive grid's cell and the signal properties form use it.
#pragma once

#include "can/setup_cansetupsignal.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "data/kelm_variant.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>

namespace kelm::gui::wx {
class MenuPopup;
}

// One signed 64-bit value, always within -2 (the multiplexor) and 4294967295; -1 is "Off",
// and 0 and above the multiplex index.
class CanMultiplexSpinDelegate : public kelm::gui::wx::SpinBoxDelegate
{
public:
    static constexpr std::int64_t Multiplexor = -2;
    static constexpr std::int64_t Off = -1;
    static constexpr std::int64_t LargestIndex = 4294967295;

    kelm::String text() override;
    // "" or "Off" is Off, "Multiplexor" the multiplexor (either in any letter case), else a
    // whole number in the base its form shows, clamped; any other text is refused.
    bool setText(const kelm::String& text) override;
    bool step(int direction) override;
    kelm::Variant value() override;
    bool setValue(const kelm::Variant& value) override;

    std::int64_t number() const noexcept { return m_value; }

private:
    bool setNumber(std::int64_t value);

    std::int64_t m_value = Off;
};

class CanMultiplexSpinBox : public kelm::gui::wx::SpinBoxGeneric
{
public:
    // Shows the drop-down menu at a point of the box and returns once it closed; the default
    // pops it up on the box, tests choose an entry instead.
    using MenuPresenter = std::function<void(CanMultiplexSpinBox& box, kelm::gui::wx::MenuPopup& menu, const wxPoint& at)>;
    // The previous presenter; an empty one restores the default.
    static MenuPresenter setMenuPresenter(MenuPresenter presenter);

    explicit CanMultiplexSpinBox(wxWindow* parent, long style = wxBORDER_THEME);

    // After a change the user made: typing, stepping or the menu.
    kelm::Signal<CanMultiplexor> multiplexorChanged;

    // Stored before the box shows it, so it never emits multiplexorChanged.
    void setMultiplexor(const CanMultiplexor& multiplexor);
    const CanMultiplexor& multiplexor() const noexcept { return m_current; }
    // "{Multiple}" in the text field until the user chooses: for the form of several signals
    // whose multiplexors differ.
    void showMultipleValues();

    kelm::gui::wx::Button* dropButton() const noexcept { return m_dropButton; }

    void onValueChanged(const kelm::Variant& value);
    // The menu of "Off", "Multiplexor" and "m=0" to "m=15" below the box; emits once it
    // closed when the choice changed the multiplexor.
    void onDropButton();

private:
    kelm::gui::wx::Button* m_dropButton = nullptr;
    CanMultiplexor m_current;
};
