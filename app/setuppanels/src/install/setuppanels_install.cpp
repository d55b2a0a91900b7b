#include "install/setuppanels_install.h"

#include "fonts/setuppanels_fontpropertyeditor.h"
#include "fonts/setuppanels_uniquefontsdialog.h"
#include "logger/setuppanels_loggertab.h"
#include "pages/setuppanels_lowsidedriversetuppanel.h"
#include "pages/setuppanels_nightmodesetuppanel.h"
#include "pages/setuppanels_setupnamesetuppanel.h"
#include "tab/setuppanels_setuptab.h"

#include "frame/mainframe_appmainframe.h"
#include "tab/mainframe_configuretab.h"

namespace setuppanels {

void registerPages()
{
    // The setup tab lists only the pages registered before it is built.
    SetupTab::registerPage(L"setup_name", [](wxWindow* parent) -> wxWindow* { return new SetupNameSetupPanel(parent); });
    SetupTab::registerPage(L"night_mode", [](wxWindow* parent) -> wxWindow* { return new NightModeSetupPanel(parent); });
    SetupTab::registerPage(L"low_side_drivers",
                           [](wxWindow* parent) -> wxWindow* { return new LowSideDriverSetupPanel(parent); });
    ConfigureTab::registerPage(L"setup", [](ConfigureTab& tab) -> wxWindow* { return new SetupTab(&tab); });
    // Every property form edits gauge fonts with the font selector.
    GaugeFontProperty::installEditorFactory(&createGaugeFontEditor);
    ConfigureTab::registerPage(L"logger", [](ConfigureTab& tab) -> wxWindow* { return new LoggerTab(&tab); });
    AppMainFrame::setUniqueFontsOpener([](AppMainFrame& frame, const std::shared_ptr<Setup>& setup) -> wxWindow* {
        return new UniqueFontsDialog(&frame, setup);   // the frame's child; it destroys itself when closed
    });
}

} // namespace setuppanels
