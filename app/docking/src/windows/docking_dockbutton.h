// A small image button of a dock caption: the docked window's own close and pin buttons and
// the extra buttons an application window shows in the caption while it is active. Shared
// between the caption and whoever made the button; the caption places and paints it and
// drives its hover and press states.
#pragma once

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/icons/kelm_gui_wx_icon.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <functional>

class wxDC;
class wxWindow;

namespace docking {

// The fill of a button both pressed and hovered.
inline constexpr unsigned char PressedButtonRed = 102;
inline constexpr unsigned char PressedButtonGreen = 153;
inline constexpr unsigned char PressedButtonBlue = 204;

class DockButton : public kelm::RCObject
{
public:
    using ClickFunction = std::function<void()>;
    using ToggleFunction = std::function<void(bool toggled)>;

    DockButton(const kelm::gui::wx::Icon& image, ClickFunction onClick);
    // A toggle button: toggledImage shows while toggled (the plain image when it is empty).
    DockButton(const kelm::gui::wx::Icon& image, const kelm::gui::wx::Icon& toggledImage, ToggleFunction onToggle);

    // Each stores and emits changed.
    void setVisible(bool on);
    void setToggled(bool on);
    // Stores a colour that differs in a channel or in validity; the images are drawn in it.
    void setTint(const wxColour& colour);

    // Made as a toggle button, whether or not it was given a toggle action.
    bool isToggleButton() const noexcept { return m_toggleButton; }
    // The image of the present state: the toggled one while toggled, when there is one.
    const kelm::gui::wx::Icon& currentImage() const noexcept;

    // What paint fills rect with over a caption filled with fill: the pressed colour while
    // pressed and hovered, the tint blended 0.2 toward fill while only one of them holds, and
    // an invalid colour (no fill) while neither does.
    wxColour backgroundFor(const wxColour& fill) const;
    // Within rect: the background above, then the present image in the tint at window's scale.
    void paint(wxDC& dc, const wxColour& fill, const wxWindow* window);

    // A completed click at point (caption coordinates): a pressed button is released, and when
    // point lies in rect a toggle button flips and runs onToggle, then onClick runs. A button
    // that was not pressed does nothing, so a release without its press runs no action.
    void finishClick(const wxPoint& point);

    wxColour tint{0, 0, 0, 0};
    wxRect rect{0, 0, 16, 16};
    kelm::gui::wx::Icon image;
    kelm::gui::wx::Icon toggledImage;
    bool hovered = false;
    bool pressed = false;
    bool toggled = false;
    bool visible = true;
    ClickFunction onClick;
    ToggleFunction onToggle;
    kelm::String tooltip;
    kelm::Signal<> changed;

private:
    // The present image drawn in the tint at window's scale, made again when the image, the
    // tint or the scale changes.
    const wxBitmap& tintedImage(const wxWindow* window);

    // The present image drawn in the tint at a scale, made again when either changes.
    wxBitmap m_tinted;
    const kelm::gui::wx::Icon* m_tintedImage = nullptr;
    wxColour m_tintedColour;
    int m_tintedScale = 0;
    bool m_toggleButton = false;
};

} // namespace docking
