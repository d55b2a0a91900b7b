#include "docked/docking_tabstrip.h"

// Placeholder bodies.
namespace docking {

const DockTabColours& DockTabColours::instance()
{
    static const DockTabColours colours;
    return colours;
}

DockTabStrip::DockTabStrip(wxWindow* parent, DockedWindowList* list, DockedWindow* owner)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, L"panel"), m_owner(owner), m_list(list)
{
}

DockTabStrip::~DockTabStrip() = default;

void DockTabStrip::startDrag(int /*button*/, const wxPoint& /*screenPoint*/) {}

void DockTabStrip::dragFinished(bool /*notAccepted*/)
{
    m_dragged.reset();
}

void DockTabStrip::createComponents(bool /*refused*/, std::vector<DockComponentPtr>& /*out*/) {}

DragFrame* DockTabStrip::createDragFrame()
{
    return nullptr;
}

DockSizeInfo DockTabStrip::dragSizeInfo()
{
    return {};
}

void DockTabStrip::endTabDrag()
{
    m_dragged.reset();
}

void DockTabStrip::detachOwner()
{
    m_dragged.reset();
    m_owner = nullptr;
    m_list = nullptr;
}

std::vector<wxRect> DockTabStrip::layoutTabs() const
{
    return {};
}

} // namespace docking
