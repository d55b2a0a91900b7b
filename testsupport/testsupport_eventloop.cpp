#include "testsupport_eventloop.h"

#include "testsupport.h"
#include "testsupport_toolkitrun.h"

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

// The loop of the run, once the toolkit has started.
wxEventLoopBase* g_loop = nullptr;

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

ToolkitRun::ToolkitRun(int& argc, char** argv, wxAppConsole* app, const char* failure)
{
    // Without an application object queued events are dropped; wxInitializer would make one
    // as well, naming it keeps that from being an accident.
    wxAppConsole::SetInstance(app);
    m_toolkit.emplace(argc, argv);
    if (!m_toolkit->IsOk())
        throw std::runtime_error(failure);
    // The application's own kind of loop: a console loop for a console application, the GUI
    // loop for a GUI one.
    m_loop.reset(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
    if (!m_loop)
        throw std::runtime_error("the toolkit made no event loop");
    wxEventLoopBase::SetActive(m_loop.get());
    g_loop = m_loop.get();
}

ToolkitRun::~ToolkitRun()
{
    g_loop = nullptr;
    wxEventLoopBase::SetActive(nullptr);
}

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
