#include "windows/docking_dockbutton.h"

// Placeholder bodies; the caption's work fills them in.
namespace docking {

DockButton::DockButton(const kelm::gui::wx::Icon& image, ClickFunction onClick)
    : image(image), onClick(std::move(onClick))
{
}

DockButton::DockButton(const kelm::gui::wx::Icon& image, const kelm::gui::wx::Icon& toggledImage,
                       ToggleFunction onToggle)
    : image(image), toggledImage(toggledImage), onToggle(std::move(onToggle))
{
}

void DockButton::setVisible(bool on)
{
    visible = on;
    changed.emit();
}

void DockButton::setToggled(bool on)
{
    toggled = on;
    changed.emit();
}

void DockButton::setTint(const wxColour& colour)
{
    tint = colour;
}

const kelm::gui::wx::Icon& DockButton::currentImage() const noexcept
{
    return toggled && !toggledImage.isEmpty() ? toggledImage : image;
}

void DockButton::paint(wxDC& /*dc*/, const wxColour& /*fill*/, const wxWindow* /*window*/) {}

void DockButton::finishClick(const wxPoint& /*point*/) {}

} // namespace docking
