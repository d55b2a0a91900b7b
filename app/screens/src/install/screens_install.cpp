#include "install/screens_install.h"

#include "install/screens_gaugeclipboard.h"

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
}
