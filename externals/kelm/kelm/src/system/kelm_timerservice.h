// The toolkit side of the timer service: one toolkit timer and the call its events make.
// Toolkit code builds on this class rather than owning timers of its own.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <functional>

namespace kelm {

class TimerServiceImpl : public wxEvtHandler
{
public:
    using Callback = std::function<void()>;

    // Needs the toolkit's application object: the timer takes its implementation from it.
    // In a console program the timer is driven by the running event loop.
    explicit TimerServiceImpl(Callback callback);
    ~TimerServiceImpl() override;
    TimerServiceImpl(const TimerServiceImpl&) = delete;
    TimerServiceImpl& operator=(const TimerServiceImpl&) = delete;

    bool IsRunning() const;
    // Restarts a running timer.
    bool Start(int milliseconds, bool oneShot = true);
    void Stop();
    // The period of the last start.
    int GetInterval() const;

private:
    void onTimerEvent(wxTimerEvent& event);

    Callback m_callback;
    wxTimer m_timer;
};

} // namespace kelm
