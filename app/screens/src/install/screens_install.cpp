#include "install/screens_install.h"

#include "install/screens_gaugeclipboard.h"
#include "tab/screens_propertiespanel.h"
#include "tab/screens_screenstabpanel.h"

#include "panel/mainframe_singlepanel.h"
#include "tab/mainframe_configuretab.h"

#include "gauges/setup_repaintfreeze.h"

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>
#include <vector>

namespace {

// The windows frozen and not thawed yet, innermost last: freezes nest.
std::vector<wxWeakRef<wxWindow>>& frozenWindows()
{
    static std::vector<wxWeakRef<wxWindow>> windows;
    return windows;
}

} // namespace

void installTopWindowRepaintFreeze()
{
    RepaintFreeze::setHook({[] {
                                wxWindow* const top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
                                if (top != nullptr)
                                    top->Freeze();
                                frozenWindows().emplace_back(top);
                            },
                            [] {
                                if (frozenWindows().empty())
                                    return;
                                wxWindow* const window = frozenWindows().back().get();
                                frozenWindows().pop_back();
                                if (window != nullptr && window->IsFrozen())
                                    window->Thaw();
                            }});
}

void installScreensArea()
{
    GaugeClipboard::install(std::make_unique<ToolkitGaugeClipboard>());
    installTopWindowRepaintFreeze();
    // The Design page of the configure tab is the screens tab panel.
    ConfigureTab::registerPage(L"design", [](ConfigureTab& tab) -> wxWindow* { return new ScreensTabPanel(&tab); });
    registerSinglePanelForLayouts<PropertiesPanel>();
}
