#include "docked/docking_dockedwindowpanel.h"

#include "docked/docking_dockedwindow.h"

// Placeholder bodies.
namespace docking {

DockedWindowPanel::DockedWindowPanel(wxWindow* parent, DockedWindow* owner)
    : kelm::gui::wx::Panel(parent, L"kelmpanel", wxNO_BORDER), m_owner(owner)
{
}

DockedWindowPanel::~DockedWindowPanel()
{
    if (m_owner != nullptr)
        m_owner->onFramePanelDestroyed();
}

void DockedWindowPanel::refreshBackground() {}

void DockedWindowPanel::setBorderShown(bool on)
{
    m_borderShown = on;
}

void DockedWindowPanel::setBackground(const kelm::gui::wx::SmartColour& colour)
{
    m_background = colour;
}

} // namespace docking
