#include "testsupport_eventloop.h"

#include "testsupport.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/thread.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

namespace testsupport {

namespace {

// Bounds each wait, so a condition that no event signals (a flag a worker sets) is still
// seen soon.
constexpr std::chrono::milliseconds WaitSlice{20};

// The loop of the run below, once the toolkit has started.
wxEventLoopBase* g_loop = nullptr;

// The toolkit for the whole test run: a console application and one event loop, active from
// before the first test to after the last. Worker threads wake the active loop through its
// mutex and pipe at any time, so it must never be replaced while tests run.
class ToolkitRun : public RunScope
{
public:
    ToolkitRun(int& argc, char** argv)
    {
        // No display, yet an application object, without which queued events are dropped.
        // wxInitializer would make one as well; naming it keeps that from being an accident.
        // The toolkit owns it and deletes it at clean-up.
        wxAppConsole::SetInstance(new wxAppConsole);
        m_toolkit.emplace(argc, argv);
        if (!m_toolkit->IsOk())
            throw std::runtime_error("the toolkit did not start");
        // The application's own kind of loop: a console loop, since a console application is
        // installed. wxEventLoop itself would name the GUI loop here.
        m_loop.reset(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
        if (!m_loop)
            throw std::runtime_error("the toolkit made no event loop");
        wxEventLoopBase::SetActive(m_loop.get());
        g_loop = m_loop.get();
    }

    ~ToolkitRun() override
    {
        g_loop = nullptr;
        wxEventLoopBase::SetActive(nullptr);
    }

    ToolkitRun(const ToolkitRun&) = delete;
    ToolkitRun& operator=(const ToolkitRun&) = delete;

private:
    std::optional<wxInitializer> m_toolkit;   // first in, last out: the loop goes before it
    std::unique_ptr<wxEventLoopBase> m_loop;
};

[[maybe_unused]] const bool g_toolkitRegistered = registerRunScope(
    [](int& argc, char** argv) -> std::unique_ptr<RunScope> { return std::make_unique<ToolkitRun>(argc, argv); });

wxAppConsole& application()
{
    wxAppConsole* const app = wxAppConsole::GetInstance();
    if (!app || !g_loop)
        throw std::logic_error("the event loop needs the toolkit's application object");
    if (!wxIsMainThread())
        throw std::logic_error("the event loop runs on the main thread only");
    return *app;
}

} // namespace

bool runEventLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    wxAppConsole& app = application();
    wxEventLoopBase& loop = *g_loop;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition())
            return true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        app.ProcessPendingEvents();
        const bool moreIdle = loop.ProcessIdle();
        if (moreIdle || app.HasPendingEvents() || condition())
            continue;
        const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(left), WaitSlice);
        loop.DispatchTimeout(static_cast<unsigned long>(wait.count()));
    }
}

void runPendingEvents()
{
    wxAppConsole& app = application();
    while (app.HasPendingEvents())
        app.ProcessPendingEvents();
}

} // namespace testsupport
