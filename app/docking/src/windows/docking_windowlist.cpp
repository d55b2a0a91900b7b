/*
 * Keeps a tab-ordered list of shared descriptors and one active entry, and moves the active entry
 * on when its window is hidden or removed. A new active entry goes through setActive; when no
 * shown window is left, remove and hide reset m_active themselves and emit activeChanged with null
 * as the new value. clear and moveAllTo empty this list without a signal from it. Loading fills
 * the list first and activates one entry at the end.
 */
#include "windows/docking_windowlist.h"

#include <algorithm>
#include <limits>

namespace docking {

void DockedWindowList::add(const InfoPtr& info)
{
    m_windows.push_back(info);
    setActive(info);
}

void DockedWindowList::remove(const InfoPtr& info)
{
    const bool wasActive = info && m_active == info;
    // The successor is looked up before the erase, because nextShown starts from the position of
    // info and returns null once info is gone from the list.
    const InfoPtr successor = wasActive ? nextShown(info) : InfoPtr();
    std::erase(m_windows, info);
    if (!wasActive)
        return;
    if (successor) {
        setActive(successor);
        return;
    }
    DockedWindowInfo* previous = m_active.get();
    m_active.reset();
    activeChanged.emit(previous, nullptr);
}

void DockedWindowList::hide(const InfoPtr& info)
{
    if (!contains(info))
        return;
    info->hidden = true;
    // The search starts beside info, so the window just hidden is not its own successor. A
    // successor is activated even when info was not the active one: with A, B, C shown and A
    // active, hiding B activates C.
    const InfoPtr next = nextShown(info);
    if (next) {
        setActive(next);
    } else if (m_active == info) {
        DockedWindowInfo* previous = m_active.get();
        m_active.reset();
        activeChanged.emit(previous, nullptr);
    }
}

bool DockedWindowList::activate(const InfoPtr& info)
{
    if (!contains(info))
        return false;
    setActive(info);
    return true;
}

bool DockedWindowList::activateWindow(const wxWindow* window)
{
    // Hidden entries are searched too, so a match on a hidden window shows it again through
    // setActive.
    for (const InfoPtr& info : m_windows)
        if (info->targetWindow() == window) {
            setActive(info);
            return true;
        }
    return false;
}

void DockedWindowList::setActive(const InfoPtr& info)
{
    // Unhiding comes before the early return, so activating the window that is already active
    // still brings it back from hidden, without a signal. Membership is not checked here; activate
    // does that for its callers.
    if (info)
        info->hidden = false;
    if (info == m_active)
        return;
    DockedWindowInfo* previous = m_active.get();
    // The previous descriptor stays alive through the emission: the list may hold its last
    // reference.
    const InfoPtr keep = m_active;
    m_active = info;
    activeChanged.emit(previous, info.get());
}

DockedWindowList::InfoPtr DockedWindowList::nextShown(const InfoPtr& info) const
{
    const auto at = std::find(m_windows.begin(), m_windows.end(), info);
    if (at == m_windows.end())
        return InfoPtr();
    // Looks to the right first, then back from info towards the front, nearest first. In A, B, C,
    // D with C hidden, the result for B is D; with D hidden as well, it is A.
    for (auto it = at + 1; it != m_windows.end(); ++it)
        if (!(*it)->hidden)
            return *it;
    for (auto it = at; it != m_windows.begin();) {
        --it;
        if (!(*it)->hidden)
            return *it;
    }
    return InfoPtr();
}

std::size_t DockedWindowList::shownCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_windows.begin(), m_windows.end(), [](const InfoPtr& info) { return !info->hidden; }));
}

bool DockedWindowList::contains(const InfoPtr& info) const
{
    return info && std::find(m_windows.begin(), m_windows.end(), info) != m_windows.end();
}

