#include "install/setuppanels_install.h"

#include "fonts/setuppanels_uniquefontsdialog.h"
#include "logger/setuppanels_loggertab.h"

#include "frame/mainframe_appmainframe.h"
#include "tab/mainframe_configuretab.h"

namespace setuppanels {

void registerPages()
{
    ConfigureTab::registerPage(L"logger", [](ConfigureTab& tab) -> wxWindow* { return new LoggerTab(&tab); });
    AppMainFrame::setUniqueFontsOpener([](AppMainFrame& frame, const std::shared_ptr<Setup>& setup) -> wxWindow* {
        return new UniqueFontsDialog(&frame, setup);   // the frame's child; it destroys itself when closed
    });
}

} // namespace setuppanels
