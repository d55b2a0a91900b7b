// The widget toolkit for the benchmarks that need a display.
#pragma once

#include <wx/app.h>
#include <wx/init.h>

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

} // namespace benchsupport
