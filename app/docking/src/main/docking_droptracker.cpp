#include "main/docking_droptracker.h"

#include "drag/docking_docksite.h"
#include "drag/docking_dragframe.h"
#include "drag/docking_drophint.h"
#include "drag/docking_hintframe.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "layout/docking_sitelayout.h"
#include "tree/docking_dragsource.h"
#include "tree/docking_mainpanel.h"

#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <array>

namespace docking {

namespace wxk = kelm::gui::wx;

namespace {

// The gap between a site and the edge or the image it sits beside, at 96 dpi.
constexpr int SiteMargin = 5;

constexpr std::array<DockPosition, 4> OuterSiteOrder = {DockLeft, DockRight, DockTop, DockBottom};
constexpr std::array<DockPosition, 6> TargetSiteOrder = {DockLeft, DockRight, DockTop, DockBottom, DockInside, DockInsert};

wxWeakRef<DragFrame>& dragFrameSlot()
{
    static wxWeakRef<DragFrame> frame;
    return frame;
}

// The deepest shown window at screenPoint, searched as the toolkit does (the newest windows
// first) but past the ignored ones: the drag's own frames lie under the pointer all the time.
wxWindow* windowAt(wxWindow& window, const wxPoint& screenPoint, const std::vector<const wxWindow*>& ignored)
{
    if (!window.IsShown() || std::ranges::find(ignored, &window) != ignored.end())
        return nullptr;
    const wxWindowList& children = window.GetChildren();
    for (auto node = children.GetLast(); node != nullptr; node = node->GetPrevious())
        if (wxWindow* found = windowAt(*node->GetData(), screenPoint, ignored))
            return found;
    return window.GetScreenRect().Contains(screenPoint) ? &window : nullptr;
}

wxWindow* windowUnder(const wxPoint& screenPoint, const std::vector<const wxWindow*>& ignored)
{
    for (auto node = wxTopLevelWindows.GetLast(); node != nullptr; node = node->GetPrevious())
        if (wxWindow* found = windowAt(*node->GetData(), screenPoint, ignored))
            return found;
    return nullptr;
}

wxRect recordRect(const DockComponent& node)
{
    return {node.sizeInfo.horz.position, node.sizeInfo.vert.position, node.sizeInfo.horz.size, node.sizeInfo.vert.size};
}

// A layout rectangle of panel on screen. Layout coordinates are the host window's client
// coordinates, and the host need not be the panel window itself.
wxRect layoutToScreen(DockPanel& panel, const wxRect& layoutRect)
{
    const wxRect client = panel.layoutToClient(layoutRect);
    const wxWindow* host = panel.hostWindow();
    return {host != nullptr ? host->ClientToScreen(client.GetPosition()) : client.GetPosition(), client.GetSize()};
}

// The screen area a drop on an empty node takes: the node's own rectangle; for the main
// panel that is the whole dock area.
wxRect emptyNodeScreenRect(DockComponent& node, MainDockPanel& main)
{
    if (&node == &main)
        return main.availableScreenRect();
    DockPanel* panel = node.dockPanel();
    if (panel == nullptr)
        return recordRect(node);
    if (&node == panel) {
        const wxWindow* host = panel->hostWindow();
        return host != nullptr ? wxRect(host->GetScreenPosition(), host->GetClientSize()) : recordRect(node);
    }
    return layoutToScreen(*panel, recordRect(node));
}

wxSize siteSize(const DockSite& site)
{
    return site.GetSize();
}

} // namespace

DragFrame* currentDragFrame()
{
    return dragFrameSlot().get();
}

void setCurrentDragFrame(DragFrame* frame)
{
    dragFrameSlot() = frame;
}

DockDropTracker::DockDropTracker(MainDockPanel& panel) : m_panel(&panel), m_hint(new DockHintFrame(&panel)) {}

DockDropTracker::~DockDropTracker()
{
    releaseSites();
    m_hint->Destroy();
}

void DockDropTracker::releaseSites()
{
    m_hovered = nullptr;
    m_sites.clear();
}

std::vector<const wxWindow*> DockDropTracker::floatingWindows() const
{
    std::vector<const wxWindow*> windows{m_hint};
    if (const DragFrame* frame = currentDragFrame())
        windows.push_back(frame);
    for (const SitePtr& site : m_sites)
        windows.push_back(site.get());
    return windows;
}

void DockDropTracker::update(const wxk::DragInfo& info)
{
    const wxPoint p = info.point;
    DockSite* under = nullptr;
    for (const SitePtr& site : m_sites) {
        if (site->GetScreenRect().Contains(p)) {
            under = site.get();
            break;
        }
    }
    if (under != m_hovered) {
        if (m_hovered != nullptr)
            m_hovered->setHover(false);
        if (under != nullptr)
            under->setHover(true);
        m_hovered = under;
    }

    auto* source = dynamic_cast<IDragDockSource*>(info.source);
    DockComponent* candidate = nullptr;
    DockPosition position = DockNone;
    if (under != nullptr) {
        candidate = under->target();
        position = under->position();
    } else {
        std::vector<DockComponentPtr> carried;
        if (source != nullptr)
            source->createComponents(true, carried);
        DockComponent* dragged = carried.size() == 1 ? carried.front().get() : nullptr;
        DockComponent* found = componentUnder(p, dragged);
        rebuildSites(found != nullptr ? found : m_panel, info);
        if (found != nullptr && found->isEmpty() && found->canDock(DockInside, info, nullptr)) {
            candidate = found;
            position = DockInside;
        }
    }

    if (candidate == nullptr) {
        m_hint->Hide();
        m_hintTarget.reset();
        m_hintPosition = DockNone;
        return;
    }
    if (candidate == m_hintTarget.get() && position == m_hintPosition)
        return;
    m_hintTarget = candidate;
    m_hintPosition = position;

    wxRect screen;
    if (candidate->isEmpty()) {
        screen = emptyNodeScreenRect(*candidate, *m_panel);
    } else {
        DockSizeInfo carried;
        if (source != nullptr)
            carried = source->dragSizeInfo();
        const DockSizeInfo out = computeDropHint(info, carried, *candidate, position);
        const wxRect area(out.horz.position, out.vert.position, out.horz.size, out.vert.size);
        DockPanel* panel = candidate->dockPanel();
        screen = panel != nullptr ? layoutToScreen(*panel, area) : area;
    }
    m_hint->SetSize(screen, wxSIZE_AUTO);
    m_hint->Show();
}

void DockDropTracker::rebuildSites(DockComponent* target, const wxk::DragInfo& info)
{
    if (target == m_target.get())
        return;
    releaseSites();
    m_target = target;

    const wxWindow* host = m_panel->hostWindow();
    const wxSize inside = DockSiteImages::instance().at(DockInside).normal.pixelSize(host);
    const int margin = wxk::dpiScale(m_panel, SiteMargin);

    std::array<wxSize, 4> outerSizes;
    for (std::size_t i = 0; i < OuterSiteOrder.size(); ++i) {
        m_sites.emplace_back(new DockSite(m_panel, OuterSiteOrder[i]));
        outerSizes[i] = siteSize(*m_sites.back());
    }
    const std::array<wxPoint, 4> outer = outerSitePositions(m_panel->availableScreenRect(), outerSizes, inside, margin);
    for (std::size_t i = 0; i < outer.size(); ++i)
        m_sites[i]->Move(outer[i]);

    DockPanel* panel = target != nullptr ? target->dockPanel() : nullptr;
    if (target != nullptr && panel != nullptr && target != panel) {
        std::array<DockSite*, 6> byPosition{};
        std::array<wxSize, 6> sizes{};
        for (DockPosition position : TargetSiteOrder) {
            if (!target->canDock(position, info, nullptr))
                continue;
            m_sites.emplace_back(new DockSite(target, position));
            const auto index = static_cast<std::size_t>(position - DockTop);
            byPosition[index] = m_sites.back().get();
            sizes[index] = siteSize(*m_sites.back());
        }
        const bool hasBottom = byPosition[DockBottom - DockTop] != nullptr;
        const std::array<wxPoint, 6> placed =
            targetSitePositions(layoutToScreen(*panel, recordRect(*target)), sizes, inside, margin, hasBottom);
        for (std::size_t i = 0; i < byPosition.size(); ++i)
            if (byPosition[i] != nullptr)
                byPosition[i]->Move(placed[i]);
    }

    for (const SitePtr& site : m_sites)
        site->Show();
}

DockComponent* DockDropTracker::componentUnder(const wxPoint& screenPoint, DockComponent* dragged)
{
    wxWindow* under = windowUnder(screenPoint, floatingWindows());
    if (under == nullptr)
        return nullptr;
    std::vector<DockPanel*> candidates = m_panel->secondaryPanels();
    candidates.push_back(m_panel);
    DockPanel* found = nullptr;
    for (DockPanel* panel : candidates) {
        if (panel->GetScreenRect().Contains(screenPoint) && (panel == under || panel->IsDescendant(under))) {
            found = panel;
            break;
        }
    }
    if (found == nullptr || found->outer() != m_panel)
        return nullptr;
    const wxWindow* host = found->hostWindow();
    const wxPoint client = host != nullptr ? host->ScreenToClient(screenPoint) : found->ScreenToClient(screenPoint);
    const wxPoint layoutPoint = found->clientToLayout(wxRect(client, wxSize(0, 0))).GetPosition();
    DockComponent* node = found->componentAt(layoutPoint.x, layoutPoint.y, dragged);
    return node != nullptr ? node : found;
}

} // namespace docking
