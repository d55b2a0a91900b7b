/*
 * Divides a rectangle between two child nodes with a draggable bar between them. Changes to the
 * children go through setParts, which links them to the tree, makes or replaces the bar and calls
 * setSizes; that turns lengths into a proportion and back, and applyLayout then places children
 * and bar. A resize enters through setRect, which shares the new room first and lays out
 * afterwards. Size hints travel the other way, from the children up. A bar exists just while there
 * are two children and a panel to host it, and a lone child is kept in the first slot.
 */
#include "tree/docking_splitter.h"

#include "data/kelm_archiveconvert.h"
#include "data/kelm_storedrange.h"
#include "tree/docking_mainpanel.h"
#include "tree/docking_panel.h"

#include <algorithm>

namespace docking {

DockSplitter::DockSplitter() = default;

DockSplitter::~DockSplitter()
{
    // The bar holds a plain pointer to this splitter as its handler, so it must go before the
    // splitter does.
    destroySash();
    m_first.reset();
    m_second.reset();
}

void DockSplitter::destroySash()
{
    if (DockSash* sash = m_sash.get()) {
        // The member is cleared first, so nothing reached while the window is being destroyed can
        // find the bar through it.
        m_sash.reset();
        if (wxSizer* holder = sash->GetContainingSizer())
            holder->Detach(sash);
        sash->Destroy();
    }
}

int DockSplitter::sashThickness() const
{
    const DockSash* sash = m_sash.get();
    if (sash == nullptr)
        return 0;
    const wxSize bar = sash->GetMinSize();
    // SplitVertical stacks the children, so its bar is horizontal and its thickness is its height.
    // The other dimension of the minimum size is -1 and would give a wrong length.
    return m_split == SplitVertical ? bar.y : bar.x;
}

wxPoint DockSplitter::toClient(wxPoint screen) const
{
    DockPanel* panel = dockPanel();
    wxWindow* host = panel != nullptr ? panel->hostWindow() : nullptr;
    return host != nullptr ? host->ScreenToClient(screen) : screen;
}

wxPoint DockSplitter::toScreen(wxPoint client) const
{
    DockPanel* panel = dockPanel();
    wxWindow* host = panel != nullptr ? panel->hostWindow() : nullptr;
    return host != nullptr ? host->ClientToScreen(client) : client;
}

void DockSplitter::applyLayout(int mode)
{
    // A lone child moves to the first slot, which prune, insert and the bar's removal below can
    // then rely on.
    if (!m_first && m_second)
        std::swap(m_first, m_second);
    if (!m_second)
        destroySash();
    const wxRect whole = rect();
    // An empty rectangle leaves the lengths as they are, so the division is not lost while there
    // is no room.
    if ((!m_first && !m_second) || whole.width == 0 || whole.height == 0)
        return;
    DockSash* sash = m_sash.get();
    // A single visible child gets the whole rectangle and the bar is hidden. m_lengths is not
    // touched, so the old division is there to start from when the other child is shown again.
    if (!visible(m_first) || !visible(m_second)) {
        DockComponentPtr& only = visible(m_first) ? m_first : m_second;
        if (visible(only))
            only->setRect(whole.x, whole.y, whole.width, whole.height, mode);
        if (sash != nullptr)
            sash->Hide();
    } else {
        const int thickness = sashThickness();
        const int available = saturatingSub(sizeInfo.axis(m_split).size, thickness);
        // The children's minimums are applied to what is left after the bar: an axis of 604 with a
        // bar of 4 has 600 to share.
        m_lengths = clampSplitLengths(m_lengths, available, m_first->sizeInfo.axis(m_split).min,
                                      m_second->sizeInfo.axis(m_split).min);
        const int s1 = m_lengths.size1;
        const int s2 = m_lengths.size2;
        // Held at the ends of int: a rectangle read from a file may sit anywhere.
        wxRect bar;
        // First child, bar and second child follow each other without gaps. With the top at 10, a
        // first length of 200 and a bar of 4, the bar starts at 210 and the second child at 214.
        if (m_split == SplitVertical) {
            const int barY = saturatingAdd(whole.y, s1);
            m_first->setRect(whole.x, whole.y, whole.width, s1, mode);
            bar = wxRect(whole.x, barY, whole.width, thickness);
            m_second->setRect(whole.x, saturatingAdd(barY, thickness), whole.width, s2, mode);
        } else {
            const int barX = saturatingAdd(whole.x, s1);
            m_first->setRect(whole.x, whole.y, s1, whole.height, mode);
            bar = wxRect(barX, whole.y, thickness, whole.height);
            m_second->setRect(saturatingAdd(barX, thickness), whole.y, s2, whole.height, mode);
        }
        if (sash != nullptr) {
            sash->SetSize(bar);
            sash->Show();
        }
    }
    // The children lay out their own contents once both rectangles and the bar are in place.
    if (visible(m_first))
        m_first->layout();
    if (visible(m_second))
        m_second->layout();
}

void DockSplitter::setRect(double x, double y, double width, double height, int mode)
{
    const wxRect next(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
    // Taken before the base class stores the new rectangle; the old extent is needed to share out
    // the difference.
    const wxRect now = rect();
    const bool vertical = m_split == SplitVertical;
    const int oldPosition = vertical ? now.y : now.x;
    const int newPosition = vertical ? next.y : next.x;
    const int oldExtent = vertical ? now.height : now.width;
    const int newExtent = vertical ? next.height : next.width;
    // Lengths are shared anew just when the position or extent along the split axis changes. A
    // change across it, such as a new width for stacked children, keeps them.
    if (next != now && (oldPosition != newPosition || oldExtent != newExtent) && m_first && m_second) {
        const ResizeShare share =
            shareResize(m_lengths, m_proportion, oldExtent, newExtent, sashThickness(), mode,
                        oldPosition != newPosition, m_first->sizeInfo.priority, m_second->sizeInfo.priority);
        m_lengths = share.lengths;
        m_proportion = share.proportion;
    }
    // The base class must have the new rectangle before applyLayout, which reads it back through
    // rect and sizeInfo.
    DockComponent::setRect(next.x, next.y, next.width, next.height, mode);
    applyLayout(mode);
}

void DockSplitter::setParts(DockComponentPtr first, DockComponentPtr second, int split)
{
    // Read before the slots are overwritten: it tells partLengths whether this is a new split or
    // an existing one whose lengths should stand. Callers that fill both slots beforehand
    // therefore get the treatment of an existing split.
    const bool hadBoth = m_first && m_second;
    m_first = std::move(first);
    m_second = std::move(second);
    m_split = split;
    DockPanel* panel = dockPanel();
    for (DockComponentPtr* child : {&m_first, &m_second}) {
        if (!*child)
            continue;
        (*child)->setParent(this);
        (*child)->setDockPanel(panel);
        // Children in another state, such as hidden or auto-hide, are not brought back by a change
        // of parts.
        if ((*child)->state() == Docked)
            (*child)->show(true);
    }
    // The bar lies across the direction of the split: stacked children get a horizontal bar. Its
    // orientation is fixed when it is made, so a change of direction needs a new bar.
    const int orientation = split == SplitVertical ? DockSash::Horizontal : DockSash::Vertical;
    if (m_sash && m_sash->orientation() != orientation)
        destroySash();
    // Without a panel there is no host window for the bar; onPanelChanged calls setParts again
    // when the first panel arrives.
    if (!m_sash && panel != nullptr && m_first && m_second) {
        // A child of the host window, which owns it.
        auto* sash = new DockSash(panel->hostWindow(), this, DockSash::Thickness, orientation);
        m_sash = sash;
        sash->Enable(panel->allowsResize());
    }
    SplitLengths lengths = m_lengths;
    if (m_first && m_second)
        lengths = partLengths(m_lengths, m_first->sizeInfo, m_second->sizeInfo, split, !hadBoth);
    // This also runs for one child or none. The layout it leads to moves a lone second child to
    // the first slot and removes a bar that is no longer needed.
    setSizes(lengths.size1, lengths.size2);
    if (panel != nullptr)
        panel->layoutChanged();
}

bool DockSplitter::insert(DockComponentPtr component, DockPosition position)
{
    // A full splitter refuses, and an empty one takes the node as its single child whatever the
    // position. Otherwise the position must name a side, so DockInside is refused.
    if (m_first && m_second)
        return false;
    if (!m_first && !m_second) {
        setChild(std::move(component));
        return true;
    }
    const bool before = position == DockTop || position == DockLeft;
    int split = 0;
    if (position == DockTop || position == DockBottom)
        split = SplitVertical;
    else if (position == DockLeft || position == DockRight)
        split = SplitHorizontal;
    else
        return false;
    if (!m_first)
        std::swap(m_first, m_second);
    // The halves are those of the axis the new split divides: the lengths a best size and a
    // priority share must be the height for a drop above or below, whatever the old split was.
    const int extent = sizeInfo.axis(split).size;
    // The second half takes the odd unit, so 601 becomes 300 and 301. The bar is not taken off
    // here; setSizes fits the lengths to the room beside it.
    m_lengths = {extent / 2, extent - extent / 2};
    // Holds its own reference to the child while setParts overwrites the slot it came from.
    DockComponentPtr existing = m_first;
    if (before)
        setParts(std::move(component), existing, split);
    else
        setParts(existing, std::move(component), split);
    return true;
}

void DockSplitter::setSizes(int size1, int size2)
{
    m_lengths = {size1, size2};
    m_proportion = splitProportion(m_lengths, m_proportion);
    // Lengths that did not fill the room (saved at another size, a part missing) are scaled to
    // it; the proportion kept is then that of the lengths laid out, as after a resize, so that a
    // layout written now reads back the same. Without room there are no lengths, and the
    // proportion stands until there is.
    const int available = sizeInfo.axis(m_split).size - sashThickness();
    if (available > 0) {
        m_lengths = lengthsFromProportion(m_proportion, available);
        m_proportion = splitProportion(m_lengths, m_proportion);
    } else {
        m_lengths = {0, 0};
    }
    // The splitter is placed first, then the panel, whose layout runs over the whole tree and
    // refreshes the minimum sizes.
    applyLayout(2);
    if (DockPanel* panel = dockPanel()) {
        panel->layout();
        panel->Refresh(true);
        panel->Update();
    }
}

void DockSplitter::updateSizeHints()
{
    // The children go first, as their visibility and sizes decide everything below.
    if (m_first)
        m_first->updateSizeHints();
    if (m_second)
        m_second->updateSizeHints();
    const bool anyVisible = visible(m_first) || visible(m_second);
    // The splitter's state follows its children: it comes back when one of them is visible and
    // becomes hidden when none is.
    if (state() == Hidden && anyVisible)
        show(true);
    else if (state() != Hidden && !anyVisible)
        setState(Hidden);

    // The sums start from zero on each call; otherwise repeated calls would keep adding to the
    // previous result.
    for (DockAxisInfo* axis : {&sizeInfo.horz, &sizeInfo.vert})
        axis->min = axis->max = axis->best = 0;
    sizeInfo.priority = 0;
    if (visible(m_first)) {
        const DockSizeInfo& a = m_first->sizeInfo;
        sizeInfo.priority = std::max(sizeInfo.priority, a.priority);
        for (auto [to, from] : {std::pair{&sizeInfo.horz, &a.horz}, std::pair{&sizeInfo.vert, &a.vert}}) {
            to->min = saturatingAdd(to->min, from->min);
            to->max = saturatingAdd(to->max, from->max);
            to->best = saturatingAdd(to->best, from->best);
        }
    }
    for (DockAxisInfo* axis : {&sizeInfo.horz, &sizeInfo.vert}) {
        // A negative minimum or best size counts as zero. The maximum is not raised, so the check
        // below can still see a negative one.
        axis->min = std::max(axis->min, 0);
        axis->best = std::max(axis->best, 0);
    }
    DockAxisInfo& main = sizeInfo.axis(m_split);
    DockAxisInfo& cross = sizeInfo.crossAxis(m_split);
    // Along the split axis sizes add up, and across it the larger one counts. Side-by-side
    // children with minimum widths 100 and 150 and a shown bar of 4 need 254; with minimum heights
    // 80 and 120 they need 120. A hidden bar takes no room.
    if (m_sash && m_sash->IsShown()) {
        main.min = saturatingAdd(main.min, sashThickness());
        // A negative maximum is left alone: adding a bar of 4 to -1 would make it a real limit of
        // 3.
        if (main.max >= 0)
            main.max = saturatingAdd(main.max, sashThickness());
    }
    if (visible(m_second)) {
        const DockSizeInfo& b = m_second->sizeInfo;
        sizeInfo.priority = std::max(sizeInfo.priority, b.priority);
        const DockAxisInfo& bMain = b.axis(m_split);
        const DockAxisInfo& bCross = m_split == SplitVertical ? b.horz : b.vert;
        if (bMain.min >= 0)
            main.min = saturatingAdd(main.min, bMain.min);
        if (bMain.best >= 0)
            main.best = saturatingAdd(main.best, bMain.best);
        if (bCross.min >= 0)
            cross.min = std::max(cross.min, bCross.min);
        if (bCross.best >= 0)
            cross.best = std::max(cross.best, bCross.best);
    }
}

void DockSplitter::collectChildren(std::vector<DockComponent*>& out)
{
    out.clear();
    if (m_first)
        out.push_back(m_first.get());
    if (m_second)
        out.push_back(m_second.get());
}

void DockSplitter::serialize(kelm::Archive& archive)
{
    serializeBase(archive);
    {
        kelm::ArchiveAttributeScope scope(archive);
        // Read through a local, so m_split keeps its present value when the attribute is absent.
        auto split = static_cast<DockSplit>(m_split);
        if (archive.beginAttribute(L"split")) {
            kelm::serializeEnumByName(archive, split);
            m_split = split;
        }
    }
    using kelm::stored::serializeAttributeInRange;
    serializeAttributeInRange(archive, L"proportion", m_proportion, 0.0, 1.0);
    serializeAttributeInRange(archive, L"size1", m_lengths.size1, 0, kelm::stored::MaxExtent);
    serializeAttributeInRange(archive, L"size2", m_lengths.size2, 0, kelm::stored::MaxExtent);
    DockComponentPtr first = m_first;
    DockComponentPtr second = m_second;
    // First and second are told apart by their order in the archive, so both directions must
    // handle them in this order.
    serializeChild(archive, first, dockPanel(), this);
    serializeChild(archive, second, dockPanel(), this);
    if (!archive.isLoading())
        return;
    // setParts shows docked children but does not hide the others, so those are hidden here.
    for (const DockComponentPtr& child : {first, second})
        if (child && child->state() != Docked)
            child->doShow(false);
    // The lengths read are the user's: held as an existing split, so that the new-split
    // priority rule does not replace them by the children's best lengths.
    m_first = first;
    m_second = second;
    setParts(first, second, m_split);
}

void DockSplitter::restoreAutoHide(kelm::Archive& archive)
{
    if (m_first)
        m_first->restoreAutoHide(archive);
    if (m_second)
        m_second->restoreAutoHide(archive);
}

void DockSplitter::onPanelChanged(DockPanel* before, DockPanel* now)
{
    // The bar is a child window of the host, so it has to move along when the tree goes to a panel
    // with another host. When the splitter loses its panel the bar stays where it is, and
    // refreshDecorations disables it.
    if (now != nullptr && m_sash) {
        wxWindow* host = now->hostWindow();
        if (m_sash->GetParent() != host) {
            if (wxSizer* holder = m_sash->GetContainingSizer())
                holder->Detach(m_sash.get());
            m_sash->Reparent(host);
        }
    }
    if (m_first)
        m_first->setDockPanel(now);
    if (m_second)
        m_second->setDockPanel(now);
    // Parts set before there was a panel have no bar yet; setting them again makes it.
    if (before == nullptr && now != nullptr)
        setParts(m_first, m_second, m_split);
    refreshDecorations();
}

void DockSplitter::refreshDecorations()
{
    if (DockSash* sash = m_sash.get()) {
        const DockPanel* panel = dockPanel();
        sash->Enable(panel != nullptr && panel->allowsResize());
    }
    if (m_first)
        m_first->refreshDecorations();
    if (m_second)
        m_second->refreshDecorations();
}

void DockSplitter::setChild(DockComponentPtr component)
{
    // Takes over the state of its new child. A null component empties the splitter but leaves its
    // state unchanged.
    if (component)
        setState(component->state());
    setParts(std::move(component), {}, SplitHorizontal);
}

void DockSplitter::replaceChild(DockComponentPtr old, DockComponentPtr replacement)
{
    // A node that is in neither slot changes nothing. When both slots are filled after the
    // exchange, setParts sees an existing split, so the boundary stays where the user put it.
    if (old == m_first)
        m_first = std::move(replacement);
    else if (old == m_second)
        m_second = std::move(replacement);
    else
        return;
    setParts(m_first, m_second, m_split);
}

bool DockSplitter::dock(IDragDockSource* source, DockPosition position)
{
    MainDockPanel* main = mainDockPanel();
    return main != nullptr && main->insert(source, this, position);
}

void DockSplitter::onStateChanged(DockState now, DockState /*before*/)
{
    // State changes reach the bar here because it is a window of its own and not one of the child
    // nodes.
    if (DockSash* sash = m_sash.get())
        sash->Show(now != Hidden && now != AutoHide);
}

void DockSplitter::prune()
{
    // replaceChild makes the parent drop its reference, which may be the last one; this one keeps
    // the splitter alive until the function returns.
    const DockComponentPtr self(this);
    // Pruning a child may make it replace itself in this splitter, so the slots are examined only
    // afterwards.
    if (m_first)
        m_first->prune();
    if (m_second)
        m_second->prune();
    DockComponent* holder = parent();
    if (holder == nullptr || (m_first && m_second))
        return;
    // The remaining child takes the splitter's place in the parent. With both slots empty the
    // replacement is null, so the parent's slot becomes empty too.
    holder->replaceChild(self, m_first ? m_first : m_second);
}

void DockSplitter::takeWindows(DockedWindowList& list)
{
    if (m_second)
        m_second->takeWindows(list);
    if (m_first)
        m_first->takeWindows(list);
}

DockComponent* DockSplitter::componentAt(int x, int y, DockComponent* exclude)
{
    // Excluding a splitter skips everything below it. The splitter does not return itself, only
    // what a visible child finds.
    if (this == exclude || !containsPoint(x, y))
        return nullptr;
    if (visible(m_first))
        if (DockComponent* found = m_first->componentAt(x, y, exclude))
            return found;
    if (visible(m_second))
        return m_second->componentAt(x, y, exclude);
    return nullptr;
}

void DockSplitter::doShow(bool on)
{
    // Children that are not visible are passed over, so showing the splitter does not bring back
    // one that was hidden on its own.
    if (visible(m_second))
        m_second->show(on);
    if (visible(m_first))
        m_first->show(on);
    if (DockSash* sash = m_sash.get())
        sash->Show(on);
}

bool DockSplitter::activateWindow(wxWindow* window)
{
    // The search stops at the first child that accepts the window, so the second is not asked
    // after a success.
    if (m_first && m_first->activateWindow(window))
        return true;
    return m_second && m_second->activateWindow(window);
}

bool DockSplitter::activateWindowInfo(kelm::RCPtr<DockedWindowInfo> info)
{
    if (m_first && m_first->activateWindowInfo(info))
        return true;
    return m_second && m_second->activateWindowInfo(info);
}

DockComponent* DockSplitter::componentOfWindowInfo(kelm::RCPtr<DockedWindowInfo> info)
{
    DockComponent* found = m_first ? m_first->componentOfWindowInfo(info) : nullptr;
    // info is copied into the first search and not moved, because the second child may need it as
    // well.
    return found != nullptr || !m_second ? found : m_second->componentOfWindowInfo(info);
}

DockComponent* DockSplitter::componentOfWindow(wxWindow* window)
{
    DockComponent* found = m_first ? m_first->componentOfWindow(window) : nullptr;
    return found != nullptr || !m_second ? found : m_second->componentOfWindow(window);
}

DockComponent* DockSplitter::componentOfTarget(DockedWindowTarget* target)
{
    DockComponent* found = m_first ? m_first->componentOfTarget(target) : nullptr;
    return found != nullptr || !m_second ? found : m_second->componentOfTarget(target);
}

int DockSplitter::childIndex(DockComponent* child) const
{
    // Without this check a null child would match an empty slot and return 0 or 1.
    if (child == nullptr)
        return -1;
    if (child == m_first.get())
        return 0;
    if (child == m_second.get())
        return 1;
    return -1;
}

wxPoint DockSplitter::limitSashPosition(wxPoint screenPoint)
{
    // The limits are in the host's client coordinates, so the point is converted, limited and
    // converted back. Just the coordinate along the split axis changes.
    wxPoint p = toClient(screenPoint);
    const int thickness = sashThickness();
    const int firstMin = m_first ? m_first->sizeInfo.axis(m_split).min : 0;
    const int secondMin = m_second ? m_second->sizeInfo.axis(m_split).min : -1;
    const DockAxisInfo& main = sizeInfo.axis(m_split);
    int& coordinate = m_split == SplitVertical ? p.y : p.x;
    coordinate = limitSashCoordinate(coordinate, main.position, main.size, thickness, firstMin, secondMin);
    return toScreen(p);
}

void DockSplitter::sashMoved(wxPoint screenPoint)
{
    // Limited again here, so the lengths respect the minimums whatever point is passed in.
    const wxPoint p = toClient(limitSashPosition(screenPoint));
    const DockAxisInfo& main = sizeInfo.axis(m_split);
    const SplitLengths lengths =
        sashLengths(m_split == SplitVertical ? p.y : p.x, main.position, main.size, sashThickness());
    // setSizes also renews the proportion, so the next resize starts from the boundary the user
    // chose.
    setSizes(lengths.size1, lengths.size2);
}

} // namespace docking
