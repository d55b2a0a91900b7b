// The widget toolkit for the benchmarks that need a display.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <functional>

namespace benchsupport {

// Started once per run; another benchmark of the same run may have started it already.
// False without a display: such benchmarks report "skipped: no display".
inline bool toolkitReady()
{
    static const bool ready = [] {
        if (wxTheApp != nullptr)
            return true;
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());   // the toolkit owns its application object
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return ready;
}

// Runs posted calls, and the active event loop's events, until the condition holds.
inline void runPostedUntil(const std::function<bool()>& condition)
{
    wxAppConsole& app = *wxAppConsole::GetInstance();
    while (!condition()) {
        while (app.HasPendingEvents())
            app.ProcessPendingEvents();
        if (condition())
            return;
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->Dispatch();
        else
            wxTheApp->Yield(true);
    }
}

} // namespace benchsupport
