/*
 * Runs the dock panel at the top of the layout, which also keeps a list of secondary panels. It is
 * its own outer panel, and that is how mainDockPanel finds it from its nodes. Docking from code
 * takes the same way as a drag: add wraps the node in a SimpleDragSource and calls dock on the
 * target, which for this panel or a document ends in insert.
 */
#include "tree/docking_mainpanel.h"

#include <wx/utils.h>

namespace docking {

// The node exists already, so refused makes no difference. A node that is gone yields an empty
// list.
void SimpleDragSource::createComponents(bool /*refused*/, std::vector<DockComponentPtr>& out)
{
    if (DockComponent* node = m_node.get())
        out.emplace_back(node);
}

DockSizeInfo SimpleDragSource::dragSizeInfo()
{
    const DockComponent* node = m_node.get();
    return node != nullptr ? node->sizeInfo : DockSizeInfo();
}

MainDockPanel::MainDockPanel(wxWindow* parent) : DockPanel(parent)
{
    setOuter(this);
}

MainDockPanel::~MainDockPanel()
{
    // Once their outer panel is null, mainDockPanel gives null for nodes in these panels instead
    // of leading to this one.
    for (DockPanel* panel : m_secondaryPanels)
        panel->setOuter(nullptr);
    m_centre.reset();
    m_secondaryPanels.clear();
}

wxRect MainDockPanel::availableRect()
{
    if (const wxSizer* sizer = dockSizer())
        return {sizer->GetPosition(), sizer->GetSize()};
    wxWindow* client = clientWindow();
    return client != nullptr ? client->GetRect() : wxRect();
}

wxRect MainDockPanel::availableScreenRect()
{
    wxRect area = availableRect();
    // The sizer's position is relative to this panel, so it is converted from here; the client
    // window is asked for its own screen position. With neither, the empty rectangle is returned.
    if (dockSizer() != nullptr)
        area.SetPosition(ClientToScreen(area.GetPosition()));
    else if (wxWindow* client = clientWindow())
        area.SetPosition(client->GetScreenPosition());
    return area;
}

bool MainDockPanel::add(DockComponentPtr node, DockPosition position, DockComponent* target)
{
    if (target == nullptr)
        target = this;
    // The source lives on the stack, so it must not be used after dock returns.
    SimpleDragSource source(node.get());
    return target->dock(&source, position);
}

DockPanel* MainDockPanel::panelUnder(wxPoint screenPoint)
{
    wxWindow* under = wxFindWindowAtPoint(screenPoint);
    if (under == nullptr)
        return nullptr;
    // Works on a copy with this panel last, so a secondary panel lying over it wins. The test
    // against under rules out a panel whose rectangle holds the point but which another window
    // covers there.
    std::vector<DockPanel*> candidates = m_secondaryPanels;
    candidates.push_back(this);
    for (DockPanel* panel : candidates)
        if (panel->GetScreenRect().Contains(screenPoint) && (panel == under || panel->IsDescendant(under)))
            return panel;
    return nullptr;
}

void MainDockPanel::serialize(kelm::Archive& archive)
{
    DockPanel::serialize(archive);
    kelm::ArchiveElementScope panels(archive, true);
    if (!archive.isLoading()) {
        archive.beginElement(L"panels");
        for (DockPanel* panel : m_secondaryPanels) {
            DockComponentPtr slot(panel);
            serializeChild(archive, slot, this, this);
        }
        return;
    }
    if (!archive.beginElement(L"panels"))
        return;
    for (;;) {
        // A fresh slot for each round: serializeChild leaves the slot untouched when no element is
        // left, so a reused one would still hold the previous panel and the loop would not end.
        DockComponentPtr read;
        serializeChild(archive, read, this, this);
        if (!read)
            break;
        if (auto* panel = dynamic_cast<DockPanel*>(read.get()))
            m_secondaryPanels.push_back(panel);
    }
}

bool MainDockPanel::dock(IDragDockSource* source, DockPosition position)
{
    return insert(source, this, position);
}

void MainDockPanel::prune()
{
    for (DockPanel* panel : m_secondaryPanels)
        panel->prune();
    DockPanel::prune();
}

void MainDockPanel::onSize(wxSizeEvent& event)
{
    FreezeScope frozen(this);
    if (GetAutoLayout())
        Layout();
    event.Skip();
    // Read after Layout, which may have moved the sizer or client window that availableRect
    // measures.
    const wxRect area = availableRect();
    sizeInfo.horz.position = area.x;
    sizeInfo.vert.position = area.y;
    sizeInfo.horz.size = area.width;
    sizeInfo.vert.size = area.height;
}

} // namespace docking
