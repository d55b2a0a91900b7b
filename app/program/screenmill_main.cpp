// The entry of the designer program ScreenMill.

#include "app_app.h"
#include "app_display.h"

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

#include <cstdio>

// The toolkit's entry makes the application object through this factory.
wxIMPLEMENT_APP_NO_MAIN(App);

int main(int argc, char** argv)
{
    const std::string problem = app::displayProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "ScreenMill: %s\n", problem.c_str());
        return 1;
    }
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    const int status = wxEntry(argc, argv);
    // A registration run ends before the event loop, with the status of its work.
    return comRegistrationExitStatus.value_or(status);
}
