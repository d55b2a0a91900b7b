#include "windows/docking_dockbutton.h"

#include "gui/theme/kelm_gui_wx_colourtext.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

namespace docking {

namespace {

// How far a hovered or pressed button's tint moves toward the caption's fill.
constexpr double HalfStateBlend = 0.2;

bool sameColour(const wxColour& a, const wxColour& b)
{
    if (a.IsOk() != b.IsOk())
        return false;
    return !a.IsOk() || (a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() && a.Alpha() == b.Alpha());
}

} // namespace

DockButton::DockButton(const kelm::gui::wx::Icon& image, ClickFunction onClick)
    : image(image), onClick(std::move(onClick))
{
}

DockButton::DockButton(const kelm::gui::wx::Icon& image, const kelm::gui::wx::Icon& toggledImage,
                       ToggleFunction onToggle)
    : image(image), toggledImage(toggledImage), onToggle(std::move(onToggle)), m_toggleButton(true)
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
    if (sameColour(colour, tint))
        return;
    tint = colour;
    // Both images are drawn in the tint; the one shown is made again at the next paint.
    m_tinted = wxBitmap();
}

const kelm::gui::wx::Icon& DockButton::currentImage() const noexcept
{
    return toggled && !toggledImage.isEmpty() ? toggledImage : image;
}

wxColour DockButton::backgroundFor(const wxColour& fill) const
{
    if (pressed && hovered)
        return {PressedButtonRed, PressedButtonGreen, PressedButtonBlue};
    if (pressed || hovered)
        return kelm::gui::wx::BlendColour(tint, fill, HalfStateBlend);
    return {};
}

const wxBitmap& DockButton::tintedImage(const wxWindow* window)
{
    const kelm::gui::wx::Icon& shown = currentImage();
    const int scale = kelm::gui::wx::windowScalePercent(window);
    if (!m_tinted.IsOk() || m_tintedImage != &shown || !sameColour(m_tintedColour, tint) || m_tintedScale != scale) {
        m_tinted = kelm::gui::wx::colourizedBitmap(shown.source(), tint, scale);
        m_tintedImage = &shown;
        m_tintedColour = tint;
        m_tintedScale = scale;
    }
    return m_tinted;
}

void DockButton::paint(wxDC& dc, const wxColour& fill, const wxWindow* window)
{
    const wxColour background = backgroundFor(fill);
    if (background.IsOk()) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(background));
        dc.DrawRectangle(rect);
    }
    const wxBitmap& bitmap = tintedImage(window);
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, rect.x, rect.y, true);
}

void DockButton::finishClick(const wxPoint& point)
{
    if (!pressed)
        return;
    pressed = false;
    if (!rect.Contains(point))
        return;
    // Copies: an action may replace this button's functions, or drop the caption holding it
    // (the caller keeps the button itself alive).
    if (isToggleButton()) {
        toggled = !toggled;
        if (onToggle) {
            const ToggleFunction toggle = onToggle;
            toggle(toggled);
        }
    }
    if (onClick) {
        const ClickFunction click = onClick;
        click();
    }
}

} // namespace docking
