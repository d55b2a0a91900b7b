// The page sidebar's widths and its flyout as a window-free state machine: collapsed, waiting
// (the hover animation runs its delay), popped out (the list slides out over the pages) and
// expanded (titles always shown). The sidebar window feeds it the animation's progress and
// whether the mouse is over the sidebar or its flyout, and places the flyout as it answers.
#pragma once

#include <chrono>
#include <vector>

namespace configure {

// The widest title and one and a half rows: room for the icon square and a margin.
int sidebarExpandedWidth(const std::vector<int>& titleWidths, int rowHeight);

class SidebarFlyout
{
public:
    enum class State
    {
        Collapsed,
        Waiting,
        PoppedOut,
        Expanded,
    };

    static constexpr std::chrono::milliseconds Duration{150};
    // Nothing moves during the first 100 ms: passing over the sidebar does not open it.
    static constexpr std::chrono::milliseconds Delay{100};

    SidebarFlyout(bool expanded, bool locked) : m_expanded(expanded), m_locked(locked) {}

    // The animation's progress after elapsed, 0 to 1.
    static double progressAt(std::chrono::milliseconds elapsed);
    // The flyout's width at progress: the start width through the delay, then growing with
    // the square of the remaining progress to the end width.
    static int widthAt(int startWidth, int endWidth, double progress);

    State state() const;
    bool isExpanded() const noexcept { return m_expanded; }
    bool isLocked() const noexcept { return m_locked; }
    bool isPoppedOut() const noexcept { return m_poppedOut; }
    bool isAnimating() const noexcept { return m_animating; }
    int startWidth() const noexcept { return m_startWidth; }
    int endWidth() const noexcept { return m_endWidth; }

    // Mouse motion over the list or a button: starts the animation between the two widths
    // unless expanded, locked, popped out or already animating. True when it started.
    bool hover(int startWidth, int endWidth);

    // What one animation step asks of the window.
    struct Step
    {
        enum Kind
        {
            Nothing,     // not animating, or still in the delay
            Collapse,    // the mouse left: back to the sidebar's width
            Place,       // the flyout takes width (and is popped out)
        } kind = Nothing;
        int width = 0;
    };
    Step step(double progress, bool mouseOverSidebarOrFlyout);

    // Stops the animation and takes the flyout in. True when it was out or on its way.
    bool collapse();
    // Each collapses the flyout when switched on; true when the flag changed.
    bool setExpanded(bool expanded);
    bool setLocked(bool locked);

private:
    bool m_expanded;
    bool m_locked;
    bool m_poppedOut = false;
    bool m_animating = false;
    int m_startWidth = 0;
    int m_endWidth = 0;
};

} // namespace configure
