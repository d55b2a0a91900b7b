// The widget toolkit for the benchmarks that need a display.
#pragma once

#include "gui/app/kelm_gui_wx_app.h"
#include "xml/kelm_settingsstore.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <functional>

namespace benchsupport {

// The toolkit's own application object: windows look their icons, help ids and settings up
// through it. Its settings live in memory only.
class BenchApp : public kelm::gui::wx::App
{
public:
    kelm::ISettings& userSettings() override { return m_settings; }
    kelm::String tempFileName(const kelm::String& stem) override { return stem; }

private:
    kelm::Settings m_settings;
};

// Started once per run; another benchmark of the same run may have started it already.
// False without a display (such benchmarks report "skipped: no display"), or when something
// else started an application object that is not the toolkit's.
inline bool toolkitReady()
{
    static const bool ready = [] {
        if (wxTheApp != nullptr)
            return kelm::gui::wx::App::instance() != nullptr;
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new BenchApp());   // the toolkit owns its application object
        return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }();
    return ready;
}

// toolkitReady, or the benchmark skipped with "skipped: no display".
inline bool toolkitReadyOrSkip(benchmark::State& state)
{
    if (toolkitReady())
        return true;
    state.SkipWithError("skipped: no display");
    return false;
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
