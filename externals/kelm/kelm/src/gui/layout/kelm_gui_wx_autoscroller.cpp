#include "gui/layout/kelm_gui_wx_autoscroller.h"

#include "gui/app/kelm_gui_wx_animtimer.h"

#include <cmath>
#include <cstdlib>

namespace kelm::gui::wx {

namespace {

constexpr double FastestInterval = 0.05;
constexpr double SlowdownRange = 0.45;
constexpr double MillisecondsPerSecond = 1000.0;

// Seconds since the clock's last restart, over the 32-bit millisecond timer.
double elapsedSeconds(TimeOfDayClock& clock)
{
    clock.now();
    return clock.elapsedMilliseconds() / MillisecondsPerSecond;
}

} // namespace

AutoScrollBand autoScrollBand(int coordinate, int start, int size, int edgeBand)
{
    long long upper = 0;
    long long lower = 0;
    if (size < 2LL * edgeBand) {
        upper = lower = start + static_cast<long long>((size - 1) * 0.5);
    } else {
        upper = static_cast<long long>(start) + edgeBand;
        lower = static_cast<long long>(start) + size - edgeBand - 1;
    }
    if (coordinate <= upper)
        return {-1, static_cast<int>(upper - coordinate)};
    if (coordinate >= lower)
        return {1, static_cast<int>(coordinate - lower)};
    return {};
}

double autoScrollInterval(int distance)
{
    return FastestInterval + SlowdownRange * std::exp(-std::abs(static_cast<double>(distance)) / 2.0);
}

AutoScroller::AutoScroller(ClockSource& source) : m_verticalClock(source), m_horizontalClock(source)
{
    m_verticalClock.reset();
    m_horizontalClock.reset();
}

AutoScroller::~AutoScroller()
{
    stop();
}

void AutoScroller::setStepCallback(void* context, StepFunction function)
{
    m_stepContext = context;
    m_stepFunction = function;
}

void AutoScroller::update(wxWindow* grid, const wxPoint& screenPoint)
{
    m_grid = grid;
    m_mousePoint = screenPoint;
    m_verticalDirection = 0;
    m_horizontalDirection = 0;
    if (grid == nullptr)
        return;
    const wxPoint origin = grid->ClientToScreen(wxPoint(0, 0));
    const wxSize size = grid->GetClientSize();

    const AutoScrollBand vertical = autoScrollBand(screenPoint.y, origin.y, size.y, m_edgeBand);
    const AutoScrollBand horizontal = autoScrollBand(screenPoint.x, origin.x, size.x, m_edgeBand);
    m_verticalDirection = vertical.direction;
    m_horizontalDirection = horizontal.direction;
    m_verticalInterval = autoScrollInterval(vertical.distance);
    m_horizontalInterval = autoScrollInterval(horizontal.distance);

    if (isRunning())
        return;
    m_animation = AnimTimer::shared();
    if (AnimTimer* const timer = m_animation.get()) {
        m_animationConnection = timer->tick.connect(this, &AutoScroller::tick);
        m_subscribed = true;
    }
    m_verticalClock.reset();
    m_horizontalClock.reset();
    if (m_stepFunction != nullptr) {
        if (m_verticalDirection != 0)
            m_stepFunction(m_stepContext, m_mousePoint, wxVERTICAL, m_verticalDirection);
        if (m_horizontalDirection != 0)
            m_stepFunction(m_stepContext, m_mousePoint, wxHORIZONTAL, m_horizontalDirection);
    }
}

void AutoScroller::tick()
{
    wxWindow* const grid = m_grid.get();
    if (grid == nullptr) {
        stop();
        return;
    }
    if (elapsedSeconds(m_verticalClock) > m_verticalInterval) {
        m_verticalClock.reset();
        if (m_stepFunction != nullptr) {
            if (m_verticalDirection != 0)
                m_stepFunction(m_stepContext, m_mousePoint, wxVERTICAL, m_verticalDirection);
        } else if (m_verticalDirection != 0) {
            grid->ScrollLines(m_verticalDirection);
        }
    }
    if (m_stepFunction != nullptr && elapsedSeconds(m_horizontalClock) > m_horizontalInterval) {
        m_horizontalClock.reset();
        if (m_horizontalDirection != 0)
            m_stepFunction(m_stepContext, m_mousePoint, wxHORIZONTAL, m_horizontalDirection);
    }
}

void AutoScroller::stop()
{
    m_grid = nullptr;
    m_verticalDirection = 0;
    m_horizontalDirection = 0;
    m_animationConnection.disconnect();
    m_animationConnection = SignalConnection();
    m_animation = RefCountedGuardedPtr<AnimTimer>();
    m_subscribed = false;
}

bool AutoScroller::isRunning() const
{
    return m_subscribed && m_animation.get() != nullptr;
}

} // namespace kelm::gui::wx
