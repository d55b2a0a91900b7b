#include "app_failure.h"

#include "app_constants.h"

#include "base/kelm_logging.h"
#include "gui/app/kelm_gui_wx_app.h"

#include <wx/msgdlg.h>

#include <cstdio>

namespace app {

void showFailure(const kelm::String& text)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, text);
    // Start-up can fail before the log of the run exists: the terminal that started the
    // program hears it too.
    std::fprintf(stderr, "ScreenMill: %s\n", text.toUtf8().c_str());
    if (kelm::gui::wx::App* const application = kelm::gui::wx::App::instance())
        application->closeSplash();
    wxMessageBox(text, AppDisplayName, wxOK | wxICON_ERROR);
}

} // namespace app
