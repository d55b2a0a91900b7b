// The members that act on the designer's windows: focus, close, screenshots, clicks and keys.

#include "application/automationserver_application.h"
#include "application/automationserver_windowmember.h"
#include "windowcontrol/automationserver_popupmenu.h"
#include "windowcontrol/automationserver_targetwindow.h"

#include "frame/mainframe_appmainframe.h"
#include "panel/mainframe_apppanel.h"
#include "tab/mainframe_configuretab.h"

#include "docked/docking_dockedwindow.h"
#include "tree/docking_panel.h"

#include "data/kelm_variant.h"
#include "gui/kelm_gui_wx_dialog.h"
#include "system/kelm_dispatch.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <optional>

namespace automation {

namespace {

// "code": text read as a decimal number (a number as it is), the dialog's OK code when not
// given; nothing when it does not read as a number.
std::optional<int> readCloseCode(kelm::IDispatch* options)
{
    const kelm::Variant value = kelm::readOption(L"code", options);
    if (value.kind() == kelm::VariantKind::Empty)
        return kelm::gui::wx::Dialog::OkId;
    bool ok = false;
    const int code = value.toInt32(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

// The dock node holding the panel, or else the one holding its nearest ancestor.
docking::DockComponent* dockNodeOf(wxWindow* panel)
{
    for (wxWindow* window = panel; window != nullptr; window = window->GetParent()) {
        if (docking::DockComponent* const node = docking::DockPanel::findDockComponent(window))
            return node;
    }
    return nullptr;
}

// The panel's own tab when its docked window has one, else the tab of the window the node
// shows; a panel in no docked window (a configure page, say) stays.
void closePanel(AppPanel& panel)
{
    docking::DockComponent* const node = dockNodeOf(&panel);
    docking::DockedWindow* const docked = node != nullptr ? node->asDockedWindow() : nullptr;
    if (docked == nullptr)
        return;
    wxWindow* const nodeWindow = node->window();
    for (const docking::DockedWindow::InfoPtr& info : docked->windowList().windows()) {
        wxWindow* const window = info->targetWindow();
        if (window == &panel) {
            docked->closeWindowOf(&panel);
            return;
        }
        if (window != nullptr && window == nodeWindow) {
            docked->closeWindow(info);
            return;
        }
    }
}

// Whether the window is of a kind that closes: a dialog, a panel, another top-level window.
bool closeWindow(wxWindow& window, int code)
{
    if (auto* const dialog = dynamic_cast<kelm::gui::wx::Dialog*>(&window)) {
        const int end = code == kelm::gui::wx::Dialog::OkId       ? dialog->okId()
                        : code == kelm::gui::wx::Dialog::CancelId ? dialog->cancelId()
                                                                  : code;
        dialog->endDialog(end);
        return true;
    }
    if (auto* const panel = dynamic_cast<AppPanel*>(&window)) {
        closePanel(*panel);
        return true;
    }
    if (window.IsTopLevel()) {
        window.Close(false);
        return true;
    }
    return false;
}

} // namespace

HRESULT ComApplication::FocusWindow(const kelm::VARIANT& options)
{
    return runWindowMember(options, [&](AppMainFrame& main) {
        wxWindow* const window = findTargetWindow(options, &main);
        if (window == nullptr)
            return kelm::E_INVALIDARG;
        // A window on a configure page that is not shown cannot take the focus.
        if (ConfigureTab* const tab = main.configureTab())
            tab->showPageOf(window);
        window->SetFocus();
        window->Raise();
        wxSafeYield(nullptr, true);
        return kelm::S_OK;
    });
}

HRESULT ComApplication::CloseWindow(const kelm::VARIANT& options, kelm::VARIANT* result)
{
    return runWindowMember(options, [&](AppMainFrame&) {
        kelm::IDispatch* const object = kelm::optionsObject(options);
        if (kelm::readBoolOption(L"menu", object, false))
            return dismissPopupMenu() ? kelm::S_OK : kelm::E_INVALIDARG;
        wxWindow* const window = findTargetWindow(options, nullptr);
        const std::optional<int> code = readCloseCode(object);
        if (window == nullptr || !code)
            return kelm::E_INVALIDARG;
        const bool closable = closeWindow(*window, *code);
        if (result != nullptr)
            *result = kelm::VARIANT::fromBool(closable);
        return kelm::S_OK;
    });
}

HRESULT ComApplication::TakeScreenShot(const kelm::VARIANT& /*options*/, kelm::VARIANT* /*result*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::Click(const kelm::VARIANT& /*options*/)
{
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::Keyboard(const kelm::VARIANT& /*options*/)
{
    return kelm::E_NOTIMPL;
}

} // namespace automation