void DockedWindowList::moveAllTo(DockedWindowList& other)
{
    for (const InfoPtr& info : m_windows) {
        info->hidden = false;
        if (!other.contains(info))
            other.m_windows.push_back(info);
    }
    // Runs after the entries were appended, so listeners of the other list find its new active
    // window already listed.
    if (!other.m_active && m_active)
        other.setActive(m_active);
    m_windows.clear();
    m_active.reset();
}

void DockedWindowList::sizeHints(DockSizeInfo& out) const
{
    constexpr int None = -1;
    int minW = None, minH = None, maxW = None, maxH = None, bestW = None, bestH = None;
    for (const InfoPtr& info : m_windows) {
        const wxSize smallest = info->minSize();
        // A size with 0 on either axis is ignored as a whole. The largest minimum wins on each
        // axis: (100, 50) and (80, 120) give 100 and 120.
        if (smallest.x != 0 && smallest.y != 0) {
            minW = std::max(minW, smallest.x);
            minH = std::max(minH, smallest.y);
        }
        const wxSize largest = info->maxSize();
        if (largest.x != 0 && largest.y != 0) {
            // The smallest maximum wins, so a negative value has to be skipped or it would beat
            // every real limit. (-1, 300) and (500, 200) give 500 and 200.
            if (largest.x >= 0)
                maxW = maxW < 0 ? largest.x : std::min(maxW, largest.x);
            if (largest.y >= 0)
                maxH = maxH < 0 ? largest.y : std::min(maxH, largest.y);
        }
        if (info->target) {
            if (info->bestSize.x >= 0)
                bestW = std::max(bestW, info->bestSize.x);
            if (info->bestSize.y >= 0)
                bestH = std::max(bestH, info->bestSize.y);
        }
    }
    out.horz.min = minW;
    out.vert.min = minH;
    out.horz.max = maxW;
    out.vert.max = maxH;
    out.horz.best = bestW;
    out.vert.best = bestH;
}

void DockedWindowList::clear()
{
    m_windows.clear();
    m_active.reset();
}

void DockedWindowList::serialize(kelm::Archive& archive, wxWindow* parent)
{
    if (!archive.isLoading()) {
        // A single window is written as a bare info element without an active mark, several go
        // inside a windows element, and an empty list writes nothing. Loading accepts both forms.
        if (m_windows.size() == 1) {
            kelm::ArchiveElementScope scope(archive, true);
            archive.beginElement(L"info");
            m_windows.front()->serialize(archive, parent);
        } else if (m_windows.size() > 1) {
            kelm::ArchiveElementScope windows(archive, true);
            archive.beginElement(L"windows");
            for (const InfoPtr& info : m_windows) {
                kelm::ArchiveElementScope scope(archive, true);
                archive.beginElement(L"info");
                if (info == m_active) {
                    int one = 1;
                    archive.serializeAttribute(L"active", one);
                }
                info->serialize(archive, parent);
            }
        }
        return;
    }

    clear();
    InfoPtr active;
    const auto readInfos = [&] {
        kelm::ArchiveChildElementCursor cursor(L"info", archive);
        while (cursor.nextChildElement()) {
            // Starts at 0 for each element, since saving writes the attribute for the active
            // window alone.
            int isActive = 0;
            archive.serializeAttribute(L"active", isActive);
            auto info = kelm::makeRC<DockedWindowInfo>();
            info->serialize(archive, parent);
            // A dropped descriptor also loses its active mark, so the first window that did come
            // back may take its place below.
            if (!info->target)
                continue;
            m_windows.push_back(info);
            if (isActive != 0)
                active = info;
        }
    };
    if (archive.hasElement(L"windows")) {
        kelm::ArchiveElementScope scope(archive, true);
        archive.beginElement(L"windows");
        readInfos();
    } else {
        readInfos();
    }
    if (!active && !m_windows.empty())
        active = m_windows.front();
    // clear has already reset m_active in silence, so listeners get null as the previous window,
    // and hear nothing when the loaded list is empty.
    if (active)
        setActive(active);
}

} // namespace docking
