// Scrolls a window while the mouse is held near or beyond one of its edges, for example while a
// selection or a row is dragged past the visible area: the nearer the edge (or the farther
// beyond it), the faster the steps follow each other. The steps are timed on the shared
// animation timer; the scroller subscribes on its first update and leaves on stop.
#pragma once

#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "system/kelm_clock.h"

#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace kelm::gui::wx {

class AnimTimer;

// Where a coordinate lies against the two thresholds of one axis.
struct AutoScrollBand
{
    int direction = 0;   // −1 toward the start, +1 toward the end, 0 between the thresholds
    int distance = 0;    // pixels past the threshold

    friend bool operator==(const AutoScrollBand&, const AutoScrollBand&) = default;
};

// The axis from start, size pixels long, with an edge band at each end; an axis shorter than
// two bands has a single threshold at its middle.
AutoScrollBand autoScrollBand(int coordinate, int start, int size, int edgeBand);
// Seconds between steps: 0.5 at the threshold, falling toward 0.05 beyond it.
double autoScrollInterval(int distance);

class AutoScroller : public GuardedObject
{
public:
    static constexpr int DefaultEdgeBand = 20;
    // Called with the mouse point (screen), the orientation (wxVERTICAL 8, wxHORIZONTAL 4)
    // and the direction.
    using StepFunction = void (*)(void* context, const wxPoint& point, int orientation, int direction);

    // Both clocks read source; they start at once.
    explicit AutoScroller(ClockSource& source = systemClockSource());
    ~AutoScroller() override;
    AutoScroller(const AutoScroller&) = delete;
    AutoScroller& operator=(const AutoScroller&) = delete;

    // With a step callback both axes call it; without one the grid scrolls by lines,
    // vertically only.
    void setStepCallback(void* context, StepFunction function);

    // The grid and the mouse point in screen coordinates: directions and intervals from the
    // grid's client rectangle. The first call subscribes to the animation timer, restarts both
    // clocks and calls the callback at once for each axis that has a direction.
    void update(wxWindow* grid, const wxPoint& screenPoint);
    // One animation tick. A grid destroyed meanwhile stops the scroller.
    void tick();
    void stop();
    bool isRunning() const;

    int verticalDirection() const noexcept { return m_verticalDirection; }
    int horizontalDirection() const noexcept { return m_horizontalDirection; }
    double verticalInterval() const noexcept { return m_verticalInterval; }
    double horizontalInterval() const noexcept { return m_horizontalInterval; }
    int edgeBand() const noexcept { return m_edgeBand; }

protected:
    wxWeakRef<wxWindow> m_grid;
    RefCountedGuardedPtr<AnimTimer> m_animation;
    SignalConnection m_animationConnection;
    bool m_subscribed = false;
    TimeOfDayClock m_verticalClock;
    TimeOfDayClock m_horizontalClock;
    double m_horizontalInterval = 0.0;
    double m_verticalInterval = 0.0;
    int m_horizontalDirection = 0;
    int m_verticalDirection = 0;
    wxPoint m_mousePoint;
    void* m_stepContext = nullptr;
    StepFunction m_stepFunction = nullptr;
    int m_edgeBand = DefaultEdgeBand;
};

} // namespace kelm::gui::wx
