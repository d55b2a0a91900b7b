#include "gui/app/kelm_gui_wx_windowupdatelock.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace kelm::gui::wx {

namespace {

int g_nesting = 0;
// The window the outermost lock froze: the last lock to end thaws it, whichever window that
// lock holds, and not at all when it was destroyed meanwhile.
wxWeakRef<wxWindow> g_frozen;

} // namespace

WindowUpdateLock::WindowUpdateLock(wxWindow* window)
{
    if (window == nullptr)
        return;
    if (g_nesting == 0) {
        if (window->IsBeingDeleted())
            return;
        window->Freeze();
        g_frozen = window;
    }
    ++g_nesting;
    m_window = window;
}

WindowUpdateLock::~WindowUpdateLock()
{
    if (m_window == nullptr)
        return;
    if (--g_nesting == 0) {
        if (wxWindow* const frozen = g_frozen.get())
            frozen->Thaw();
        g_frozen = nullptr;
    }
}

int WindowUpdateLock::nestingCount() noexcept
{
    return g_nesting;
}

} // namespace kelm::gui::wx
