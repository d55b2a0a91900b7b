#include "docked/docking_caption.h"

// Placeholder bodies.
namespace docking {

DockCaption::DockCaption(wxWindow* parent, const kelm::String& title, DockedWindow* owner)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, L"panel"),
      m_title(title), m_owner(owner)
{
}

DockCaption::~DockCaption() = default;

DockButton* DockCaption::addButton(const kelm::gui::wx::Icon& image, DockButton::ClickFunction onClick,
                                   const kelm::String& tooltip)
{
    m_fixedButtons.emplace_back(new DockButton(image, std::move(onClick)));
    m_fixedButtons.back()->tooltip = tooltip;
    return m_fixedButtons.back().get();
}

DockButton* DockCaption::addToggleButton(const kelm::gui::wx::Icon& image, const kelm::gui::wx::Icon& toggledImage,
                                         DockButton::ToggleFunction onToggle, const kelm::String& tooltip)
{
    m_fixedButtons.emplace_back(new DockButton(image, toggledImage, std::move(onToggle)));
    m_fixedButtons.back()->tooltip = tooltip;
    return m_fixedButtons.back().get();
}

void DockCaption::setWindowButtons(const std::vector<kelm::RCPtr<DockButton>>& buttons)
{
    m_windowButtons = buttons;
}

void DockCaption::updateButtons() {}

void DockCaption::setTitle(const kelm::String& title)
{
    m_title = title;
}

void DockCaption::setIcon(const kelm::gui::wx::Icon& icon)
{
    m_icon = icon;
}

void DockCaption::fitWidthToTitle() {}

bool DockCaption::SetFont(const wxFont& font)
{
    return wxWindow::SetFont(font);
}

void DockCaption::layoutButtons() {}

wxColour DockCaption::activeTextColour()
{
    return *wxBLACK;
}

wxColour DockCaption::inactiveTextColour()
{
    return *wxBLACK;
}

} // namespace docking
