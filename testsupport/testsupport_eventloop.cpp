#include "testsupport_eventloop.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/thread.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

// Bounds each wait, so a condition that no event signals (a flag a worker sets) is still
// seen soon.
constexpr std::chrono::milliseconds WaitSlice{20};

wxAppConsole& application()
{
    wxAppConsole* const app = wxAppConsole::GetInstance();
    if (!app)
        throw std::logic_error("the event loop needs the toolkit's application object");
    if (!wxIsMainThread())
        throw std::logic_error("the event loop runs on the main thread only");
    return *app;
}

// The application's own kind of loop: a console loop, since the test main installs a
// console application. wxEventLoop itself would name the GUI loop here.
std::unique_ptr<wxEventLoopBase> makeLoop(wxAppConsole& app)
{
    std::unique_ptr<wxEventLoopBase> loop(app.GetTraits()->CreateEventLoop());
    if (!loop)
        throw std::logic_error("the toolkit made no event loop");
    return loop;
}

} // namespace

bool runEventLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    wxAppConsole& app = application();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::unique_ptr<wxEventLoopBase> loop = makeLoop(app);
    // Active, the loop is the one that posting threads wake.
    const wxEventLoopActivator active(loop.get());
    for (;;) {
        if (condition())
            return true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        app.ProcessPendingEvents();
        const bool moreIdle = loop->ProcessIdle();
        if (moreIdle || app.HasPendingEvents() || condition())
            continue;
        const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(left), WaitSlice);
        loop->DispatchTimeout(static_cast<unsigned long>(wait.count()));
    }
}

void runPendingEvents()
{
    wxAppConsole& app = application();
    const std::unique_ptr<wxEventLoopBase> loop = makeLoop(app);
    const wxEventLoopActivator active(loop.get());
    while (app.HasPendingEvents())
        app.ProcessPendingEvents();
}

} // namespace testsupport
