/*
 * Keeps what the dock nodes have in common: the size record, the dock state, and guarded links to
 * parent and dock panel. State changes go through setState, which show and hide build on and which
 * tells the subclass through onStateChanged; loading sets the fields itself and then calls that
 * hook. The main dock panel is reached through the node's own dock panel, so without one
 * makeCentre does nothing and dockEdge gives 0. serializeChild stores a node under its class name
 * and, on reading, creates it, links it and runs its serialize.
 */
#include "tree/docking_component.h"

#include "data/kelm_archiveconvert.h"
#include "data/kelm_storedrange.h"
#include "layout/docking_lengths.h"
#include "tree/docking_componentfactory.h"
#include "tree/docking_mainpanel.h"
#include "tree/docking_panel.h"
#include "windows/docking_windowlist.h"

#include <set>

namespace docking {

DockComponent::DockComponent() = default;

DockComponent::~DockComponent()
{
    m_parent.reset();
    m_dockPanel.reset();
}

// The casts cut towards zero, so 10.9 is stored as 10. mode plays no part here.
void DockComponent::setRect(double x, double y, double width, double height, int /*mode*/)
{
    sizeInfo.horz.position = static_cast<int>(x);
    sizeInfo.vert.position = static_cast<int>(y);
    sizeInfo.horz.size = static_cast<int>(width);
    sizeInfo.vert.size = static_cast<int>(height);
}

DockComponent* DockComponent::componentAt(int x, int y, DockComponent* exclude)
{
    return this != exclude && containsPoint(x, y) ? this : nullptr;
}

void DockComponent::setParent(DockComponent* parent)
{
    if (m_parent.get() != parent)
        m_parent = parent;
}

void DockComponent::setState(DockState state)
{
    if (state == m_state)
        return;
    const DockState old = m_state;
    // m_unhiddenState is what show goes back to, so Hidden and Dragging are not stored in it and
    // AutoHide is stored as Docked. AutoHide, then Hidden, then show(true) therefore ends in
    // Docked.
    if (old != Dragging && old != Hidden)
        m_unhiddenState = old == AutoHide ? Docked : old;
    m_state = state;
    onStateChanged(state, old);
    // m_state is read again instead of state, because an onStateChanged override can call setState
    // itself. During a drag m_lastState keeps the state from before it.
    if (m_state != Dragging)
        m_lastState = m_state;
}

void DockComponent::show(bool on)
{
    doShow(on);
    // show(false) hides the window but leaves the state alone, which is where it differs from
    // hide.
    if (on && m_state == Hidden)
        setState(m_unhiddenState);
}

void DockComponent::hide()
{
    setState(Hidden);
    doShow(false);
}

void DockComponent::setDockPanel(DockPanel* panel)
{
    DockPanel* const before = m_dockPanel.get();
    if (before != panel)
        m_dockPanel = panel;
    // Called even when the panel stays the same, so overrides must cope with before equal to now.
    onPanelChanged(before, panel);
}

DockPanel* DockComponent::dockPanel() const
{
    return m_dockPanel.get();
}

MainDockPanel* DockComponent::mainDockPanel() const
{
    const DockPanel* panel = dockPanel();
    return panel != nullptr ? dynamic_cast<MainDockPanel*>(panel->outer()) : nullptr;
}

void DockComponent::select()
{
    setSelected(true);
    if (MainDockPanel* main = mainDockPanel())
        main->selectionChanged();
}

void DockComponent::makeCentre()
{
    if (MainDockPanel* main = mainDockPanel())
        main->setCentre(this);
}

void DockComponent::rememberAutoHideExtents()
{
    sizeInfo.horz.autohide = sizeInfo.horz.size;
    sizeInfo.vert.autohide = sizeInfo.vert.size;
}

void DockComponent::notifyLayoutChanged()
{
    if (DockPanel* panel = dockPanel())
        panel->layoutChanged();
}

bool DockComponent::containsPoint(int x, int y) const
{
    return rect().Contains(x, y);
}

wxRect DockComponent::rect() const
{
    return {sizeInfo.horz.position, sizeInfo.vert.position, sizeInfo.horz.size, sizeInfo.vert.size};
}

wxRect DockComponent::clampSize(const wxRect& rect) const
{
    return {rect.x, rect.y, clampExtent(rect.width, sizeInfo.horz), clampExtent(rect.height, sizeInfo.vert)};
}

int DockComponent::dockEdge() const
{
    const MainDockPanel* main = mainDockPanel();
    // Holds the centre and all its ancestors. The first ancestor of this node found in it is the
    // split that decides the edge, and child is then the branch on which this node lies.
    std::set<const DockComponent*> centreLine;
    for (const DockComponent* node = main != nullptr ? main->centre() : nullptr; node != nullptr;
         node = node->parent())
        centreLine.insert(node);
    const DockComponent* child = this;
    // Example: a SplitVertical node has a tool window at index 0 and the centre at index 1. For
    // the tool window, its parent is on the centre line and its index is 0, so the result is
    // DockTop. Without a centre the set is empty and the result is 0.
    for (const DockComponent* node = parent(); node != nullptr; child = node, node = node->parent()) {
        if (!centreLine.contains(node))
            continue;
        const int split = node->splitDirection();
        const int index = node->childIndex(const_cast<DockComponent*>(child));
        if (split == SplitVertical)
            return index == 0 ? DockTop : index == 1 ? DockBottom : 0;
        if (split == SplitHorizontal)
            return index == 0 ? DockLeft : index == 1 ? DockRight : 0;
        return 0;
    }
    return 0;
}

DockedWindow* DockComponent::dockedWindowOf(wxWindow* panel)
{
    DockComponent* found = componentOfWindow(panel);
    return found != nullptr ? found->asDockedWindow() : nullptr;
}

namespace {

void serializeAxis(kelm::Archive& archive, DockAxisInfo& axis)
{
    // An attribute missing from the archive leaves its value alone, so without this reset the
    // fractions of an earlier layout would survive the load.
    if (archive.isLoading()) {
        axis.frac1 = 0;
        axis.frac2 = 0;
    }
    // The layout adds and multiplies these: each is read within its range, or left as it
    // was. Negative extents keep their meaning of "none".
    constexpr int extent = kelm::stored::MaxExtent;
    constexpr double fraction = kelm::stored::MaxExtent;
    using kelm::stored::serializeAttributeInRange;
    serializeAttributeInRange(archive, L"position", axis.position, -extent, extent);
    serializeAttributeInRange(archive, L"size", axis.size, -extent, extent);
    serializeAttributeInRange(archive, L"min", axis.min, -extent, extent);
    serializeAttributeInRange(archive, L"max", axis.max, -extent, extent);
    serializeAttributeInRange(archive, L"autohide", axis.autohide, -extent, extent);
    serializeAttributeInRange(archive, L"best", axis.best, -extent, extent);
    serializeAttributeInRange(archive, L"frac1", axis.frac1, -fraction, fraction);
    serializeAttributeInRange(archive, L"frac2", axis.frac2, -fraction, fraction);
    serializeAttributeInRange(archive, L"priority", axis.priority, -kelm::stored::MaxCount, kelm::stored::MaxCount);
}

void serializeStateAttribute(kelm::Archive& archive, const wchar_t* name, DockState& state)
{
    kelm::ArchiveAttributeScope scope(archive);
    if (archive.beginAttribute(name))
        kelm::serializeEnumByName(archive, state);
}

} // namespace

void DockComponent::serializeBase(kelm::Archive& archive)
{
    const bool loading = archive.isLoading();
    // Saving leaves out states equal to Docked, so loading has to start from Docked.
    if (loading)
        m_state = m_unhiddenState = m_lastState = Docked;
    {
        kelm::ArchiveElementScope size(archive, true);
        // beginElement stands first so that it also runs when saving, where its result does not
        // matter. When loading, a missing element skips the values inside.
        if (archive.beginElement(L"size") || !loading) {
            kelm::stored::serializeAttributeInRange(archive, L"priority", sizeInfo.priority,
                                                    -kelm::stored::MaxCount, kelm::stored::MaxCount);
            for (auto [name, axis] : {std::pair{L"horz", &sizeInfo.horz}, std::pair{L"vert", &sizeInfo.vert}}) {
                kelm::ArchiveElementScope scope(archive, true);
                if (archive.beginElement(name) || !loading)
                    serializeAxis(archive, *axis);
                else
                    axis->frac1 = axis->frac2 = 0;
            }
        }
    }
    if (!loading) {
        if (m_state != Docked)
            serializeStateAttribute(archive, L"state", m_state);
        if (m_unhiddenState != Docked)
            serializeStateAttribute(archive, L"unhidden", m_unhiddenState);
        return;
    }
    DockState read = Docked;
    DockState unhidden = Docked;
    serializeStateAttribute(archive, L"state", read);
    serializeStateAttribute(archive, L"unhidden", unhidden);
    // The fields are set directly because setState would overwrite m_unhiddenState: going from
    // Docked to Hidden stores Docked there, and the value just read would be lost. The hook runs
    // once all three are in place.
    m_state = read;
    m_lastState = read;
    m_unhiddenState = unhidden;
    if (read != Docked) {
        onStateChanged(read, Docked);
        if (m_state != Dragging)
            m_lastState = m_state;
    }
    if (m_state == Hidden)
        doShow(false);
}

// On reading, true does not promise a node: without an element the slot stays untouched, and an
// unknown class name empties it.
bool DockComponent::serializeChild(kelm::Archive& archive, DockComponentPtr& slot, DockPanel* panel,
                                   DockComponent* parent)
{
    if (!archive.isLoading()) {
        if (!slot)
            return true;
        kelm::ArchiveElementScope scope(archive, true);
        archive.beginElement(L"component");
        kelm::String name = DockComponentFactory::instance().className(*slot);
        archive.serializeAttribute(L"class", name);
        slot->serialize(archive);
        return true;
    }
    kelm::ArchiveElementScope scope(archive, true);
    if (!archive.beginElement(L"component"))
        return true;
    try {
        kelm::String name;
        archive.serializeAttribute(L"class", name);
        DockComponentPtr node = DockComponentFactory::instance().create(name);
        if (!node) {
            slot.reset();
            return true;
        }
        // Parent and panel come before serialize, which may need them: DockDocument reads its
        // window into the panel's host window.
        node->setParent(parent);
        node->setDockPanel(panel);
        node->serialize(archive);
        // Assigned only after the whole node was read, so an exception drops the new node and the
        // slot keeps its old one.
        if (slot.get() != node.get())
            slot = node;
        return true;
    } catch (const kelm::Exception& error) {
        archive.warning(kelm::translate(L"Failed to read component: %1").arg(error.message()));
        return false;
    }
}

} // namespace docking
