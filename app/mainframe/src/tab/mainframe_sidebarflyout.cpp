#include "tab/mainframe_sidebarflyout.h"

#include <algorithm>

namespace configure {

int sidebarExpandedWidth(const std::vector<int>& titleWidths, int rowHeight)
{
    int widest = 0;
    for (const int width : titleWidths)
        widest = std::max(widest, width);
    return widest + rowHeight * 3 / 2;
}

double SidebarFlyout::progressAt(std::chrono::milliseconds elapsed)
{
    if (elapsed.count() <= 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(elapsed.count()) / static_cast<double>(Duration.count()));
}

int SidebarFlyout::widthAt(int startWidth, int endWidth, double progress)
{
    const double delay = static_cast<double>(Delay.count()) / static_cast<double>(Duration.count());
    if (progress < delay)
        return startWidth;
    const double p = std::min(1.0, (progress - delay) / (1.0 - delay));
    return startWidth + static_cast<int>(static_cast<double>(endWidth - startWidth) * p * p);
}

SidebarFlyout::State SidebarFlyout::state() const
{
    if (m_expanded)
        return State::Expanded;
    if (m_poppedOut)
        return State::PoppedOut;
    return m_animating ? State::Waiting : State::Collapsed;
}

bool SidebarFlyout::hover(int startWidth, int endWidth)
{
    if (m_expanded || m_locked || m_poppedOut || m_animating)
        return false;
    m_startWidth = startWidth;
    m_endWidth = endWidth;
    m_animating = true;
    return true;
}

SidebarFlyout::Step SidebarFlyout::step(double progress, bool mouseOverSidebarOrFlyout)
{
    Step step;
    if (!m_animating && !m_poppedOut)
        return step;
    if (!mouseOverSidebarOrFlyout) {
        collapse();
        step.kind = Step::Collapse;
        return step;
    }
    const double delay = static_cast<double>(Delay.count()) / static_cast<double>(Duration.count());
    if (progress < delay)
        return step;
    step.kind = Step::Place;
    step.width = widthAt(m_startWidth, m_endWidth, progress);
    m_poppedOut = true;
    if (progress >= 1.0)
        m_animating = false;
    return step;
}

bool SidebarFlyout::collapse()
{
    const bool wasOut = m_poppedOut || m_animating;
    m_poppedOut = false;
    m_animating = false;
    return wasOut;
}

bool SidebarFlyout::setExpanded(bool expanded)
{
    const bool changed = m_expanded != expanded;
    m_expanded = expanded;
    if (expanded)
        collapse();
    return changed;
}

bool SidebarFlyout::setLocked(bool locked)
{
    const bool changed = m_locked != locked;
    m_locked = locked;
    if (locked)
        collapse();
    return changed;
}

} // namespace configure
