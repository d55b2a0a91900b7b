#include "system/kelm_timerservice.h"

#include <wx/module.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kelm {

namespace {

// Handlers alive now; GUI thread only.
std::vector<TimerServiceImpl*>& liveHandlers()
{
    static std::vector<TimerServiceImpl*> handlers;
    return handlers;
}

// A handler may outlive the toolkit (the timer service lives until the program exits).
// A console program's timers sit in a list that the toolkit frees at its clean-up, and
// stopping a timer after that trips an assertion: so every timer stops just before.
class TimerServiceModule : public wxModule
{
public:
    TimerServiceModule() { AddDependency("wxTimerUnixModule"); }

    bool OnInit() override { return true; }

    void OnExit() override
    {
        for (TimerServiceImpl* handler : liveHandlers())
            handler->Stop();
    }

private:
    wxDECLARE_DYNAMIC_CLASS(TimerServiceModule);
};

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(TimerServiceModule, wxModule);

TimerServiceImpl::TimerServiceImpl(Callback callback) : m_callback(std::move(callback)), m_timer(this)
{
    Bind(wxEVT_TIMER, &TimerServiceImpl::onTimerEvent, this);
    liveHandlers().push_back(this);
}

TimerServiceImpl::~TimerServiceImpl()
{
    std::erase(liveHandlers(), this);
}

bool TimerServiceImpl::IsRunning() const
{
    return m_timer.IsRunning();
}

bool TimerServiceImpl::Start(int milliseconds, bool oneShot)
{
    return m_timer.Start(milliseconds, oneShot);
}

void TimerServiceImpl::Stop()
{
    m_timer.Stop();
}

int TimerServiceImpl::GetInterval() const
{
    return m_timer.GetInterval();
}

void TimerServiceImpl::onTimerEvent(wxTimerEvent&)
{
    if (m_callback)
        m_callback();
}

} // namespace kelm
